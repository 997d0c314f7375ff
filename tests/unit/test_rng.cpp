// Random numbers: the generator against a reference MT19937, integer draws at
// their bounds, the inverse normal distribution and the sigma draws.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <random>

#include "rng.hpp"

// A fresh seed hands out the standard MT19937 sequence after nine whole
// regenerations have been skipped.
static std::mt19937 reference(uint32_t seed) {
   std::mt19937 ref(seed);
   ref.discard(9 * 624);
   return ref;
}

TEST(Rng, MatchesReferenceMersenneTwister) {
   for (uint32_t seed : {0u, 1u, 5489u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
      rng_seed(seed);
      std::mt19937 ref = reference(seed);
      // Past 624 draws the generator must regenerate on its own.
      for (int i = 0; i < 2000; i++)
         ASSERT_EQ(rng_raw(), ref()) << "seed " << seed << " draw " << i;
   }
}

TEST(Rng, RandfpIsTheRawDrawOverTwoToThe32MinusOne) {
   rng_seed(42);
   std::mt19937 ref = reference(42);
   for (int i = 0; i < 1000; i++) {
      const double r = randfp();
      EXPECT_EQ(r, ref() / 4294967295.0);
      EXPECT_GE(r, 0.0);
      EXPECT_LE(r, 1.0);
   }
}

TEST(Rng, ScaleIntKeepsToItsBounds) {
   struct Case {
      double r;
      int low, high, expected;
   };
   const Case cases[] = {
      {0.0, 1, 5, 1},
      {1.0, 1, 5, 5}, // randfp can be exactly 1
      {0.9999999999, 1, 5, 5},
      {0.5, 1, 5, 3},
      {1.0, 0, 0, 0},
      {0.7, 4, 4, 4},
      {1.0, -2, 0, 0},
      {0.0, -2, 0, -2},
      {1.0, 5, 1, 5}, // reversed bounds are taken in order
      {0.0, INT_MIN, INT_MAX, INT_MIN},
      {1.0, INT_MIN, INT_MAX, INT_MAX},
      {0.5, INT_MIN, INT_MAX, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(rng_scaleInt(c.r, c.low, c.high), c.expected)
         << c.r << " over [" << c.low << ", " << c.high << "]";
}

TEST(Rng, IntDrawsCoverTheirRange) {
   rng_seed(7);
   int seen[7] = {};
   for (int i = 0; i < 5000; i++) {
      const int v = rng_int(-3, 3);
      ASSERT_GE(v, -3);
      ASSERT_LE(v, 3);
      seen[v + 3]++;
   }
   for (int n : seen)
      EXPECT_GT(n, 500);
}

TEST(Rng, NormalInverseKnownValues) {
   struct Case {
      double p, x;
   };
   const Case cases[] = {
      {0.975, 1.959963984540054}, {0.025, -1.959963984540054}, {0.5, 0.0},
      {0.841344746068543, 1.0},   {0.001, -3.090232306167814}, {0.9999, 3.719016485455709},
      {1e-10, -6.361340902404056},
   };
   for (const Case& c : cases) {
      errno = 0;
      EXPECT_NEAR(NormalInverse(c.p), c.x, 1e-9) << c.p;
      EXPECT_EQ(errno, 0) << c.p;
   }
   // The refinement step takes it to about full precision across the range.
   for (double p = 0.0005; p < 1.0; p += 0.0173)
      EXPECT_NEAR(0.5 * std::erfc(-NormalInverse(p) / std::sqrt(2.0)), p, 1e-14) << p;
}

TEST(Rng, NormalInverseOutsideTheOpenInterval) {
   errno = 0;
   EXPECT_EQ(NormalInverse(0.0), -HUGE_VAL);
   EXPECT_EQ(errno, ERANGE);
   errno = 0;
   EXPECT_EQ(NormalInverse(1.0), HUGE_VAL);
   EXPECT_EQ(errno, ERANGE);
   for (double p : {-0.1, 1.5, (double)NAN}) {
      errno = 0;
      EXPECT_EQ(NormalInverse(p), 0.0) << p;
      EXPECT_EQ(errno, EDOM) << p;
   }
}

TEST(Rng, SigmaDrawsStayWithinTheirCutAndPeakAtZero) {
   struct Case {
      double (*draw)(void);
      double k;
   };
   const Case cases[] = {{rng_1sigma, 1.0}, {rng_2sigma, 2.0}, {rng_3sigma, 3.0}};
   rng_seed(99);
   for (const Case& c : cases) {
      int centre = 0, edge = 0;
      for (int i = 0; i < 20000; i++) {
         const double x = c.draw();
         ASSERT_GE(x, -c.k);
         ASSERT_LE(x, c.k);
         const double a = std::fabs(x);
         if (a < 0.1 * c.k)
            centre++;
         else if (a > 0.9 * c.k)
            edge++;
      }
      EXPECT_GT(centre, edge) << c.k;
   }
}
