// Hooks (least form the calendar needs: the date-hook accumulator).
#include "hook.hpp"

vtime_t hook_time_accum = 0;
