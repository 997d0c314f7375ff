// Uniform grid of boxes for the game step's collision and proximity queries:
// counting sort of the items into cells (each item in every cell its box
// touches, its box stored beside it), queries test the boxes of the cells they
// touch, keep each item once and sort.
#include "spatial_grid.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int sgrid_fullScan = 0;
unsigned int sgrid_placed = 0;

void sgrid_pilotPlaced(void) {
   sgrid_placed++;
}

// At most this many cells per item: a scene spread very wide gets larger cells
// rather than a huge, mostly empty grid.
static constexpr double SGRID_CELLS_PER_ITEM = 4.;
static constexpr int SGRID_MAX_SIDE = 1024;

static inline int sgrid_clampCell(double v, int n) {
   if (!(v >= 0.)) // negative or NaN
      return 0;
   return (v >= (double)(n - 1)) ? n - 1 : (int)v;
}

// The first and last column and row of the box's cells: at[0], at[1] the
// first, at[2], at[3] the last, what sgrid_clampCell gives for each.
static inline void sgrid_boxCells(const SpatialGrid* g, const SGridBox& b, int* at) {
#if defined(__SSE2__)
   // Both axes at once: the largest of v and 0 is 0 for a NaN, the smallest of
   // that and the last cell is the last for v beyond it, and truncating what
   // lies between is the plain conversion.
   const __m128d o = _mm_set_pd(g->oy, g->ox), inv = _mm_set1_pd(g->inv);
   const __m128d last = _mm_set_pd((double)(g->ny - 1), (double)(g->nx - 1));
   __m128d lo = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&b.x0), o), inv);
   __m128d hi = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&b.x1), o), inv);
   lo = _mm_min_pd(_mm_max_pd(lo, _mm_setzero_pd()), last);
   hi = _mm_min_pd(_mm_max_pd(hi, _mm_setzero_pd()), last);
   _mm_storeu_si128((__m128i*)at, _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)));
#else
   at[0] = sgrid_clampCell((b.x0 - g->ox) * g->inv, g->nx);
   at[1] = sgrid_clampCell((b.y0 - g->oy) * g->inv, g->ny);
   at[2] = sgrid_clampCell((b.x1 - g->ox) * g->inv, g->nx);
   at[3] = sgrid_clampCell((b.y1 - g->oy) * g->inv, g->ny);
#endif
}

void sgrid_build(SpatialGrid* g, const SGridBox* boxes, int n, double cell) {
   g->n = n;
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
   // Count each cell's items into start[c], each item's cells kept for the
   // placing; the running sum then leaves start[c] at the end of cell c, and
   // placing the items from the last down moves it to the cell's beginning
   // with every cell's items ascending.
   g->start.assign(ncell + 1, 0);
   g->cells.resize((size_t)n * 4);
   int* bounds = g->cells.data();
   for (int i = 0; i < n; i++) {
      int* at = bounds + 4 * (size_t)i;
      sgrid_boxCells(g, boxes[i], at);
      for (int cy = at[1]; cy <= at[3]; cy++)
         for (int cx = at[0]; cx <= at[2]; cx++)
            g->start[(size_t)cy * (size_t)g->nx + (size_t)cx]++;
   }
   int sum = 0;
   for (size_t c = 0; c < ncell; c++) {
      sum += g->start[c];
      g->start[c] = sum;
   }
   g->start[ncell] = sum;
   g->items.resize((size_t)sum);
   g->placed.resize((size_t)sum);
   for (int i = n - 1; i >= 0; i--) {
      const int* at = bounds + 4 * (size_t)i;
      for (int cy = at[1]; cy <= at[3]; cy++)
         for (int cx = at[0]; cx <= at[2]; cx++) {
            size_t k = (size_t)--g->start[(size_t)cy * (size_t)g->nx + (size_t)cx];
            g->items[k] = i;
            g->placed[k] = boxes[i];
         }
   }
}

// Whether q can overlap any box.
static inline bool sgrid_reaches(const SpatialGrid* g, const SGridBox& q) {
   return g->n > 0 && !(q.x1 < g->x0 || g->x1 < q.x0 || q.y1 < g->y0 || g->y1 < q.y0);
}

// Sorts a query's answer, most often a handful of items.
static inline void sgrid_sort(std::vector<int>* out) {
   size_t n = out->size();
   if (n > 32) {
      std::sort(out->begin(), out->end());
      return;
   }
   int* a = out->data();
   for (size_t i = 1; i < n; i++) {
      int v = a[i];
      size_t j = i;
      for (; j > 0 && a[j - 1] > v; j--)
         a[j] = a[j - 1];
      a[j] = v;
   }
}

void sgrid_query(SpatialGrid* g, const SGridBox& q, std::vector<int>* out) {
   out->clear();
   if (!sgrid_reaches(g, q))
      return;
   int qc[4];
   sgrid_boxCells(g, q, qc);
   const int cx0 = qc[0], cy0 = qc[1], cx1 = qc[2], cy1 = qc[3];
   for (int cy = cy0; cy <= cy1; cy++)
      for (int cx = cx0; cx <= cx1; cx++) {
         size_t c = (size_t)cy * (size_t)g->nx + (size_t)cx;
         for (int k = g->start[c]; k < g->start[c + 1]; k++) {
            const SGridBox& b = g->placed[(size_t)k];
            if (b.x1 < q.x0 || q.x1 < b.x0 || b.y1 < q.y0 || q.y1 < b.y0)
               continue;
            // An item is answered at the first cell of the walk it lies in:
            // not here when its cells reach into the column or row before.
            if (cx > cx0 && sgrid_clampCell((b.x0 - g->ox) * g->inv, g->nx) < cx)
               continue;
            if (cy > cy0 && sgrid_clampCell((b.y0 - g->oy) * g->inv, g->ny) < cy)
               continue;
            out->push_back(g->items[(size_t)k]);
         }
      }
   sgrid_sort(out);
}

namespace {
// A segment query's constants.
struct SGridSegment {
   SGridBox q;
   double sx, sy, dx, dy, grow;
#if defined(__SSE2__)
   // The same in pairs (x, y), for the test of both axes at once.
   __m128d qlo, qhi, s, d, grow2;
#endif
   // Whether the segment moves along both axes (see sgrid_meetsPairs).
   bool pairs;
   SGridSegment(const SGridBox& box, double sx_, double sy_, double dx_, double dy_, double grow_)
      : q(box), sx(sx_), sy(sy_), dx(dx_), dy(dy_), grow(grow_) {
#if defined(__SSE2__)
      qlo = _mm_loadu_pd(&q.x0), qhi = _mm_loadu_pd(&q.x1);
      s = _mm_set_pd(sy, sx), d = _mm_set_pd(dy, dx), grow2 = _mm_set1_pd(grow);
      pairs = dx != 0. && dy != 0.;
#else
      pairs = false;
#endif
   }
};
} // namespace

// Whether the box overlaps the query box and, grown, meets the segment.
static inline bool sgrid_meets(const SGridBox& b, const SGridSegment& sg) {
   if (b.x1 < sg.q.x0 || sg.q.x1 < b.x0 || b.y1 < sg.q.y0 || sg.q.y1 < b.y0)
      return false;
   double t0 = 0., t1 = 1.;
   const double lo[2] = {b.x0 - sg.grow, b.y0 - sg.grow}, hi[2] = {b.x1 + sg.grow, b.y1 + sg.grow};
   const double o[2] = {sg.sx, sg.sy}, d[2] = {sg.dx, sg.dy};
   for (int k = 0; k < 2; k++) {
      if (d[k] == 0.) {
         if (o[k] < lo[k] || o[k] > hi[k])
            return false;
         continue;
      }
      double a = (lo[k] - o[k]) / d[k], c = (hi[k] - o[k]) / d[k];
      if (a > c)
         std::swap(a, c);
      t0 = std::max(t0, a);
      t1 = std::min(t1, c);
      if (t0 > t1)
         return false;
   }
   return true;
}

#if defined(__SSE2__)
// The same when the segment moves along both axes, both at once: (x0, y0) and
// (x1, y1) are loaded as pairs and each lane gives what the test above gives
// along its axis, the same quotients, swaps and limits of t, NaNs included.
// Checking the limits after both axes instead of after each answers the same.
static inline bool sgrid_meetsPairs(const SGridBox& b, const SGridSegment& sg) {
   __m128d lo = _mm_loadu_pd(&b.x0), hi = _mm_loadu_pd(&b.x1);
   if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(hi, sg.qlo), _mm_cmplt_pd(sg.qhi, lo))) != 0)
      return false;
   __m128d a = _mm_div_pd(_mm_sub_pd(_mm_sub_pd(lo, sg.grow2), sg.s), sg.d);
   __m128d c = _mm_div_pd(_mm_sub_pd(_mm_add_pd(hi, sg.grow2), sg.s), sg.d);
   // a > c swaps them; a NaN compares false and stays.
   __m128d first = _mm_min_pd(c, a), last = _mm_max_pd(a, c);
   // t0 = max(t0, first), t1 = min(t1, last): a NaN leaves the limit as it was.
   __m128d t0 = _mm_max_pd(first, _mm_setzero_pd()), t1 = _mm_min_pd(last, _mm_set1_pd(1.));
   t0 = _mm_max_sd(t0, _mm_unpackhi_pd(t0, t0));
   t1 = _mm_min_sd(t1, _mm_unpackhi_pd(t1, t1));
   return !_mm_comigt_sd(t0, t1);
}
#endif

// Appends the items of cells [c0, c1) (in one row, so one run of items) that
// the segment meets; Pairs when sg.pairs.
template <bool Pairs>
[[gnu::always_inline]] static inline void sgrid_segmentCells(const SpatialGrid* g, size_t c0, size_t c1,
                                                             const SGridSegment& sg, std::vector<int>* out) {
   for (int k = g->start[c0], end = g->start[c1]; k < end; k++) {
#if defined(__SSE2__)
      if constexpr (Pairs) {
         if (sgrid_meetsPairs(g->placed[(size_t)k], sg))
            out->push_back(g->items[(size_t)k]);
         continue;
      }
#endif
      if (sgrid_meets(g->placed[(size_t)k], sg))
         out->push_back(g->items[(size_t)k]);
   }
}

// The walk along the segment, (su, sv) to (eu, ev) in cells, m the margin in
// cells.
template <bool Pairs>
static void sgrid_segmentWalk(const SpatialGrid* g, const SGridSegment& sg, double su, double sv, double eu, double ev,
                              double m, std::vector<int>* out) {
   double vlo = std::min(sv, ev), vhi = std::max(sv, ev);
   double slope = (eu - su) / (ev - sv);
   // The columns of a row run from left + u to right + u, u the least and the
   // most of (v - sv) * slope over the row's part of the segment.
   double left = su - m, right = su + m;
   if (!std::isfinite(slope)) { // along a row or nearly: its whole width
      left = std::min(su, eu) - m, right = std::max(su, eu) + m;
      slope = 0.;
   }
   const double lastx = (double)(g->nx - 1), lasty = (double)(g->ny - 1);
   const int lastRow = g->ny - 1;
   int cy0 = (int)std::max(0., std::min(vlo - m, lasty)), cy1 = (int)std::max(0., std::min(vhi + m, lasty));
   // The row's band of v grown by the margin, from y to y + band (the edge rows
   // hold everything beyond them); the part of the segment in it gives the
   // columns.
   double y = (double)cy0 - m;
   const double band = 1. + 2. * m;
   for (int cy = cy0; cy <= cy1; cy++, y += 1.) {
      double lo = (cy == 0) ? vlo : std::max(vlo, y);
      double hi = (cy == lastRow) ? vhi : std::min(vhi, y + band);
      double ua = (lo - sv) * slope, ub = (hi - sv) * slope;
      double ul = left + std::min(ua, ub), ur = right + std::max(ua, ub);
      size_t row = (size_t)cy * (size_t)g->nx;
      int a = (int)std::max(0., std::min(ul, lastx)), b = (int)std::max(0., std::min(ur, lastx));
      sgrid_segmentCells<Pairs>(g, row + (size_t)a, row + (size_t)b + 1, sg, out);
   }
}

void sgrid_querySegment(SpatialGrid* g, const SGridBox& q, double sx, double sy, double ex, double ey, double grow,
                        std::vector<int>* out) {
   out->clear();
   if (!sgrid_reaches(g, q))
      return;
   double dx = ex - sx, dy = ey - sy;
   const SGridSegment sg(q, sx, sy, dx, dy, grow);
   // The segment in cells, and the walk's margin: the grow and a unit against
   // rounding, so no cell of a box the segment meets is passed over.
   double su = (sx - g->ox) * g->inv, sv = (sy - g->oy) * g->inv;
   double eu = (ex - g->ox) * g->inv, ev = (ey - g->oy) * g->inv;
   double m = (grow + 1.) * g->inv;
   if (!std::isfinite(su + sv + eu + ev + m) || !(g->inv > 0.)) {
      // Nothing to walk along: every cell of q.
      int qc[4];
      sgrid_boxCells(g, q, qc);
      for (int cy = qc[1]; cy <= qc[3]; cy++) {
         size_t row = (size_t)cy * (size_t)g->nx;
         sgrid_segmentCells<false>(g, row + (size_t)qc[0], row + (size_t)qc[2] + 1, sg, out);
      }
   } else if (sg.pairs)
      sgrid_segmentWalk<true>(g, sg, su, sv, eu, ev, m, out);
   else
      sgrid_segmentWalk<false>(g, sg, su, sv, eu, ev, m, out);
   // An item met in several cells came once from each.
   sgrid_sort(out);
   out->erase(std::unique(out->begin(), out->end()), out->end());
}
