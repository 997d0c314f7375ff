// Random numbers: one MT19937 generator for the whole program. It is seeded
// once from the wall clock and then only advanced by draws; it is never saved,
// so runs do not repeat. Main thread only: the state is unsynchronised.
#include "rng.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>

namespace {

constexpr int MT_N = 624;
constexpr int MT_M = 397;

struct Rng {
   uint32_t MT[MT_N];
   int mt_pos = MT_N; // MT_N or more: regenerate before the next draw
};
Rng rng;

// The MT19937 twist, in place.
void mt_regenerate(void) {
   uint32_t* MT = rng.MT;
   for (int i = 0; i < MT_N; i++) {
      uint32_t y = (MT[i] & 0x80000000u) | (MT[(i + 1) % MT_N] & 0x7FFFFFFFu);
      MT[i] = MT[(i + MT_M) % MT_N] ^ (y >> 1);
      if (y & 1u)
         MT[i] ^= 0x9908B0DFu;
   }
}

// Sigma draws: p = c + w * r spans Phi(-k) .. Phi(k), so the result stays in [-k, k].
double rng_sigmaDraw(double c, double w) {
   return NormalInverse(c + w * randfp());
}

} // namespace

void rng_seed(uint32_t seed) {
   uint32_t* MT = rng.MT;
   MT[0] = seed;
   for (uint32_t i = 1; i < MT_N; i++)
      MT[i] = 1812433253u * (MT[i - 1] ^ (MT[i - 1] >> 30)) + i;
   // Ten twists before the first draw: the early words of a fresh state are
   // poorly mixed when seeds are close, as wall-clock seeds are.
   for (int i = 0; i < 10; i++)
      mt_regenerate();
   rng.mt_pos = 0;
}

void rng_init(void) {
   using namespace std::chrono;
   const auto now = system_clock::now().time_since_epoch();
   const uint64_t ms = (uint64_t)duration_cast<seconds>(now).count() * 1000 +
                       (uint64_t)(duration_cast<milliseconds>(now).count() % 1000);
   rng_seed((uint32_t)ms);
}

uint32_t rng_raw(void) {
   if (rng.mt_pos >= MT_N) {
      mt_regenerate();
      rng.mt_pos = 0;
   }
   uint32_t y = rng.MT[rng.mt_pos++];
   y ^= y >> 11;
   y ^= (y << 7) & 0x9D2C5680u;
   y ^= (y << 15) & 0xEFC60000u;
   y ^= y >> 18;
   return y;
}

double randfp(void) {
   // Divided by 2^32 - 1, not 2^32: both 0 and 1 are reachable.
   return rng_raw() / 4294967295.0;
}

int rng_scaleInt(double r, int low, int high) {
   if (high < low) {
      int t = low;
      low = high;
      high = t;
   }
   // In 64 bits: high - low + 1 overflows an int for the widest ranges.
   const int64_t span = (int64_t)high - (int64_t)low + 1;
   int64_t v = (int64_t)low + (int64_t)((double)span * r);
   // randfp can return exactly 1 (and r may carry rounding): keep to the bounds.
   if (v > high)
      v = high;
   if (v < low)
      v = low;
   return (int)v;
}

int rng_int(int low, int high) {
   return rng_scaleInt(randfp(), low, high);
}

double rng_1sigma(void) {
   return rng_sigmaDraw(0.158655255, 0.68268949);
}
double rng_2sigma(void) {
   return rng_sigmaDraw(0.022750132, 0.954499736);
}
double rng_3sigma(void) {
   return rng_sigmaDraw(0.0013498985, 0.997300203);
}

// Acklam's rational approximation, then one Halley step through erfc, which
// brings the result to about full double precision.
double NormalInverse(double p) {
   static const double a[] = {-39.69683028665376, 220.9460984245205, -275.9285104469687,
                              138.357751867269,   -30.66479806614716, 2.506628277459239};
   static const double b[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866,
                              66.80131188771972,  -13.28068155288572};
   static const double c[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                              -2.549732539343734,    4.374664141464968,   2.938163982698783};
   static const double d[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996,
                              3.754408661907416};
   const double low = 0.02425;
   const double high = 1.0 - low;

   errno = 0;
   if (p < 0.0 || p > 1.0 || std::isnan(p)) {
      errno = EDOM;
      return 0.0;
   }
   if (p == 0.0) {
      errno = ERANGE;
      return -HUGE_VAL;
   }
   if (p == 1.0) {
      errno = ERANGE;
      return HUGE_VAL;
   }

   double x;
   if (p < low) {
      const double q = std::sqrt(-2.0 * std::log(p));
      x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
          ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
   }
   else if (p > high) {
      const double q = std::sqrt(-2.0 * std::log(1.0 - p));
      x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
          ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
   }
   else {
      const double q = p - 0.5;
      const double r = q * q;
      x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
          (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
   }

   const double e = 0.5 * std::erfc(-0.7071067811865475 * x) - p;
   const double u = e * 2.5066282746310002 * std::exp(x * x / 2.0);
   return x - u / (1.0 + x * u / 2.0);
}
