// Economy: commodity price models of planets and systems.
#pragma once
#include <cstdint>

// The price model of one commodity on one planet (also the entry of a system's
// table while prices are set up).
struct CommodityPrice {
   double mean = 0.;               // mean price in credits
   double local_period = 0.;       // period of the planet's own variation
   double regional_period = 0.;    // period of the system-wide variation
   double local_amplitude = 0.;    // amplitude of the planet's own variation
   double regional_amplitude = 0.; // amplitude of the system-wide variation
   int64_t tally = 0;              // planets summed (system tables only)
   const char* commodity_name = nullptr; // borrowed (system tables only)
   double neighbour_mean = 0.;     // mean price of the neighbouring systems (system tables only)
};

// Pending universe changes that require prices to be recomputed.
extern int econ_queued;

// (Re)computes every price record of every planet.
void economy_initialiseCommodityPrices(void);
