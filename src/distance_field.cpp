// Signed distance fields for glyphs (see distance_field.hpp). The transform is
// the published edtaa3: edge pixels' grey levels place the outline with
// sub-pixel accuracy, and two raster sweeps propagate nearest-edge vectors.
#include "distance_field.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#define SQRT2 1.4142136

void computegradient(const double* img, int w, int h, double* gx, double* gy) {
   if (w < 3 || h < 3)
      return;
   for (int i = 1; i < h - 1; i++) {
      for (int j = 1; j < w - 1; j++) {
         int k = i * w + j;
         if (img[k] > 0.0 && img[k] < 1.0) {
            gx[k] = -img[k - w - 1] - SQRT2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + SQRT2 * img[k + 1] +
                    img[k + w + 1];
            gy[k] = -img[k - w - 1] - SQRT2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + SQRT2 * img[k + w] +
                    img[k + w + 1];
            double glength = gx[k] * gx[k] + gy[k] * gy[k];
            if (glength > 0.0) {
               glength = sqrt(glength);
               gx[k] /= glength;
               gy[k] /= glength;
            }
         }
      }
   }
}

double edgedf(double gx, double gy, double a) {
   if (gx == 0.0 || gy == 0.0)
      return 0.5 - a;
   double glength = sqrt(gx * gx + gy * gy);
   if (glength > 0.0) {
      gx /= glength;
      gy /= glength;
   }
   gx = fabs(gx);
   gy = fabs(gy);
   if (gx < gy) {
      double t = gx;
      gx = gy;
      gy = t;
   }
   double a1 = 0.5 * gy / gx;
   if (a < a1)
      return 0.5 * (gx + gy) - sqrt(2.0 * gx * gy * a);
   if (a < 1.0 - a1)
      return (0.5 - a) * gx;
   return -0.5 * (gx + gy) + sqrt(2.0 * gx * gy * (1.0 - a));
}

// The coverage of the edge pixel an offset points at, at most 1; false when the
// pixel is not covered at all (no distance runs through it).
static inline bool edgeCoverage(const double* img, int closest, double* a) {
   *a = (img[closest] > 1.0) ? 1.0 : img[closest];
   return !(*a <= 0.0);
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi) {
   int closest = c - xc - yc * w;
   double a;
   if (!edgeCoverage(img, closest, &a))
      return 1000000.0;
   double dx = xi, dy = yi;
   double di = sqrt(dx * dx + dy * dy);
   double df;
   if (di == 0.0)
      df = edgedf(gximg[closest], gyimg[closest], a);
   else
      df = edgedf(dx, dy, a);
   return di + df;
}

namespace {
// edgedf of an integer offset, split into what depends on the offset alone (kept in
// a table) and the one step that depends on the coverage: the same operations in
// the same order as edgedf and distaa3, so the results are identical to the bit.
struct OffsetTerms {
   double di;        // length of the offset
   double gx;        // the larger unit component
   double a1, b1;    // the coverage bounds of the three cases
   double hs, nhs;   // 0.5 (gx + gy) and -0.5 (gx + gy)
   double t;         // 2 gx gy
   bool axis;        // on an axis: 0.5 - a
};
constexpr int OFFSET_TABLE = 64;

OffsetTerms offsetTerms(int dx, int dy) {
   OffsetTerms o{};
   double x = dx, y = dy;
   o.di = sqrt(x * x + y * y);
   o.axis = (x == 0.0 || y == 0.0);
   if (o.axis || o.di == 0.0)
      return o;
   double gx = fabs(x / o.di), gy = fabs(y / o.di);
   if (gx < gy) {
      double tmp = gx;
      gx = gy;
      gy = tmp;
   }
   o.gx = gx;
   o.a1 = 0.5 * gy / gx;
   o.b1 = 1.0 - o.a1;
   o.hs = 0.5 * (gx + gy);
   o.nhs = -0.5 * (gx + gy);
   o.t = 2.0 * gx * gy;
   return o;
}

const OffsetTerms* offsetTable(void) {
   static const std::vector<OffsetTerms> table = [] {
      std::vector<OffsetTerms> t(OFFSET_TABLE * OFFSET_TABLE);
      for (int y = 0; y < OFFSET_TABLE; y++)
         for (int x = 0; x < OFFSET_TABLE; x++)
            t[y * OFFSET_TABLE + x] = offsetTerms(x, y);
      return t;
   }();
   return table.data();
}

// One try of pixel i through neighbour c with the step (sx, sy).
struct Edt {
   const double *img, *gx, *gy;
   int w;
   int16_t *distx, *disty;
   double* dist;
   const OffsetTerms* terms;
   bool changed;

   void tryNeighbour(int i, int c, int sx, int sy) {
      int cdistx = distx[c];
      int cdisty = disty[c];
      int newdistx = cdistx + sx;
      int newdisty = cdisty + sy;
      double newdist = distaa3_table(terms, img, gx, gy, w, c, cdistx, cdisty, newdistx, newdisty);
      if (newdist < dist[i] - 0.001) {
         distx[i] = static_cast<int16_t>(newdistx);
         disty[i] = static_cast<int16_t>(newdisty);
         dist[i] = newdist;
         changed = true;
      }
   }

   static double distaa3_table(const OffsetTerms* terms, const double* img, const double* gximg,
                               const double* gyimg, int w, int c, int xc, int yc, int xi, int yi) {
      int ax = (xi < 0) ? -xi : xi;
      int ay = (yi < 0) ? -yi : yi;
      if (ax >= OFFSET_TABLE || ay >= OFFSET_TABLE)
         return distaa3(img, gximg, gyimg, w, c, xc, yc, xi, yi);
      int closest = c - xc - yc * w;
      double a;
      if (!edgeCoverage(img, closest, &a))
         return 1000000.0;
      const OffsetTerms& o = terms[ay * OFFSET_TABLE + ax];
      double df;
      if (o.di == 0.0)
         df = edgedf(gximg[closest], gyimg[closest], a);
      else if (o.axis)
         df = 0.5 - a;
      else if (a < o.a1)
         df = o.hs - sqrt(o.t * a);
      else if (a < o.b1)
         df = (0.5 - a) * o.gx;
      else
         df = o.nhs + sqrt(o.t * (1.0 - a));
      return o.di + df;
   }
};
}  // namespace

double distaa3_fast(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
                    int xi, int yi) {
   return Edt::distaa3_table(offsetTable(), img, gximg, gyimg, w, c, xc, yc, xi, yi);
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, int16_t* distx, int16_t* disty,
            double* dist) {
   int n = w * h;
   for (int i = 0; i < n; i++) {
      distx[i] = 0;
      disty[i] = 0;
      if (img[i] <= 0.0)
         dist[i] = 1000000.0;
      else if (img[i] < 1.0)
         dist[i] = edgedf(gx[i], gy[i], img[i]);
      else
         dist[i] = 0.0;
   }
   if (h <= 1)
      return;

   Edt e{img, gx, gy, w, distx, disty, dist, offsetTable(), false};
   do {
      e.changed = false;
      // Forward pass: from the top row down.
      for (int y = 1; y < h; y++) {
         int i = y * w;
         if (dist[i] > 0) {
            e.tryNeighbour(i, i - w, 0, 1);
            if (w > 1)
               e.tryNeighbour(i, i - w + 1, -1, 1);
         }
         i++;
         for (int x = 1; x < w - 1; x++, i++) {
            if (dist[i] > 0) {
               e.tryNeighbour(i, i - 1, 1, 0);
               e.tryNeighbour(i, i - w - 1, 1, 1);
               e.tryNeighbour(i, i - w, 0, 1);
               e.tryNeighbour(i, i - w + 1, -1, 1);
            }
         }
         if (w > 1 && dist[i] > 0) {
            e.tryNeighbour(i, i - 1, 1, 0);
            e.tryNeighbour(i, i - w - 1, 1, 1);
            e.tryNeighbour(i, i - w, 0, 1);
         }
         // Sweep back right to left.
         i = y * w + w - 2;
         for (int x = w - 2; x >= 0; x--, i--) {
            if (dist[i] > 0)
               e.tryNeighbour(i, i + 1, -1, 0);
         }
      }
      // Backward pass: from the bottom row up.
      for (int y = h - 2; y >= 0; y--) {
         int i = y * w + w - 1;
         if (dist[i] > 0) {
            e.tryNeighbour(i, i + w, 0, -1);
            if (w > 1)
               e.tryNeighbour(i, i + w - 1, 1, -1);
         }
         i--;
         for (int x = w - 2; x > 0; x--, i--) {
            if (dist[i] > 0) {
               e.tryNeighbour(i, i + 1, -1, 0);
               e.tryNeighbour(i, i + w + 1, -1, -1);
               e.tryNeighbour(i, i + w, 0, -1);
               e.tryNeighbour(i, i + w - 1, 1, -1);
            }
         }
         if (w > 1 && dist[i] > 0) {
            e.tryNeighbour(i, i + 1, -1, 0);
            e.tryNeighbour(i, i + w + 1, -1, -1);
            e.tryNeighbour(i, i + w, 0, -1);
         }
         // Sweep back left to right.
         i = y * w + 1;
         for (int x = 1; x < w; x++, i++) {
            if (dist[i] > 0)
               e.tryNeighbour(i, i - 1, 1, 0);
         }
      }
   } while (e.changed);
}

float* make_distance_mapbf(const unsigned char* img, unsigned int w, unsigned int h, double* spread) {
   size_t n = static_cast<size_t>(w) * h;
   std::vector<double> data(n), gx(n, 0.0), gy(n, 0.0), outside(n), inside(n);
   std::vector<int16_t> xdist(n), ydist(n);

   // Normalise by the largest value (starting above zero so a blank image is safe).
   double img_min = 255.0, img_max = DBL_MIN;
   for (size_t i = 0; i < n; i++) {
      double v = img[i];
      data[i] = v;
      if (v > img_max)
         img_max = v;
      if (v < img_min)
         img_min = v;
   }
   for (size_t i = 0; i < n; i++)
      data[i] = (data[i] - img_min) / img_max;

   int iw = static_cast<int>(w), ih = static_cast<int>(h);
   computegradient(data.data(), iw, ih, gx.data(), gy.data());
   edtaa3(data.data(), gx.data(), gy.data(), iw, ih, xdist.data(), ydist.data(), outside.data());
   for (size_t i = 0; i < n; i++)
      if (outside[i] < 0.0)
         outside[i] = 0.0;

   for (size_t i = 0; i < n; i++)
      data[i] = 1.0 - data[i];
   std::fill(gx.begin(), gx.end(), 0.0);
   std::fill(gy.begin(), gy.end(), 0.0);
   computegradient(data.data(), iw, ih, gx.data(), gy.data());
   edtaa3(data.data(), gx.data(), gy.data(), iw, ih, xdist.data(), ydist.data(), inside.data());
   for (size_t i = 0; i < n; i++)
      if (inside[i] < 0.0)
         inside[i] = 0.0;

   double vmax = 0.0;
   for (size_t i = 0; i < n; i++) {
      outside[i] -= inside[i];
      if (fabs(outside[i]) > vmax)
         vmax = fabs(outside[i]);
   }
   *spread = vmax;

   float* out = static_cast<float*>(malloc((n > 0 ? n : 1) * sizeof(float)));
   // A field lying wholly on the outline has no spread; it maps to 0.5 everywhere
   // instead of dividing by zero.
   for (size_t i = 0; i < n; i++) {
      double v = outside[i];
      if (vmax <= 0.0) {
         out[i] = 0.5f;
         continue;
      }
      if (v < -vmax)
         v = -vmax;
      else if (v > vmax)
         v = vmax;
      out[i] = static_cast<float>(1.0 - (v + vmax) / (2.0 * vmax));
   }
   return out;
}
