// Uniform grid of boxes for the game step's collision and proximity queries:
// counting sort of the items into cells (each item in every cell its box
// touches), queries gather the cells a box touches, drop repeats and sort.
#include "spatial_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

int sgrid_fullScan = 0;
unsigned int sgrid_placed = 0;

void sgrid_pilotPlaced(void) {
   sgrid_placed++;
}

// At most this many cells per item: a scene spread very wide gets larger cells
// rather than a huge, mostly empty grid.
static constexpr double SGRID_CELLS_PER_ITEM = 4.;
static constexpr int SGRID_MAX_SIDE = 1024;

// Two doubles divided lane by lane in one SSE2 instruction; each lane is the
// correctly rounded quotient a single division gives.
typedef double SGridPair __attribute__((vector_size(16)));

static inline int sgrid_clampCell(double v, int n) {
   if (!(v >= 0.)) // negative or NaN
      return 0;
   return (v >= (double)(n - 1)) ? n - 1 : (int)v;
}

void sgrid_build(SpatialGrid* g, const SGridBox* boxes, int n, double cell) {
   g->boxes.assign(boxes, boxes + n);
   if (g->seen.size() < (size_t)n)
      g->seen.resize((size_t)n, 0);
   // The bounds of the boxes; a box with a NaN corner cannot be placed (it
   // goes to cell 0) and is left out of them.
   double x0 = 0., y0 = 0., x1 = 0., y1 = 0.;
   bool any = false;
   for (int i = 0; i < n; i++) {
      const SGridBox& b = boxes[i];
      if (!(b.x0 <= b.x1 && b.y0 <= b.y1))
         continue;
      if (!any) {
         x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
         any = true;
         continue;
      }
      x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
      x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
   }
   g->x0 = x0, g->y0 = y0, g->x1 = x1, g->y1 = y1;
   double w = std::max(x1 - x0, 1.), h = std::max(y1 - y0, 1.);
   if (!(cell > 0.) || !std::isfinite(w) || !std::isfinite(h)) {
      // Nothing sensible to grid: one cell holds everything.
      g->nx = g->ny = 1;
      g->ox = 0., g->oy = 0., g->inv = 0.;
   } else {
      double cells = std::max(1., SGRID_CELLS_PER_ITEM * n);
      if ((w / cell) * (h / cell) > cells)
         cell = std::sqrt(w * h / cells);
      g->nx = std::min(SGRID_MAX_SIDE, (int)(w / cell) + 1);
      g->ny = std::min(SGRID_MAX_SIDE, (int)(h / cell) + 1);
      cell = std::max(w / g->nx, h / g->ny);
      g->ox = x0, g->oy = y0, g->inv = 1. / cell;
   }
   size_t ncell = (size_t)g->nx * (size_t)g->ny;
   g->start.assign(ncell + 1, 0);
   // Count, then place (counting sort keeps items ascending in every cell).
   for (int pass = 0; pass < 2; pass++) {
      for (int i = 0; i < n; i++) {
         const SGridBox& b = boxes[i];
         int cx0 = sgrid_clampCell((b.x0 - g->ox) * g->inv, g->nx);
         int cx1 = sgrid_clampCell((b.x1 - g->ox) * g->inv, g->nx);
         int cy0 = sgrid_clampCell((b.y0 - g->oy) * g->inv, g->ny);
         int cy1 = sgrid_clampCell((b.y1 - g->oy) * g->inv, g->ny);
         for (int cy = cy0; cy <= cy1; cy++)
            for (int cx = cx0; cx <= cx1; cx++) {
               size_t c = (size_t)cy * (size_t)g->nx + (size_t)cx;
               if (pass == 0)
                  g->start[c + 1]++;
               else
                  g->items[(size_t)g->start[c]++] = i;
            }
      }
      if (pass == 0) {
         for (size_t c = 0; c < ncell; c++)
            g->start[c + 1] += g->start[c];
         g->items.resize((size_t)g->start[ncell]);
      }
   }
   // Placing moved every start to the next cell's: shift back.
   for (size_t c = ncell; c > 0; c--)
      g->start[c] = g->start[c - 1];
   g->start[0] = 0;
}

// Starts a query: false when q misses every box.
static bool sgrid_queryStart(SpatialGrid* g, const SGridBox& q, std::vector<int>* out) {
   out->clear();
   if (g->boxes.empty() || q.x1 < g->x0 || g->x1 < q.x0 || q.y1 < g->y0 || g->y1 < q.y0)
      return false;
   if (++g->query == 0) { // wrapped: old marks could match
      std::fill(g->seen.begin(), g->seen.end(), 0);
      g->query = 1;
   }
   return true;
}

// Gathers the items of cells cx0..cx1 of row cy that overlap q, once each.
static inline void sgrid_queryRow(SpatialGrid* g, const SGridBox& q, int cy, int cx0, int cx1, std::vector<int>* out) {
   for (int cx = cx0; cx <= cx1; cx++) {
      size_t c = (size_t)cy * (size_t)g->nx + (size_t)cx;
      for (int k = g->start[c]; k < g->start[c + 1]; k++) {
         int i = g->items[(size_t)k];
         if (g->seen[(size_t)i] == g->query)
            continue;
         g->seen[(size_t)i] = g->query;
         const SGridBox& b = g->boxes[(size_t)i];
         if (b.x1 < q.x0 || q.x1 < b.x0 || b.y1 < q.y0 || q.y1 < b.y0)
            continue;
         out->push_back(i);
      }
   }
}

void sgrid_query(SpatialGrid* g, const SGridBox& q, std::vector<int>* out) {
   if (!sgrid_queryStart(g, q, out))
      return;
   int cx0 = sgrid_clampCell((q.x0 - g->ox) * g->inv, g->nx);
   int cx1 = sgrid_clampCell((q.x1 - g->ox) * g->inv, g->nx);
   int cy0 = sgrid_clampCell((q.y0 - g->oy) * g->inv, g->ny);
   int cy1 = sgrid_clampCell((q.y1 - g->oy) * g->inv, g->ny);
   for (int cy = cy0; cy <= cy1; cy++)
      sgrid_queryRow(g, q, cy, cx0, cx1, out);
   std::sort(out->begin(), out->end());
}

void sgrid_querySegment(SpatialGrid* g, const SGridBox& q, double sx, double sy, double ex, double ey, double margin,
                        std::vector<int>* out) {
   if (!sgrid_queryStart(g, q, out))
      return;
   int cx0 = sgrid_clampCell((q.x0 - g->ox) * g->inv, g->nx);
   int cx1 = sgrid_clampCell((q.x1 - g->ox) * g->inv, g->nx);
   int cy0 = sgrid_clampCell((q.y0 - g->oy) * g->inv, g->ny);
   int cy1 = sgrid_clampCell((q.y1 - g->oy) * g->inv, g->ny);
   double dx = ex - sx, dy = ey - sy;
   const double inf = std::numeric_limits<double>::infinity();
   bool finite = std::isfinite(dx) && std::isfinite(dy) && g->inv > 0.;
   double cell = finite ? 1. / g->inv : 0.;
   for (int cy = cy0; cy <= cy1; cy++) {
      if (!finite) { // nothing to walk along: the whole rows
         sgrid_queryRow(g, q, cy, cx0, cx1, out);
         continue;
      }
      // The row's band of y (the edge rows hold everything beyond them), grown
      // by the margin; the part of the segment inside it gives the columns.
      double ylo = (cy == 0) ? -inf : g->oy + cy * cell - margin;
      double yhi = (cy == g->ny - 1) ? inf : g->oy + (cy + 1) * cell + margin;
      double t0 = 0., t1 = 1.;
      if (dy == 0.) {
         if (sy < ylo || sy > yhi)
            continue;
      } else {
         // Both ends divided in one instruction (two lanes): the same
         // quotients, at the cost of one division instead of two.
         SGridPair q2 = SGridPair{ylo - sy, yhi - sy} / dy;
         double a = q2[0], b = q2[1];
         if (a > b)
            std::swap(a, b);
         t0 = std::max(t0, a);
         t1 = std::min(t1, b);
         if (t0 > t1)
            continue;
      }
      double xa = sx + t0 * dx, xb = sx + t1 * dx;
      int ca = sgrid_clampCell((std::min(xa, xb) - margin - g->ox) * g->inv, g->nx);
      int cb = sgrid_clampCell((std::max(xa, xb) + margin - g->ox) * g->inv, g->nx);
      sgrid_queryRow(g, q, cy, std::max(ca, cx0), std::min(cb, cx1), out);
   }
   std::sort(out->begin(), out->end());
}
