// The overlay map's layout: the scale from the extents, indicator radii and the
// shrinking of crowded ones, label texts and sides, the relaxation's bound, the
// degenerate cases (nothing labelled, everything at one point) and the bounds
// the GUI script may set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "array.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "gui.hpp"
#include "log.hpp"
#include "map_overlay.hpp"
#include "opengl.hpp"
#include "space.hpp"

namespace {

class OverlayTest : public GLTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
   }

 protected:
   StarSystem sys, other;
   std::vector<Planet*> owned;

   void SetUp() override {
      GLTest::SetUp();
      sys.name = "Here";
      other.name = "There";
      sys.planets = array_create<Planet*>();
      sys.jumps = array_create<JumpPoint>();
      map_overlay = MapOverlayBounds{};
      cur_system = &sys;
      ovr_open = 1;
   }
   void TearDown() override {
      ovr_open = 0;
      ovr_mrkFree();
      for (Planet* p : owned)
         delete p;
      array_free(sys.planets);
      array_free(sys.jumps);
      cur_system = nullptr;
      GLTest::TearDown();
   }
   Planet* planet(const char* name, double x, double y, int known = 1, double radius = 200.) {
      Planet* p = new Planet();
      owned.push_back(p);
      p->name = name;
      p->pos.x = x;
      p->pos.y = y;
      p->radius = radius;
      if (known)
         planet_setFlag(p, PLANET_KNOWN);
      array_push_back(&sys.planets, p);
      return p;
   }
   JumpPoint* jump(double x, double y, unsigned int flags) {
      JumpPoint& j = array_grow(&sys.jumps);
      j.pos.x = x;
      j.pos.y = y;
      j.flags = flags;
      j.target = &other;
      return &j;
   }
   static OverlayItem item(int kind, double x, double y, double radius, float tw, OverlayLabelPos* out) {
      OverlayItem it;
      it.kind = kind;
      it.x = x, it.y = y;
      it.radius = radius;
      it.text_width = tw;
      it.out = out;
      return it;
   }
};

TEST_F(OverlayTest, ScaleTakesEveryObjectButNothingLabelledGivesFifty) {
   // Nothing labelled: an unknown planet and an exit-only jump far out.
   planet("Hidden", 9000., 0., 0);
   jump(0., 7000., JP_KNOWN | JP_EXITONLY);
   ovr_refresh();
   EXPECT_DOUBLE_EQ(ovr_res, 50.);

   // One label: the extents still take the unlabelled objects.
   planet("Seen", 1000., 100., 1);
   ovr_refresh();
   EXPECT_DOUBLE_EQ(ovr_res, 2.4 * std::max(9000. / 1280., 7000. / 720.));
   EXPECT_EQ(sys.planets[0]->overlay_label.skip, 1);
   EXPECT_EQ(sys.jumps[0].overlay_label.skip, 1);
   EXPECT_EQ(sys.planets[1]->overlay_label.skip, 0);

   // Margins narrow the area.
   map_overlay = MapOverlayBounds{100, 0, 20, 280};
   ovr_refresh();
   EXPECT_DOUBLE_EQ(ovr_res, 2.4 * std::max(9000. / 1000., 7000. / 600.));

   // Closed, nothing is recomputed.
   ovr_open = 0;
   ovr_res = 3.;
   ovr_refresh();
   EXPECT_DOUBLE_EQ(ovr_res, 3.);
}

TEST_F(OverlayTest, JumpLabels) {
   sys_setFlag(&other, SYSTEM_KNOWN);
   struct {
      unsigned int flags;
      int known_target;
      int labelled;
      const char* text;
   } cases[] = {
      {JP_KNOWN, 1, 1, "There"},
      {JP_KNOWN | JP_HIDDEN, 1, 1, "* There"},
      {JP_KNOWN, 0, 1, "Unknown"},
      {JP_KNOWN | JP_EXITONLY, 1, 0, ""},
      {0, 1, 0, ""},
   };
   for (auto& c : cases) {
      JumpPoint j;
      j.flags = c.flags;
      j.target = &other;
      other.flags = c.known_target ? SYSTEM_KNOWN : 0;
      char buf[64];
      EXPECT_EQ(ovr_jumpLabel(&j, buf, sizeof(buf)), c.labelled) << c.text;
      EXPECT_STREQ(buf, c.text);
   }
   // A marked target is named though not known.
   JumpPoint j;
   j.flags = JP_KNOWN;
   j.target = &other;
   other.flags = SYSTEM_MARKED;
   char buf[64];
   ovr_jumpLabel(&j, buf, sizeof(buf));
   EXPECT_STREQ(buf, "There");
}

TEST_F(OverlayTest, CrowdedIndicatorsShrinkAlikeNotBelowFour) {
   // X 100 over a 240-pixel area: one galaxy unit per pixel. Planets' radii
   // are twice the pixel radius wanted before the 2-pixel rim.
   struct {
      double ra, rb, d;   // planet radii (galaxy units) and distance
      float ea, eb;       // radii in pixels after the layout
   } cases[] = {
      {40., 40., 30., 15.f, 15.f},  // 22 + 22 over 30: both × 30/44
      {40., 20., 17., 11.f, 6.f},   // 22 + 12 over 17: both halved
      {40., 40., 4., 4.f, 4.f},     // shrunk to 2 each, raised to 4
      {40., 40., 0., 4.f, 4.f},     // one point: 0, raised to 4
      {40., 40., 100., 22.f, 22.f}, // apart: untouched
   };
   for (auto& c : cases) {
      OverlayLabelPos la, lb;
      OverlayItem it[2] = {item(OVR_PLANET, 0., 0., c.ra / 2., 10.f, &la),
                           item(OVR_PLANET, c.d, 0., c.rb / 2., 10.f, &lb)};
      double res = ovr_layout(it, 2, 100., 0., 240., 240., 12.);
      SCOPED_TRACE(testing::Message() << c.ra << " " << c.rb << " " << c.d);
      EXPECT_DOUBLE_EQ(res, 1.);
      EXPECT_NEAR(la.radius, c.ea, 1e-3);
      EXPECT_NEAR(lb.radius, c.eb, 1e-3);
      EXPECT_TRUE(std::isfinite(la.text_x) && std::isfinite(la.text_y));
   }

   // A marker keeps its 15 pixels beside a crowded planet.
   OverlayLabelPos lp, lm, lq;
   OverlayItem it[3] = {item(OVR_PLANET, 0., 0., 20., 10.f, &lp), item(OVR_MARKER, 0., 0., 15., 10.f, &lm),
                        item(OVR_PLANET, 1., 0., 20., 10.f, &lq)};
   ovr_layout(it, 3, 100., 0., 240., 240., 12.);
   EXPECT_FLOAT_EQ(lm.radius, 15.f);
   EXPECT_FLOAT_EQ(lp.radius, 4.f);
}

TEST_F(OverlayTest, LoneLabelGoesRightAndStays) {
   OverlayLabelPos l;
   OverlayItem it = item(OVR_JUMP, 50., 0., 32., 40.f, &l);
   double res = ovr_layout(&it, 1, 100., 0., 240., 240., 12.);
   // 32 / res = 32 > 3: radius 34.
   EXPECT_DOUBLE_EQ(res, 1.);
   EXPECT_FLOAT_EQ(l.radius, 34.f);
   EXPECT_FLOAT_EQ(l.text_x, 34.f + 5.1f);
   EXPECT_FLOAT_EQ(l.text_y, -6.f);
   EXPECT_EQ(ovr_relaxPasses, 1);
}

TEST_F(OverlayTest, SpreadLabelsClearTheIndicators) {
   // Three planets of a real-looking system: every label box misses every indicator.
   planet("Inner", 0., 0.);
   planet("Middle World", 3000., 400.);
   planet("Outer", -2500., -1800.);
   jump(6000., 0., JP_KNOWN);
   ovr_refresh();
   std::vector<const OverlayLabelPos*> ls = {&sys.planets[0]->overlay_label, &sys.planets[1]->overlay_label,
                                             &sys.planets[2]->overlay_label, &sys.jumps[0].overlay_label};
   std::vector<vec2> ps = {sys.planets[0]->pos, sys.planets[1]->pos, sys.planets[2]->pos, sys.jumps[0].pos};
   for (size_t i = 0; i < ls.size(); i++)
      for (size_t j = 0; j < ls.size(); j++) {
         double tx0 = ps[i].x / ovr_res + ls[i]->text_x, ty0 = ps[i].y / ovr_res + ls[i]->text_y;
         double tx1 = tx0 + ls[i]->text_width, ty1 = ty0 + gl_smallFont.h;
         double cx = ps[j].x / ovr_res, cy = ps[j].y / ovr_res, r = ls[j]->radius;
         bool hit = tx0 < cx + r && tx1 > cx - r && ty0 < cy + r && ty1 > cy - r;
         EXPECT_FALSE(hit) << i << " against " << j;
      }
   EXPECT_LE(ovr_relaxPasses, 15);
}

TEST_F(OverlayTest, EverythingAtOnePointStillLaysOut) {
   // Extents 0 would make the scale 0; the empty system's 50 is taken.
   planet("A", 0., 0.);
   planet("B", 0., 0.);
   jump(0., 0., JP_KNOWN);
   ovr_markers = array_create<OverlayMarker>();
   OverlayMarker& m = array_grow(&ovr_markers);
   m.id = 1;
   m.text = "Rendezvous";
   ovr_refresh();
   EXPECT_DOUBLE_EQ(ovr_res, 50.);
   for (const OverlayLabelPos* l : {&sys.planets[0]->overlay_label, &sys.planets[1]->overlay_label,
                                    &sys.jumps[0].overlay_label, &ovr_markers[0].label}) {
      EXPECT_TRUE(std::isfinite(l->radius) && std::isfinite(l->text_x) && std::isfinite(l->text_y));
      EXPECT_GE(l->radius, 4.f);
   }
   EXPECT_FLOAT_EQ(ovr_markers[0].label.radius, 15.f);
   EXPECT_LE(ovr_relaxPasses, 15);
}

TEST_F(OverlayTest, CrowdedClusterRelaxesWithinFifteenPasses) {
   std::vector<OverlayLabelPos> out(40);
   std::vector<OverlayItem> it;
   for (int i = 0; i < 40; i++)
      it.push_back(item(i % 3 == 0 ? OVR_JUMP : OVR_PLANET, (i % 7) * 3., (i / 7) * 3., 10., 60.f, &out[i]));
   ovr_layout(it.data(), (int)it.size(), 30., 30., 240., 240., 12.);
   EXPECT_GE(ovr_relaxPasses, 1);
   EXPECT_LE(ovr_relaxPasses, 15);
   for (auto& l : out)
      EXPECT_TRUE(std::isfinite(l.text_x) && std::isfinite(l.text_y));
}

TEST_F(OverlayTest, BoundsLeavingNoRoomAreRefused) {
   gui_setMapOverlayBounds(10, 20, 30, 40);
   log_copy(1);
   struct {
      int top, right, bottom, left;
   } bad[] = {{400, 0, 320, 0}, {0, 640, 0, 640}, {0, 2000, 0, 0}};
   for (auto& b : bad) {
      gui_setMapOverlayBounds(b.top, b.right, b.bottom, b.left);
      EXPECT_EQ(map_overlay.top, 10);
      EXPECT_EQ(map_overlay.right, 20);
      EXPECT_EQ(map_overlay.bottom, 30);
      EXPECT_EQ(map_overlay.left, 40);
   }
   std::string err = log_copyText(stderr);
   log_copy(0);
   EXPECT_NE(err.find("leave no room"), std::string::npos) << err;
}

} // namespace
