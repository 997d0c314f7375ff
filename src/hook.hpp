// Hooks: carry game events (named stacks, timers, dates, pilot events) to scripts.
#pragma once
#include "vtime.hpp"

// Calendar time advanced since the last date-hook check; every forward move
// of the calendar adds to it.
extern vtime_t hook_time_accum;
