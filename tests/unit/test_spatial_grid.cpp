// The box grid answers exactly the boxes a full scan finds overlapping the
// query, in ascending order, whatever the spread of the boxes, the cell size
// and the query (outside, straddling the edge, huge, degenerate).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "spatial_grid.hpp"

namespace {

std::vector<int> fullScan(const std::vector<SGridBox>& boxes, const SGridBox& q) {
   std::vector<int> out;
   for (int i = 0; i < (int)boxes.size(); i++) {
      const SGridBox& b = boxes[(size_t)i];
      if (!(b.x1 < q.x0 || q.x1 < b.x0 || b.y1 < q.y0 || q.y1 < b.y0))
         out.push_back(i);
   }
   return out;
}

struct Scene {
   const char* name;
   int n;
   double spread; // boxes' centres within ±spread
   double size;   // boxes' largest half-side
   double cell;
};

// The scene's boxes, drawn from rng.
std::vector<SGridBox> sceneBoxes(const Scene& sc, std::mt19937& rng) {
   std::uniform_real_distribution<double> u(-1., 1.);
   std::vector<SGridBox> boxes;
   for (int i = 0; i < sc.n; i++) {
      double x = sc.spread * u(rng), y = sc.spread * u(rng);
      double hw = sc.size * std::fabs(u(rng)), hh = sc.size * std::fabs(u(rng));
      boxes.push_back(SGridBox{x - hw, y - hh, x + hw, y + hh});
   }
   return boxes;
}

// The end of segment k from (sx, sy), drawn from rng: long every fourth, along
// an axis every fifth, all but along a row every eleventh (nearlyRow), a point
// every seventh. Returns the query box around it, grown by slack.
SGridBox segmentEnd(int k, const Scene& sc, double sx, double sy, bool nearlyRow, double slack, std::mt19937& rng,
                    double* ex, double* ey) {
   std::uniform_real_distribution<double> u(-1., 1.);
   double len = (k % 4 == 0) ? 3. * sc.spread : 0.3 * sc.spread * std::fabs(u(rng));
   double a = M_PI * u(rng);
   if (k % 5 == 1)
      a = 0.5 * M_PI * (k % 4); // along an axis
   if (nearlyRow && k % 11 == 2)
      a = 1e-12 * u(rng); // all but along a row
   *ex = sx + len * std::cos(a), *ey = sy + len * std::sin(a);
   if (k % 7 == 3)
      *ex = sx, *ey = sy; // a point
   return SGridBox{std::min(sx, *ex) - slack, std::min(sy, *ey) - slack, std::max(sx, *ex) + slack,
                   std::max(sy, *ey) + slack};
}

TEST(SpatialGrid, AnswersAsTheFullScan) {
   const Scene scenes[] = {
      {"empty", 0, 100., 10., 64.},
      {"one box", 1, 0., 5., 64.},
      {"crowd in one cell", 200, 20., 5., 256.},
      {"sparse field", 500, 10000., 30., 256.},
      {"huge boxes", 100, 1000., 2000., 64.},
      {"points", 300, 5000., 0., 128.},
      {"cells far too small", 400, 1e6, 10., 1.},
      {"no cell size", 50, 100., 10., 0.},
   };
   for (const Scene& sc : scenes) {
      SCOPED_TRACE(sc.name);
      std::mt19937 rng(7);
      std::uniform_real_distribution<double> u(-1., 1.);
      std::vector<SGridBox> boxes = sceneBoxes(sc, rng);
      SpatialGrid g;
      sgrid_build(&g, boxes.data(), sc.n, sc.cell);
      std::vector<SGridBox> queries = {
         {-1e9, -1e9, 1e9, 1e9},                          // everything
         {3e6, 3e6, 3e6 + 10., 3e6 + 10.},                  // far outside
         {sc.spread, -10., sc.spread + 50., 10.},           // over the right edge
         {0., 0., 0., 0.},                                  // a point
      };
      for (int k = 0; k < 300; k++) {
         double x = 1.2 * sc.spread * u(rng), y = 1.2 * sc.spread * u(rng);
         double r = (k % 3 == 0) ? 2000. * std::fabs(u(rng)) : 50. * std::fabs(u(rng));
         queries.push_back(SGridBox{x - r, y - r, x + r * std::fabs(u(rng)), y + r});
      }
      std::vector<int> got;
      for (const SGridBox& q : queries) {
         sgrid_query(&g, q, &got);
         ASSERT_EQ(got, fullScan(boxes, q)) << "query " << q.x0 << "," << q.y0 << " .. " << q.x1 << "," << q.y1;
      }
   }
}

// Whether the segment comes within m of the box (slab test on the grown box).
bool segmentNear(double sx, double sy, double ex, double ey, const SGridBox& b, double m) {
   double t0 = 0., t1 = 1.;
   const double lo[2] = {b.x0 - m, b.y0 - m}, hi[2] = {b.x1 + m, b.y1 + m};
   const double o[2] = {sx, sy}, d[2] = {ex - sx, ey - sy};
   for (int k = 0; k < 2; k++) {
      if (d[k] == 0.) {
         if (o[k] < lo[k] || o[k] > hi[k])
            return false;
         continue;
      }
      double a = (lo[k] - o[k]) / d[k], c = (hi[k] - o[k]) / d[k];
      t0 = std::max(t0, std::min(a, c));
      t1 = std::min(t1, std::max(a, c));
      if (t0 > t1)
         return false;
   }
   return true;
}

// Walking only the cells a segment crosses loses no box within the margin of
// the segment: long and short, diagonal and axis-aligned, points, segments
// leaving the grid and starting outside it, on fine and coarse grids. What it
// answers is ascending and overlaps the query.
TEST(SpatialGrid, SegmentWalkFindsEveryBoxNearTheSegment) {
   const Scene scenes[] = {
      {"crowd", 300, 2000., 20., 64.},
      {"sparse", 600, 20000., 40., 256.},
      {"tiny cells", 200, 500., 3., 1.},
      {"no cell size", 50, 100., 10., 0.},
   };
   const double margin = 2., slack = 4.;
   for (const Scene& sc : scenes) {
      SCOPED_TRACE(sc.name);
      std::mt19937 rng(11);
      std::uniform_real_distribution<double> u(-1., 1.);
      std::vector<SGridBox> boxes = sceneBoxes(sc, rng);
      SpatialGrid g;
      sgrid_build(&g, boxes.data(), sc.n, sc.cell);
      std::vector<int> got;
      for (int k = 0; k < 400; k++) {
         double sx = 1.3 * sc.spread * u(rng), sy = 1.3 * sc.spread * u(rng);
         double ex, ey;
         SGridBox q = segmentEnd(k, sc, sx, sy, false, slack, rng, &ex, &ey);
         sgrid_querySegment(&g, q, sx, sy, ex, ey, margin, &got);
         ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
         std::vector<int> all = fullScan(boxes, q);
         for (int i : got)
            ASSERT_TRUE(std::binary_search(all.begin(), all.end(), i)) << "box " << i << " is out of the query";
         for (int i : all)
            if (segmentNear(sx, sy, ex, ey, boxes[(size_t)i], 0.5 * margin)) {
               ASSERT_TRUE(std::binary_search(got.begin(), got.end(), i)) << "segment " << k << " lost box " << i;
            }
      }
   }
}

// The segment query answers exactly what a plain walk over every box answers
// with the same slab test: a box it passes over, or one met twice and answered
// twice, would change which pilots a beam is tested against.
TEST(SpatialGrid, SegmentQueryAnswersAsThePlainWalk) {
   const Scene scenes[] = {
      {"crowd", 300, 2000., 20., 64.},
      {"sparse", 600, 20000., 40., 256.},
      {"large boxes", 200, 3000., 400., 256.},
      {"tiny cells", 200, 500., 3., 1.},
      {"no cell size", 50, 100., 10., 0.},
   };
   const double grow = 1., slack = 4.;
   for (const Scene& sc : scenes) {
      SCOPED_TRACE(sc.name);
      std::mt19937 rng(23);
      std::uniform_real_distribution<double> u(-1., 1.);
      std::vector<SGridBox> boxes = sceneBoxes(sc, rng);
      SpatialGrid g;
      sgrid_build(&g, boxes.data(), sc.n, sc.cell);
      std::vector<int> got;
      for (int k = 0; k < 2000; k++) {
         double sx, sy;
         if (k % 3 == 0 && sc.n > 0) { // from the edge of a box
            const SGridBox& b = boxes[(size_t)(k % sc.n)];
            sx = (k % 2) ? b.x1 + grow : b.x0, sy = (k % 4 < 2) ? b.y0 - grow : b.y1;
         } else
            sx = 1.3 * sc.spread * u(rng), sy = 1.3 * sc.spread * u(rng);
         double ex, ey;
         SGridBox q = segmentEnd(k, sc, sx, sy, true, slack, rng, &ex, &ey);
         sgrid_querySegment(&g, q, sx, sy, ex, ey, grow, &got);
         std::vector<int> want;
         for (int i : fullScan(boxes, q))
            if (segmentNear(sx, sy, ex, ey, boxes[(size_t)i], grow))
               want.push_back(i);
         ASSERT_EQ(got, want) << "segment " << k;
      }
   }
}

// Boxes that are not finite never break the grid: the finite ones are still
// all found.
TEST(SpatialGrid, NonFiniteBoxesLeaveTheRestFound) {
   const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
   struct Case {
      const char* name;
      std::vector<SGridBox> boxes;
   };
   const Case cases[] = {
      {"NaN first", {{nan, nan, nan, nan}, {0., 0., 1., 1.}, {100., 100., 101., 101.}}},
      {"NaN between", {{0., 0., 1., 1.}, {nan, 0., nan, 1.}, {100., 100., 101., 101.}}},
      {"infinite", {{0., 0., 1., 1.}, {-inf, -5., inf, 5.}, {100., 100., 101., 101.}}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SpatialGrid g;
      sgrid_build(&g, c.boxes.data(), (int)c.boxes.size(), 16.);
      std::vector<int> got;
      for (int i = 0; i < (int)c.boxes.size(); i++) {
         const SGridBox& b = c.boxes[(size_t)i];
         if (!std::isfinite(b.x0 + b.y0 + b.x1 + b.y1))
            continue;
         sgrid_query(&g, SGridBox{b.x0 - 0.5, b.y0 - 0.5, b.x0 + 0.5, b.y0 + 0.5}, &got);
         EXPECT_NE(std::find(got.begin(), got.end(), i), got.end()) << "box " << i;
      }
   }
}

} // namespace
