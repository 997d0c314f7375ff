// Calendar time: display forms, the per-step advance with its carried fraction,
// increments feeding the date hooks, and the saved game's split form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "economy.hpp"
#include "hook.hpp"
#include "vtime.hpp"

// Display forms join their parts with a no-break space, U+00A0, which takes two bytes in UTF-8.
#define NBSP "\u00a0"

namespace {

// Each test starts at cycle 603, period 1, with no accumulated hook time and updates enabled, so
// no test depends on what an earlier one left behind.
class Vtime : public ::testing::Test {
protected:
   void SetUp() override {
      vtime_set(vtime_create(603, 1, 0));
      hook_time_accum = 0;
      vtime_enable = 1;
   }
};

// vtime_pretty returns an allocated string; it is copied into a std::string and then freed.
std::string pretty(vtime_t t, int d) {
   char* s = vtime_pretty(t, d);
   std::string r = s;
   free(s);
   return r;
}

// Besides returning the text, checks that the reported count matches the length actually stored.
std::string prettyBuf(vtime_t t, int d) {
   char buf[64];
   const int n = vtime_prettyBuf(buf, sizeof(buf), t, d);
   EXPECT_EQ(n, (int)std::string(buf).size());
   return buf;
}

} // namespace

// A second-field unit is 1000, a period is 100000000 and a cycle is 36000000000. The cycle needs
// 64-bit arithmetic, hence the LL literals.
TEST_F(Vtime, CreateCountsUnits) {
   EXPECT_EQ(vtime_create(0, 0, 1), 1000);
   EXPECT_EQ(vtime_create(0, 1, 0), 100000000);
   EXPECT_EQ(vtime_create(1, 0, 0), 36000000000LL);
   EXPECT_EQ(vtime_create(603, 12, 50000), 603 * 36000000000LL + 1200000000LL + 50000000LL);
}

TEST_F(Vtime, PrettyForms) {
   struct Case {
      vtime_t t;
      int d;
      const char* pretty;
      const char* buf;
   };
   const Case cases[] = {
      {vtime_create(603, 12, 50000), 4, "GCT" NBSP "603:012.5000", "GCT" NBSP "603:012.5000"},
      {vtime_create(603, 12, 50000), 1, "GCT" NBSP "603:012.5", "GCT" NBSP "603:012.5"},
      // Without decimals only vtime_pretty keeps the cycle.
      {vtime_create(603, 12, 30000), 0, "GCT" NBSP "603:0012", "12" NBSP "d"},
      {vtime_create(0, 0, 42000), 2, "4.20" NBSP "h", "4.20" NBSP "h"},
      {vtime_create(0, 7, 50000), 2, "7.50" NBSP "d", "7.50" NBSP "d"},
      {vtime_create(2, 359, 99999), 5, "GCT" NBSP "2:359.99999", "GCT" NBSP "2:359.99999"},
   };
   for (const Case& c : cases) {
      EXPECT_EQ(pretty(c.t, c.d), c.pretty) << c.t << " d " << c.d;
      EXPECT_EQ(prettyBuf(c.t, c.d), c.buf) << c.t << " d " << c.d;
   }
}

TEST_F(Vtime, ZeroMeansTheCurrentDate) {
   vtime_set(vtime_create(603, 12, 50000));
   EXPECT_EQ(pretty(0, 1), "GCT" NBSP "603:012.5");
   EXPECT_EQ(prettyBuf(0, 1), "GCT" NBSP "603:012.5");
}

TEST_F(Vtime, PrettyBufCutsToItsBuffer) {
   char buf[6];
   // A 6-byte buffer holds 5 bytes plus the terminator: "GCT" takes 3 and the no-break space takes
   // 2. The call returns the 5 bytes it stored.
   EXPECT_EQ(vtime_prettyBuf(buf, sizeof(buf), vtime_create(603, 12, 50000), 4), 5);
   EXPECT_STREQ(buf, "GCT" NBSP);
   // A zero size or a null buffer stores nothing and returns 0.
   EXPECT_EQ(vtime_prettyBuf(buf, 0, 1, 1), 0);
   EXPECT_EQ(vtime_prettyBuf(nullptr, 10, 1, 1), 0);
}

TEST_F(Vtime, ThirtyStepsOfAThirtiethAddASecondOfGameTime) {
   const vtime_t start = vtime_get();
   for (int i = 0; i < 30; i++)
      vtime_update(1.0 / 30.0);
   // The tolerance of 1 unit allows for rounding when 1/30 is added thirty times.
   EXPECT_NEAR((double)(vtime_get() - start), 750000.0, 1.0);
   EXPECT_EQ(hook_time_accum, vtime_get() - start);
   // velk_remainder holds the carried fraction of a unit, always in [0, 1).
   EXPECT_GE(velk_remainder, 0.0);
   EXPECT_LT(velk_remainder, 1.0);
}

// At 750000 units per second, a step of 1e-6 s is 0.75 units. 1000 steps reach 750 units only if
// the fractions are carried over.
TEST_F(Vtime, FractionsOfAUnitAreCarried) {
   const vtime_t start = vtime_get();
   // 0.75 units a step: a step alone never makes a whole unit.
   for (int i = 0; i < 1000; i++)
      vtime_update(1e-6);
   EXPECT_NEAR((double)(vtime_get() - start), 750.0, 1.0);
}

TEST_F(Vtime, UpdateOnlyWhileEnabled) {
   const vtime_t start = vtime_get();
   vtime_enable = 0;
   vtime_update(1.0);
   EXPECT_EQ(vtime_get(), start);
   EXPECT_EQ(hook_time_accum, 0);
}

TEST_F(Vtime, IncFeedsDateHooksOnlyForward) {
   const vtime_t start = vtime_get();
   econ_queued = 3;
   vtime_inc(vtime_create(0, 1, 0));
   EXPECT_EQ(vtime_get(), start + 100000000);
   EXPECT_EQ(hook_time_accum, 100000000);
   EXPECT_EQ(econ_queued, 0);

   // Stepping back two periods moves the date but leaves hook_time_accum unchanged.
   vtime_inc(-vtime_create(0, 2, 0));
   EXPECT_EQ(vtime_get(), start - 100000000);
   EXPECT_EQ(hook_time_accum, 100000000);
}

TEST_F(Vtime, SplitFormRoundTrips) {
   // Of 123.75, the whole 123 is added to the time and 0.75 stays as the remainder. vtime_getR
   // then reports 123.75 back.
   vtime_setR(603, 12, 50000, 123.75);
   EXPECT_EQ(vtime_get(), vtime_create(603, 12, 50000) + 123);
   EXPECT_DOUBLE_EQ(velk_remainder, 0.75);

   int c, p, s;
   double rem;
   vtime_getR(vtime_get(), &c, &p, &s, &rem);
   EXPECT_EQ(c, 603);
   EXPECT_EQ(p, 12);
   EXPECT_EQ(s, 50000);
   EXPECT_DOUBLE_EQ(rem, 123.75);

   // Setting the time directly clears the carried remainder.
   vtime_set(vtime_create(1, 2, 3));
   EXPECT_EQ(velk_remainder, 0.0);
}
