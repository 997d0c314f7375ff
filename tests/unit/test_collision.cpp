// Collision geometry on hand-made polygons and tiny bitmaps, and the polygon readers
// on hostile files.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "opengl_tex.hpp"
#include "vxml.hpp"

namespace {

// Parses `xml` (one "polygon" element) into `p`; returns LoadPolygon's result.
int loadFrom(CollisionPolygon* p, const std::string& xml) {
   xmlDocPtr doc = xmlReadMemory(xml.c_str(), (int)xml.size(), "poly.xml", nullptr, XML_PARSE_NONET);
   EXPECT_NE(doc, nullptr) << xml;
   if (doc == nullptr)
      return -2;
   int ret = LoadPolygon(p, xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
   return ret;
}

// A polygon from vertex lists, through the reader.
CollisionPolygon poly(const std::vector<float>& xs, const std::vector<float>& ys) {
   auto join = [](const std::vector<float>& v) {
      std::string s;
      for (size_t i = 0; i < v.size(); i++)
         s += (i ? "," : "") + std::to_string(v[i]);
      return s;
   };
   CollisionPolygon p;
   EXPECT_EQ(loadFrom(&p, "<polygon><x>" + join(xs) + "</x><y>" + join(ys) + "</y></polygon>"), 0);
   return p;
}

vec2 v(double x, double y) {
   vec2 r;
   vect_cset(&r, x, y);
   return r;
}

// A sheet whose collision bitmap is drawn with rows of text, top row first
// ('#' solid), split into sx × sy cells. No GL texture is made.
glTexture* sheet(const std::vector<std::string>& rows, int sx, int sy) {
   auto* t = new glTexture;
   t->name = "test-sheet";
   t->w = (double)rows[0].size();
   t->h = (double)rows.size();
   t->sx = sx;
   t->sy = sy;
   t->cell_w = t->w / sx;
   t->cell_h = t->h / sy;
   size_t w = rows[0].size();
   t->collision.assign((w * rows.size() + 7) / 8, 0);
   for (size_t y = 0; y < rows.size(); y++)
      for (size_t x = 0; x < w; x++)
         if (rows[y][x] == '#') {
            size_t k = y * w + x;
            t->collision[k / 8] |= (uint8_t)(1u << (k % 8));
         }
   return t;
}

} // namespace

/*
 * Reading polygons.
 */

TEST(LoadPolygon, Lists) {
   struct Case {
      const char* xml;
      std::vector<float> x, y;
      float xmin, xmax, ymin, ymax;
   };
   const Case cases[] = {
      // Two commas in a row are one separator.
      {"<polygon><x>1,,2,3</x><y>-1,-2,-3</y></polygon>", {1, 2, 3}, {-1, -2, -3}, 0, 3, -3, 0},
      // Bounds start at 0 whatever the values.
      {"<polygon><x>4,5</x><y>6,7</y></polygon>", {4, 5}, {6, 7}, 0, 5, 0, 7},
      // Blanks before a number, text after it, an item that is no number; blank items skipped.
      {"<polygon><x> 1.5abc, zz,\n  </x><y>2,3</y></polygon>", {1.5f, 0}, {2, 3}, 0, 1.5f, 0, 3},
      // A second list replaces the first; other children are ignored.
      {"<polygon><x>9,9,9</x><note>1</note><x>-1,1</x><y>0,5</y></polygon>", {-1, 1}, {0, 5}, -1, 1, 0, 5},
      // Order of the children does not matter.
      {"<polygon><y>1,2,3</y><x>3,2,1</x></polygon>", {3, 2, 1}, {1, 2, 3}, 0, 3, 0, 3},
   };
   for (const Case& c : cases) {
      CollisionPolygon p;
      ASSERT_EQ(loadFrom(&p, c.xml), 0) << c.xml;
      ASSERT_EQ(p.npt, (int)c.y.size()) << c.xml;
      ASSERT_EQ(array_size(p.x), p.npt) << c.xml;
      for (int i = 0; i < p.npt; i++) {
         EXPECT_FLOAT_EQ(p.x[i], c.x[i]) << c.xml << " vertex " << i;
         EXPECT_FLOAT_EQ(p.y[i], c.y[i]) << c.xml << " vertex " << i;
      }
      EXPECT_FLOAT_EQ(p.xmin, c.xmin) << c.xml;
      EXPECT_FLOAT_EQ(p.xmax, c.xmax) << c.xml;
      EXPECT_FLOAT_EQ(p.ymin, c.ymin) << c.xml;
      EXPECT_FLOAT_EQ(p.ymax, c.ymax) << c.xml;
   }
}

TEST(LoadPolygon, RejectsWhatTheTestsCannotRead) {
   const char* cases[] = {
      "<polygon><x>1,2</x><y>1,2,3</y></polygon>",   // fewer x than y
      "<polygon><x>1,2,3,4</x><y>1,2,3</y></polygon>", // more x than y
      "<polygon><x/><y/></polygon>",                  // empty lists
      "<polygon><x>,,</x><y> , </y></polygon>",       // only separators
      "<polygon><y>1,2,3</y></polygon>",              // no x at all
      "<polygon><x>1,2,3</x></polygon>",              // no y at all
      "<polygon><x>1,1e999,3</x><y>1,2,3</y></polygon>", // beyond a float
      "<polygon><x>1,nan,3</x><y>1,2,3</y></polygon>",
   };
   for (const char* xml : cases) {
      CollisionPolygon p;
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(loadFrom(&p, xml), -1) << xml;
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("Warning: [LoadPolygon]"), std::string::npos) << xml << err;
      EXPECT_NE(err.find("poly.xml"), std::string::npos) << err;
      EXPECT_EQ(p.npt, 0) << xml;
      EXPECT_EQ(p.x, nullptr);
      EXPECT_EQ(p.y, nullptr);
      // A rejected polygon is used safely: it contains nothing and meets nothing.
      CollisionPolygon square = poly({-5, 5, 5, -5}, {-5, -5, 5, 5});
      vec2 o = v(0, 0), crash[2];
      EXPECT_EQ(pointInPolygon(&p, 0, 0, 0.f, 0.f), 0);
      EXPECT_EQ(CollidePolygon(&p, &o, &square, &o, crash), 0);
      EXPECT_EQ(CollidePolygon(&square, &o, &p, &o, crash), 0);
      EXPECT_EQ(CollideSegmentPolygon(&o, 0., 10., &p, &o, crash), 0);
   }
}

/*
 * Point in polygon.
 */

TEST(PointInPolygon, Cases) {
   CollisionPolygon ccw = poly({-10, 10, 10, -10}, {-10, -10, 10, 10});
   CollisionPolygon cw = poly({-10, -10, 10, 10}, {-10, 10, 10, -10});
   // An L: the square's upper right quarter cut away.
   CollisionPolygon ell = poly({-10, 10, 10, 0, 0, -10}, {-10, -10, 0, 0, 10, 10});
   struct Case {
      const CollisionPolygon* p;
      double cx, cy;
      float px, py;
      int want;
      const char* what;
   };
   const Case cases[] = {
      {&ccw, 0, 0, 0, 0, 1, "centre, counter-clockwise"},
      {&cw, 0, 0, 0, 0, 1, "centre, clockwise"},
      {&ccw, 0, 0, 9.5f, -9.5f, 1, "near a corner"},
      {&ccw, 0, 0, 11, 0, 0, "outside the box"},
      {&cw, 0, 0, 0, -30, 0, "far outside, clockwise"},
      {&ccw, 100, -50, 105, -45, 1, "placed away from the origin"},
      {&ccw, 100, -50, 5, 5, 0, "its own spot once placed away"},
      {&ell, 0, 0, 5, 5, 0, "in the notch of a concave polygon"},
      {&ell, 0, 0, -5, 5, 1, "in the arm of a concave polygon"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(pointInPolygon(c.p, c.cx, c.cy, c.px, c.py), c.want) << c.what;
}

/*
 * Segments.
 */

TEST(CollideLineLine, Results) {
   struct Case {
      double s[8];
      int want;
      double x, y; // crossing when want is 1
      const char* what;
   };
   const Case cases[] = {
      {{0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5, "crossing diagonals"},
      {{0, 0, 10, 0, 10, -5, 10, 5}, 1, 10, 0, "meeting at an end point"},
      {{0, 0, 4, 4, 0, 10, 10, 0}, 0, 0, 0, "stops short"},
      {{0, 0, 10, 0, 0, 1, 10, 1}, 2, 0, 0, "parallel"},
      {{0, 0, 10, 0, 5, 0, 20, 0}, 3, 0, 0, "collinear, overlapping"},
      {{0, 0, 10, 0, 15, 0, 20, 0}, 3, 0, 0, "collinear, apart"},
   };
   for (const Case& c : cases) {
      vec2 crash = v(-123, -456);
      const double* s = c.s;
      EXPECT_EQ(CollideLineLine(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &crash), c.want) << c.what;
      if (c.want == 1) {
         EXPECT_NEAR(crash.x, c.x, 1e-9) << c.what;
         EXPECT_NEAR(crash.y, c.y, 1e-9) << c.what;
      } else {
         EXPECT_EQ(crash.x, -123) << c.what << ": point written";
         EXPECT_EQ(crash.y, -456) << c.what << ": point written";
      }
   }
}

/*
 * Polygon against polygon.
 */

TEST(CollidePolygon, Cases) {
   CollisionPolygon big = poly({-20, 20, 20, -20}, {-20, -20, 20, 20});
   // Its first vertex lies outside the big square when placed at (15, 0); the second inside.
   CollisionPolygon small = poly({8, 2, -2}, {0, 2, -2});
   vec2 o = v(0, 0), crash;

   // Wholly inside: the contact is b's first vertex in order.
   vec2 at = v(3, 4);
   ASSERT_EQ(CollidePolygon(&big, &o, &small, &at, &crash), 1);
   EXPECT_FLOAT_EQ(crash.x, 11);
   EXPECT_FLOAT_EQ(crash.y, 4);
   at = v(15, 0); // vertex 0 at x 23 sticks out; vertex 1 (17, 2) is inside
   ASSERT_EQ(CollidePolygon(&big, &o, &small, &at, &crash), 1);
   EXPECT_FLOAT_EQ(crash.x, 17);
   EXPECT_FLOAT_EQ(crash.y, 2);

   // Boxes overlap, shapes do not: two right triangles back to back across a gap.
   CollisionPolygon lower = poly({-10, 10, -10}, {-10, -10, 10});
   CollisionPolygon upper = poly({10, 10, -10}, {-10, 10, 10});
   vec2 shifted = v(3, 3);
   EXPECT_EQ(CollidePolygon(&lower, &o, &upper, &shifted, &crash), 0);

   // A cross: no vertex of either inside the other, only crossing edges.
   CollisionPolygon wide = poly({-20, 20, 20, -20}, {-2, -2, 2, 2});
   CollisionPolygon tall = poly({-2, 2, 2, -2}, {-20, -20, 20, 20});
   ASSERT_EQ(CollidePolygon(&wide, &o, &tall, &o, &crash), 1);
   // b's closing edge (-2, 20)-(-2, -20) is tested first, against a's closing edge
   // (-20, 2)-(-20, -2) (no) and then a's edge 0-1 along y = -2.
   EXPECT_NEAR(crash.x, -2, 1e-6);
   EXPECT_NEAR(crash.y, -2, 1e-6);

   // Far apart.
   vec2 far = v(100, 0);
   EXPECT_EQ(CollidePolygon(&big, &o, &small, &far, &crash), 0);
}

/*
 * Beams against polygons.
 */

TEST(CollideSegmentPolygon, CrossingOrders) {
   // A square of side 20 at (100, 0), vertices counter-clockwise from the lower left;
   // its closing edge is the left side.
   CollisionPolygon sq = poly({-10, 10, 10, -10}, {-10, -10, 10, 10});
   vec2 at = v(100, 0);
   struct Case {
      double ox, oy, dir, len;
      int want;
      double x0, y0, x1, y1;
      const char* what;
   };
   const double pi = M_PI;
   const Case cases[] = {
      {95, 0, 0, 10, 1, 95, 0, 105, 0, "starts and ends inside: start, end"},
      {80, 0, 0, 25, 1, 105, 0, 90, 0, "ends inside: end, then entry"},
      {100, 0, 0, 50, 1, 100, 0, 110, 0, "starts inside: start, then exit"},
      {80, 0, 0, 40, 1, 90, 0, 110, 0, "through, left to right: closing edge first"},
      {120, 0, pi, 40, 1, 90, 0, 110, 0, "through, right to left: still the closing edge first"},
      {100, -30, pi / 2, 60, 1, 100, -10, 100, 10, "through, upward"},
      {80, 0, 0, 5, 0, 0, 0, 0, 0, "short of the box"},
      {80, 30, 0, 40, 0, 0, 0, 0, 0, "passes above"},
      // Along the top side: that edge is collinear and adds nothing; the side edges
      // are met at their ends.
      {80, 10, 0, 40, 1, 90, 10, 110, 10, "along an edge"},
   };
   for (const Case& c : cases) {
      vec2 o = v(c.ox, c.oy), crash[2] = {v(-1, -1), v(-1, -1)};
      ASSERT_EQ(CollideSegmentPolygon(&o, c.dir, c.len, &sq, &at, crash), c.want) << c.what;
      if (c.want) {
         EXPECT_NEAR(crash[0].x, c.x0, 1e-6) << c.what;
         EXPECT_NEAR(crash[0].y, c.y0, 1e-6) << c.what;
         EXPECT_NEAR(crash[1].x, c.x1, 1e-6) << c.what;
         EXPECT_NEAR(crash[1].y, c.y1, 1e-6) << c.what;
      }
   }
}

TEST(CollideSegmentPolygon, Concave) {
   // The L of the point test: a beam coming down through the notch (outside) crosses
   // the bottom edge (edge 0-1, tested before the inner edge 2-3) and the notch's floor.
   CollisionPolygon ell = poly({-10, 10, 10, 0, 0, -10}, {-10, -10, 0, 0, 10, 10});
   vec2 at = v(0, 0), o = v(5, 20), crash[2];
   ASSERT_EQ(CollideSegmentPolygon(&o, -M_PI / 2, 40, &ell, &at, crash), 1);
   EXPECT_NEAR(crash[0].x, 5, 1e-6);
   EXPECT_NEAR(crash[0].y, -10, 1e-6);
   EXPECT_NEAR(crash[1].y, 0, 1e-6);
   // Inside the notch only: the box is crossed, no edge is.
   o = v(2, 8);
   EXPECT_EQ(CollideSegmentPolygon(&o, 0, 20, &ell, &at, crash), 0);
}

/*
 * Sprites.
 */

TEST(CollideSprite, Cases) {
   // One 4 × 4 cell: solid pixels at local (x, y up) (1, 0) and (0, 1), (3, 3).
   std::unique_ptr<glTexture> a(sheet({"...#", "....", "#...", ".#.."}, 1, 1));
   // A fully solid 4 × 4 cell.
   std::unique_ptr<glTexture> full(sheet({"####", "####", "####", "####"}, 1, 1));
   vec2 crash;

   // Same place: the lowest, then leftmost, common solid pixel is local (1, 0).
   // Box of a centred at (10, 20): x1 = 10 - 2 = 8, y1 = 18.
   vec2 pa = v(10.7, 20.9), pb = v(10, 20);
   ASSERT_EQ(CollideSprite(a.get(), 0, 0, &pa, full.get(), 0, 0, &pb, &crash), 1);
   EXPECT_EQ(crash.x, 9);
   EXPECT_EQ(crash.y, 18);

   // Boxes share one column only: b's column x 11 is a's column 3 (solid only at y 3).
   vec2 pr = v(13, 20);
   ASSERT_EQ(CollideSprite(a.get(), 0, 0, &pa, full.get(), 0, 0, &pr, &crash), 1);
   EXPECT_EQ(crash.x, 11);
   EXPECT_EQ(crash.y, 21);
   // Sharing that column and only a's bottom row, where the column is clear.
   vec2 pd = v(13, 17);
   EXPECT_EQ(CollideSprite(a.get(), 0, 0, &pa, full.get(), 0, 0, &pd, &crash), 0);
   // Boxes apart.
   vec2 pf = v(15, 20);
   EXPECT_EQ(CollideSprite(a.get(), 0, 0, &pa, full.get(), 0, 0, &pf, &crash), 0);
}

TEST(CollideSprite, CellsTouchingOnlyWithTransparentPixels) {
   // 4 × 4 cells: the left two columns solid, or the right two. Centred at x, a cell
   // covers x - 2 .. x + 1.
   std::unique_ptr<glTexture> left(sheet({"##..", "##..", "##..", "##.."}, 1, 1));
   std::unique_ptr<glTexture> right(sheet({"..##", "..##", "..##", "..##"}, 1, 1));
   std::unique_ptr<glTexture> full(sheet({"####", "####", "####", "####"}, 1, 1));
   vec2 o = v(0, 0), crash;
   // Overlapping boxes where only clear pixels meet, in either order, and even on
   // the same spot (the solid halves are side by side).
   for (double bx : {2., 3., 0.}) {
      vec2 pb = v(bx, 0);
      EXPECT_EQ(CollideSprite(left.get(), 0, 0, &o, right.get(), 0, 0, &pb, &crash), 0) << bx;
      EXPECT_EQ(CollideSprite(right.get(), 0, 0, &pb, left.get(), 0, 0, &o, &crash), 0) << bx;
   }
   // One solid column of each in common: left's column 1 (x -1) under full's column 0.
   vec2 pf = v(1, 0);
   ASSERT_EQ(CollideSprite(left.get(), 0, 0, &o, full.get(), 0, 0, &pf, &crash), 1);
   EXPECT_EQ(crash.x, -1);
   EXPECT_EQ(crash.y, -2);
}

TEST(CollideSprite, CellsOfASheet) {
   // 2 × 2 cells of 2 × 2 pixels; only the bottom-right cell (column 1, row 1) has a
   // solid pixel, at its bottom left.
   std::unique_ptr<glTexture> s(sheet({"....", "....", "....", "..#."}, 2, 2));
   std::unique_ptr<glTexture> full(sheet({"##", "##"}, 1, 1));
   vec2 p = v(0, 0), crash;
   for (int r = 0; r < 2; r++)
      for (int c = 0; c < 2; c++) {
         int got = CollideSprite(s.get(), c, r, &p, full.get(), 0, 0, &p, &crash);
         EXPECT_EQ(got, (c == 1 && r == 1) ? 1 : 0) << "cell " << c << "," << r;
         if (got) {
            EXPECT_EQ(crash.x, -1);
            EXPECT_EQ(crash.y, -1);
         }
      }
   // Cells outside the grid and sheets without bitmaps read nothing.
   EXPECT_EQ(CollideSprite(s.get(), 2, 0, &p, full.get(), 0, 0, &p, &crash), 0);
   EXPECT_EQ(CollideSprite(s.get(), 0, -1, &p, full.get(), 0, 0, &p, &crash), 0);
   glTexture bare;
   bare.name = "bare";
   bare.w = bare.h = bare.cell_w = bare.cell_h = 2;
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(CollideSprite(&bare, 0, 0, &p, full.get(), 0, 0, &p, &crash), 0);
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Texture 'bare' has no transparency map"),
             std::string::npos);
   // A bitmap shorter than its sheet claims.
   full->collision.resize(0);
   full->collision.push_back(0xff);
   full->h = 8; // 2 × 8 = 16 bits claimed, 8 held
   full->cell_h = 8;
   EXPECT_EQ(CollideSprite(s.get(), 1, 1, &p, full.get(), 0, 0, &p, &crash), 0);
}

/*
 * Lines against sprites.
 */

TEST(CollideLineSprite, Marching) {
   // A 20 × 20 cell centred at (0, 0): a solid block at local x 8..11, y 8..11
   // (image rows 8..11 from the top are local y 11..8).
   std::vector<std::string> rows(20, std::string(20, '.'));
   for (int y = 8; y < 12; y++)
      for (int x = 8; x < 12; x++)
         rows[y][x] = '#';
   std::unique_ptr<glTexture> t(sheet(rows, 1, 1));
   vec2 c = v(0, 0), crash[2];
   struct Case {
      double ox, oy, dir, len;
      int want;
      double x0, y0, x1, y1; // contacts: the corner (-10, -10) plus local pixels
      const char* what;
   };
   const Case cases[] = {
      // Through, left to right along y 0.5: enters at x -10, samples every 2 units.
      {-30, 0.5, 0, 60, 1, -2, 0, 0, 0, "through: from the left side and from the right side"},
      {30, 0.5, M_PI, 60, 1, -2, 0, 0, 0, "through the other way: the left side is still P1"},
      // Ends inside, short of the block: marched only up to its end.
      {-30, 0.5, 0, 24, 0, 0, 0, 0, 0, "ends before the block"},
      {-30, 0.5, 0, 29, 1, -2, 0, -2, 0, "ends in the block"},
      // Above the block: only clear pixels.
      {-30, 5.5, 0, 60, 0, 0, 0, 0, 0, "grazes only clear pixels"},
      // Starts inside: marched from its start, so a beam fired from within the
      // rectangle still hits what lies ahead of it.
      {-6, 0.5, 0, 30, 1, -2, 0, 0, 0, "starts inside and leaves"},
      {-6, 0.5, 0, 12, 1, -2, 0, 0, 0, "lies wholly inside"},
      {-30, 30, 0, 60, 0, 0, 0, 0, 0, "misses the rectangle"},
   };
   for (const Case& k : cases) {
      vec2 o = v(k.ox, k.oy);
      crash[0] = crash[1] = v(-99, -99);
      ASSERT_EQ(CollideLineSprite(&o, k.dir, k.len, t.get(), 0, 0, &c, crash), k.want) << k.what;
      if (k.want) {
         EXPECT_NEAR(crash[0].x, k.x0, 1e-9) << k.what;
         EXPECT_NEAR(crash[0].y, k.y0, 1e-9) << k.what;
         EXPECT_NEAR(crash[1].x, k.x1, 1e-9) << k.what;
         EXPECT_NEAR(crash[1].y, k.y1, 1e-9) << k.what;
      }
   }
   glTexture bare;
   bare.name = "bare";
   vec2 o = v(-30, 0.5);
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(CollideLineSprite(&o, 0, 60, &bare, 0, 0, &c, crash), 0);
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("has no transparency map"), std::string::npos);
}

/*
 * Polygon files.
 */

class PolygonFiles : public ::testing::Test {
 protected:
   static void SetUpTestSuite() {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/collision", nullptr, 1), 0);
   }
   static void TearDownTestSuite() { PHYSFS_deinit(); }
};

TEST_F(PolygonFiles, GoodFile) {
   ::testing::internal::CaptureStderr();
   CollisionPolygon* p = polygons_loadFile(POLYGON_OWNER_OUTFIT, "two", "Twin", 2, 1, "outfit_loadPLG");
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
   ASSERT_NE(p, nullptr);
   ASSERT_EQ(array_size(p), 2);
   EXPECT_EQ(p[0].npt, 4);
   EXPECT_EQ(p[1].npt, 3);
   EXPECT_EQ(pointInPolygon(&p[0], 0, 0, 0.f, 0.f), 1);
   polygons_free(p);

   p = polygons_loadFile(POLYGON_OWNER_SHIP, "one", "Skiff", 1, 1, "ship_loadPLG");
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(array_size(p), 1);
   polygons_free(p);
}

TEST_F(PolygonFiles, HostileFilesKeepNoPolygons) {
   struct Case {
      PolygonOwner owner;
      const char* gfx;
      int sx, sy;
      const char* warning;
   };
   const Case cases[] = {
      // Fewer and more polygons than cells; the count is the real grid's.
      {POLYGON_OWNER_OUTFIT, "two", 3, 1,
       "Warning: [outfit_loadPLG] Outfit 'Thing': the number of collision polygons is wrong.\n"
       "                     npolygon = 2 and sx*sy = 3"},
      {POLYGON_OWNER_SHIP, "two", 1, 1,
       "Warning: [outfit_loadPLG] Ship 'Thing': the number of collision polygons is wrong.\n"
       "                     npolygon = 2 and sx*sy = 1"},
      {POLYGON_OWNER_OUTFIT, "uneven", 2, 1, "has 3 x and 2 y values"},
      {POLYGON_OWNER_OUTFIT, "uneven", 2, 1, "keeps no collision polygons"},
      {POLYGON_OWNER_OUTFIT, "empty", 1, 1, "has 0 x and 0 y values"},
      {POLYGON_OWNER_OUTFIT, "otherroot", 1, 1, "npolygon = 0 and sx*sy = 1"},
      {POLYGON_OWNER_OUTFIT, "noelements", 1, 1, "Unable to parse document"},
      {POLYGON_OWNER_OUTFIT, "nosuchfile", 1, 1,
       "gfx/outfit/space_polygon/nosuchfile.xml xml collision polygon does not exist!\n"
       "                Please generate it from the sprite with the data pack's polygon tool."},
      {POLYGON_OWNER_SHIP, "nosuchfile", 1, 1, "gfx/ship_polygon/nosuchfile.xml xml collision polygon"},
      // Without a usable file the count warning follows, with 0 polygons.
      {POLYGON_OWNER_OUTFIT, "nosuchfile", 2, 3,
       "polygon tool.\nWarning: [outfit_loadPLG] Outfit 'Thing': the number of collision polygons is wrong.\n"
       "                     npolygon = 0 and sx*sy = 6"},
      {POLYGON_OWNER_OUTFIT, "noelements", 6, 6, "npolygon = 0 and sx*sy = 36"},
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      CollisionPolygon* p = polygons_loadFile(c.owner, c.gfx, "Thing", c.sx, c.sy, "outfit_loadPLG");
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(p, nullptr) << c.gfx;
      EXPECT_NE(err.find(c.warning), std::string::npos) << c.gfx << ":\n" << err;
      polygons_free(p);
   }
}
