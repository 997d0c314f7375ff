// Random numbers: the one process-wide Mersenne twister (MT19937) every random
// decision of the engine draws from, the uniform double randfp built on it,
// bounded integer and k-sigma draws, and the inverse normal distribution.
#pragma once
#include <cstdint>

// Seeds the generator from the wall clock. Start-up runs it once, after the
// start data and before the window opens.
void rng_init(void);
// Seeds the generator with a given seed, so that a run can be repeated (tests).
void rng_seed(uint32_t seed);

// Next tempered 32-bit word of the generator.
uint32_t rng_raw(void);
// Next uniform value in [0, 1]; both 0 and 1 can occur.
double randfp(void);

// Maps a uniform value r in [0, 1] onto the integers low .. high, both ends
// included; r = 1 still gives high. Every integer draw goes through here.
int rng_scaleInt(double r, int low, int high);
// An integer drawn uniformly from low .. high (both included; low <= high).
// Index draws over a store of n elements are rng_int(0, n - 1).
int rng_int(int low, int high);

// Standard normal values cut to [-1, 1], [-2, 2] and [-3, 3].
double rng_1sigma(void);
double rng_2sigma(void);
double rng_3sigma(void);

// The x with Phi(x) = p for the standard normal distribution. p = 0 gives -inf,
// p = 1 gives +inf (errno ERANGE); p outside [0, 1] gives 0 (errno EDOM).
double NormalInverse(double p);
