// Economy: the price model of every commodity on every trading planet (a mean and
// two sine variations over calendar time), computed from the catalogue and the
// universe after loading and after every universe modification, and the price
// queries of the exchange, the map and scripts.
#pragma once
#include <cstdint>

struct Commodity;
struct Planet;

// One commodity's price model on one planet (in the planet's price Array, parallel
// to its commodities); the same record is one entry of a system's temporary table.
struct CommodityPrice {
   double mean = 0.;               // mean price in credits
   double local_period = 0.;       // period of the planet's own variation
   double regional_period = 0.;    // period of the system-wide variation
   double local_amplitude = 0.;    // credits once computed
   double regional_amplitude = 0.; // credits once computed
   int64_t tally = 0;              // planets summed (system tables only)
   const char* commodity_name = nullptr; // borrowed (system tables only)
   double neighbour_mean = 0.;     // mean over neighbouring systems (system tables only)
};

// Pending universe changes that require prices to be recomputed.
extern int econ_queued;
// Set once the prices have been computed after loading.
extern int econ_initialized;

// (Re)computes every price record of every planet. A planet that cannot be priced
// is skipped with a warning; the others are computed all the same.
void economy_initialiseCommodityPrices(void);
// The first pass for one record: 0 done, -1 the planet has no valid faction.
int economy_calcPrice(Planet* planet, Commodity* commodity, CommodityPrice* price);
// The price of a commodity on a planet at calendar time t; 0 with a warning when
// there is none.
int64_t economy_getPriceAtTime(const Commodity* com, const Planet* p, int64_t t);
// Mean and spread on one planet: 0 known, 1 not traded there, -1 no price model.
int economy_getAveragePlanetPrice(const Commodity* com, const Planet* p, int64_t* mean, double* std);
// Mean and spread over every planet the player knows that has a price for it.
void economy_getAveragePrice(const Commodity* com, int64_t* mean, double* std);
