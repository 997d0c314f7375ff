// The universe model as text, for round trips through the XML writers: every
// system and planet with the fields their files hold, in name order (the writers
// sort a system's planets and jumps by name), so two loads of equal files give
// equal texts. Derived data (presence sums, prices, jump geometry of automatic
// jumps beyond their position) is left out.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "space.hpp"
#include "tech.hpp"

// Prints with up to nine significant digits and no trailing zeros, so 2.5 gives "2.5" and 1e10
// gives "1e+10". Equal doubles therefore print the same, and differences past the ninth digit are
// not shown.
inline std::string dump_num(double v) {
   char buf[64];
   snprintf(buf, sizeof(buf), "%.9g", v);
   return buf;
}

// Builds one line per planet. Position, graphics, class, population, range, services, landing
// function and flags appear only for real planets. Flags are masked to PLANET_NOMISNSPAWN, so only
// that bit is compared.
inline std::string dump_planet(const Planet* p) {
   std::string s = "planet " + p->name + " real " + std::to_string(p->real);
   if (p->real)
      s += " pos " + dump_num(p->pos.x) + "," + dump_num(p->pos.y) + " gfx " + p->space_image_path + "|" +
           p->exterior_image_path + " class " + p->class_name + " pop " + std::to_string(p->population) + " rdr " +
           dump_num(p->rdr_range_mod) + " services " + std::to_string(p->services) + " land " + p->land_function +
           " flags " + std::to_string(p->flags & PLANET_NOMISNSPAWN);
   // Presence is printed only when the planet's faction passes faction_isFaction.
   if (faction_isFaction(p->faction))
      s += " presence " + std::string(faction_name(p->faction)) + " " + dump_num(p->presence_value) + " " +
           std::to_string(p->presence_range);
   // Description and tech items need the landing service. The bar text also needs the bar service.
   // Tech items stay in their array order.
   if (planet_hasService(p, PLANET_SERVICE_LAND)) {
      s += " desc " + p->description;
      if (planet_hasService(p, PLANET_SERVICE_BAR))
         s += " bar " + p->bar_description;
      if (p->tech != nullptr) {
         s += " tech";
         for (int i = 0; i < array_size(p->tech->items); i++)
            s += std::string(" ") + tech_itemName(&p->tech->items[i]);
      }
   }
   // The goods tag is always written, so a planet without commodities ends in " goods".
   s += " goods";
   for (int i = 0; i < array_size(p->commodities); i++)
      s += " " + p->commodities[i]->name;
   return s + "\n";
}

// Writes a header line, then the planets' and jumps' lines, each set sorted so that their array
// order does not matter. Asteroid fields and exclusions keep their array order.
inline std::string dump_system(const StarSystem* sys) {
   std::string s = "system " + sys->name + " pos " + dump_num(sys->pos.x) + "," + dump_num(sys->pos.y) +
                   " stars " + std::to_string(sys->stars) + " radius " + dump_num(sys->radius) + " rdr " +
                   dump_num(sys->rdr_range_mod) + " nebula " + dump_num(sys->nebula_density) + " " +
                   dump_num(sys->nebula_volatility) + " " + dump_num(sys->nebula_hue) + " bkg " + sys->background +
                   " features " + sys->features + "\n";
   // Each planet line starts with " asset ", so sorting the whole lines sorts them by name.
   std::vector<std::string> planets;
   for (int i = 0; i < array_size(sys->planets); i++)
      planets.push_back(" asset " + sys->planets[i]->name + "\n");
   std::sort(planets.begin(), planets.end());
   std::vector<std::string> jumps;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      // Jump lines start with the target's name, so sorting orders them by target, with the
      // position breaking ties. Flags are masked before printing, so only the masked bits are
      // compared.
      jumps.push_back(" jump " + jp->target->name + " pos " + dump_num(jp->pos.x) + "," + dump_num(jp->pos.y) +
                      " radius " + dump_num(jp->radius) + " flags " + std::to_string(jp->flags & 0x3d) + " rdr " +
                      dump_num(jp->rdr_range_mod) + "\n");
   }
   std::sort(jumps.begin(), jumps.end());
   for (const auto& p : planets)
      s += p;
   for (const auto& j : jumps)
      s += j;
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      const AsteroidAnchor* a = &sys->asteroid_fields[i];
      s += " field pos " + dump_num(a->pos.x) + "," + dump_num(a->pos.y) + " radius " + dump_num(a->radius) +
           " density " + dump_num(a->density) + " types";
      // Field types are printed by name, looked up through their index into asteroid_types.
      for (int t = 0; t < a->type_count; t++)
         s += " " + asteroid_types[a->types[t]].name;
      s += "\n";
   }
   for (int i = 0; i < array_size(sys->exclusions); i++)
      s += " exclusion pos " + dump_num(sys->exclusions[i].pos.x) + "," + dump_num(sys->exclusions[i].pos.y) +
           " radius " + dump_num(sys->exclusions[i].radius) + "\n";
   return s;
}

// Sorts whole texts. Planets start with "planet " and systems with "system ", so every planet
// comes before every system ("p" < "s"), and each group is in name order.
inline std::string dump_universe(void) {
   std::vector<std::string> parts;
   for (int i = 0; i < array_size(systems_stack); i++)
      parts.push_back(dump_system(&systems_stack[i]));
   for (int i = 0; i < array_size(planet_stack); i++)
      parts.push_back(dump_planet(&planet_stack[i]));
   std::sort(parts.begin(), parts.end());
   std::string out;
   for (const auto& p : parts)
      out += p;
   return out;
}
