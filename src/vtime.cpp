// Calendar time: the date advances with game time, faster than the game itself
// (750 calendar seconds per second), and jumps at takeoff, after hyperspace
// jumps and when scripts ask. Every forward move is reported to the date hooks.
#include "vtime.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "economy.hpp"
#include "gettext.hpp"
#include "hook.hpp"

#define VTIME_UNITS_PER_SECOND 1000
#define VTIME_UNITS_PER_PERIOD 100000000LL
#define VTIME_UNITS_PER_CYCLE  36000000000LL
#define VTIME_SECONDS_PER_PERIOD 100000
#define VTIME_PERIODS_PER_CYCLE 360

vtime_t velk_time = 0;
double velk_remainder = 0.;
int vtime_enable = 1;

// Sums and differences of calendar times saturate at the ends of the 64-bit range
// instead of wrapping, so script arithmetic on extreme values stays defined.
vtime_t vtime_addSat(vtime_t a, vtime_t b) {
   vtime_t r;
   if (__builtin_add_overflow(a, b, &r))
      return (b > 0) ? INT64_MAX : INT64_MIN;
   return r;
}

vtime_t vtime_subSat(vtime_t a, vtime_t b) {
   vtime_t r;
   if (__builtin_sub_overflow(a, b, &r))
      return (b < 0) ? INT64_MAX : INT64_MIN;
   return r;
}

vtime_t vtime_mulSat(vtime_t a, vtime_t b) {
   vtime_t r;
   if (__builtin_mul_overflow(a, b, &r))
      return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
   return r;
}

vtime_t vtime_create(int cycles, int periods, int seconds) {
   vtime_t t = vtime_mulSat(cycles, VTIME_UNITS_PER_CYCLE);
   t = vtime_addSat(t, vtime_mulSat(periods, VTIME_UNITS_PER_PERIOD));
   return vtime_addSat(t, vtime_mulSat(seconds, VTIME_UNITS_PER_SECOND));
}

vtime_t vtime_get(void) {
   return velk_time;
}

void vtime_set(vtime_t t) {
   velk_time = t;
   velk_remainder = 0.;
}

void vtime_getR(vtime_t t, int* cycles, int* periods, int* seconds, double* rem) {
   *cycles = (int)(t / VTIME_UNITS_PER_CYCLE);
   *periods = (int)(t / VTIME_UNITS_PER_PERIOD % VTIME_PERIODS_PER_CYCLE);
   *seconds = (int)(t / VTIME_UNITS_PER_SECOND % VTIME_SECONDS_PER_PERIOD);
   *rem = (double)(t % VTIME_UNITS_PER_SECOND) + velk_remainder;
}

void vtime_setR(int cycles, int periods, int seconds, double rem) {
   const double whole = std::floor(rem);
   velk_time = vtime_create(cycles, periods, seconds) + (vtime_t)whole;
   velk_remainder = rem - whole;
}

void vtime_inc(vtime_t t) {
   // Saturates at the ends of the range: a script may ask for any amount.
   velk_time = vtime_addSat(velk_time, t);
   econ_queued = 0;
   if (t > 0)
      hook_time_accum = vtime_addSat(hook_time_accum, t);
}

void vtime_update(double dt) {
   if (!vtime_enable)
      return;
   // Whole units go to the date; the fraction waits for the next step, so a
   // frame rate that splits a unit loses nothing.
   const double a = dt * 750000. + velk_remainder;
   const double whole = std::floor(a);
   velk_remainder = a - whole;
   velk_time += (vtime_t)whole;
   if (whole > 0.)
      hook_time_accum += (vtime_t)whole;
}

namespace {

struct PrettyParts {
   vtime_t cycles, periods, seconds;
};

PrettyParts vtime_split(vtime_t t) {
   PrettyParts pp;
   pp.cycles = t / VTIME_UNITS_PER_CYCLE;
   pp.periods = t / VTIME_UNITS_PER_PERIOD - pp.cycles * VTIME_PERIODS_PER_CYCLE;
   pp.seconds = t / VTIME_UNITS_PER_SECOND - (t / VTIME_UNITS_PER_PERIOD) * VTIME_SECONDS_PER_PERIOD;
   return pp;
}

// Formats into buf; the cycle form is used when with_cycle is set and the date
// lies beyond cycle 0. Returns the characters stored.
int vtime_format(char* buf, int max, vtime_t t, int d, bool with_cycle) {
   if (buf == nullptr || max <= 0)
      return 0;
   // The field width below is d + 4: keep d where that and the text stay small.
   if (d < 0)
      d = 0;
   else if (d > VTIME_MAX_DECIMALS)
      d = VTIME_MAX_DECIMALS;
   if (t == 0)
      t = velk_time;
   const PrettyParts pp = vtime_split(t);
   int n;
   // The blanks below are no-break spaces (U+00A0).
   if ((int)pp.cycles == 0 && (int)pp.periods == 0)
      n = snprintf(buf, max, _("%.*f\u00a0h"), d, (double)pp.seconds * 0.0001);
   else {
      const double val = (double)pp.periods + (double)pp.seconds * 0.00001;
      if (with_cycle && pp.cycles != 0)
         n = snprintf(buf, max, _("GCT\u00a0%d:%0*.*f"), (int)pp.cycles, d + 4, d, val);
      else
         n = snprintf(buf, max, _("%.*f\u00a0d"), d, val);
   }
   if (n < 0) {
      buf[0] = '\0';
      return 0;
   }
   return n < max ? n : max - 1;
}

} // namespace

char* vtime_pretty(vtime_t t, int d) {
   char str[1024];
   vtime_format(str, sizeof(str), t, d, true);
   return strdup(str);
}

int vtime_prettyBuf(char* buf, int max, vtime_t t, int d) {
   // Labels with no decimals leave the cycle out.
   return vtime_format(buf, max, t, d, d != 0);
}
