// Distance fields of small coverage images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "distance_field.hpp"

namespace {
std::vector<float> field(const std::vector<unsigned char>& img, unsigned w, unsigned h, double* spread) {
   float* f = make_distance_mapbf(img.data(), w, h, spread);
   std::vector<float> out(f, f + static_cast<size_t>(w) * h);
   free(f);
   return out;
}
}  // namespace

TEST(DistanceField, UniformImageIsZeroEverywhere) {
   for (unsigned char v : {0, 255}) {
      std::vector<unsigned char> img(8 * 6, v);
      double spread = 0.;
      auto f = field(img, 8, 6, &spread);
      EXPECT_DOUBLE_EQ(spread, 1000000.) << "value " << int(v);
      for (float x : f)
         EXPECT_FLOAT_EQ(x, 0.f) << "value " << int(v);
   }
}

TEST(DistanceField, SingleCoveredPixel) {
   const unsigned w = 9, h = 9;
   std::vector<unsigned char> img(w * h, 0);
   img[4 * w + 4] = 255;
   double spread = 0.;
   auto f = field(img, w, h, &spread);
   EXPECT_GT(spread, 0.);
   EXPECT_GT(f[4 * w + 4], 0.5f);
   for (int i : {3 * 9 + 4, 5 * 9 + 4, 4 * 9 + 3, 4 * 9 + 5, 3 * 9 + 3})
      EXPECT_LT(f[i], 0.5f) << "neighbour " << i;
   EXPECT_FLOAT_EQ(f[0], 0.f);  // the farthest corner
   // Distances grow away from the pixel.
   EXPECT_LT(f[4 * w + 1], f[4 * w + 3]);
}

TEST(DistanceField, HalfCoveredEdgeLiesOnTheOutline) {
   const unsigned w = 12, h = 12;
   std::vector<unsigned char> img(w * h, 0);
   for (unsigned y = 3; y < 9; y++)
      for (unsigned x = 3; x < 9; x++)
         img[y * w + x] = 255;
   for (unsigned y = 3; y < 9; y++)
      img[y * w + 9] = 128;  // a half-covered column on the right edge
   double spread = 0.;
   auto f = field(img, w, h, &spread);
   float edge = f[6 * w + 9];
   EXPECT_NEAR(edge, 0.5f, 0.5 / spread + 1e-6);  // within a pixel of the outline
   EXPECT_GT(f[6 * w + 6], edge);
   EXPECT_LT(f[6 * w + 11], edge);
}

TEST(DistanceField, InvertedInputGivesTheComplement) {
   const unsigned w = 10, h = 8;
   std::vector<unsigned char> img(w * h, 0), inv(w * h);
   for (unsigned y = 2; y < 6; y++)
      for (unsigned x = 2; x < 7; x++)
         img[y * w + x] = 255;
   img[2 * w + 7] = 90;
   for (size_t i = 0; i < img.size(); i++)
      inv[i] = static_cast<unsigned char>(255 - img[i]);
   double s1 = 0., s2 = 0.;
   auto f1 = field(img, w, h, &s1);
   auto f2 = field(inv, w, h, &s2);
   EXPECT_NEAR(s1, s2, 1e-9);
   for (size_t i = 0; i < f1.size(); i++)
      EXPECT_NEAR(f1[i], 1.f - f2[i], 1e-5) << "pixel " << i;
}

// The transform's candidate distances come from a table of offset terms: for every
// offset, on both sides of the table's edge, and coverages in each of the three
// cases, on their bounds and out of range, the same value as distaa3 to the bit.
TEST(DistanceField, TableCandidatesEqualDistaa3) {
   const double coverages[] = {-0.2, 0.0, 1e-9, 0.05, 0.1, 0.25, 0.3, 1. / 3., 0.5, 0.6, 0.75, 0.9, 0.999, 1.0, 1.7};
   const double grads[][2] = {{0.6, -0.8}, {0.0, 1.0}};
   int checked = 0;
   for (const auto& g : grads)
      for (double a : coverages) {
         // The edge pixel sits at index 4 of a 3-wide image; the neighbour points at it.
         std::vector<double> img(9, 0.5), gx(9, g[0]), gy(9, g[1]);
         img[4] = a;
         for (int yi = -70; yi <= 70; yi++)
            for (int xi = -70; xi <= 70; xi++) {
               int xc = 1, yc = -1, c = 4 + xc + yc * 3;
               double want = distaa3(img.data(), gx.data(), gy.data(), 3, c, xc, yc, xi, yi);
               double got = distaa3_fast(img.data(), gx.data(), gy.data(), 3, c, xc, yc, xi, yi);
               if (want != got) {
                  ADD_FAILURE() << "offset (" << xi << ", " << yi << ") coverage " << a << ": " << got << " vs "
                                << want;
                  return;
               }
               checked++;
            }
      }
   EXPECT_EQ(checked, 2 * 15 * 141 * 141);
}
