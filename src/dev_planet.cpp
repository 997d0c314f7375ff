// The planet XML writer: a planet or virtual asset of the live universe model
// written back as the loader reads it (place, graphics, presence, general data,
// services, wares, texts and its own tech group).
#include "dev_planet.hpp"

#include "array.hpp"
#include "commodity.hpp"
#include "conf.hpp"
#include "dev_xml.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "uniedit.hpp"

// Runs the name through the editors' file-name filter, then compares that form against every other
// planet's in planet_stack, skipping the planet itself by address, so a Save All makes one full
// pass per planet.
std::string dpl_fileName(const Planet* p, const char* func) {
   std::string file = uniedit_nameFilter(p->name.c_str());
   if (file.empty()) {
      WARN_IN(func, _("Planet '%s' has no letters or digits to name its file after."), p->name.c_str());
      return "";
   }
   // Two planets with one form would write the same file, the later replacing the earlier, so
   // saving either of them is refused.
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet* o = &planet_stack[i];
      if (o != p && uniedit_nameFilter(o->name.c_str()) == file) {
         WARN_IN(func, _("Planets '%s' and '%s' would share the file '%s.xml'."), p->name.c_str(), o->name.c_str(),
                 file.c_str());
         return "";
      }
   }
   return file;
}

// A landable planet's land element carries its land function as text when it has one, and is empty
// otherwise.
static void dpl_writeServices(DevXml* x, const Planet* p) {
   dxml_start(x, "services");
   if (planet_hasService(p, PLANET_SERVICE_LAND)) {
      if (!p->land_function.empty())
         dxml_elem(x, "land", "%s", p->land_function.c_str());
      else
         dxml_empty(x, "land");
   }
   static const struct {
      unsigned int service;
      const char* element;
      int inhabited; // counts for the "uninhabited" mark
   } services[] = {
      {PLANET_SERVICE_REFUEL, "refuel", 1},     {PLANET_SERVICE_BAR, "bar", 1},
      {PLANET_SERVICE_MISSIONS, "missions", 1}, {PLANET_SERVICE_COMMODITY, "commodity", 1},
      {PLANET_SERVICE_OUTFITS, "outfits", 1},   {PLANET_SERVICE_SHIPYARD, "shipyard", 1},
      {PLANET_SERVICE_BLACKMARKET, "blackmarket", 0},
   };
   // Set by any listed service but the black market: a planet with refuel and population 0 gets
   // the 'uninhabited' mark, one with only a black market does not.
   int inhabited = 0;
   for (const auto& s : services)
      if (planet_hasService(p, s.service)) {
         dxml_empty(x, s.element);
         inhabited |= s.inhabited;
      }
   if (planet_isFlag(p, PLANET_NOMISNSPAWN))
      dxml_empty(x, "nomissionspawn");
   // Those services make a planet inhabited unless it is marked otherwise.
   if (inhabited && p->population == 0)
      dxml_empty(x, "uninhabited");
   dxml_end(x);
}

// Called only for real planets; class and population are always written, the radar modifier only
// when it differs from 1.
static void dpl_writeGeneral(DevXml* x, const Planet* p) {
   dxml_start(x, "general");
   dxml_elem(x, "class", "%s", p->class_name.c_str());
   dxml_elem(x, "population", "%llu", (unsigned long long)p->population);
   // The file holds the change as a percentage: a modifier of 1.25 is written as 25.
   if (p->rdr_range_mod != 1.)
      dxml_elem(x, "rdr_range_mod", "%f", (p->rdr_range_mod - 1.) * 100.);
   dpl_writeServices(x, p);
   if (planet_hasService(p, PLANET_SERVICE_LAND)) {
      // Only landable planets with a faction list commodities; null entries and standard
      // commodities are left out.
      if (faction_isFaction(p->faction)) {
         dxml_start(x, "commodities");
         for (int i = 0; i < array_size(p->commodities); i++)
            if (p->commodities[i] != nullptr && !p->commodities[i]->standard)
               dxml_elem(x, "commodity", "%s", p->commodities[i]->name.c_str());
         dxml_end(x);
      }
      dxml_elem(x, "description", "%s", p->description.c_str());
      if (planet_hasService(p, PLANET_SERVICE_BAR))
         dxml_elem(x, "bar", "%s", p->bar_description.c_str());
   } else if (!p->description.empty()) {
      // A planet no one lands on still has its text (the loader reads it either
      // way): dropping it lost the pack's descriptions on every Save All.
      dxml_elem(x, "description", "%s", p->description.c_str());
   }
   dxml_end(x);
}

int dpl_savePlanet(const Planet* p) {
   if (p == nullptr)
      return -1;
   // The file name is settled before the writer starts, so a refused name writes nothing and
   // leaves any existing file alone.
   std::string file = dpl_fileName(p, __func__);
   if (file.empty())
      return -1;
   DevXml x;
   if (dxml_begin(&x, __func__) != 0)
      return -1;
   dxml_start(&x, "asset");
   dxml_attr(&x, "name", "%s", p->name.c_str());
   // A virtual asset gets only its marker: no position, graphics or general block.
   if (!p->real)
      dxml_empty(&x, "virtual");
   else {
      dxml_start(&x, "pos");
      dxml_elem(&x, "x", "%f", p->pos.x);
      dxml_elem(&x, "y", "%f", p->pos.y);
      dxml_end(&x);
      // An empty name would read back as a path to no image.
      dxml_start(&x, "GFX");
      if (!p->space_image_name.empty())
         dxml_elem(&x, "space", "%s", p->space_image_name.c_str());
      if (!p->exterior_image_name.empty())
         dxml_elem(&x, "exterior", "%s", p->exterior_image_name.c_str());
      dxml_end(&x);
   }
   if (faction_isFaction(p->faction)) {
      dxml_start(&x, "presence");
      dxml_elem(&x, "faction", "%s", faction_name(p->faction));
      dxml_elem(&x, "value", "%f", p->presence_value);
      dxml_elem(&x, "range", "%d", p->presence_range);
      dxml_end(&x);
   }
   if (p->real)
      dpl_writeGeneral(&x, p);
   // Tech items are written only for landable planets; an item whose name cannot be found is
   // written as empty text rather than skipped.
   if (planet_hasService(p, PLANET_SERVICE_LAND) && p->tech != nullptr) {
      dxml_start(&x, "tech");
      for (int i = 0; i < array_size(p->tech->items); i++) {
         const char* n = tech_itemName(&p->tech->items[i]);
         dxml_elem(&x, "item", "%s", n != nullptr ? n : "");
      }
      dxml_end(&x);
   }
   dxml_end(&x); // asset
   // Ends the document and replaces the file whole; the writer is freed either way.
   return dxml_finish(&x, conf.dev_save_asset, file);
}

int dpl_saveAll(void) {
   int failed = 0;
   // A failure does not stop the pass: every planet is tried and only the count of failures comes
   // back.
   for (int i = 0; i < array_size(planet_stack); i++)
      if (dpl_savePlanet(&planet_stack[i]) != 0)
         failed++;
   return failed;
}
