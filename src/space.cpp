// Star systems, planets and jump points: the two tables that hold them by value
// (so an index is an id), their lookups and run-time changes, the universe step of
// loading ("assets/", "asteroids.xml", "ssys/" and the linking after them), faction
// presence with the spawn scheduler of the current system, and the current
// system's scene: jump points, planets, asteroids, debris and pickups.
#include "space.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>
#include <physfs.h>

#include "array.hpp"
#include "asteroid.hpp"
#include "background.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "commodity.hpp"
#include "damagetype.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "load.hpp"
#include "log.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "music.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "rng.hpp"
#include "sound.hpp"
#include "spfx.hpp"
#include "tech.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_planet.hpp"
#include "vstring.hpp"
#include "vtime.hpp"
#include "weapon.hpp"
#include "vxml.hpp"

// The two folders are listed through the PhysFS search path and each name ending in ".xml" is
// parsed; the gfx formats each take one %s, which space_imagePath or the texture parser fills with
// the name from the data file.
#define PLANET_PATH "assets/"
#define SYSTEM_PATH "ssys/"
#define ASTEROID_TYPES_FILE "asteroids.xml"
#define PLANET_GFX_SPACE_PATH "gfx/planet/space/%s"
#define PLANET_GFX_EXTERIOR_PATH "gfx/planet/exterior/%s"
#define ASTEROID_GFX_PATH "gfx/planet/space/asteroid/%s"
#define DEBRIS_GFX_PATH "gfx/planet/space/asteroid/debris/"
#define JUMPPOINT_GFX "gfx/planet/space/jumppoint.webp"
#define JUMPBUOY_GFX "gfx/planet/space/jumpbuoy.webp"
// With 4 by 4 there are 16 cells, one per sixteenth of a turn of a jump's direction;
// system_reconstructJumps uses the loaded sprite's own counts when the sprite exists and falls
// back to this value otherwise.
#define JUMPPOINT_SHEET 4 // columns and rows of the jump-point sheet
#define IMAGE_PATH_MAX 260
#define LANDING_FILE "landing.lua" // image paths keep at most 259 characters

// Both tables hold their records by value, so growing either may move every record; code that must
// survive a growth keeps ids and re-derives pointers, as system_new, planet_new and space_load do.
StarSystem* systems_stack = nullptr;
Planet* planet_stack = nullptr;
// Points into systems_stack and is nullptr outside any system; system_new re-points it by id when
// the table moves under it.
StarSystem* cur_system = nullptr;
// Parallel with systemname_stack: entry i names a planet and the system that listed it, one entry
// per system_addPlanet call, so a planet listed by two systems appears twice.
const char** planetname_stack = nullptr;
const char** systemname_stack = nullptr;
// Nonzero from start-up until space_load links the universe. While it is set, system_addPlanet
// adds no presence and system_new and planet_new skip rebuilding pointers; space_load does both in
// bulk. space_exit sets it back to 1.
int systems_loading = 1;
// When set, it is called with each pass name ("planets", "systems", "jump links" and so on) as
// loading advances.
void (*space_loadHook)(const char* pass) = nullptr;

static void space_pass(const char* pass) {
   if (space_loadHook != nullptr)
      space_loadHook(pass);
}
// space_update runs the spawn scheduler only while this is nonzero; space_init sets it back to 1
// on every entry.
int space_spawn = 1;
// Set only during space_simulate's run-ahead; space_update skips discovery while it is set.
int space_simulating = 0;
// A nonzero value makes the next space_update ask every planet of the current system for landing
// permission again, after which space_standingChanged clears it.
int space_fchg = 0;
vlua_env landing_env = VLUA_NOENV;
glTexture* jumppoint_gfx = nullptr;
glTexture* jumpbuoy_gfx = nullptr;
AsteroidType* asteroid_types = nullptr;
glTexture** asteroid_debris_gfx = nullptr;
// Number of entries in asteroid_debris_gfx, one texture per file of the debris folder in sorted
// name order; debris records index into that array.
int nasterogfx = 0;
Gatherable* gatherable_stack = nullptr;
unsigned int gatherable_edits = 0;
Planet* space_landQueuePlanet = nullptr;

// Ids behind the two name lists, entry for entry. The names are borrowed from the
// records, and a short name lives inside its record, so a growth of either table
// moves it: the lists are pointed at the moved names again from these ids.
static std::vector<int> listed_planets;
static std::vector<int> listed_systems;

// Re-points every listed name after a table moved or a name changed: entry i takes the current
// name of planet listed_planets[i] and of system listed_systems[i]. The bound is the shorter of
// the id list and the name array, so neither is read past its end.
static void space_refreshNameLists(void) {
   size_t n = std::min(listed_planets.size(), (size_t)array_size(planetname_stack));
   for (size_t i = 0; i < n; i++) {
      planetname_stack[i] = planet_stack[listed_planets[i]].name.c_str();
      systemname_stack[i] = systems_stack[listed_systems[i]].name.c_str();
   }
}

/*
 * Lookups.
 */

// Nameless records (a file without a "name" attribute) are never found by name.
StarSystem* system_get(const char* sysname) {
   // A linear scan in table order, so of two systems sharing a name the lower id wins. A null name
   // returns nullptr quietly; an unknown name returns it with a warning.
   if (sysname == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(systems_stack); i++)
      if (!systems_stack[i].name.empty() && systems_stack[i].name == sysname)
         return &systems_stack[i];
   WARN(_("System '%s' not found in stack"), sysname);
   return nullptr;
}

// system_get without the warning, for callers that test existence.
static StarSystem* system_find(const char* sysname) {
   // Rejecting the empty name also keeps nameless records out of reach, as in system_get.
   if (sysname == nullptr || sysname[0] == '\0')
      return nullptr;
   for (int i = 0; i < array_size(systems_stack); i++)
      if (systems_stack[i].name == sysname)
         return &systems_stack[i];
   return nullptr;
}

// The same scan as system_get, over planet_stack: the first match in id order, with a warning both
// for null and for no match.
Planet* planet_get(const char* planetname) {
   if (planetname == nullptr) {
      WARN(_("Trying to find NULL planet..."));
      return nullptr;
   }
   for (int i = 0; i < array_size(planet_stack); i++)
      if (!planet_stack[i].name.empty() && planet_stack[i].name == planetname)
         return &planet_stack[i];
   WARN(_("Planet '%s' not found in the universe"), planetname);
   return nullptr;
}

// Ids equal table indices because planet_new sets each id to the new record's index.
Planet* planet_getIndex(int ind) {
   if (ind < 0 || ind >= array_size(planet_stack)) {
      WARN(_("Planet index '%d' out of range (max %d)"), ind, array_size(planet_stack));
      return nullptr;
   }
   return &planet_stack[ind];
}

// Works from the name lists, not from the systems. The first listing wins, so a planet listed by
// two systems gives the system that added it first. An unlisted planet or a null name gives
// nullptr.
const char* planet_getSystem(const char* planetname) {
   if (planetname == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(planetname_stack); i++)
      if (strcmp(planetname_stack[i], planetname) == 0)
         return systemname_stack[i];
   return nullptr;
}

// A jump is named by its target system: jump_get("Foo", sys) finds the jump of sys that leads to
// Foo. A null jumpname warns, while a null sys returns nullptr without a warning.
JumpPoint* jump_get(const char* jumpname, const StarSystem* sys) {
   if (jumpname == nullptr) {
      WARN(_("Trying to find NULL jump point..."));
      return nullptr;
   }
   if (sys == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      JumpPoint* jp = &sys->jumps[i];
      if (jp->target != nullptr && jp->target->name == jumpname)
         return jp;
   }
   WARN(_("Jump point '%s' not found in %s"), jumpname, sys->name.c_str());
   return nullptr;
}

// Compares pointers, so target must point into the current systems_stack; the first jump to it in
// sys is returned.
JumpPoint* jump_getTarget(const StarSystem* target, const StarSystem* sys) {
   if (target == nullptr || sys == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(sys->jumps); i++)
      if (sys->jumps[i].target == target)
         return &sys->jumps[i];
   WARN(_("Jump point to '%s' not found in %s"), target->name.c_str(), sys->name.c_str());
   return nullptr;
}

// Byte-wise containment without regard to ASCII case; an empty needle matches.
static int space_containsCase(const char* hay, const char* needle) {
   // Tries every start position, the terminator included. An empty needle therefore matches at
   // once, since strncasecmp over 0 bytes gives 0. A longer needle is compared at each position
   // until the terminator ends the loop; for example "ALP" matches "Alpha" at position 0.
   size_t n = strlen(needle);
   for (const char* h = hay;; h++) {
      if (strncasecmp(h, needle, n) == 0)
         return 1;
      if (*h == '\0')
         return 0;
   }
}

// Matching uses the translated name but the stored, untranslated name is returned, so a search in
// the player's language yields keys that the lookups accept. The result is a new[] array owned by
// the caller, or nullptr when nothing matched; *n is set in both cases. Its strings are borrowed
// from the records and move with them.
template <typename T>
static const char** space_searchFuzzyCase(const T* stack, const char* text, int* n) {
   std::vector<const char*> found;
   for (int i = 0; i < array_size(stack); i++)
      if (space_containsCase(_(stack[i].name.c_str()), text))
         found.push_back(stack[i].name.c_str());
   *n = (int)found.size();
   if (found.empty())
      return nullptr;
   const char** names = new const char*[found.size()];
   std::copy(found.begin(), found.end(), names);
   return names;
}

// A null search text is treated as the empty text, which matches every system.
const char** system_searchFuzzyCase(const char* sysname, int* n) {
   return space_searchFuzzyCase(systems_stack, sysname != nullptr ? sysname : "", n);
}

const char** planet_searchFuzzyCase(const char* planetname, int* n) {
   return space_searchFuzzyCase(planet_stack, planetname != nullptr ? planetname : "", n);
}

// Only real planets count; virtual ones still carry presence but never make this return 1.
int system_hasPlanet(const StarSystem* sys) {
   if (sys == nullptr) {
      WARN(_("sys == NULL"));
      return 0;
   }
   for (int i = 0; i < array_size(sys->planets); i++)
      if (sys->planets[i]->real)
         return 1;
   return 0;
}

// Display names and service bits, searched in both directions by the two functions below; a name
// matches only exactly, case included.
static const struct {
   const char* name;
   int service;
} planet_services[] = {
   {"Land", PLANET_SERVICE_LAND},
   {"Inhabited", PLANET_SERVICE_INHABITED},
   {"Refuel", PLANET_SERVICE_REFUEL},
   {"Bar", PLANET_SERVICE_BAR},
   {"Missions", PLANET_SERVICE_MISSIONS},
   {"Commodity", PLANET_SERVICE_COMMODITY},
   {"Outfits", PLANET_SERVICE_OUTFITS},
   {"Shipyard", PLANET_SERVICE_SHIPYARD},
   {"Black Market", PLANET_SERVICE_BLACKMARKET},
};

// Returns -1 for null or for any other spelling, such as "land" in lower case.
int planet_getService(const char* name) {
   if (name == nullptr)
      return -1;
   for (const auto& s : planet_services)
      if (strcmp(s.name, name) == 0)
         return s.service;
   return -1;
}

// Only a value equal to one listed entry's bit has a name; any other value gives nullptr.
const char* planet_getServiceName(int service) {
   for (const auto& s : planet_services)
      if (s.service == service)
         return s.name;
   return nullptr;
}

// The planet's look on maps from the player's standpoint: colour code and prefix.
static int planet_mapLook(const Planet* p, const char** symbol) {
   // The tests run in a fixed order and the first that fits decides: uninhabited, unknown faction,
   // landable (own or friendly faction, otherwise any other), player enemy, and finally everything
   // else. For example, an inhabited planet of a known enemy faction that refuses landing and was
   // not bribed gives 'H' and "!! "; the same planet after a bribe gives 'N' and "~ ".
   if (!planet_hasService(p, PLANET_SERVICE_INHABITED)) {
      int land = planet_hasService(p, PLANET_SERVICE_LAND);
      *symbol = land ? "= " : "";
      return 'I';
   }
   if (!faction_isKnown(p->faction)) {
      *symbol = "? ";
      return 'I';
   }
   if (p->can_land || p->bribed) {
      if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction)) {
         *symbol = "+ ";
         return 'F';
      }
      *symbol = "~ ";
      return 'N';
   }
   if (faction_isPlayerEnemy(p->faction)) {
      *symbol = "!! ";
      return 'H';
   }
   *symbol = "* ";
   return 'R';
}

// Both helpers go through planet_mapLook, so the colour and the symbol always come from the same
// case. The colour is returned as a char for use after '#' in message markup, as space_discover
// does.
char planet_getColourChar(const Planet* p) {
   const char* sym;
   return (char)planet_mapLook(p, &sym);
}

const char* planet_getSymbol(const Planet* p) {
   const char* sym;
   planet_mapLook(p, &sym);
   return sym;
}

// A system counts as reachable when it is known, or when some neighbour's jump into it is known.
// Its jumps' return_jump pointers are exactly those incoming jumps, set by
// system_reconstructJumps; a jump without a return adds nothing here.
int space_sysReachable(const StarSystem* sys) {
   if (sys == nullptr)
      return 0;
   if (sys_isKnown(sys))
      return 1;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* back = sys->jumps[i].return_jump;
      if (back != nullptr && jp_isFlag(back, JP_KNOWN))
         return 1;
   }
   return 0;
}

/*
 * Changes.
 */

StarSystem* system_new(void) {
   // Appends a record whose id is its index and whose per-system arrays start empty. array_grow
   // may move the table, so the current system is remembered by id and restored afterwards, and
   // the borrowed name lists are re-pointed. After loading, every system's jump pointers are
   // rebuilt as well. Callers must not keep StarSystem pointers across this call.
   if (systems_stack == nullptr)
      systems_stack = array_create_size<StarSystem>(1);
   // Taken before the growth because cur_system no longer points into the table once it has moved.
   int cur = (cur_system != nullptr) ? cur_system->id : -1;
   StarSystem* before = systems_stack;
   StarSystem& sys = array_grow(&systems_stack);
   if (systems_stack != before) {
      if (cur >= 0)
         cur_system = &systems_stack[cur];
      space_refreshNameLists();
   }
   sys.id = array_size(systems_stack) - 1;
   sys.planets = array_create_size<Planet*>(1);
   sys.planet_ids = array_create_size<int>(1);
   sys.jumps = array_create_size<JumpPoint>(1);
   sys.asteroid_fields = array_create_size<AsteroidAnchor>(1);
   sys.exclusions = array_create_size<AsteroidExclusionZone>(1);
   StarSystem* ret = &systems_stack[array_size(systems_stack) - 1];
   // The table may have moved: every jump's pointers into it are stale.
   if (!systems_loading)
      for (int i = 0; i < array_size(systems_stack); i++)
         system_reconstructJumps(&systems_stack[i]);
   return ret;
}

// Appends a planet whose id is its index, with 256 slots reserved on first use. If the table
// moved, the name lists are re-pointed. After loading, every system's planet pointers are also
// rebuilt from its parallel planet_ids; during loading, space_load's "planet links" pass does that
// once at the end.
Planet* planet_new(void) {
   if (planet_stack == nullptr)
      planet_stack = array_create_size<Planet>(256);
   Planet* before = planet_stack;
   Planet& p = array_grow(&planet_stack);
   p.id = array_size(planet_stack) - 1;
   if (planet_stack != before)
      space_refreshNameLists();
   if (planet_stack != before && !systems_loading)
      for (int i = 0; i < array_size(systems_stack); i++) {
         StarSystem* sys = &systems_stack[i];
         for (int j = 0; j < array_size(sys->planets); j++)
            sys->planets[j] = &planet_stack[sys->planet_ids[j]];
      }
   return &planet_stack[array_size(planet_stack) - 1];
}

// Lists an existing planet, found by name, in sys. It appends to planets and planet_ids together,
// adds a name-list row with its id pair and queues an economy update. After loading it also
// spreads the planet's presence and recomputes the dominant faction; during loading space_load
// does both for every system. Returns -1 for a null sys or an unknown planet, the latter after
// planet_get's warning.
int system_addPlanet(StarSystem* sys, const char* planetname) {
   if (sys == nullptr)
      return -1;
   Planet* p = planet_get(planetname);
   if (p == nullptr)
      return -1;
   array_push_back(&sys->planets, p);
   array_push_back(&sys->planet_ids, p->id);
   if (planetname_stack == nullptr)
      planetname_stack = array_create_size<const char*>(1);
   if (systemname_stack == nullptr)
      systemname_stack = array_create_size<const char*>(1);
   array_push_back(&planetname_stack, p->name.c_str());
   array_push_back(&systemname_stack, sys->name.c_str());
   listed_planets.push_back(p->id);
   listed_systems.push_back(sys->id);
   econ_queued++;
   if (!systems_loading) {
      system_addPresence(sys, p->faction, p->presence_value, p->presence_range);
      system_setFaction(sys);
   }
   // Loads any missing planet images of the current system, which need not be sys.
   if (cur_system != nullptr)
      space_gfxLoad(cur_system);
   return 0;
}

// Undoes one system_addPlanet. The first match in planets, found by pointer, is erased together
// with its planet_ids twin, the planet's presence is spread again with the opposite sign over the
// same range, and the matching name-list row is dropped.
int system_rmPlanet(StarSystem* sys, const char* planetname) {
   if (sys == nullptr) {
      WARN(_("Unable to remove planet '%s' from NULL system."), planetname);
      return -1;
   }
   Planet* p = planet_get(planetname);
   int found = -1;
   for (int i = 0; p != nullptr && i < array_size(sys->planets); i++)
      if (sys->planets[i] == p) {
         found = i;
         break;
      }
   if (found < 0) {
      WARN(_("Planet '%s' not found in system '%s' for removal."), planetname, sys->name.c_str());
      return -1;
   }
   array_erase(&sys->planets, &sys->planets[found], &sys->planets[found + 1]);
   array_erase(&sys->planet_ids, &sys->planet_ids[found], &sys->planet_ids[found + 1]);
   // A negative amount walks the same rings as the addition did. With range 1 and value 100, for
   // example, the home system loses 100 and each neighbour loses 50.
   system_addPresence(sys, p->faction, -p->presence_value, p->presence_range);

   // The listing of this planet in this system: a planet listed by two systems
   // keeps its other listing.
   int listed = -1;
   for (int i = 0; i < array_size(planetname_stack); i++)
      if (strcmp(planetname_stack[i], p->name.c_str()) == 0 && strcmp(systemname_stack[i], sys->name.c_str()) == 0) {
         listed = i;
         break;
      }
   if (listed < 0)
      WARN(_("Unable to find planet '%s' and system '%s' in planet<->system stack."), planetname,
           sys->name.c_str());
   else {
      array_erase(&planetname_stack, &planetname_stack[listed], &planetname_stack[listed + 1]);
      array_erase(&systemname_stack, &systemname_stack[listed], &systemname_stack[listed + 1]);
      listed_planets.erase(listed_planets.begin() + listed);
      listed_systems.erase(listed_systems.begin() + listed);
   }
   // Done even when no name-list row was found, because the presence has already changed.
   system_setFaction(sys);
   econ_queued++;
   return 0;
}

void system_setName(StarSystem* sys, const char* name) {
   if (sys == nullptr || name == nullptr)
      return;
   sys->name = name;
   // The name lists borrow the name, which may have moved.
   space_refreshNameLists();
}

// Same as system_setName, for planets; lookups by the old name find nothing from now on.
void planet_setName(Planet* p, const char* name) {
   if (p == nullptr || name == nullptr)
      return;
   p->name = name;
   space_refreshNameLists();
}

void space_gfxLoad(StarSystem* sys) {
   if (sys == nullptr)
      return;
   // The system's pictures decode on the thread pool while they are uploaded in order.
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      // The same three conditions in both loops keep the prefetched paths and the uploaded ones
      // matched: a real planet, with a path, that has no texture yet.
      if (p->real && p->space_image == nullptr && !p->space_image_path.empty())
         gl_texPrefetch(p->space_image_path.c_str(), TEX_FLAG_MIPMAPS);
   }
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      if (!p->real || p->space_image != nullptr || p->space_image_path.empty())
         continue;
      p->space_image = gl_newImage(p->space_image_path.c_str(), TEX_FLAG_MIPMAPS);
      if (p->space_image != nullptr)
         p->radius = (p->space_image->w + p->space_image->h) / 4.;
   }
   // Closes the prefetch batch that the first loop started.
   gl_texPrefetchEnd();
}

// Forgets all exploration: the known and hidden flags of systems, known jumps and known planets.
// space_sysLoad starts with this call, so loading a save replaces what is known rather than adding
// to it.
void space_clearKnown(void) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      sys_rmFlag(sys, SYSTEM_KNOWN | SYSTEM_HIDDEN);
      for (int j = 0; j < array_size(sys->jumps); j++)
         jp_rmFlag(&sys->jumps[j], JP_KNOWN);
   }
   for (int i = 0; i < array_size(planet_stack); i++)
      planet_rmFlag(&planet_stack[i], PLANET_KNOWN);
}

// Writes a <space> element holding one <known sys="name"> per known system, with a <planet> child
// for each known planet and a <jump> child, named by its target, for each known jump. Any writer
// failure goes to the single warning and returns -1.
int space_sysSave(xmlTextWriterPtr writer) {
   if (xmlTextWriterStartElement(writer, BAD_CAST "space") < 0)
      goto fail;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (!sys_isKnown(sys))
         continue;
      if (xmlTextWriterStartElement(writer, BAD_CAST "known") < 0 ||
          xmlTextWriterWriteAttribute(writer, BAD_CAST "sys", BAD_CAST sys->name.c_str()) < 0)
         goto fail;
      for (int j = 0; j < array_size(sys->planets); j++)
         if (planet_isKnown(sys->planets[j]) &&
             xmlTextWriterWriteElement(writer, BAD_CAST "planet", BAD_CAST sys->planets[j]->name.c_str()) < 0)
            goto fail;
      for (int j = 0; j < array_size(sys->jumps); j++)
         if (jp_isFlag(&sys->jumps[j], JP_KNOWN) && sys->jumps[j].target != nullptr &&
             xmlTextWriterWriteElement(writer, BAD_CAST "jump", BAD_CAST sys->jumps[j].target->name.c_str()) < 0)
            goto fail;
      if (xmlTextWriterEndElement(writer) < 0)
         goto fail;
   }
   if (xmlTextWriterEndElement(writer) < 0)
      goto fail;
   return 0;
fail:
   WARN(_("xmlw: unable to write the known systems"));
   return -1;
}

// Reads what space_sysSave writes. Unknown system names are skipped without a warning. Planets are
// matched only among the system's real ones and jumps by target name; names that match nothing set
// nothing. Always returns 0.
int space_sysLoad(xmlNodePtr root) {
   space_clearKnown();
   for (xmlNodePtr sec = (root != nullptr) ? root->children : nullptr; sec != nullptr; sec = sec->next) {
      if (!xml_isNode(sec, "space"))
         continue;
      for (xmlNodePtr k = sec->children; k != nullptr; k = k->next) {
         if (!xml_isNode(k, "known"))
            continue;
         // Older saved games name the system by the element's text.
         XmlStr attr = xml_getProp(k, "sys");
         std::string name;
         if (attr.get() != nullptr)
            name = attr.get();
         else {
            for (xmlNodePtr t = k->children; t != nullptr; t = t->next)
               if (t->type == XML_TEXT_NODE && t->content != nullptr)
                  name += (const char*)t->content;
            // Surrounding blanks are trimmed, so "\n  Alpha \n" becomes "Alpha"; text made only of
            // blanks becomes empty, which system_find rejects.
            size_t a = name.find_first_not_of(" \t\r\n"), b = name.find_last_not_of(" \t\r\n");
            name = (a == std::string::npos) ? "" : name.substr(a, b - a + 1);
         }
         StarSystem* sys = system_find(name.c_str());
         if (sys == nullptr)
            continue;
         sys_setFlag(sys, SYSTEM_KNOWN);
         for (xmlNodePtr c = k->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "planet")) {
               std::string pn = vxml_nodeText(c);
               for (int j = 0; j < array_size(sys->planets); j++)
                  if (sys->planets[j]->real && sys->planets[j]->name == pn)
                     planet_setFlag(sys->planets[j], PLANET_KNOWN);
            } else if (xml_isNode(c, "jump")) {
               std::string jn = vxml_nodeText(c);
               for (int j = 0; j < array_size(sys->jumps); j++)
                  if (sys->jumps[j].target != nullptr && sys->jumps[j].target->name == jn)
                     jp_setFlag(&sys->jumps[j], JP_KNOWN);
            }
         }
      }
   }
   return 0;
}

/*
 * Choices.
 */

// The current system, or one a route leads to from it (any jump the map allows).
static int space_reachableFromCurrent(const StarSystem* sys) {
   // A null sys is never reachable, and with no current system only the test against cur_system
   // remains.
   if (sys == nullptr)
      return 0;
   if (sys == cur_system)
      return 1;
   if (cur_system == nullptr)
      return 0;
   // Only whether a route exists is used; the route array is freed at once.
   StarSystem** route = map_getJumpPath(cur_system->name.c_str(), sys->name.c_str(), 1, 1, nullptr);
   if (route == nullptr)
      return 0;
   array_free(route);
   return 1;
}

// Landable planets: an inhabited one gets its permission asked again first.
static int space_canLandNow(Planet* p) {
   // An uninhabited planet keeps the can_land it already has, because planet_updateLand leaves it
   // unchanged.
   if (planet_hasService(p, PLANET_SERVICE_INHABITED) && player.p != nullptr)
      planet_updateLand(p);
   return p->can_land;
}

// For each system in id order, gives the first real planet whose faction is in the array
// `factions` (measured with array_size), optionally landable, in a system reachable from the
// current one. The caller frees the result with array_free; its strings are borrowed from
// planet_stack. A null factions array gives an empty result.
const char** space_getFactionPlanet(const int* factions, int landable) {
   const char** names = array_create<const char*>();
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* p = sys->planets[j];
         if (!p->real || factions == nullptr)
            continue;
         if (std::find(factions, factions + array_size(factions), p->faction) == factions + array_size(factions))
            continue;
         // Landability is tested before reachability. The test may run the landing script, so
         // can_land can change as a side effect even for a planet that is then skipped.
         if (landable && !space_canLandNow(p))
            continue;
         if (!space_reachableFromCurrent(sys))
            continue;
         array_push_back(&names, p->name.c_str());
         break; // one planet per system
      }
   }
   return names;
}

// Picks a random real planet, optionally landable, in a system reachable from the current one, or
// returns nullptr when none qualifies. A planet listed by two systems enters the pool twice.
const char* space_getRndPlanet(int landable) {
   std::vector<Planet*> all;
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++)
         if (sys->planets[j]->real)
            all.push_back(sys->planets[j]);
   }
   // A Fisher–Yates shuffle; the walk below then takes the first planet in shuffled order that
   // passes, so the landing and route checks run only until one passes.
   for (int i = (int)all.size() - 1; i > 0; i--)
      std::swap(all[i], all[rng_int(0, i)]);
   for (Planet* p : all) {
      if (landable && !space_canLandNow(p))
         continue;
      // The system comes from the name lists, so a planet listed in two systems is tested only
      // against the first.
      const char* sysname = planet_getSystem(p->name.c_str());
      if (sysname == nullptr)
         continue;
      if (space_reachableFromCurrent(system_find(sysname)))
         return p->name.c_str();
   }
   return nullptr;
}

/*
 * Loading: planets.
 */

// Text of an element's attribute, or "" (found = 0) when it has none.
static std::string xml_attr(xmlNodePtr node, const char* name, int* found = nullptr) {
   // A missing attribute and an empty one both give "", told apart only through *found.
   xmlChar* v = xmlGetProp(node, (const xmlChar*)name);
   if (found != nullptr)
      *found = (v != nullptr);
   if (v == nullptr)
      return "";
   std::string s((const char*)v);
   // xmlGetProp returns a copy that must be released with xmlFree.
   xmlFree(v);
   return s;
}

// A missing or empty attribute reads as 0, and so does one strtod cannot parse.
static double xml_attrFloat(xmlNodePtr node, const char* name) {
   std::string s = xml_attr(node, name);
   return s.empty() ? 0. : strtod(s.c_str(), nullptr);
}

// A text element read into a field; a second one warns and replaces the first.
static void space_readText(std::string* field, int* seen, xmlNodePtr node, const char* func) {
   // A missing text counts as "" and still marks the field as seen.
   const char* text = xml_get(node);
   std::string value = text != nullptr ? text : "";
   if (*seen)
      WARN_IN(func, _("Node '%s' already loaded and being replaced from '%s' to '%s'"), (const char*)node->name,
              field->c_str(), value.c_str());
   *field = value;
   *seen = 1;
}

// Only names whose last extension is exactly "xml" are universe files.
static int space_isXML(const char* name) {
   // "sol.xml" qualifies, while "sol.xml.bak" and a bare "xml" without a dot do not.
   const char* dot = strrchr(name, '.');
   return dot != nullptr && strcmp(dot + 1, "xml") == 0;
}

// The names of a folder of the data search path, sorted, each once.
static std::vector<std::string> space_listDir(const char* dir) {
   // A folder that cannot be listed gives an empty result.
   std::vector<std::string> out;
   char** names = PHYSFS_enumerateFiles(dir);
   if (names == nullptr)
      return out;
   // Sorting makes the load order, and so the ids, depend only on the names; unique then drops any
   // name that appears more than once.
   for (char** n = names; *n != nullptr; n++)
      out.push_back(*n);
   PHYSFS_freeList(names);
   std::sort(out.begin(), out.end());
   out.erase(std::unique(out.begin(), out.end()), out.end());
   return out;
}

// A loop over entries polls the window events before each one; a quit request
// ends the loop (what was read stays).
static int space_goOn(void) {
   // A quit already requested is honoured without polling again.
   if (quit)
      return 0;
   load_pollEvents();
   return !quit;
}

static std::string space_imagePath(const char* format, const char* name) {
   char buf[IMAGE_PATH_MAX];
   scnprintf(buf, sizeof(buf), format, name);
   return buf;
}

// Starts from no services, so a second <services> element replaces the first. Every service tag
// also makes the planet inhabited except <land> and <blackmarket>; for example <land/><refuel/>
// gives LAND|REFUEL|INHABITED. The text of <land>, when present, names the landing-script function
// that planet_updateLand calls instead of "land".
static void planet_parseServices(Planet* planet, xmlNodePtr node) {
   planet->services = 0;
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE)
         continue;
      const char* tag = (const char*)c->name;
      if (strcmp(tag, "land") == 0) {
         planet->services |= PLANET_SERVICE_LAND;
         const char* fn = xml_get(c);
         if (fn != nullptr)
            planet->land_function = fn;
      } else if (strcmp(tag, "refuel") == 0)
         planet->services |= PLANET_SERVICE_REFUEL | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "bar") == 0)
         planet->services |= PLANET_SERVICE_BAR | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "missions") == 0)
         planet->services |= PLANET_SERVICE_MISSIONS | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "commodity") == 0)
         planet->services |= PLANET_SERVICE_COMMODITY | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "outfits") == 0)
         planet->services |= PLANET_SERVICE_OUTFITS | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "shipyard") == 0)
         planet->services |= PLANET_SERVICE_SHIPYARD | PLANET_SERVICE_INHABITED;
      else if (strcmp(tag, "blackmarket") == 0)
         planet->services |= PLANET_SERVICE_BLACKMARKET;
      else if (strcmp(tag, "nomissionspawn") == 0)
         planet_setFlag(planet, PLANET_NOMISNSPAWN);
      else if (strcmp(tag, "uninhabited") == 0)
         planet_setFlag(planet, PLANET_UNINHABITED);
      else
         WARN_IN("planet_parse", _("Planet '%s' has unknown services tag '%s'"), planet->name.c_str(), tag);
   }
}

// Fills a fresh record from one <asset> element. Elements may come in any order and may repeat:
// text fields warn and keep the last, positions and presence values simply take the last, and
// <tech> replaces the previous group. Derived values (the radar factor, the inhabited bit and the
// commodity list) are settled only after every element is read, and warnings then list what a real
// planet lacks.
static void planet_parse(Planet* planet, xmlNodePtr root, Commodity** stdList) {
   planet->name = xml_attr(root, "name");
   planet->real = 1;
   int seen_class = 0, seen_desc = 0, seen_bar = 0, seen_faction = 0, seen_services = 0, seen_x = 0, seen_y = 0;
   double rdr = 0.;
   std::vector<Commodity*> listed;

   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "virtual"))
         planet->real = 0;
      else if (xml_isNode(node, "GFX")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            const char* text = xml_get(c);
            if (xml_isNode(c, "space")) {
               planet->space_image_name = text != nullptr ? text : "";
               planet->space_image_path = space_imagePath(PLANET_GFX_SPACE_PATH, planet->space_image_name.c_str());
               // -1 marks a radius still unknown; space_gfxLoad sets the real value from the image
               // size when the system is entered.
               planet->radius = -1.;
            } else if (xml_isNode(c, "exterior")) {
               planet->exterior_image_name = text != nullptr ? text : "";
               planet->exterior_image_path =
                  space_imagePath(PLANET_GFX_EXTERIOR_PATH, planet->exterior_image_name.c_str());
            }
         }
      } else if (xml_isNode(node, "pos")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "x")) {
               planet->pos.x = xml_getFloat(c);
               seen_x = 1;
            } else if (xml_isNode(c, "y")) {
               planet->pos.y = xml_getFloat(c);
               seen_y = 1;
            }
         }
      } else if (xml_isNode(node, "presence")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "faction")) {
               const char* f = xml_get(c);
               planet->faction = faction_get(f != nullptr ? f : "");
               seen_faction = 1;
            } else if (xml_isNode(c, "value"))
               planet->presence_value = xml_getFloat(c);
            else if (xml_isNode(c, "range"))
               planet->presence_range = xml_getInt(c);
         }
      } else if (xml_isNode(node, "general")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "class"))
               space_readText(&planet->class_name, &seen_class, c, "planet_parse");
            else if (xml_isNode(c, "population")) {
               const char* t = xml_get(c);
               // Parsed as an unsigned decimal; missing text gives 0, which the checks below
               // report for an inhabited planet.
               planet->population = t != nullptr ? strtoull(t, nullptr, 10) : 0;
            } else if (xml_isNode(c, "description"))
               space_readText(&planet->description, &seen_desc, c, "planet_parse");
            else if (xml_isNode(c, "bar"))
               space_readText(&planet->bar_description, &seen_bar, c, "planet_parse");
            else if (xml_isNode(c, "rdr_range_mod"))
               rdr = xml_getFloat(c);
            else if (xml_isNode(c, "services")) {
               seen_services = 1;
               planet_parseServices(planet, c);
            } else if (xml_isNode(c, "commodities")) {
               for (xmlNodePtr cc = c->children; cc != nullptr; cc = cc->next) {
                  if (!xml_isNode(cc, "commodity"))
                     continue;
                  const char* cname = xml_get(cc);
                  Commodity* com = commodity_get(cname != nullptr ? cname : "");
                  // Every commodity planet receives all standard commodities below anyway, so only
                  // the others are kept here, in file order.
                  if (com != nullptr && !com->standard)
                     listed.push_back(com);
               }
            } else if (xml_isNode(c, "blackmarket"))
               planet->services |= PLANET_SERVICE_BLACKMARKET;
         }
      } else if (xml_isNode(node, "tech")) {
         if (planet->tech != nullptr)
            tech_groupFree(planet->tech);
         planet->tech = tech_groupFromXML(node);
      }
   }
   // Turns a percent offset into a factor: an rdr_range_mod of -25 gives 0.75, and none gives 1.
   planet->rdr_range_mod = (100. + rdr) * 0.01;

   // Applied after every element has been read, so <uninhabited/> wins over refuel, bar and the
   // other tags that set INHABITED, in whatever order they appear.
   if (planet_isFlag(planet, PLANET_UNINHABITED))
      planet->services &= ~(unsigned int)PLANET_SERVICE_INHABITED;

   // Virtual planets need none of these. Each check warns on its own, so one file can report
   // several missing elements.
   if (planet->real) {
      const char* name = planet->name.c_str();
      int inhabited = planet_hasService(planet, PLANET_SERVICE_INHABITED);
      int land = planet_hasService(planet, PLANET_SERVICE_LAND);
      const struct {
         int missing;
         const char* element;
      } checks[] = {
         {planet->space_image_path.empty(), "GFX space"},
         {land && planet->exterior_image_path.empty(), "GFX exterior"},
         {inhabited && planet->population == 0, "population"},
         {!seen_x, "x"},
         {!seen_y, "y"},
         {planet->class_name.empty(), "class"},
         {land && planet->description.empty(), "description"},
         {planet_hasService(planet, PLANET_SERVICE_BAR) && planet->bar_description.empty(), "bar"},
         {inhabited && !seen_faction, "faction"},
         {!seen_services, "services"},
         {planet_hasService(planet, PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD) && planet->tech == nullptr,
          "tech"},
      };
      for (const auto& c : checks)
         if (c.missing)
            WARN_IN("planet_parse", _("Planet '%s' missing '%s' element"), name, c.element);
   }

   // Standard commodities come first in catalogue order, then this planet's extras.
   // commodity_prices runs parallel to commodities, each entry starting with its commodity's base
   // price as the mean.
   if (planet_hasService(planet, PLANET_SERVICE_COMMODITY)) {
      planet->commodities = array_create<Commodity*>();
      planet->commodity_prices = array_create<CommodityPrice>();
      for (int i = 0; i < array_size(stdList); i++)
         array_push_back(&planet->commodities, stdList[i]);
      for (Commodity* com : listed)
         array_push_back(&planet->commodities, com);
      for (int i = 0; i < array_size(planet->commodities); i++) {
         CommodityPrice& cp = array_grow(&planet->commodity_prices);
         cp.mean = planet->commodities[i]->price;
      }
   }
}

// The start of the universe step: the name lists, the jump graphics and every
// planet file of "assets/".
int planets_load(void) {
   space_pass("planets");
   // From here until space_load, additions skip presence and pointer rebuilding.
   systems_loading = 1;
   if (planetname_stack == nullptr)
      planetname_stack = array_create_size<const char*>(1);
   if (systemname_stack == nullptr)
      systemname_stack = array_create_size<const char*>(1);

   // A 4 by 4 sheet; system_reconstructJumps picks one cell per jump from its direction.
   jumppoint_gfx = gl_newSprite(JUMPPOINT_GFX, JUMPPOINT_SHEET, JUMPPOINT_SHEET, TEX_FLAG_MIPMAPS);
   jumpbuoy_gfx = gl_newImage(JUMPBUOY_GFX, 0);

   // The landing script runs read-only: it answers, it never changes the game.
   landing_env = vlua_newEnv(0);
   vlua_loadStandard(landing_env);
   size_t bufsize;
   // A missing or failing landing file only warns, and loading goes on without it.
   char* buf = vdata_read(LANDING_FILE, &bufsize);
   if (buf == nullptr)
      WARN(_("Failed to load landing file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           LANDING_FILE, _("the file cannot be read"));
   else if (vlua_dobufenv(landing_env, buf, bufsize, LANDING_FILE) != 0) {
      WARN(_("Failed to load landing file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           LANDING_FILE, lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
   }
   // Drops whatever the chunk left on the Lua stack.
   lua_settop(velkL, 0);
   free(buf);

   if (planet_stack == nullptr)
      planet_stack = array_create_size<Planet>(256);
   // A work list only: each commodity planet copies these pointers into its own array.
   Commodity** stdList = array_create<Commodity*>();
   for (int i = 0; i < array_size(commodity_stack); i++)
      if (commodity_stack[i].standard)
         array_push_back(&stdList, &commodity_stack[i]);

   // Files are parsed in sorted name order, so planet ids follow the file names. A quit request
   // stops the walk and keeps the planets already read.
   for (const std::string& name : space_listDir(PLANET_PATH)) {
      if (!space_goOn())
         break;
      if (!space_isXML(name.c_str()))
         continue;
      std::string path = PLANET_PATH + name;
      xmlDocPtr doc = xml_parsePhysFS(path.c_str());
      if (doc == nullptr)
         continue;
      // A file whose root is not <asset> creates no record and gives no warning.
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr)
         WARN(_("Malformed %s file: does not contain elements"), path.c_str());
      else if (xml_isNode(root, "asset"))
         planet_parse(planet_new(), root, stdList);
      xmlFreeDoc(doc);
   }
   array_free(stdList);
   return 0;
}

// Frees the kind's textures and its three arrays, then leaves nulls behind.
static void asteroidType_free(AsteroidType* at) {
   for (int i = 0; i < array_size(at->images); i++)
      gl_freeTexture(at->images[i]);
   array_free(at->images);
   array_free(at->materials);
   array_free(at->quantities);
   at->images = nullptr;
   at->materials = nullptr;
   at->quantities = nullptr;
}

// Reads <id>, any number of <gfx> images, <armour> and <commodity> entries; materials and
// quantities grow together, one pair per known commodity.
static void asteroidType_parse(AsteroidType* at, xmlNodePtr parent) {
   at->images = array_create<glTexture*>();
   at->materials = array_create<Commodity*>();
   at->quantities = array_create<int>();
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (xml_isNode(node, "id")) {
         const char* t = xml_get(node);
         at->name = t != nullptr ? t : "";
      } else if (xml_isNode(node, "gfx")) {
         // Each gfx becomes a single-cell texture loaded with collision data and mipmaps.
         glTexture* tex = xml_parseTexture(node, ASTEROID_GFX_PATH, 1, 1, TEX_FLAG_COLLISION | TEX_FLAG_MIPMAPS);
         if (tex != nullptr)
            array_push_back(&at->images, tex);
      } else if (xml_isNode(node, "armour"))
         at->armour = xml_getFloat(node);
      else if (xml_isNode(node, "commodity")) {
         const char* cname = nullptr;
         int quantity = 0, has_quantity = 0;
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "name"))
               cname = xml_get(c);
            else if (xml_isNode(c, "quantity")) {
               quantity = xml_getInt(c);
               has_quantity = 1;
            }
         }
         if (cname == nullptr || !has_quantity)
            ERR(_("Asteroid type's commodity lacks name or quantity."));
         // An unknown commodity (warned about by the catalogue) drops nothing,
         // so materials and quantities stay parallel and never hold none.
         Commodity* com = commodity_get(cname);
         if (com != nullptr) {
            array_push_back(&at->materials, com);
            array_push_back(&at->quantities, quantity);
         }
      }
   }
   if (array_size(at->images) == 0)
      WARN_IN("asteroidTypes_load", _("Asteroid type has no gfx associated."));
}

// Appends one kind per <asteroid> element of asteroids.xml, in file order; fields refer to kinds
// by that index. A missing file, a wrong root or a root without elements returns -1 and adds
// nothing.
int asteroidTypes_load(void) {
   space_pass("asteroid kinds");
   xmlDocPtr doc = xml_parsePhysFS(ASTEROID_TYPES_FILE);
   if (doc == nullptr)
      return -1;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, "Asteroid_types")) {
      WARN(_("Malformed '%s' file: missing root element 'Asteroid_types'"), ASTEROID_TYPES_FILE);
      xmlFreeDoc(doc);
      return -1;
   }
   xmlNodePtr node = root->children;
   // Leading text and comments are skipped only to detect an empty root; the loop below starts
   // from the first element.
   while (node != nullptr && node->type != XML_ELEMENT_NODE)
      node = node->next;
   if (node == nullptr) {
      WARN(_("Malformed '%s' file: does not contain elements"), ASTEROID_TYPES_FILE);
      xmlFreeDoc(doc);
      return -1;
   }
   if (asteroid_types == nullptr)
      asteroid_types = array_create_size<AsteroidType>(1);
   for (; node != nullptr; node = node->next) {
      if (!space_goOn())
         break;
      if (xml_isNode(node, "asteroid"))
         asteroidType_parse(&array_grow(&asteroid_types), node);
   }
   // Releases spare capacity once every kind is in.
   array_shrink(&asteroid_types);
   xmlFreeDoc(doc);
   return 0;
}

/*
 * Loading: star systems.
 */

// The index of the last asteroid kind of that name, or -1.
static int asteroidType_index(const char* name) {
   // Scanning backwards makes the later of two kinds with one name win.
   for (int i = array_size(asteroid_types) - 1; i >= 0; i--)
      if (asteroid_types[i].name == name)
         return i;
   return -1;
}

// Positions are attributes, as in <pos x="1" y="2"/>; a missing one reads as 0.
static void space_readPos(vec2* pos, xmlNodePtr node) {
   vect_cset(pos, xml_attrFloat(node, "x"), xml_attrFloat(node, "y"));
}

// Appends the field first, so a field with errors still exists. Density defaults to 0.2. The kind
// list is a new[] array that system_free releases. Example: radius 5000 and density 0.2 give area
// ≈ 78,539,816, count floor(78539816 × 2e-6 × 0.2) = 31 and debris floor(100 × 0.2) = 20.
static void system_parseAsteroidField(StarSystem* sys, xmlNodePtr parent) {
   AsteroidAnchor& a = array_grow(&sys->asteroid_fields);
   a.density = 0.2;
   std::vector<int> types;
   int named = 0;
   for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
      if (xml_isNode(c, "density"))
         a.density = xml_getFloat(c);
      else if (xml_isNode(c, "radius"))
         a.radius = xml_getFloat(c);
      else if (xml_isNode(c, "pos"))
         space_readPos(&a.pos, c);
      else if (xml_isNode(c, "type")) {
         named = 1;
         const char* t = xml_get(c);
         int idx = asteroidType_index(t != nullptr ? t : "");
         // A kind the file does not define would give asteroids of no kind.
         if (idx < 0)
            WARN(_("Asteroid field in %s names unknown asteroid type '%s'."), sys->name.c_str(), t != nullptr ? t : "");
         else
            types.push_back(idx);
      }
   }
   // Without any "type" the field takes the first kind; a field whose kinds were
   // all unknown stays empty.
   if (!named && array_size(asteroid_types) > 0)
      types.push_back(0);
   a.type_count = (int)types.size();
   if (a.type_count > 0) {
      a.types = new int[a.type_count];
      std::copy(types.begin(), types.end(), a.types);
   }
   if (a.radius == 0.)
      WARN(_("Asteroid field in %s has no radius."), sys->name.c_str());
   a.area = M_PI * a.radius * a.radius;
   // A field without kinds gets no asteroids but still gets its debris.
   a.count = (a.type_count > 0) ? (int)std::floor(a.area * 2e-6 * a.density) : 0;
   a.debris_count = (int)std::floor(100. * a.density);
}

// Appends the zone even when it warns; a zone of radius 0 excludes only points at exactly its
// position.
static void system_parseAsteroidExclusion(StarSystem* sys, xmlNodePtr parent) {
   AsteroidExclusionZone& z = array_grow(&sys->exclusions);
   int has_pos = 0;
   for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
      if (xml_isNode(c, "radius"))
         z.radius = xml_getFloat(c);
      else if (xml_isNode(c, "pos")) {
         has_pos = 1;
         space_readPos(&z.pos, c);
      }
   }
   if (!has_pos)
      WARN(_("Asteroid exclusion in %s has no position."), sys->name.c_str());
   if (z.radius == 0.)
      WARN(_("Asteroid exclusion in %s has no radius."), sys->name.c_str());
}

// First pass over one system file: everything but the jumps.
static void system_parse(StarSystem* sys, xmlNodePtr root) {
   int found_name = 0;
   // Without a name attribute the name stays empty, which no lookup matches; the record still
   // takes an id.
   sys->name = xml_attr(root, "name", &found_name);
   int seen_x = 0, seen_y = 0, seen_bkg = 0, seen_features = 0;
   // The hue is in degrees and is 260 unless the nebula element gives one; it is stored as a
   // fraction of a turn, so 260 becomes 260/360 ≈ 0.722.
   double rdr = 0., hue = 260.;

   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (xml_isNode(node, "pos")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "x")) {
               sys->pos.x = xml_getFloat(c);
               seen_x = 1;
            } else if (xml_isNode(c, "y")) {
               sys->pos.y = xml_getFloat(c);
               seen_y = 1;
            }
         }
      } else if (xml_isNode(node, "general")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "background"))
               space_readText(&sys->background, &seen_bkg, c, "system_parse");
            else if (xml_isNode(c, "features"))
               space_readText(&sys->features, &seen_features, c, "system_parse");
            else if (xml_isNode(c, "stars"))
               sys->stars = xml_getInt(c);
            else if (xml_isNode(c, "radius"))
               sys->radius = xml_getFloat(c);
            else if (xml_isNode(c, "rdr_range_mod"))
               rdr = xml_getFloat(c);
            else if (xml_isNode(c, "nebula")) {
               sys->nebula_density = xml_getFloat(c);
               sys->nebula_volatility = xml_attrFloat(c, "volatility");
               int has_hue = 0;
               std::string h = xml_attr(c, "hue", &has_hue);
               if (has_hue)
                  hue = strtod(h.c_str(), nullptr);
            }
         }
      } else if (xml_isNode(node, "assets")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            // The quit check sits only in the asset loop, so it can stop a system with its planets
            // partly listed.
            if (!space_goOn())
               break;
            if (xml_isNode(c, "asset")) {
               const char* pname = xml_get(c);
               // During loading this only lists the planet; presence comes in space_load. The
               // planet must already be loaded for its name to resolve, so planets_load comes
               // before systems_load.
               system_addPlanet(sys, pname != nullptr ? pname : "");
            }
         }
      }
   }
   array_shrink(&sys->planets);
   array_shrink(&sys->planet_ids);

   sys->rdr_range_mod = (rdr + 100.) * 0.01;
   sys->nebula_hue = hue / 360.;
   if (!found_name)
      WARN(_("Star System '%s' missing 'name' tag"), sys->name.c_str());
   const struct {
      int missing;
      const char* element;
   } checks[] = {{!seen_x, "x"}, {!seen_y, "y"}, {sys->stars == 0, "stars"}, {sys->radius == 0., "radius"}};
   for (const auto& c : checks)
      if (c.missing)
         WARN(_("Star System '%s' missing '%s' element"), sys->name.c_str(), c.element);

   // Asteroid fields are read in a separate walk after the checks, so their warnings can name the
   // system.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "asteroids"))
         continue;
      for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
         if (xml_isNode(c, "asteroid"))
            system_parseAsteroidField(sys, c);
         else if (xml_isNode(c, "exclusion"))
            system_parseAsteroidExclusion(sys, c);
      }
   }
   array_shrink(&sys->asteroid_fields);
   array_shrink(&sys->exclusions);
}

// The target must already be in systems_stack, which is why jumps are read in the second pass.
// from and target are set now for space_load's presence pass, and target_id lets
// system_reconstructJumps find the target again after the table moves. The radius defaults to 200;
// <autopos/> lets the position be computed later.
static void system_parseJumpPoint(StarSystem* sys, xmlNodePtr node) {
   int has_target = 0;
   std::string target = xml_attr(node, "target", &has_target);
   if (!has_target) {
      WARN(_("JumpPoint node for system '%s' has no target attribute."), sys->name.c_str());
      return;
   }
   StarSystem* dest = system_get(target.c_str());
   if (dest == nullptr) {
      WARN(_("JumpPoint node for system '%s' has invalid target '%s'."), sys->name.c_str(), target.c_str());
      return;
   }
   JumpPoint& jp = array_grow(&sys->jumps);
   jp.from = sys;
   jp.target = dest;
   jp.target_id = dest->id;
   jp.radius = 200.;
   int has_pos = 0;
   double rdr = 0.;
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (xml_isNode(c, "radius"))
         jp.radius = xml_getFloat(c);
      else if (xml_isNode(c, "pos")) {
         has_pos = 1;
         space_readPos(&jp.pos, c);
      } else if (xml_isNode(c, "autopos"))
         jp_setFlag(&jp, JP_AUTOPOS);
      else if (xml_isNode(c, "hidden"))
         jp_setFlag(&jp, JP_HIDDEN);
      else if (xml_isNode(c, "exitonly"))
         jp_setFlag(&jp, JP_EXITONLY);
      else if (xml_isNode(c, "express"))
         jp_setFlag(&jp, JP_EXPRESS);
      else if (xml_isNode(c, "longrange"))
         jp_setFlag(&jp, JP_LONGRANGE);
      else if (xml_isNode(c, "rdr_range_mod"))
         rdr = xml_getFloat(c);
   }
   jp.rdr_range_mod = (100. + rdr) * 0.01;
   if (!has_pos && !jp_isFlag(&jp, JP_AUTOPOS))
      WARN(_("JumpPoint in system '%s' is missing pos element but does not have autopos flag."),
           sys->name.c_str());
}

// Second pass over one system file: its jumps, now that every system exists.
static void system_parseJumps(xmlNodePtr root) {
   // The system is found again by name, taking the first system with that name.
   std::string name = xml_attr(root, "name");
   StarSystem* sys = system_find(name.c_str());
   if (sys == nullptr) {
      WARN(_("System '%s' was not found in the stack for some reason"), name.c_str());
      return;
   }
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "jumps"))
         continue;
      for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
         if (!space_goOn())
            break;
         if (xml_isNode(c, "jump"))
            system_parseJumpPoint(sys, c);
      }
   }
   array_shrink(&sys->jumps);
}

// Makes two passes over the sorted files of "ssys/". The first creates one system per file with a
// root element, so ids follow file order, and reads everything but the jumps. The second reads
// those same files again for their jumps, now that any target can be found. asteroidTypes_load
// must run first, since fields look up kinds by name.
int systems_load(void) {
   space_pass("systems");
   if (systems_stack == nullptr)
      systems_stack = array_create_size<StarSystem>(1);
   std::vector<std::string> files;
   for (const std::string& name : space_listDir(SYSTEM_PATH))
      if (space_isXML(name.c_str()))
         files.push_back(SYSTEM_PATH + name);

   // Files that gave a system; the jump pass reads only those again.
   std::vector<std::string> read;
   for (const std::string& path : files) {
      if (!space_goOn())
         break;
      xmlDocPtr doc = xml_parsePhysFS(path.c_str());
      if (doc == nullptr)
         continue;
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr) {
         WARN(_("Malformed %s file: does not contain elements"), path.c_str());
         xmlFreeDoc(doc);
         continue;
      }
      // system_new may move the table, so sys is taken after the call and not kept past the next
      // one.
      StarSystem* sys = system_new();
      sys->presences = array_create_size<SystemPresence>(1);
      sys->owner_presence = 0.;
      system_parse(sys, root);
      read.push_back(path);
      xmlFreeDoc(doc);
   }

   space_pass("system jumps");
   for (const std::string& path : read) {
      if (!space_goOn())
         break;
      xmlDocPtr doc = xml_parsePhysFS(path.c_str());
      if (doc == nullptr)
         continue;
      system_parseJumps(xmlDocGetRootElement(doc));
      xmlFreeDoc(doc);
   }
   return 0;
}

// Re-derives every pointer of sys's jumps from ids, then recomputes their geometry: the direction
// a towards the target, an autopos position on the system's edge, the sprite cell and the draw
// angle. Example with 16 cells (h = π/8): a target in the +y direction gives a = π/2 and n =
// floor((π/2 + π/16)/(π/8)) = 4, which is column 0, row 1.
void system_reconstructJumps(StarSystem* sys) {
   int cols = jumppoint_gfx != nullptr ? (int)jumppoint_gfx->sx : JUMPPOINT_SHEET;
   int rows = jumppoint_gfx != nullptr ? (int)jumppoint_gfx->sy : JUMPPOINT_SHEET;
   // Guards against a sheet of zero cells, which would make h and n undefined.
   int cells = std::max(1, cols * rows);
   cols = std::max(1, cols);
   for (int i = 0; i < array_size(sys->jumps); i++) {
      JumpPoint* jp = &sys->jumps[i];
      jp->from = sys;
      jp->target = &systems_stack[jp->target_id];
      jp->return_jump = nullptr;
      // By id: after the table moved, the target's own jumps may still point
      // into the old one until their system's turn comes.
      for (int j = 0; j < array_size(jp->target->jumps); j++)
         if (jp->target->jumps[j].target_id == sys->id) {
            jp->return_jump = &jp->target->jumps[j];
            break;
         }
      if (jp->return_jump == nullptr)
         WARN_IN("jump_getTarget", _("Jump point to '%s' not found in %s"), sys->name.c_str(),
                 jp->target->name.c_str());

      double a = atan2(jp->target->pos.y - sys->pos.y, jp->target->pos.x - sys->pos.x);
      // atan2 gives −π to π; moving the range to 0 to 2π keeps n non-negative.
      if (a < 0.)
         a += 2. * M_PI;
      if (jp_isFlag(jp, JP_AUTOPOS)) {
         jp->pos.x = sys->radius * cos(a);
         jp->pos.y = sys->radius * sin(a);
      }
      double h = 2. * M_PI / cells;
      // Adding half a cell rounds to the nearest cell. An angle within half a cell below 2π gives
      // n = cells, which wraps to 0.
      int n = (int)((a + h / 2.) / h);
      if (n >= cells)
         n %= cells;
      jp->sprite_col = n % cols;
      jp->sprite_row = n / cols;
      // Stored as 2π − a; space_calcJumpInPos and the buoys of space_renderJumpPoint read it.
      jp->angle = 2. * M_PI - a;
      jp->cos_angle = cos(jp->angle);
      jp->sin_angle = sin(jp->angle);
   }
}

// Linking: everything that needs the whole universe.
int space_load(void) {
   // Debris textures load first, in sorted file order, because debris records index into this
   // array.
   space_pass("debris images");
   std::vector<std::string> debris = space_listDir(DEBRIS_GFX_PATH);
   nasterogfx = (int)debris.size();
   asteroid_debris_gfx = nasterogfx > 0 ? new glTexture*[nasterogfx] : nullptr;
   for (int i = 0; i < nasterogfx; i++)
      asteroid_debris_gfx[i] = gl_newImage((DEBRIS_GFX_PATH + debris[i]).c_str(), TEX_FLAG_MIPMAPS);

   // From here on, system_addPlanet and the table growers take effect at once.
   systems_loading = 0;
   space_pass("presence");
   // Presence comes before dominant factions because system_setFaction ranks by it. The spread
   // walks jumps through the target pointers set while the jumps were parsed.
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         system_addPresence(sys, p->faction, p->presence_value, p->presence_range);
      }
   }
   space_pass("dominant factions");
   for (int i = 0; i < array_size(systems_stack); i++)
      system_setFaction(&systems_stack[i]);
   space_pass("jump links");
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   space_pass("planet links");
   // Rebuilt from planet_ids, the same step planet_new takes when the planet table moves after
   // loading.
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++)
         sys->planets[j] = &planet_stack[sys->planet_ids[j]];
   }
   space_pass("jump ids");
   for (int i = 0; i < array_size(systems_stack); i++) {
      if (!space_goOn())
         break;
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->jumps); j++)
         sys->jumps[j].target_id = sys->jumps[j].target->id;
      // Taken after system_setFaction, so this is the dominant faction's presence, clamped at 0.
      sys->owner_presence = system_getPresence(sys, sys->faction);
   }
   space_pass("prices");
   economy_initialiseCommodityPrices();
   return 0;
}

/*
 * Faction presence.
 */

int getPresenceIndex(StarSystem* sys, int faction) {
   // Finds sys's entry for a faction, appending one for that faction when it is missing, so the
   // index is valid for sys->presences right after the call. Appending may move the array, so
   // pointers into it taken earlier go stale. A null sys warns and gives 0.
   if (sys == nullptr) {
      WARN(_("sys == NULL"));
      return 0;
   }
   if (sys->presences == nullptr)
      sys->presences = array_create_size<SystemPresence>(1);
   for (int i = 0; i < array_size(sys->presences); i++)
      if (sys->presences[i].faction == faction)
         return i;
   SystemPresence& sp = array_grow(&sys->presences);
   sp.faction = faction;
   return array_size(sys->presences) - 1;
}

// The stored value can fall below 0 after removals; callers see it clamped at 0. A faction without
// an entry gives 0.
double system_getPresence(const StarSystem* sys, int faction) {
   if (sys == nullptr) {
      WARN(_("sys == NULL"));
      return 0.;
   }
   for (int i = 0; i < array_size(sys->presences); i++)
      if (sys->presences[i].faction == faction)
         return std::max(0., sys->presences[i].value);
   return 0.;
}

// Adds amount to sys and spreads it over up to `range` jumps, dividing by one more than the
// distance. Example with amount 100 and range 2: sys gets +100, each system one usable jump away
// gets +50, and two jumps away +33.3. Faction 0, an id that is not a faction, or a zero amount
// changes nothing; a range below 1 touches sys alone.
void system_addPresence(StarSystem* sys, int faction, double amount, int range) {
   if (sys == nullptr) {
      WARN(_("Attempted to add presence to NULL system."));
      return;
   }
   if (faction == 0 || !faction_isFaction(faction) || amount == 0.)
      return;
   // The lookup may grow the list: index it only afterwards.
   int id = getPresenceIndex(sys, faction);
   sys->presences[id].value += amount;
   if (range < 1)
      return;

   // Breadth first over the jumps a ship can leave by, so each system is counted
   // once, at its fewest usable jumps.
   std::vector<StarSystem*> visited{sys};
   // spread_mark must be 0 on every system on entry; the loop at the end clears exactly the
   // systems marked during this call.
   sys->spread_mark = 1;
   auto queueNeighbours = [&visited](StarSystem* from, std::vector<StarSystem*>* ring) {
      for (int i = 0; i < array_size(from->jumps); i++) {
         JumpPoint* jp = &from->jumps[i];
         // Hidden and exit-only jumps carry no presence, and a jump without a target is skipped.
         if (jp_isFlag(jp, JP_HIDDEN) || jp_isFlag(jp, JP_EXITONLY) || jp->target == nullptr)
            continue;
         if (jp->target->spread_mark)
            continue;
         jp->target->spread_mark = 1;
         visited.push_back(jp->target);
         ring->push_back(jp->target);
      }
   };
   std::vector<StarSystem*> ring;
   queueNeighbours(sys, &ring);
   // Ring d holds the systems exactly d jumps away. Neighbours found while ring d is credited
   // become ring d + 1, and the walk stops at range or when no new system turns up.
   for (int d = 1; d <= range && !ring.empty(); d++) {
      std::vector<StarSystem*> next;
      for (StarSystem* s : ring) {
         queueNeighbours(s, &next);
         int id = getPresenceIndex(s, faction);
         s->presences[id].value += amount / (d + 1);
      }
      ring.swap(next);
   }
   for (StarSystem* s : visited)
      s->spread_mark = 0;
}

// Orders presence entries larger value first, breaking ties by larger faction id first, so no two
// entries of different factions compare equal.
int sys_cmpSysFaction(const void* a, const void* b) {
   const SystemPresence* pa = (const SystemPresence*)a;
   const SystemPresence* pb = (const SystemPresence*)b;
   if (pa->value > pb->value)
      return -1;
   if (pa->value < pb->value)
      return 1;
   if (pa->faction > pb->faction)
      return -1;
   if (pa->faction < pb->faction)
      return 1;
   return 0;
}

// Sorts the presence list by sys_cmpSysFaction and takes the first faction in that order that owns
// a real planet here, or 0 when none does or the list is missing. The sort reorders presences, so
// an index taken before this call may now name another faction.
void system_setFaction(StarSystem* sys) {
   if (sys == nullptr)
      return;
   sys->faction = 0;
   if (sys->presences == nullptr)
      return;
   std::stable_sort(sys->presences, sys->presences + array_size(sys->presences),
                    [](const SystemPresence& a, const SystemPresence& b) { return sys_cmpSysFaction(&a, &b) < 0; });
   for (int i = 0; i < array_size(sys->presences); i++) {
      int f = sys->presences[i].faction;
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         if (p->real && p->faction == f) {
            sys->faction = f;
            return;
         }
      }
   }
}

// Rebuilds every presence list from the planets alone: clear all, spread all, then rank each
// system and take its owner presence. Spreading must finish before ranking because a system also
// receives presence from its neighbours. With a current system, the scheduler is restarted as on
// entry.
void space_reconstructPresences(void) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      array_free(sys->presences);
      sys->presences = array_create_size<SystemPresence>(1);
      sys->owner_presence = 0.;
   }
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         system_addPresence(sys, p->faction, p->presence_value, p->presence_range);
      }
   }
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      system_setFaction(sys);
      sys->owner_presence = system_getPresence(sys, sys->faction);
   }
   if (cur_system != nullptr)
      system_scheduler(0., 1);
}

/*
 * The spawn scheduler.
 */

// The faction's spawn environment; an unknown id warns and gives none.
static const Faction* space_spawnFaction(int faction) {
   // A linear scan of faction_stack by id.
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->id == faction)
         return faction_stack[i];
   WARN_IN("faction_getScheduler", _("Faction id '%ld' is invalid."), (long)faction);
   return nullptr;
}

// Gives back presence used by a faction's spawned pilots, never going below 0, then lets the
// faction's spawn script choose a new timer: decrease(used, value, timer) returns it. A faction
// without a script or without a decrease function keeps its timer.
void system_rmCurrentPresence(StarSystem* sys, int faction, double amount) {
   if (sys == nullptr)
      return;
   int id = getPresenceIndex(sys, faction);
   SystemPresence* sp = &sys->presences[id];
   sp->used = std::max(0., sp->used - amount);

   const Faction* f = space_spawnFaction(faction);
   if (f == nullptr || f->spawn_env == VLUA_NOENV)
      return;
   lua_State* L = velkL;
   vlua_getenv(f->spawn_env, "decrease");
   if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
   }
   lua_pushnumber(L, sp->used);
   lua_pushnumber(L, sp->value);
   lua_pushnumber(L, sp->timer);
   if (vlua_pcall(f->spawn_env, 3, 1) != 0) {
      WARN(_("Lua decrease script for faction '%s' : %s"), faction_name(faction),
           lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
      lua_pop(L, 1);
      return;
   }
   if (!lua_isnumber(L, -1))
      WARN(_("Lua spawn script for faction '%s' failed to return timer value."), faction_name(faction));
   else if (id < array_size(sys->presences)) // the script may have rebuilt the list
      sys->presences[id].timer = lua_tonumber(L, -1);
   lua_pop(L, 1);
}

// Credits the pilots of a spawn table (on top of the stack) to their factions'
// entries of the current system, starting with entry `id`.
static void system_creditSpawned(int id, const char* fname) {
   // The credited index starts at `id` and the table is walked with lua_next, leaving only the
   // table on the stack at the end.
   lua_State* L = velkL;
   vlua_rawcontent(L, -1);
   int tbl = lua_gettop(L);
   int credited = id;
   lua_pushnil(L);
   // Each entry should be {pilot = <pilot>, presence = <number>}: the presence is stored on the
   // pilot and added to used. Entries of another shape warn and are skipped, and a pilot that no
   // longer exists is skipped without a warning.
   while (lua_next(L, tbl) != 0) {
      const char* cname = faction_name(cur_system->presences[credited].faction);
      if (!lua_istable(L, -1)) {
         WARN(_("Lua spawn script for faction '%s' returns invalid data (not a table)."), fname);
         lua_pop(L, 1);
         continue;
      }
      lua_getfield(L, -1, "pilot");
      if (!vlua_isudata(L, -1, "pilot")) {
         WARN(_("Lua spawn script for faction '%s' returns invalid data (not a pilot)."), fname);
         lua_pop(L, 2);
         continue;
      }
      Pilot* p = pilot_get(*(unsigned int*)lua_touserdata(L, -1));
      lua_pop(L, 1);
      if (p == nullptr) {
         lua_pop(L, 1);
         continue;
      }
      lua_getfield(L, -1, "presence");
      if (!lua_isnumber(L, -1)) {
         WARN(_("Lua spawn script for faction '%s' returns invalid data (not a number)."), cname);
         lua_pop(L, 2);
         continue;
      }
      p->presence = (int)lua_tonumber(L, -1);
      lua_pop(L, 2);
      // A pilot of another faction moves the crediting to that faction's entry, created if needed;
      // later entries stay credited there unless they differ again.
      if (p->faction != cur_system->presences[credited].faction) {
         WARN(_("Lua spawn script for faction '%s' actually spawned a '%s' pilot."), cname,
              faction_name(p->faction));
         credited = getPresenceIndex(cur_system, p->faction);
      }
      cur_system->presences[credited].used += p->presence;
   }
}

// With init = 1, it calls create(value) for each faction that has a script and positive presence.
// Otherwise each timer counts down by dt, and spawn(used, value) runs once the timer drops below
// 0. Both calls return a time to add to the timer and a table of spawned pilots. Example: with
// timer 0.1 and dt 0.25 the timer reaches −0.15, spawn returns 5, and the timer becomes 4.85.
void system_scheduler(double dt, int init) {
   if (cur_system == nullptr)
      return;
   lua_State* L = velkL;
   // By index: a spawn script may add entries (pilots of other factions).
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->presences); i++) {
      SystemPresence* sp = &cur_system->presences[i];
      const Faction* f = space_spawnFaction(sp->faction);
      // Disabled entries and factions without positive presence never spawn; space_init clears
      // disabled on every entry.
      if (f == nullptr || f->spawn_env == VLUA_NOENV || sp->disabled || sp->value <= 0.)
         continue;
      const char* fname = faction_name(sp->faction);
      vlua_env env = f->spawn_env;
      int nargs;
      if (init) {
         vlua_getenv(env, "create");
         if (lua_isnil(L, -1)) {
            WARN(_("Lua Spawn script for faction '%s' missing obligatory entry point 'create'."), fname);
            lua_pop(L, 1);
            continue;
         }
         lua_pushnumber(L, sp->value);
         nargs = 1;
      } else {
         sp->timer -= dt;
         if (sp->timer >= 0.)
            continue;
         vlua_getenv(env, "spawn");
         if (lua_isnil(L, -1)) {
            WARN(_("Lua Spawn script for faction '%s' missing obligatory entry point 'spawn'."), fname);
            lua_pop(L, 1);
            continue;
         }
         lua_pushnumber(L, sp->used);
         lua_pushnumber(L, sp->value);
         nargs = 2;
      }
      // The stack height before the function was pushed; every path below restores it.
      int top = lua_gettop(L) - nargs - 1;
      if (vlua_pcall(env, nargs, 2) != 0) {
         WARN(_("Lua Spawn script for faction '%s' : %s"), fname, lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
         lua_settop(L, top);
         continue;
      }
      // The call may have changed the list (or the current system): look again.
      if (cur_system == nullptr || i >= array_size(cur_system->presences)) {
         lua_settop(L, top);
         break;
      }
      sp = &cur_system->presences[i];
      if (!lua_isnumber(L, -2)) {
         WARN(_("Lua spawn script for faction '%s' failed to return timer value."), fname);
         lua_settop(L, top);
         continue;
      }
      // Added rather than assigned, so time overrun below 0 comes off the next wait.
      sp->timer += lua_tonumber(L, -2);
      if (lua_istable(L, -1))
         system_creditSpawned(i, fname);
      lua_settop(L, top);
   }
}

/*
 * The current system.
 */

// The damage type of nebula damage, looked up on each entry.
static int space_nebulaType = -1;

// Clears the player's targets and timers on entry (steps 1 and 5 of space_init).
static void space_resetPlayer(Pilot* pp) {
   // Seekers lock on anew, as after a change of target.
   int changed = 0;
   // Seeker launchers restart their lock-on, and every outfit that is on is switched off through
   // pilot_outfitOff, whose result is folded into changed.
   for (int i = 0; i < array_size(pp->outfits); i++) {
      PilotOutfitSlot* s = pp->outfits[i];
      if (s->outfit != nullptr && outfit_isLauncher(s->outfit) && s->outfit->u.lau.ammo != nullptr &&
          outfit_isSeeker(s->outfit->u.lau.ammo)) {
         s->lockon_timer = s->outfit->u.lau.lockon;
         s->inarc = 0;
      }
      if (s->state == PILOT_OUTFIT_ON)
         changed |= pilot_outfitOff(pp, s);
   }
   // Then every slot is forced off with its timers cleared, whatever its state; stats are
   // recomputed once, and only if something changed.
   for (int i = 0; i < array_size(pp->outfits); i++) {
      PilotOutfitSlot* s = pp->outfits[i];
      s->stimer = 0.;
      s->timer = 0.;
      if (s->state != PILOT_OUTFIT_OFF) {
         s->state = PILOT_OUTFIT_OFF;
         changed = 1;
      }
   }
   if (changed)
      pilot_calcStats(pp);
   pp->ptimer = 0.;
   pp->tcontrol = 0.;
   pp->stimer = 0.;
   pp->dtimer = 0.;
   pp->timer[0] = 0.;
   pp->timer[1] = 0.;
}

// The 900 steps of 1/30 s an entered system runs before the player sees it:
// the whole world step without calendar, sound, messages or discovery, the
// player's pilot hidden.
static void space_simulate(void) {
   // The system is marked known before the run starts.
   space_simulating = 1;
   sys_setFlag(cur_system, SYSTEM_KNOWN);
   if (player.p != nullptr)
      pilot_setFlag(player.p, PILOT_HIDE);
   // The sound setting is saved and restored rather than reset, so a game already running without
   // sound stays that way.
   int old_sound = sound_disabled;
   sound_disabled = 1;
   vtime_enable = 0;
   gui_getMessage = 0;
   const double dt = 1. / 30.;
   // 900 × 1/30 s = 30 s of world time.
   for (int i = 0; i < 900; i++) {
      space_update(dt);
      weapons_updateLayers(dt);
      weapons_purge();
      spfx_update(dt, real_dt);
      pilots_update(dt);
      cam_update(dt);
   }
   vtime_enable = 1;
   gui_getMessage = 1;
   sound_disabled = old_sound;
   if (player.p != nullptr)
      pilot_rmFlag(player.p, PILOT_HIDE);
   space_simulating = 0;
}

// Tells the player what a volatile nebula does to the ship.
static void space_warnVolatility(const StarSystem* sys) {
   // Figures for one second of exposure; the shield and armour parts come from the player's ship
   // stats.
   Damage dmg;
   dmg.type = space_nebulaType;
   dmg.penetration = 1.;
   dmg.damage = sys->nebula_volatility;
   dmg.disable = 0.;
   double dshield = 0., darmour = 0.;
   dtype_calcDamage(&dshield, &darmour, 1., nullptr, &dmg, &player.p->stats);
   // The blanks before each "GW" are no-break spaces.
   player_message(_("#rWARNING: Volatile nebula (%G\u00a0GW) detected in %s! Taking damage:\n%.1f\u00a0GW of damage to "
                    "shield\n%.1f\u00a0GW of damage to armor"),
                  sys->nebula_volatility, _(sys->name.c_str()), dshield, darmour);
}

// Enters the system named sysname, or with null re-enters the current one. Both clear the previous
// scene, the player's state and the spawn budgets, but only a named system posts the entry message
// and sets up the nebula or stars and the sound. Returns −1 without any change for an unknown
// name, else 0.
int space_init(const char* sysname) {
   // An unknown name (from a saved game or a script) leaves everything as it was.
   StarSystem* sys = nullptr;
   if (sysname != nullptr) {
      sys = system_find(sysname);
      if (sys == nullptr) {
         WARN(_("System %s not found in stack"), sysname);
         return -1;
      }
   } else if (cur_system == nullptr)
      ERR(_("Cannot reinit system if there is no system previously loaded"));

   // 1. The player's target.
   if (player.p != nullptr) {
      pilot_setTarget(player.p, player.p->id);
      gui_setTarget();
   }
   player_rmFlag(PF_NO_LAND);

   // 2. Overlay markers.
   ovr_mrkFree();

   // 3. Pilots: only the player's and persistent ones stay.
   pilots_cleanKeepPersistent();

   // 4. Everything else that belonged to the previous system.
   weapon_clear();
   spfx_clear();
   gatherable_free();
   background_clear();
   factions_clearDynamic();

   // 5. The player's timers.
   if (player.p != nullptr)
      space_resetPlayer(player.p);

   // 6. Highlights and spawning.
   for (int i = 0; i < array_size(planet_stack); i++)
      planet_stack[i].hilights = 0;
   space_spawn = 1;

   // 7. A new system: its message, nebula or stars, and sound.
   if (sys != nullptr) {
      cur_system = sys;
      // Looked up on each entry; space_update and space_warnVolatility use it for nebula damage.
      space_nebulaType = dtype_get("nebula");
      char* date = vtime_pretty(0, 2);
      player_message(_("#oEntering System %s on %s."), _(sys->name.c_str()), date);
      free(date);
      if (player.p != nullptr && sys->nebula_volatility > 0.)
         space_warnVolatility(sys);
      if (sys->nebula_density > 0.) {
         // Volatility is this module's business: nebula damage in space_update.
         nebu_prep(sys->nebula_density, sys->nebula_hue);
         sound_setEnvironment(SOUND_ENV_NEBULA, sys->nebula_density);
      } else {
         background_initStars(sys->stars);
         sound_setEnvironment(SOUND_ENV_NORMAL, 0.);
      }
   }

   // 9. Factions by their presence here, largest first.
   // The comparator takes faction ids, so it is handed each record's id.
   if (faction_stack != nullptr)
      std::stable_sort(faction_stack, array_end(faction_stack), [](const Faction* a, const Faction* b) {
         return faction_sortCompare(&a->id, &b->id) < 0;
      });

   // 10. Per-visit state of jumps and planets.
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      cur_system->jumps[i].hilights = 0;
   // Bribes and landing overrides last one visit, and each planet is asked for permission again.
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      Planet* p = cur_system->planets[i];
      p->bribed = 0;
      p->land_override = 0;
      planet_updateLand(p);
   }

   // 11. Asteroid fields and debris.
   asteroids_init(cur_system);

   // 12. Music.
   if (player.p != nullptr)
      music_choose("ambient");
   player.enemies = 0;
   player.disabled_enemies = 0;

   // 13. Engine trails of the pilots that stayed.
   for (int i = 0; i < array_size(pilot_stack); i++)
      pilot_init_trails(pilot_stack[i]);

   // 14. Spawn budgets.
   for (int i = 0; i < array_size(cur_system->presences); i++) {
      // Budgets start fresh so that create, called below, sees nothing used.
      cur_system->presences[i].used = 0.;
      cur_system->presences[i].timer = 0.;
      cur_system->presences[i].disabled = 0;
   }

   // 15. Planet images and the first spawn.
   space_gfxLoad(cur_system);
   // Images load before the first spawn and before the 30 s run-ahead.
   system_scheduler(0., 1);

   // 16. Thirty seconds of the world before the player arrives.
   space_simulate();

   // 17. Highlights and the GUI.
   mission_destHilight();
   if (ovr_open)
      ovr_refresh();
   gui_setSystem();

   // 18. The background script.
   background_load(cur_system->background.empty() ? nullptr : cur_system->background.c_str());
   return 0;
}

// Landing permission after a standing change: every planet asks again, and a
// clearance the targeted planet no longer grants is withdrawn.
static void space_standingChanged(void) {
   // Every planet of the current system is asked again before the player's pending landing
   // clearance is checked.
   for (int i = 0; i < array_size(cur_system->planets); i++)
      planet_updateLand(cur_system->planets[i]);
   player_checkLandAck();
   Pilot* pp = player.p;
   if (pp != nullptr && pp->nav_planet != -1)
      gui_updateFaction();
   space_fchg = 0;
}

// Planets and jump points the player's pilot comes near enough to see.
static void space_discover(const Pilot* pp) {
   // Only real planets that are not yet known are tested.
   int found = 0;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      Planet* p = cur_system->planets[i];
      if (!p->real || planet_isKnown(p))
         continue;
      // Planet range is the pilot's radar range scaled by the system and planet factors, such as
      // 5000 × 1.0 × 1.2 = 6000; at exactly that distance the planet stays unknown.
      double range = pp->rdr_range * cur_system->rdr_range_mod * p->rdr_range_mod;
      if (vect_dist(&pp->solid.pos, &p->pos) >= range)
         continue;
      planet_setFlag(p, PLANET_KNOWN);
      player_message(_("You discovered #%c%s#0."), planet_getColourChar(p), _(p->name.c_str()));
      HookParam hp[3];
      hp[0].type = HOOK_PARAM_STRING;
      hp[0].u.str = "asset";
      hp[1].type = HOOK_PARAM_ASSET;
      hp[1].u.la = p->id;
      hp[2].type = HOOK_PARAM_SENTINEL;
      hooks_runParam("discover", hp);
      found = 1;
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      JumpPoint* jp = &cur_system->jumps[i];
      // Hidden and exit-only jumps are never found this way, and known ones are skipped.
      if (jp_isFlag(jp, JP_KNOWN) || jp_isFlag(jp, JP_HIDDEN) || jp_isFlag(jp, JP_EXITONLY))
         continue;
      double range = pp->rdr_jump_range * cur_system->rdr_range_mod * jp->rdr_range_mod;
      // Express jumps are found at any distance.
      if (!jp_isFlag(jp, JP_EXPRESS) && vect_dist(&pp->solid.pos, &jp->pos) >= range)
         continue;
      jp_setFlag(jp, JP_KNOWN);
      player_message(_("You discovered a Jump Point."));
      HookParam hp[3];
      hp[0].type = HOOK_PARAM_STRING;
      hp[0].u.str = "jump";
      hp[1].type = HOOK_PARAM_JUMP;
      hp[1].u.lj.srcid = cur_system->id;
      hp[1].u.lj.destid = jp->target != nullptr ? jp->target->id : jp->target_id;
      hp[2].type = HOOK_PARAM_SENTINEL;
      hooks_runParam("discover", hp);
      found = 1;
   }
   // Highlights and an open overlay refresh once per step, and only when something was found.
   if (found) {
      mission_destHilight();
      if (ovr_open)
         ovr_refresh();
   }
}

void space_update(double dt) {
   // 1. Nothing to do outside a system.
   if (cur_system == nullptr)
      return;

   // 2. Spawning.
   if (space_spawn)
      system_scheduler(dt, 0);

   // 3. How far one sees in the nebula.
   nebu_view = 1000. - nebu_density;

   // 4. Nebula damage to every pilot exposed to it.
   if (cur_system->nebula_volatility > 0.) {
      Damage dmg;
      dmg.type = space_nebulaType;
      dmg.penetration = 1.;
      // Scaled by the step: volatility 10 with dt 0.05 gives 0.5 per step, which is 10 per second,
      // the figure space_warnVolatility reports.
      dmg.damage = cur_system->nebula_volatility * dt;
      dmg.disable = 0.;
      for (int i = 0; i < array_size(pilot_stack); i++) {
         Pilot* p = pilot_stack[i];
         // Landing, invincible and hidden pilots are spared; hidden includes the player's pilot
         // during space_simulate.
         if (pilot_isFlag(p, PILOT_LANDING) || pilot_isFlag(p, PILOT_INVINCIBLE) || pilot_isFlag(p, PILOT_HIDE))
            continue;
         pilot_hit(p, nullptr, 0, &dmg, 0);
      }
   }

   // 5. Landing permission after a standing change.
   if (space_fchg)
      space_standingChanged();

   // 6. Discovery, never while the entry is being simulated.
   if (!space_simulating && player.p != nullptr)
      space_discover(player.p);

   // 7. Pickups, asteroids and debris.
   asteroids_update(dt);
}

// Places a ship arriving in `in` from `out` near the last jump of `in` that leads to `out`. It
// lands 4000 to 6000 units away along the jump's outward direction ±π/8, offset by up to half the
// jump radius, moving back towards the jump at 20000. Example: a = 0 and u = 0.5 put the ship in
// the +x direction facing π, towards the jump. With no such jump nothing is written.
void space_calcJumpInPos(const StarSystem* in, const StarSystem* out, vec2* pos, vec2* vel, double* dir) {
   const JumpPoint* jp = nullptr;
   for (int i = 0; i < array_size(in->jumps); i++)
      if (in->jumps[i].target == out)
         jp = &in->jumps[i];
   if (jp == nullptr) {
      WARN(_("Unable to find jump in point for '%s' in '%s': not connected"), out->name.c_str(), in->name.c_str());
      return;
   }
   double u = randfp(), w = randfp(), z = randfp();
   // Within pi/8 of the jump's outward direction, 2 pi minus its angle.
   double a = 15. * M_PI / 8. + (M_PI / 4.) * u - jp->angle;
   double d = 4000. + 2000. * w;
   double b = 2. * M_PI * z;
   vect_cset(pos, jp->pos.x + d * cos(a) + (jp->radius / 2.) * cos(b),
             jp->pos.y + d * sin(a) + (jp->radius / 2.) * sin(b));
   // Facing back towards the jump point.
   double f = (M_PI / 4.) * u - jp->angle + 23. * M_PI / 8.;
   // vect_pset takes a magnitude and a direction.
   vect_pset(vel, 20000., f);
   *dir = f;
}

// Result k (1 to 5) of the landing function as a string, or the translated
// substitute with a warning naming the function and the planet.
static std::string planet_landText(const char* func, const Planet* p, int k, const char* substitute) {
   lua_State* L = velkL;
   // With the five results on top, result k sits at index k − 6: result 2 at −4 and result 5 at
   // −1.
   int idx = -6 + k;
   if (lua_isstring(L, idx))
      return lua_tostring(L, idx);
   WARN(_("%s: %s (%s) -> return parameter %d is not a string!"), LANDING_FILE, func, p->name.c_str(), k);
   return _(substitute);
}

// Asks the landing script again. An uninhabited planet, or a call without the
// player's pilot, keeps its stored answer: callers rely on that and call freely.
void planet_updateLand(Planet* p) {
   if (p == nullptr || !planet_hasService(p, PLANET_SERVICE_INHABITED) || player.p == nullptr)
      return;
   lua_State* L = velkL;
   // Everything is cleared first, so a failing script leaves the planet closed with no messages.
   p->land_message.clear();
   p->bribe_message.clear();
   p->bribe_ack_message.clear();
   p->can_land = 0;
   p->bribe_price = 0;

   // The planet's own function named by its <land> text, otherwise "land". It receives the planet
   // and returns up to five values: can_land, the land message, then either a bribe price with its
   // two messages or an optional bribe message.
   const char* func = p->land_function.empty() ? "land" : p->land_function.c_str();
   vlua_getenv(landing_env, func);
   lua_pushplanet(L, p->id);
   if (vlua_pcall(landing_env, 1, 5) != 0) {
      WARN(_("Landing: '%s' : %s"), func, lua_tostring(L, -1));
      lua_pop(L, 1);
   } else {
      p->can_land = lua_toboolean(L, -5);
      p->land_message = planet_landText(func, p, 2, N_("Invalid land message"));
      // Result 3 is read as a bribe price only when landing is refused and result 3 is a number;
      // otherwise it is an optional message stored as bribe_message.
      if (p->can_land || !lua_isnumber(L, -3)) {
         if (lua_isstring(L, -3))
            p->bribe_message = lua_tostring(L, -3);
         else if (!lua_isnil(L, -3))
            WARN(_("%s: %s (%s) -> return parameter 3 is not a number or string or nil!"), LANDING_FILE, func,
                 p->name.c_str());
      } else {
         // A price beyond what credits can hold is no offer at all.
         double price = lua_tonumber(L, -3);
         // Truncated toward zero, so 1500.7 becomes 1500; NaN, infinities and magnitudes of 9.2e18
         // or more, near the int64_t limit, give 0.
         p->bribe_price = (std::isfinite(price) && std::fabs(price) < 9.2e18) ? (int64_t)price : 0;
         p->bribe_message = planet_landText(func, p, 4, N_("Invalid bribe message"));
         p->bribe_ack_message = planet_landText(func, p, 5, N_("Invalid bribe ack message"));
      }
      lua_pop(L, 5);
   }
   // A bribe paid earlier holds only while the script still offers one.
   if (p->bribed && p->bribe_ack_message.empty())
      p->bribed = 0;
}

// Returns the index of the first asteroid field of the current system that contains p, or −1.
// Exclusion zones take precedence over fields, and a point on a boundary counts as inside for
// both.
int space_isInField(const vec2* p) {
   if (cur_system == nullptr)
      return -1;
   for (int i = 0; i < array_size(cur_system->exclusions); i++) {
      const AsteroidExclusionZone* z = &cur_system->exclusions[i];
      if (vect_dist(p, &z->pos) <= z->radius)
         return -1;
   }
   for (int i = 0; i < array_size(cur_system->asteroid_fields); i++) {
      const AsteroidAnchor* a = &cur_system->asteroid_fields[i];
      if (vect_dist(p, &a->pos) <= a->radius)
         return i;
   }
   return -1;
}

// Whether the jump point shows white: the player's hyperspace target while the
// ship is in hyperspace or could start the jump from where it is.
static int space_jumpReady(const JumpPoint* jp, int index) {
   // Only the jump at the player's nav_hyperspace index can show white.
   const Pilot* pp = player.p;
   if (pp == nullptr || pp->nav_hyperspace != index)
      return 0;
   if (pilot_isFlag(pp, PILOT_HYPERSPACE))
      return 1;
   if (pilot_isFlag(pp, PILOT_NOJUMP) || pp->fuel < pp->fuel_consumption)
      return 0;
   // Within the jump radius scaled by the ship's jump distance stat, for example 200 × 1.5 = 300.
   return vect_dist(&pp->solid.pos, &jp->pos) <= jp->radius * pp->stats.jump_distance;
}

static void space_renderJumpPoint(const JumpPoint* jp, int index) {
   if (jumppoint_gfx == nullptr)
      return;
   // White, when it applies, replaces both the hidden and the normal jump colour.
   const glColour* c = jp_isFlag(jp, JP_HIDDEN) ? &cHiddenJump : &cJump;
   if (space_jumpReady(jp, index))
      c = &cWhite;
   gl_blitSprite(jumppoint_gfx, jp->pos.x, jp->pos.y, jp->sprite_col, jp->sprite_row, c);
   // Express jumps are flanked by two buoys across their line of flight.
   if (jp_isFlag(jp, JP_EXPRESS) && jumpbuoy_gfx != nullptr) {
      // (sin, cos) of the stored angle is perpendicular to the direction towards the target, so
      // the buoys sit 200 units to either side.
      double dx = 200. * jp->sin_angle, dy = 200. * jp->cos_angle;
      gl_blitSprite(jumpbuoy_gfx, jp->pos.x + dx, jp->pos.y + dy, 0, 0, nullptr);
      gl_blitSprite(jumpbuoy_gfx, jp->pos.x - dx, jp->pos.y - dy, 0, 0, nullptr);
   }
}

// Planets without a loaded image are left out of the drawing.
void planets_render(void) {
   if (cur_system == nullptr)
      return;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* p = cur_system->planets[i];
      if (p->real && p->space_image != nullptr)
         gl_blitSprite(p->space_image, p->pos.x, p->pos.y, 0, 0, nullptr);
   }
}

// Skips asteroids without a valid kind or image. Growing and shrinking scale over two seconds of
// timer: timer 1 draws at 0.5 in both states.
static void space_renderAsteroid(const Asteroid* a) {
   if (a->state == ASTEROID_XX || a->type < 0 || a->type >= array_size(asteroid_types))
      return;
   const AsteroidType* at = &asteroid_types[a->type];
   if (a->image < 0 || a->image >= array_size(at->images))
      return;
   double s = 1.;
   if (a->state == ASTEROID_GROWING)
      s = std::clamp(a->timer / 2., 0., 1.);
   else if (a->state == ASTEROID_SHRINKING)
      s = std::clamp(1. - a->timer / 2., 0., 1.);
   const glTexture* tex = at->images[a->image];
   gl_blitSpriteInterpolateScale(tex, tex, 1., a->pos.x, a->pos.y, s, s, 0, 0, nullptr);

   // A ship that scans asteroids sees what each holds: the materials' icons
   // stacked upward, each with the most it can drop.
   if (player.p == nullptr || !player.p->stats.misc_asteroid_scan)
      return;
   double y = a->pos.y;
   for (int i = 0; i < array_size(at->materials); i++) {
      const Commodity* com = at->materials[i];
      if (com == nullptr || com->gfx_space == nullptr)
         continue;
      const glTexture* icon = com->gfx_space;
      gl_blitSprite(icon, a->pos.x, y, 0, 0, nullptr);
      // The count to the right of the icon, centred on it.
      double sx, sy;
      gl_gameToScreenCoords(&sx, &sy, a->pos.x + icon->cell_w / 2., y);
      // The count is the per-kind figure from asteroids.xml, since materials and quantities share
      // an index.
      gl_print(&gl_smallFont, sx + 2., sy - gl_smallFont.h / 2., &cFontWhite, _("×%d"), at->quantities[i]);
      y += icon->cell_h;
   }
}

// Debris of a field below (front = 0) or above (1) the ships, following the
// player's view.
static void space_renderDebris(const AsteroidAnchor* a, int front) {
   // Nothing is drawn without the player's pilot, since positions follow its view.
   if (player.p == nullptr)
      return;
   for (int i = 0; i < a->debris_count && a->debris != nullptr; i++) {
      const AsteroidDebris* d = &a->debris[i];
      // Debris with height below 1 is drawn behind the ships and height above 1 in front.
      if (front ? d->height <= 1. : d->height >= 1.)
         continue;
      if (d->image < 0 || d->image >= nasterogfx || asteroid_debris_gfx[d->image] == nullptr)
         continue;
      vec2 pos;
      // Debris positions are relative to the view: each is offset by the player's position less
      // half a screen, so the debris moves with the camera.
      vect_cset(&pos, d->pos.x + player.p->solid.pos.x - gl_screen.w / 2.,
                d->pos.y + player.p->solid.pos.y - gl_screen.h / 2.);
      // Debris is not shown inside an asteroid field itself.
      if (space_isInField(&pos) >= 0)
         continue;
      const glTexture* tex = asteroid_debris_gfx[d->image];
      gl_blitSpriteInterpolateScale(tex, tex, 1., pos.x, pos.y, 0.5, 0.5, 0, 0, &cInert);
   }
}

// Draws each pickup as its commodity's space icon; a pickup whose commodity has no icon is not
// drawn.
void gatherable_render(void) {
   for (int i = 0; i < array_size(gatherable_stack); i++) {
      const Gatherable* g = &gatherable_stack[i];
      if (g->commodity != nullptr && g->commodity->gfx_space != nullptr)
         gl_blitSprite(g->commodity->gfx_space, g->pos.x, g->pos.y, 0, 0, nullptr);
   }
}

// Draws from back to front: known jumps that can be entered, planets, then for each field its
// asteroids followed by its back debris, then pickups. Front debris comes later, in
// space_renderOverlay.
void space_render(double dt) {
   (void)dt;
   if (cur_system == nullptr)
      return;
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* jp = &cur_system->jumps[i];
      if (jp_isFlag(jp, JP_KNOWN) && !jp_isFlag(jp, JP_EXITONLY))
         space_renderJumpPoint(jp, i);
   }
   planets_render();
   for (int i = 0; i < array_size(cur_system->asteroid_fields); i++) {
      const AsteroidAnchor* a = &cur_system->asteroid_fields[i];
      for (int j = 0; j < a->count && a->asteroids != nullptr; j++)
         space_renderAsteroid(&a->asteroids[j]);
      space_renderDebris(a, 0);
   }
   gatherable_render();
}

// Needs the player's pilot as well, since debris follows its view.
void space_renderOverlay(double dt) {
   (void)dt;
   if (cur_system == nullptr || player.p == nullptr)
      return;
   for (int i = 0; i < array_size(cur_system->asteroid_fields); i++)
      space_renderDebris(&cur_system->asteroid_fields[i], 1);
}

/*
 * Release.
 */

static void planet_free(Planet* p) {
   // Frees what a planet record owns and nulls the pointers; the record itself goes with the
   // table.
   array_free(p->commodities);
   array_free(p->commodity_prices);
   p->commodities = nullptr;
   p->commodity_prices = nullptr;
   tech_groupFree(p->tech);
   p->tech = nullptr;
   gl_freeTexture(p->space_image);
   p->space_image = nullptr;
}

static void system_free(StarSystem* sys) {
   // Each field's asteroid, debris and kind arrays were made with new[], the other arrays with
   // array_create, so each kind is freed its own way.
   array_free(sys->planets);
   array_free(sys->planet_ids);
   array_free(sys->jumps);
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      AsteroidAnchor* a = &sys->asteroid_fields[i];
      delete[] a->asteroids;
      delete[] a->debris;
      delete[] a->types;
   }
   array_free(sys->asteroid_fields);
   array_free(sys->exclusions);
   array_free(sys->presences);
   array_free(sys->average_prices);
}

// Releases the universe: systems, shared graphics, name lists and their id lists, planets,
// asteroid kinds and the landing script. Setting systems_loading back to 1 makes a later reload
// start in loading mode again.
void space_exit(void) {
   cur_system = nullptr;
   for (int i = 0; i < array_size(systems_stack); i++)
      system_free(&systems_stack[i]);
   array_free(systems_stack);
   systems_stack = nullptr;

   gl_freeTexture(jumppoint_gfx);
   gl_freeTexture(jumpbuoy_gfx);
   jumppoint_gfx = nullptr;
   jumpbuoy_gfx = nullptr;
   for (int i = 0; i < nasterogfx; i++)
      gl_freeTexture(asteroid_debris_gfx[i]);
   delete[] asteroid_debris_gfx;
   asteroid_debris_gfx = nullptr;
   nasterogfx = 0;

   array_free(planetname_stack);
   array_free(systemname_stack);
   planetname_stack = nullptr;
   systemname_stack = nullptr;
   listed_planets.clear();
   listed_systems.clear();

   for (int i = 0; i < array_size(planet_stack); i++)
      planet_free(&planet_stack[i]);
   array_free(planet_stack);
   planet_stack = nullptr;

   for (int i = 0; i < array_size(asteroid_types); i++)
      asteroidType_free(&asteroid_types[i]);
   array_free(asteroid_types);
   asteroid_types = nullptr;

   vlua_freeEnv(landing_env);
   landing_env = VLUA_NOENV;
   space_landQueuePlanet = nullptr;
   systems_loading = 1;
}

// Kinds 0 to 3 set SYSTEM_MARKED and kind 4 sets SYSTEM_CMARKED; each call also counts its kind in
// marker_counts, which needs at least five slots. Any other kind, or an id outside the table,
// changes nothing.
void space_addMarker(int sysid, int kind) {
   if (sysid < 0 || sysid >= array_size(systems_stack))
      return;
   StarSystem* s = &systems_stack[sysid];
   if (kind >= 0 && kind <= 3)
      sys_setFlag(s, SYSTEM_MARKED);
   else if (kind == 4)
      sys_setFlag(s, SYSTEM_CMARKED);
   else {
      WARN(_("Unknown marker type."));
      return;
   }
   s->marker_counts[kind]++;
}
