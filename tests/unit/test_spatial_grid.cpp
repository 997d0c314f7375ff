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
      std::vector<SGridBox> boxes;
      for (int i = 0; i < sc.n; i++) {
         double x = sc.spread * u(rng), y = sc.spread * u(rng);
         double hw = sc.size * std::fabs(u(rng)), hh = sc.size * std::fabs(u(rng));
         boxes.push_back(SGridBox{x - hw, y - hh, x + hw, y + hh});
      }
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
