// Drawing pilots, by pixel probes: the sprite cell of the heading, the landing
// and take-off fade, "norender", the overhead message's fading, the rule that
// puts a trail over its ship, and a model ship drawing both of its parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "array.hpp"
#include "camera.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "gui.hpp"
#include "object.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "spfx.hpp"

namespace {

// A 4 x 2 sheet of 16-pixel cells; cell i is lit in the channels of the bits of i
// (0.3 elsewhere), so a probe tells which cell was drawn.
glTexture* makeSheet(void) {
   const int cw = 16, sx = 4, sy = 2, w = cw * sx, h = cw * sy;
   std::vector<float> data((size_t)w * h * 4);
   for (int yd = 0; yd < h; yd++)
      for (int x = 0; x < w; x++) {
         int row = (h - 1 - yd) / cw; // the data's first row is the image's bottom
         int cell = row * sx + x / cw;
         float* px = &data[((size_t)yd * w + x) * 4];
         for (int c = 0; c < 3; c++)
            px[c] = ((cell >> c) & 1) ? 1.f : 0.3f;
         px[3] = 1.f;
      }
   return gl_loadImageData(data.data(), w, h, sx, sy, nullptr);
}

// The cell whose colour a read pixel shows (bit c set where channel c is bright).
int cellOf(GLPixel p) {
   return (p.r > 200 ? 1 : 0) | (p.g > 200 ? 2 : 0) | (p.b > 200 ? 4 : 0);
}

bool lit(GLPixel p) {
   return p.r + p.g + p.b > 0;
}

class PilotRender : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      sheet = makeSheet();
   }
   static void TearDownTestSuite() {
      gl_freeTexture(sheet);
      sheet = nullptr;
      gl_freeFont(&gl_defFont);
   }
   void SetUp() override {
      GLTest::SetUp();
      camera_X = camera_Y = 0.;
      camera_Z = 1.;
      ship.gfx_space = sheet;
      p.ship = &ship;
   }
   void TearDown() override {
      for (int i = 0; i < array_size(p.trails); i++)
         spfx_trail_remove(p.trails[i]);
      array_free(p.trails);
      p.trails = nullptr;
      ship.gfx_space = nullptr;
      GLTest::TearDown();
   }
   // Real pixel of a game position (the view is centred on 0, 0 at zoom 1).
   static GLPixel at(double x, double y) { return gl_fixturePixel(640 + (int)x, 360 + (int)y); }
   void draw(void) {
      gl_fixtureClear();
      pilot_render(&p, 0.);
   }

   static glTexture* sheet;
   Ship ship;
   Pilot p;
};
glTexture* PilotRender::sheet = nullptr;

TEST_F(PilotRender, TheHeadingPicksTheSpriteCell) {
   for (int frame : {0, 1, 3, 4, 6, 7}) {
      p.solid.dir = frame * 2. * M_PI / 8.;
      pilot_setTurnFrame(&p);
      draw();
      EXPECT_EQ(cellOf(at(0, 0)), frame) << "frame " << frame;
      EXPECT_FALSE(lit(at(10, 0))) << "frame " << frame; // the cell is 16 wide
   }
}

TEST_F(PilotRender, LandingShrinksAndTakingOffGrows) {
   struct Case {
      int flag;
      double ptimer;
      int lit_at_6; // a half-size ship (8 pixels) leaves the point 6 pixels out dark
      int lit_at_0;
   } cases[] = {
      {PILOT_LANDING, 2., 1, 1},   // landing starts at full size
      {PILOT_LANDING, 1., 0, 1},   // half way: half size
      {PILOT_LANDING, 0., 0, 0},   // landed: gone
      {PILOT_TAKINGOFF, 2., 0, 0}, // taking off starts invisible
      {PILOT_TAKINGOFF, 1., 0, 1},
      {PILOT_TAKINGOFF, 0., 1, 1}, // done: full size
      {PILOT_TAKINGOFF, 3., 0, 0}, // before its time: nothing
   };
   p.landing_delay = 2.;
   for (const Case& c : cases) {
      pilot_clearFlagsRaw(p.flags);
      pilot_setFlag(&p, c.flag);
      p.ptimer = c.ptimer;
      draw();
      EXPECT_EQ(lit(at(6, 0)), c.lit_at_6 != 0) << c.flag << " " << c.ptimer;
      EXPECT_EQ(lit(at(0, 0)), c.lit_at_0 != 0) << c.flag << " " << c.ptimer;
   }
   // A dying pilot is drawn whole whatever it was doing.
   pilot_setFlag(&p, PILOT_DEAD);
   draw();
   EXPECT_TRUE(lit(at(6, 0)));
}

TEST_F(PilotRender, NorenderDrawsNothing) {
   p.comm_msg = "Hello";
   p.comm_msgTimer = 10.;
   p.comm_msgWidth = gl_printWidthRaw(nullptr, p.comm_msg.c_str());
   pilot_setFlag(&p, PILOT_NORENDER);
   pilot_setFlag(&p, PILOT_HAILING);
   gl_fixtureClear();
   pilot_render(&p, 0.);
   pilot_renderOverlay(&p, 0.);
   for (int y = -20; y <= 40; y += 2)
      for (int x = -30; x <= 30; x += 2)
         ASSERT_FALSE(lit(at(x, y))) << x << " " << y;
   EXPECT_EQ(p.comm_msgTimer, 10.); // not even the timers run
}

TEST_F(PilotRender, AHailingPilotShowsTheTurningHailIcon) {
   ASSERT_EQ(gui_init(), 0);
   ASSERT_NE(gui_ico_hail, nullptr);
   pilot_setFlag(&p, PILOT_HAILING);
   // The icon sits up and right of the ship: a quarter of its cell and 0.4 of
   // the ship's cell from the centre, at (12.4, 12.4) here.
   gl_fixtureClear();
   pilot_renderOverlay(&p, 0.05);
   EXPECT_EQ(p.hail_pos, 1); // the timer started below 0 and moved on at once
   EXPECT_DOUBLE_EQ(p.htimer, 0.1);
   EXPECT_TRUE(lit(at(12, 12)));
   EXPECT_FALSE(lit(at(-12, -12)));
   pilot_renderOverlay(&p, 0.05);
   EXPECT_EQ(p.hail_pos, 1);
   for (int i = 0; i < 9; i++)
      pilot_renderOverlay(&p, 0.11);
   EXPECT_EQ(p.hail_pos, 0); // ten frames, round again
   gui_free();
}

// The brightest channel over the overhead message's area.
int messagePeak(Pilot* p) {
   gl_fixtureClear();
   pilot_renderOverlay(p, 0.);
   int peak = 0;
   for (int y = 0; y < 30; y++)
      for (int x = -30; x < 30; x++) {
         GLPixel px = gl_fixturePixel(640 + x, 360 + 6 + y);
         peak = std::max(peak, std::max({(int)px.r, (int)px.g, (int)px.b}));
      }
   return peak;
}

TEST_F(PilotRender, TheOverheadMessageFadesInItsLastFiveSeconds) {
   p.comm_msg = "HHHH";
   p.comm_msgWidth = gl_printWidthRaw(nullptr, p.comm_msg.c_str());
   p.comm_msgTimer = 10.;
   int full = messagePeak(&p);
   EXPECT_GE(full, 250);
   p.comm_msgTimer = 3.; // alpha 0.6: linear 0.6 reads back sRGB-encoded
   int faded = messagePeak(&p);
   EXPECT_NEAR(faded, 203, 6);

   // The timer runs down with the frame time and the message goes once it is spent.
   pilot_renderOverlay(&p, 1.);
   EXPECT_DOUBLE_EQ(p.comm_msgTimer, 2.);
   pilot_renderOverlay(&p, 2.5);
   EXPECT_TRUE(p.comm_msg.empty());
}

// A trail style with a plain colour for every mode but the afterburner's, which
// has no width.
TrailSpec testStyle(void) {
   TrailSpec spec;
   spec.name = "probe";
   spec.ttl = 10.;
   spec.thickness = 1.f;
   spec.type = GL_INVALID_INDEX;
   for (int m = 0; m < MODE_MAX; m++)
      spec.style[m] = TrailStyle{0.f, 1.f, 0.f, 1.f, 6.f};
   spec.style[MODE_AFTERBURN].scale = 0.f;
   return spec;
}

TEST_F(PilotRender, ATrailIsOnTopWhenItsNewestPointIsBehindTheShip) {
   TrailSpec spec = testStyle();
   ShipTrail e;
   e.x = -20.; // behind the ship
   e.trail_spec = &spec;
   ship.trails = array_create<ShipTrail>();
   array_push_back(&ship.trails, e);
   p.trails = array_create<Trail*>();
   array_push_back(&p.trails, spfx_trail_create(&spec));
   Trail* t = p.trails[0];
   p.solid.dir = M_PI / 2.; // facing up the screen

   // Oldest point in front of the ship at (0, 50), newest behind it: the newest
   // decides, so the trail goes over the ship.
   vect_cset(&p.solid.pos, 0., 100.);
   pilot_sample_trails(&p, 0);
   pilot_sample_trails(&p, 0);
   vect_cset(&p.solid.pos, 0., 0.);
   pilot_sample_trails(&p, 0);
   ASSERT_EQ(spfx_trail_size(t), 2u);
   vect_cset(&p.solid.pos, 0., 50.);
   pilot_sample_trails(&p, 0);
   EXPECT_EQ(t->ontop, 1);
   // It is drawn across the sprite: green over the grey cell 0.
   vect_cset(&p.solid.pos, 0., 50.);
   p.tsx = p.tsy = 0;
   draw();
   GLPixel over = at(0, 50);
   EXPECT_GT(over.g, 200);
   EXPECT_LT(over.r, 200);

   // Facing down the screen the trail is never on top; neither is one kept under.
   p.solid.dir = 3. * M_PI / 2.;
   pilot_sample_trails(&p, 0);
   EXPECT_EQ(t->ontop, 0);
   draw();
   EXPECT_EQ(cellOf(at(0, 50)), 0);
   EXPECT_LT(at(0, 50).g, 200);
   p.solid.dir = M_PI / 2.;
   ship.trails[0].always_under = 1;
   pilot_sample_trails(&p, 0);
   EXPECT_EQ(t->ontop, 0);
   ship.trails[0].always_under = 0;
   ship.trails[0].always_over = 1;
   p.solid.dir = 3. * M_PI / 2.;
   pilot_sample_trails(&p, 0);
   EXPECT_EQ(t->ontop, 1);

   // A mode without width adds no point and does not break the trail.
   uint64_t n = spfx_trail_size(t);
   pilot_setFlag(&p, PILOT_AFTERBURNER);
   vect_cset(&p.solid.pos, 0., -300.);
   pilot_sample_trails(&p, 0);
   EXPECT_EQ(spfx_trail_size(t), n);
   EXPECT_NE(spfx_trail_point(t, n - 1).mode, MODE_NONE);
   // A break marks the head and starts anew.
   pilot_sample_trails(&p, 1);
   EXPECT_EQ(spfx_trail_point(t, spfx_trail_size(t) - 1).mode, MODE_NONE);

   array_free(ship.trails);
   ship.trails = nullptr;
}

TEST_F(PilotRender, AModelShipDrawsBodyAndEngine) {
   Object* o = object_loadFromFile("gfx/ship/3d/dart/dart/dart.obj");
   ASSERT_NE(o, nullptr);
   ship.model = o;
   ship.model_scale = 40.;
   p.solid.dir = 0.;
   auto count = [](void) {
      std::vector<uint8_t> px(1280 * 720 * 4);
      glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      int n = 0;
      for (size_t i = 0; i < px.size(); i += 4)
         n += (px[i] + px[i + 1] + px[i + 2]) > 0;
      return n;
   };
   gl_fixtureClear();
   glClear(GL_DEPTH_BUFFER_BIT);
   object_renderSolidPart(o, &p.solid, "body", 1.f, 40.);
   int body = count();
   ASSERT_GT(body, 0);

   p.engine_glow = 1.;
   gl_fixtureClear();
   glClear(GL_DEPTH_BUFFER_BIT);
   pilot_render(&p, 0.);
   int both = count();
   EXPECT_GT(both, body);

   // Landing half way draws the model at half the scale.
   pilot_setFlag(&p, PILOT_LANDING);
   p.landing_delay = 2.;
   p.ptimer = 1.;
   gl_fixtureClear();
   glClear(GL_DEPTH_BUFFER_BIT);
   pilot_render(&p, 0.);
   EXPECT_LT(count(), both / 2);

   ship.model = nullptr;
   object_free(o);
}

} // namespace
