// Calendar time: the in-game date, its units and display forms, the per-step
// advance with game time and the jumps forward at takeoff, jumps and by scripts.
#pragma once
#include <cstdint>

// Calendar units: 1 second = 1000 units, 1 period = 100,000 seconds,
// 1 cycle = 360 periods.
typedef int64_t vtime_t;

extern vtime_t velk_time;      // the current date
extern double velk_remainder;  // fraction of a unit carried between game steps, in [0, 1)
extern int vtime_enable;       // the per-step advance runs only while non-zero

vtime_t vtime_create(int cycles, int periods, int seconds);
// Saturating sum, difference and product of calendar times.
vtime_t vtime_addSat(vtime_t a, vtime_t b);
vtime_t vtime_subSat(vtime_t a, vtime_t b);
vtime_t vtime_mulSat(vtime_t a, vtime_t b);
vtime_t vtime_get(void);
void vtime_set(vtime_t t);
// Splits t into cycles, periods within the cycle, seconds within the period and
// the units below a second plus the carried fraction (the saved game's form).
void vtime_getR(vtime_t t, int* cycles, int* periods, int* seconds, double* rem);
void vtime_setR(int cycles, int periods, int seconds, double rem);
// Moves the date by t, saturating at the ends of the range; forward moves feed
// the date hooks.
void vtime_inc(vtime_t t);
// Advances the date for dt seconds of game time (750 calendar seconds per second).
void vtime_update(double dt);
// Most decimals a date text shows: the smallest unit is the 8th decimal of a
// period, so more only pads zeros. Texts clamp d into 0..VTIME_MAX_DECIMALS.
#define VTIME_MAX_DECIMALS 8
// The date t (0: the current date) as text with d decimals; the caller frees it.
char* vtime_pretty(vtime_t t, int d);
// The same into buf; returns the number of characters stored.
int vtime_prettyBuf(char* buf, int max, vtime_t t, int d);
