// Economy: commodity prices. Each trading planet gets, per commodity, a mean price
// and two sine variations (its own and its system's), in four passes: per planet,
// per system (averaging the system's planets), per neighbourhood (averaging the
// neighbouring systems), and a last blend of the three into each planet's record.
#include "economy.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "log.hpp"
#include "space.hpp"

int econ_queued = 0;
int econ_initialized = 0;

namespace {

// The divisors of the model (the presence-range term and the two radius terms)
// shrink towards 0 for large ranges and radii and pass it further out. Kept at or
// above this value, no price turns infinite or NaN, and the amplitudes, which the
// radius term divides, stay below half the mean, so no price at any time falls
// below the mean's floor of 1.
constexpr double ECON_MIN_DIVISOR = 0.25;
// The system's detection modifier divides the mean too; only 0 and below are mended.
constexpr double ECON_MIN_RDR = 1e-2;
constexpr double ECON_LN_1E8 = 18.420680743952367;  // ln 10^8, the middle population

double econ_divisor(double d, double low = ECON_MIN_DIVISOR) {
   return (d >= low) ? d : low;  // NaN fails the test too
}

// A character of an image path as a signed byte, 0 past its end (a short path).
int econ_pathChar(const std::string& path, size_t i) {
   return (i < path.size()) ? (int)(signed char)path[i] : 0;
}

// The record of a commodity in a system table, or none.
CommodityPrice* econ_tableEntry(CommodityPrice* table, const char* name) {
   for (int i = 0; i < array_size(table); i++)
      if (strcmp(table[i].commodity_name, name) == 0)
         return &table[i];
   return nullptr;
}

void econ_freeModifiers(CommodityModifier** list) {
   CommodityModifier* m = *list;
   while (m != nullptr) {
      CommodityModifier* next = m->next;
      delete m;
      m = next;
   }
   *list = nullptr;
}

int econ_hasPriceModel(const Commodity* com) {
   for (int i = 0; i < array_size(econ_comm); i++)
      if (&commodity_stack[econ_comm[i]] == com)
         return 1;
   return 0;
}

int econ_count(const Planet* p);

// The index of a commodity among a planet's priced commodities (by name), or -1.
int econ_planetIndex(const Commodity* com, const Planet* p) {
   for (int i = 0; i < econ_count(p); i++)
      if (p->commodities[i]->name == com->name)
         return i;
   return -1;
}

// The records of a planet: its commodities with a price record each.
int econ_count(const Planet* p) {
   return std::min(array_size(p->commodities), array_size(p->commodity_prices));
}

}  // namespace

int economy_calcPrice(Planet* planet, Commodity* commodity, CommodityPrice* price) {
   if (!faction_isFaction(planet->faction)) {
      WARN(_("Planet '%s' appears to have commodity '%s' defined, but no faction."), planet->name.c_str(),
           commodity->name.c_str());
      return -1;
   }

   double base = commodity->price;
   for (const CommodityModifier* m = commodity->planet_modifier; m != nullptr; m = m->next)
      if (m->name == planet->class_name) {
         base *= m->value;
         break;
      }

   price->regional_amplitude = 0.;

   // The first two characters of the image's file name give each planet its own
   // period: the same image gives the same rhythm.
   int c17 = econ_pathChar(planet->space_image_path, 17);
   int c18 = econ_pathChar(planet->space_image_path, 18);
   int p = (c17 % 32) * 32 + (c18 % 32);
   long len = (long)planet->exterior_image_path.size();
   double f = ((double)(len - 39) * 0.01 + 1.) * (double)(p + 100);

   double t, u;
   if (planet->population > 0) {
      t = tanh((log((double)planet->population) - ECON_LN_1E8) * 0.5);
      price->local_amplitude = (0.5 - 0.25 * t) * 0.5;
      u = 0.5 * t + 1.;
   }
   else {
      t = -1.;
      price->local_amplitude = 0.375;
      u = 0.5;
   }
   double value = (t * commodity->population_modifier + 1.) * base;
   double period = u * f;

   double a = 1.;
   const char* fname = faction_name(planet->faction);
   for (const CommodityModifier* m = commodity->faction_modifier; m != nullptr; m = m->next)
      if (fname != nullptr && m->name == fname) {
         a = m->value;
         break;
      }

   double E = econ_divisor(1. - (double)planet->presence_range / 30.);
   price->mean = std::max(value * E * a, 1.);
   price->local_period = period / E;
   return 0;
}

void economy_initialiseCommodityPrices(void) {
   int nsys = array_size(systems_stack);
   // Planets that cannot be priced keep empty records and stay out of every average.
   std::vector<char> skipped(array_size(planet_stack), 0);

   // Pass 1: every planet on its own.
   for (int s = 0; s < nsys; s++) {
      StarSystem* sys = &systems_stack[s];
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* pl = sys->planets[j];
         for (int k = 0; k < econ_count(pl); k++) {
            if (economy_calcPrice(pl, pl->commodities[k], &pl->commodity_prices[k]) == 0)
               continue;
            if (pl->id >= 0 && pl->id < (int)skipped.size())
               skipped[pl->id] = 1;
            for (int r = 0; r < array_size(pl->commodity_prices); r++)
               pl->commodity_prices[r] = CommodityPrice{};
            break;
         }
      }
   }
   auto isSkipped = [&](const Planet* pl) {
      return pl->id >= 0 && pl->id < (int)skipped.size() && skipped[pl->id];
   };

   // Pass 2: the system's radius, nebula and detection, and its average per commodity.
   for (int s = 0; s < nsys; s++) {
      StarSystem* sys = &systems_stack[s];
      array_free(sys->average_prices);
      sys->average_prices = array_create<CommodityPrice>();
      double r = sys->radius;
      double v = sys->nebula_volatility;
      double m = econ_divisor(sys->rdr_range_mod, ECON_MIN_RDR);
      double rperiod = 2000. / (double)(array_size(sys->jumps) + 1);
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* pl = sys->planets[j];
         if (isSkipped(pl))
            continue;
         for (int k = 0; k < econ_count(pl); k++) {
            CommodityPrice* R = &pl->commodity_prices[k];
            R->local_period /= econ_divisor(1. - 5e-6 * r);
            R->local_amplitude /= econ_divisor(1. - r / 300000.);
            R->mean = (1. + v / 6000.) * (1. + 5e-6 * r) * R->mean / m;
            R->regional_period = rperiod;
            const char* name = pl->commodities[k]->name.c_str();
            CommodityPrice* e = econ_tableEntry(sys->average_prices, name);
            if (e == nullptr) {
               e = &array_grow(&sys->average_prices);
               e->commodity_name = name;
            }
            e->mean += R->mean;
            e->local_period += R->local_period;
            e->regional_period += R->regional_period;
            e->local_amplitude += R->local_amplitude;
            e->regional_amplitude += R->regional_amplitude;
            e->tally++;
         }
      }
      for (int i = 0; i < array_size(sys->average_prices); i++) {
         CommodityPrice* e = &sys->average_prices[i];
         double n = (double)e->tally;
         e->mean /= n;
         e->local_period /= n;
         e->regional_period /= n;
         e->local_amplitude /= n;
         e->regional_amplitude /= n;
      }
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* pl = sys->planets[j];
         if (isSkipped(pl))
            continue;
         for (int k = 0; k < econ_count(pl); k++) {
            CommodityPrice* R = &pl->commodity_prices[k];
            const CommodityPrice* e = econ_tableEntry(sys->average_prices, pl->commodities[k]->name.c_str());
            R->mean = 0.25 * R->mean + 0.75 * e->mean;
            R->regional_amplitude = 0.2 * e->local_amplitude;
         }
      }
   }

   // Pass 3: the mean of the neighbouring systems (their tables still hold pass 2).
   for (int s = 0; s < nsys; s++) {
      StarSystem* sys = &systems_stack[s];
      for (int i = 0; i < array_size(sys->average_prices); i++) {
         CommodityPrice* e = &sys->average_prices[i];
         double sum = 0.;
         int n = 0;
         for (int j = 0; j < array_size(sys->jumps); j++) {
            StarSystem* target = sys->jumps[j].target;
            if (target == nullptr)
               continue;
            const CommodityPrice* ne = econ_tableEntry(target->average_prices, e->commodity_name);
            if (ne == nullptr)
               continue;
            sum += ne->mean;
            n++;
         }
         e->neighbour_mean = (n > 0) ? sum / n : e->mean;
      }
   }

   // Pass 4: blend the neighbourhood into the system, the system into each planet,
   // and turn the amplitudes from fractions into credits.
   for (int s = 0; s < nsys; s++) {
      StarSystem* sys = &systems_stack[s];
      for (int i = 0; i < array_size(sys->average_prices); i++) {
         CommodityPrice* e = &sys->average_prices[i];
         e->mean = (e->mean + e->neighbour_mean) / 2.;
      }
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* pl = sys->planets[j];
         if (isSkipped(pl))
            continue;
         for (int k = 0; k < econ_count(pl); k++) {
            CommodityPrice* R = &pl->commodity_prices[k];
            const CommodityPrice* e = econ_tableEntry(sys->average_prices, pl->commodities[k]->name.c_str());
            R->mean = 0.25 * R->mean + 0.75 * e->mean;
            R->local_amplitude = 0.05 * (e->local_amplitude + R->local_amplitude) * R->mean;
            R->regional_amplitude = R->regional_amplitude * R->mean;
         }
      }
   }
   for (int s = 0; s < nsys; s++) {
      array_free(systems_stack[s].average_prices);
      systems_stack[s].average_prices = nullptr;
   }

   // The modifiers apply once: recomputations after a universe change go without.
   for (int i = 0; i < array_size(commodity_stack); i++) {
      econ_freeModifiers(&commodity_stack[i].planet_modifier);
      econ_freeModifiers(&commodity_stack[i].faction_modifier);
   }
   econ_initialized = 1;
}

int64_t economy_getPriceAtTime(const Commodity* com, const Planet* p, int64_t t) {
   if (!econ_hasPriceModel(com)) {
      WARN(_("Price for commodity '%s' not known."), com->name.c_str());
      return 0;
   }
   int i = econ_planetIndex(com, p);
   if (i < 0) {
      WARN(_("Price for commodity '%s' not known on this planet."), com->name.c_str());
      return 0;
   }
   const CommodityPrice* R = &p->commodity_prices[i];
   double x = (double)t * 6.283185307179586e-7;
   double price = 0.5 + R->mean;
   // A period of 0 (an image name can make one) means no variation, not sin(inf).
   if (R->regional_period != 0.)
      price += R->regional_amplitude * sin(x / R->regional_period);
   if (R->local_period != 0.)
      price += R->local_amplitude * sin(x / R->local_period);
   if (!std::isfinite(price))
      return 0;
   return (int64_t)price;
}

int economy_getAveragePlanetPrice(const Commodity* com, const Planet* p, int64_t* mean, double* std) {
   *mean = 0;
   *std = 0.;
   if (!econ_hasPriceModel(com)) {
      WARN(_("Average price for commodity '%s' not known."), com->name.c_str());
      return -1;
   }
   int i = econ_planetIndex(com, p);
   if (i < 0)
      return 1;
   const CommodityPrice* R = &p->commodity_prices[i];
   *mean = (int64_t)R->mean;
   *std = R->regional_amplitude + R->local_amplitude;
   return 0;
}

void economy_getAveragePrice(const Commodity* com, int64_t* mean, double* std) {
   int64_t sum = 0, count = 0, low = -1, high = 0;
   for (int s = 0; s < array_size(systems_stack); s++) {
      const StarSystem* sys = &systems_stack[s];
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* pl = sys->planets[j];
         if (!(pl->flags & PLANET_KNOWN))
            continue;
         int64_t m;
         double sp;
         if (economy_getAveragePlanetPrice(com, pl, &m, &sp) != 0)
            continue;
         if (m <= 0)  // a planet left unpriced has no mean to count
            continue;
         sum += m;
         count++;
         int64_t lo = (int64_t)((double)m - sp);
         int64_t hi = (int64_t)((double)m + sp);
         low = (low < 0) ? lo : std::min(low, lo);
         high = std::max(high, hi);
      }
   }
   if (count == 0) {
      *mean = 0;
      *std = 0.;
      return;
   }
   *mean = sum / count;
   *std = (double)std::min(*mean - low, high - *mean);
}
