// Tests of the hold: its tonnes counted from the list itself, beside the
// running total the cargo functions keep.
#pragma once

#include "array.hpp"
#include "pilot.hpp"

// The sum of the hold's entries, mission cargo included, summed wide.
inline long long cargo_listed(const Pilot* p) {
   long long n = 0;
   for (int i = 0; i < array_size(p->commodities); i++)
      n += p->commodities[i].quantity;
   return n;
}
