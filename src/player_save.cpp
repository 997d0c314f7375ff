// The player's share of a saved game. Writing puts the "player" element and its
// siblings where the saved-game writer stands; reading rebuilds every ship from
// its class, fits the outfits slot by slot, maps names the data pack lost through
// "save_updater.lua", chooses a planet to land on and places the player there.
// A saved game is outside input: every number read from it is range-checked, and
// nothing in one ends the program.
#include "player_save.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "array.hpp"
#include "camera.hpp"
#include "commodity.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "start.hpp"
#include "vdata.hpp"
#include "vlua.hpp"
#include "vlua_outfit.hpp"
#include "vlua_ship.hpp"
#include "vtime.hpp"
#include "vxml.hpp"

int* missions_done = nullptr;
int* events_done = nullptr;

static int64_t player_saveClockDefault(void) {
   return (int64_t)std::time(nullptr);
}
int64_t (*player_saveClock)(void) = player_saveClockDefault;

#define UPDATER_FILE "save_updater.lua"
// The updater's environment: made at the first unknown name of the run and
// kept, even when the script failed, so it is never read twice.
static vlua_env player_updater_env = VLUA_NOENV;
static int player_updater_tried = 0;

// Credits are whole numbers a double holds exactly: at most 2^53.
static constexpr int64_t CREDITS_MAX = INT64_C(1) << 53;
// Calendar units of a cycle (year); a year count beyond this overflows the date.
static constexpr int64_t UNITS_PER_CYCLE = INT64_C(36000000000);
static constexpr int64_t YEARS_MAX = INT64_MAX / UNITS_PER_CYCLE - 1;

/*
 * Reading numbers. The text may be anything: what does not parse gives the
 * default, what parses is clamped into the range the field can hold.
 */
static int64_t ps_int(const char* s, int64_t lo, int64_t hi, int64_t def) {
   if (s == nullptr)
      return def;
   char* end;
   long long v = std::strtoll(s, &end, 10);
   if (end == s)
      return def;
   return std::clamp((int64_t)v, lo, hi);
}
static int ps_intI(const char* s, int def) {
   return (int)ps_int(s, INT_MIN, INT_MAX, def);
}
static double ps_real(const char* s, double lo, double hi, double def) {
   if (s == nullptr)
      return def;
   char* end;
   double v = std::strtod(s, &end);
   if (end == s || !std::isfinite(v))
      return def;
   return std::clamp(v, lo, hi);
}
// An attribute as an int; def when absent or not a number.
static int ps_propInt(xmlNodePtr n, const char* name, int def) {
   XmlStr s = xml_getProp(n, name);
   return ps_intI(s.get(), def);
}
static int ps_sameName(xmlNodePtr n, const char* name) {
   return xml_isNode(n, name);
}
static xmlNodePtr ps_firstElement(xmlNodePtr parent) {
   xmlNodePtr n = parent->children;
   while (n != nullptr && n->type != XML_ELEMENT_NODE)
      n = n->next;
   return n;
}
#define ps_forEach(var, parent) for (xmlNodePtr var = ps_firstElement(parent); var != nullptr; xml_nextNode(&var))

// Credits of a save: a number of any form, clamped into [0, 2^53]; text that
// is no number at all gives 0. Both with a warning.
static int64_t ps_credits(const char* s) {
   if (s == nullptr)
      return 0;
   char* end;
   double v = std::strtod(s, &end);
   while (end != s && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
      end++;
   if (end == s || *end != '\0' || std::isnan(v)) {
      WARN(_("Credits '%s' in player save are not a number, setting them to 0."), s);
      return 0;
   }
   if (v < 0. || v > (double)CREDITS_MAX) {
      WARN(_("Credits '%s' in player save are out of range, clamping them."), s);
      return (v < 0.) ? 0 : CREDITS_MAX;
   }
   return (int64_t)v;
}

// A saturating sum of 64-bit counts (credits, seconds).
static int64_t ps_addSat(int64_t a, int64_t b) {
   int64_t r;
   if (__builtin_add_overflow(a, b, &r))
      r = (b > 0) ? INT64_MAX : INT64_MIN;
   return r;
}

/*
 * Writing.
 */

// Every writer call is checked: a failure makes the whole save fail, so the
// saved-game writer keeps the old file instead of a broken one.
#define PW(expr, what)                                \
   do {                                               \
      if ((expr) < 0) {                               \
         WARN("xmlw: unable to %s", what);            \
         return -1;                                   \
      }                                               \
   } while (0)

// Names go into the file only when XML can hold their bytes: a control
// character or broken UTF-8 would make the whole saved game unreadable.
static int ps_text(const std::string& s, const char* what) {
   if (vxml_canWriteString(s.data(), s.size()))
      return 0;
   WARN(_("The %s '%s' holds bytes a saved game cannot keep, not saving."), what, s.c_str());
   return -1;
}
static int ps_start(xmlTextWriterPtr w, const char* name) {
   return xmlTextWriterStartElement(w, BAD_CAST name);
}
static int ps_end(xmlTextWriterPtr w) {
   return xmlTextWriterEndElement(w);
}
static int ps_attr(xmlTextWriterPtr w, const char* name, const char* value) {
   return xmlTextWriterWriteAttribute(w, BAD_CAST name, BAD_CAST value);
}
static int ps_attrInt(xmlTextWriterPtr w, const char* name, long long v) {
   return xmlTextWriterWriteFormatAttribute(w, BAD_CAST name, "%lld", v);
}
static int ps_elem(xmlTextWriterPtr w, const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
static int ps_elem(xmlTextWriterPtr w, const char* name, const char* fmt, ...) {
   va_list ap;
   va_start(ap, fmt);
   int r = xmlTextWriterWriteVFormatElement(w, BAD_CAST name, fmt, ap);
   va_end(ap);
   return r;
}
static int ps_string(xmlTextWriterPtr w, const char* text) {
   return xmlTextWriterWriteString(w, BAD_CAST text);
}

int player_saveShipSlot(xmlTextWriterPtr w, const PilotOutfitSlot* slot, int i) {
   const Outfit* o = slot->outfit;
   PW(ps_start(w, "outfit"), "create start element");
   PW(ps_attrInt(w, "slot", i), "write element attribute");
   int holds = (outfit_isLauncher(o) && o->u.lau.ammo != nullptr) || (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr);
   if (holds && slot->u.ammo != nullptr && slot->quantity > 0) {
      PW(ps_attr(w, "ammo", slot->u.ammo->name.c_str()), "write element attribute");
      PW(ps_attrInt(w, "quantity", slot->quantity), "write element attribute");
   }
   PW(ps_string(w, o->name.c_str()), "write element data");
   PW(ps_end(w), "create end element");
   return 0;
}

// A mission-cargo id that an active mission still owns.
static int ps_cargoOwned(unsigned int id) {
   for (Mission* m : player_missions) {
      if (m == nullptr || m->id == 0)
         continue;
      for (int j = 0; j < array_size(m->cargo); j++)
         if (m->cargo[j] == id)
            return 1;
   }
   return 0;
}

int player_saveShip(xmlTextWriterPtr w, Pilot* p) {
   if (ps_text(p->name, _("ship name")) != 0)
      return -1;
   // 1. Name, class, fuel.
   PW(ps_start(w, "ship"), "create start element");
   PW(ps_attr(w, "name", p->name.c_str()), "write element attribute");
   PW(ps_attr(w, "model", p->ship->name.c_str()), "write element attribute");
   PW(ps_elem(w, "fuel", "%f", p->fuel), "write format element");

   // 2. Occupied slots by their index in each list (gaps where empty).
   const struct {
      const char* name;
      PilotOutfitSlot* slots;
   } lists[] = {{"outfits_structure", p->outfit_structure},
                {"outfits_utility", p->outfit_utility},
                {"outfits_weapon", p->outfit_weapon}};
   for (const auto& l : lists) {
      PW(ps_start(w, l.name), "create start element");
      for (int i = 0; i < array_size(l.slots); i++)
         if (l.slots[i].outfit != nullptr && player_saveShipSlot(w, &l.slots[i], i) != 0)
            return -1;
      PW(ps_end(w), "create end element");
   }

   // 3. Cargo; mission cargo only while its mission runs.
   PW(ps_start(w, "commodities"), "create start element");
   for (int i = 0; i < array_size(p->commodities); i++) {
      const PilotCommodity& c = p->commodities[i];
      if (c.id != 0 && !ps_cargoOwned(c.id)) {
         WARN(_("Found mission cargo without associated mission."));
         WARN(_("Please reload save game to remove the dead cargo."));
         continue;
      }
      PW(ps_start(w, "commodity"), "create start element");
      PW(ps_attrInt(w, "quantity", c.quantity), "write element attribute");
      if (c.id != 0)
         PW(ps_attrInt(w, "id", c.id), "write element attribute");
      PW(ps_string(w, c.commodity->name.c_str()), "write element data");
      PW(ps_end(w), "create end element");
   }
   PW(ps_end(w), "create end element");

   // 4. Weapon sets: automatic ones are rebuilt on load, so only their flags go in.
   PW(ps_start(w, "weaponsets"), "create start element");
   PW(ps_attrInt(w, "autoweap", p->autoweap), "write element attribute");
   PW(ps_attrInt(w, "active_set", p->active_set), "write element attribute");
   PW(ps_attrInt(w, "aim_lines", p->aim_lines), "write element attribute");
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      const PilotWeaponSet* ws = &p->weapon_sets[i];
      PW(ps_start(w, "weaponset"), "create start element");
      PW(ps_attrInt(w, "inrange", ws->inrange), "write element attribute");
      PW(ps_attrInt(w, "id", i), "write element attribute");
      if (!p->autoweap) {
         const char* name = pilot_weapSetName(p, i);
         if (name != nullptr)
            PW(ps_attr(w, "name", name), "write element attribute");
         PW(ps_attrInt(w, "type", ws->type), "write element attribute");
         for (int j = 0; j < array_size(ws->slots); j++) {
            PW(ps_start(w, "weapon"), "create start element");
            PW(ps_attrInt(w, "level", ws->slots[j].level), "write element attribute");
            PW(xmlTextWriterWriteFormatString(w, "%d", ws->slots[j].slot->id), "write element data");
            PW(ps_end(w), "create end element");
         }
      }
      PW(ps_end(w), "create end element");
   }
   PW(ps_end(w), "create end element");

   PW(ps_end(w), "create end element"); // ship
   return 0;
}

int player_save(xmlTextWriterPtr w) {
   if (player.p == nullptr || land_planet == nullptr) {
      WARN(_("The player can only be saved while landed."));
      return -1;
   }
   if (ps_text(player.name, _("player name")) != 0 || ps_text(player.gui, _("GUI name")) != 0)
      return -1;
   for (int i = 0; i < array_size(player_licenses); i++)
      if (ps_text(player_licenses[i], _("licence")) != 0)
         return -1;

   // 1. Identity, money, GUI, overlay and radar.
   PW(ps_start(w, "player"), "create start element");
   PW(ps_attr(w, "name", player.name.c_str()), "write element attribute");
   PW(ps_elem(w, "credits", "%llu", (unsigned long long)std::max<int64_t>(player.p->credits, 0)),
      "write format element");
   if (!player.gui.empty())
      PW(ps_elem(w, "gui", "%s", player.gui.c_str()), "write format element");
   PW(ps_elem(w, "guiOverride", "%d", player.guiOverride), "write format element");
   PW(ps_elem(w, "mapOverlay", "%d", ovr_open ? 1 : 0), "write format element");
   player.radar_res = gui_radarGetRes();
   PW(ps_elem(w, "radar_res", "%f", player.radar_res), "write format element");

   // 2. The calendar.
   int years, days, seconds;
   double rem;
   vtime_getR(velk_time, &years, &days, &seconds, &rem);
   PW(ps_start(w, "time"), "create start element");
   PW(ps_elem(w, "years", "%d", years), "write format element");
   PW(ps_elem(w, "days", "%d", days), "write format element");
   PW(ps_elem(w, "seconds", "%d", seconds), "write format element");
   PW(ps_elem(w, "Remainder", "%lf", rem), "write format element");
   PW(ps_end(w), "create end element");

   // 3. Where the player is landed.
   PW(ps_elem(w, "location", "%s", land_planet->name.c_str()), "write format element");
   const char* sysname = planet_getSystem(land_planet->name.c_str());
   if (sysname != nullptr)
      PW(ps_elem(w, "location_system", "%s", sysname), "write format element");

   // 4. Ships, GUIs, inventory, licences.
   if (player_saveShip(w, player.p) != 0)
      return -1;
   PW(ps_start(w, "ships"), "create start element");
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_saveShip(w, player_stack[i].p) != 0)
         return -1;
   PW(ps_end(w), "create end element");
   PW(ps_start(w, "guis"), "create start element");
   for (int i = 0; i < array_size(gui_list); i++)
      PW(ps_elem(w, "gui", "%s", gui_list[i]), "write format element");
   PW(ps_end(w), "create end element");
   PW(ps_start(w, "outfits"), "create start element");
   for (int i = 0; i < array_size(player_outfits); i++) {
      PW(ps_start(w, "outfit"), "create start element");
      PW(ps_attrInt(w, "quantity", player_outfits[i].q), "write element attribute");
      PW(ps_string(w, player_outfits[i].o->name.c_str()), "write element data");
      PW(ps_end(w), "create end element");
   }
   PW(ps_end(w), "create end element");
   PW(ps_start(w, "licenses"), "create start element");
   for (int i = 0; i < array_size(player_licenses); i++)
      PW(ps_elem(w, "license", "%s", player_licenses[i]), "write format element");
   PW(ps_end(w), "create end element");
   PW(ps_end(w), "create end element"); // player

   // 5. Finished missions and events.
   PW(ps_start(w, "missions_done"), "create start element");
   for (int i = 0; i < array_size(missions_done); i++) {
      int id = missions_done[i];
      if (id < 0 || id >= array_size(mission_stack))
         continue;
      PW(ps_elem(w, "done", "%s", mission_stack[id].name.c_str()), "write format element");
   }
   PW(ps_end(w), "create end element");
   PW(ps_start(w, "events_done"), "create start element");
   for (int i = 0; i < array_size(events_done); i++) {
      int id = events_done[i];
      if (id < 0 || id >= array_size(event_data) || event_data[id].name.empty())
         continue;
      PW(ps_elem(w, "done", "%s", event_data[id].name.c_str()), "write format element");
   }
   PW(ps_end(w), "create end element");

   // 6. Persistent escorts (fighters come back from their bays).
   PW(ps_start(w, "escorts"), "create start element");
   for (int i = 0; i < array_size(player.p->escorts); i++) {
      const Escort& e = player.p->escorts[i];
      if (!e.persist)
         continue;
      PW(ps_start(w, "escort"), "create start element");
      PW(ps_attr(w, "type", "bay"), "write element attribute");
      PW(ps_string(w, e.ship.c_str()), "write element data");
      PW(ps_end(w), "create end element");
   }
   PW(ps_end(w), "create end element");

   // 7. Metadata, after accounting the time played since the last save or load.
   int64_t now = player_saveClock();
   int64_t since;
   if (__builtin_sub_overflow(now, player.time_since_save, &since) || since < 0)
      since = 0; // a clock set back counts nothing
   player.time_played = ps_addSat(player.time_played, since);
   player.time_since_save = now;
   PW(ps_start(w, "metadata"), "create start element");
   PW(ps_elem(w, "last_played", "%lld", (long long)player_saveClock()), "write format element");
   PW(ps_elem(w, "date_created", "%lld", (long long)player.date_created), "write format element");
   PW(ps_elem(w, "time_played", "%lld", (long long)player.time_played), "write format element");
   PW(ps_elem(w, "dmg_done_shield", "%f", player.dmg_done_shield), "write format element");
   PW(ps_elem(w, "dmg_done_armour", "%f", player.dmg_done_armour), "write format element");
   PW(ps_elem(w, "dmg_taken_shield", "%f", player.dmg_taken_shield), "write format element");
   PW(ps_elem(w, "dmg_taken_armour", "%f", player.dmg_taken_armour), "write format element");
   PW(ps_elem(w, "ships_destroyed", "%u", player.ships_destroyed), "write format element");
   PW(ps_end(w), "create end element");
   // The writer buffers: an output that fails shows only once flushed.
   PW(xmlTextWriterFlush(w), "flush the written elements");
   return 0;
}

/*
 * The updater script.
 */

// Loads "save_updater.lua" once per run; 0 when it is usable.
static int ps_updaterLoad(void) {
   if (player_updater_tried)
      return (player_updater_env != VLUA_NOENV) ? 0 : -1;
   player_updater_tried = 1;
   vlua_env env = vlua_newEnv(0);
   if (env == VLUA_NOENV)
      return -1;
   vlua_loadStandard(env);
   player_updater_env = env;
   size_t size;
   char* buf = vdata_read(UPDATER_FILE, &size);
   if (buf == nullptr) {
      WARN(_("Error loading file: %s\n%s\nMost likely Lua file has improper syntax, please check"), UPDATER_FILE,
           _("the file cannot be read"));
      // The environment stays without functions: every call fails quietly after.
      return -1;
   }
   std::unique_ptr<char, decltype(&free)> hold(buf, &free);
   if (vlua_dobufenv(env, buf, size, UPDATER_FILE) != 0) {
      WARN(_("Error loading file: %s\n%s\nMost likely Lua file has improper syntax, please check"), UPDATER_FILE,
           lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
      return -1;
   }
   lua_settop(velkL, 0);
   return 0;
}

int player_runUpdaterScript(const char* type, const char* name, int q) {
   lua_State* L = velkL;
   if (L == nullptr || ps_updaterLoad() != 0)
      return 0;
   int top = lua_gettop(L);
   vlua_getenv(player_updater_env, type);
   lua_pushstring(L, name);
   if (vlua_pcall(player_updater_env, 1, 1) != 0) {
      WARN(_("Updater (%s): '%s'"), type, lua_tostring(L, -1));
      lua_settop(L, top);
      return 0;
   }
   if (lua_type(L, -1) == LUA_TNUMBER) {
      // A refund of round(n) credits per item; the sum stays within credits.
      double n = lua_tonumber(L, -1);
      lua_settop(L, top);
      if (!std::isfinite(n)) {
         WARN(_("Updater (%s): '%s'"), type, _("the refund is not a finite number"));
         return 0;
      }
      double sum = std::clamp(std::round(n) * (double)q, -(double)CREDITS_MAX, (double)CREDITS_MAX);
      player_payback = std::clamp(ps_addSat(player_payback, (int64_t)sum), -CREDITS_MAX, CREDITS_MAX);
      return 0;
   }
   return 1;
}

const Outfit* player_tryGetOutfit(const char* name, int q) {
   if (name == nullptr)
      return nullptr;
   const Outfit* o = outfit_getW(name);
   if (o != nullptr)
      return o;
   if (!player_runUpdaterScript("outfit", name, q))
      return nullptr;
   lua_State* L = velkL;
   if (lua_type(L, -1) == LUA_TSTRING)
      o = outfit_get(lua_tostring(L, -1));
   else if (lua_isoutfit(L, -1))
      o = luaL_checkoutfit(L, -1);
   else
      WARN(_("Outfit '%s' in player save not found!"), name);
   lua_pop(L, 1);
   return o;
}

// The ship class a saved name stands for, through the updater when it is gone.
static const Ship* ps_getShip(const char* name) {
   for (int i = 0; i < array_size(ship_stack); i++)
      if (ship_stack[i].name == name)
         return &ship_stack[i];
   if (!player_runUpdaterScript("ship", name, 1))
      return nullptr;
   lua_State* L = velkL;
   const Ship* s = nullptr;
   if (lua_type(L, -1) == LUA_TSTRING)
      s = ship_get(lua_tostring(L, -1));
   else if (lua_isship(L, -1))
      s = luaL_checkship(L, -1);
   else
      WARN(_("Ship '%s' in player save not found!"), name);
   lua_pop(L, 1);
   return s;
}

/*
 * Reading one ship.
 */

void player_parseShipSlot(xmlNodePtr node, Pilot* p, PilotOutfitSlot* slot) {
   // 1.-2. The outfit.
   const char* name = xml_get(node);
   if (name == nullptr) {
      WARN(_("Empty ship slot node found, skipping."));
      return;
   }
   const Outfit* o = player_tryGetOutfit(name, 1);
   if (o == nullptr)
      return;
   // 3. Into the slot when it still fits, else into the inventory.
   if (slot->outfit == nullptr && pilot_slotFits(slot, o) && pilot_addOutfitRaw(p, o, slot) == 0)
      pilot_calcStats(p);
   else {
      player_addOutfit(o, 1);
      return;
   }
   // 4. Its ammunition or fighters.
   int holds = (outfit_isLauncher(o) && o->u.lau.ammo != nullptr) || (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr);
   if (!holds)
      return;
   XmlStr ammo = xml_getProp(node, "ammo");
   int q = ps_propInt(node, "quantity", 0);
   if (ammo.get() == nullptr || q <= 0)
      return;
   const Outfit* a = outfit_get(ammo.get());
   if (a != nullptr)
      pilot_addAmmo(p, slot, a, q);
}

// The slots of one kind of a pilot.
static PilotOutfitSlot* ps_slots(Pilot* p, int kind) {
   return (kind == 0) ? p->outfit_structure : (kind == 1) ? p->outfit_utility : p->outfit_weapon;
}

static void ps_parseSlots(xmlNodePtr node, Pilot* p, int kind) {
   PilotOutfitSlot* slots = ps_slots(p, kind);
   int n = array_size(slots);
   ps_forEach(c, node) {
      if (!ps_sameName(c, "outfit"))
         continue;
      int i = ps_propInt(c, "slot", -1);
      if (i < 0 || i >= n) {
         // The slot is gone: the outfit waits in the inventory.
         const Outfit* o = player_tryGetOutfit(xml_get(c), 1);
         if (o != nullptr)
            player_addOutfit(o, 1);
         if (kind != 0)
            WARN(_("Outfit slot out of range, not adding to ship."));
         continue;
      }
      player_parseShipSlot(c, p, &slots[i]);
   }
}

static void ps_parseCargo(xmlNodePtr node, Pilot* p) {
   ps_forEach(c, node) {
      if (!ps_sameName(c, "commodity"))
         continue;
      // Read wide: a quantity past the int's range is refused, not clamped into it.
      const long long q = ps_int(XmlStr(xmlGetProp(c, BAD_CAST "quantity")).get(), INT64_MIN, INT64_MAX, 0);
      unsigned int id = (unsigned int)ps_int(XmlStr(xmlGetProp(c, BAD_CAST "id")).get(), 0, UINT_MAX, 0);
      const char* name = xml_get(c);
      if (name == nullptr) {
         WARN(_("Commodity missing name, removing."));
         continue;
      }
      const Commodity* com = commodity_getW(name);
      if (com == nullptr) {
         WARN(_("Unknown commodity '%s' detected, removing."), name);
         continue;
      }
      // Mission cargo may weigh nothing; a negative amount, or one no hold counts,
      // is no cargo. The limit is the one misn.cargoAdd keeps, so whatever the
      // game wrote reads back.
      if (q < 0 || q > PILOT_CARGO_MAX) {
         WARN(_("Commodity '%s' has an invalid quantity %lld, removing."), name, q);
         continue;
      }
      pilot_cargoAddRaw(p, com, (int)q, id);
   }
}

// Makes the levels of the active set the slots' firing levels.
static void ps_applyActiveSet(Pilot* p) {
   for (int i = 0; i < array_size(p->outfits); i++)
      p->outfits[i]->level = -1;
   PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   for (int i = 0; i < array_size(ws->slots); i++)
      ws->slots[i].slot->level = ws->slots[i].level;
}

static void ps_parseWeaponSets(xmlNodePtr ship, Pilot* p) {
   const char* pname = p->name.c_str();
   for (int i = 0; i < PILOT_WEAPON_SETS; i++)
      p->weapon_sets[i].inrange = 1;
   xmlNodePtr node = nullptr;
   ps_forEach(c, ship) if (ps_sameName(c, "weaponsets")) node = c;
   int autoweap = 1, active_set = 0, aim_lines = 0;
   if (node != nullptr) {
      autoweap = ps_propInt(node, "autoweap", 0);
      active_set = ps_propInt(node, "active_set", -1);
      aim_lines = ps_propInt(node, "aim_lines", 0);
      int nslots = array_size(p->outfits);
      ps_forEach(c, node) {
         if (!ps_sameName(c, "weaponset")) {
            WARN(_("Player ship '%s' has unknown node '%s' in 'weaponsets' (expected 'weaponset')."), pname,
                 (const char*)c->name);
            continue;
         }
         int id = ps_propInt(c, "id", -1);
         if (id == -1) {
            WARN(_("Player ship '%s' missing 'id' tag for weapon set."), pname);
            continue;
         }
         if (id < 0 || id >= PILOT_WEAPON_SETS) {
            WARN(_("Player ship '%s' has invalid weapon set id '%d' [max %d]."), pname, id, PILOT_WEAPON_SETS - 1);
            continue;
         }
         PilotWeaponSet* ws = &p->weapon_sets[id];
         ws->inrange = ps_propInt(c, "inrange", 0);
         if (autoweap)
            continue;
         int type = ps_propInt(c, "type", -1);
         if (type == -1) {
            WARN(_("Player ship '%s' missing 'type' tag for weapon set."), pname);
            continue;
         }
         if (type < WEAPSET_TYPE_CHANGE || type > WEAPSET_TYPE_ACTIVE) {
            WARN(_("Player ship '%s' has invalid weapon set type %d."), pname, type);
            continue;
         }
         ws->type = type;
         if (type == WEAPSET_TYPE_WEAPON || type == WEAPSET_TYPE_ACTIVE)
            for (int j = 0; j < array_size(ws->slots); j++)
               ws->slots[j].level = 0;
         ps_forEach(wn, c) {
            if (!ps_sameName(wn, "weapon")) {
               WARN(_("Player ship '%s' has unknown 'weaponset' child node '%s' (expected 'weapon')."), pname,
                    (const char*)wn->name);
               continue;
            }
            int level = ps_propInt(wn, "level", -1);
            if (level == -1)
               WARN(_("Player ship '%s' missing 'level' tag for weapon set weapon."), pname);
            else if (level != 0 && level != 1) {
               // Levels index the primary and secondary groups.
               WARN(_("Player ship '%s' has invalid weapon level %d."), pname, level);
               level = -1;
            }
            int slot = ps_intI(xml_get(wn), 0);
            if (slot < 0 || slot >= nslots) {
               WARN(_("Player ship '%s' has invalid weapon id %d [max %d]."), pname, slot, nslots - 1);
               continue;
            }
            pilot_weapSetAdd(p, id, p->outfits[slot], level);
         }
      }
   }

   // The automatic sets, the active set and its levels, the aiming aid.
   p->autoweap = autoweap;
   if (autoweap)
      pilot_weaponAuto(p);
   pilot_weaponSafe(p);
   if (active_set >= 0 && active_set < PILOT_WEAPON_SETS)
      p->active_set = active_set;
   else if (p->weapon_sets[p->active_set].type != WEAPSET_TYPE_CHANGE) {
      for (int i = 0; i < PILOT_WEAPON_SETS; i++)
         if (p->weapon_sets[i].type == WEAPSET_TYPE_CHANGE) {
            p->active_set = i;
            break;
         }
   }
   ps_applyActiveSet(p);
   p->aim_lines = aim_lines;
}

int player_parseShip(xmlNodePtr node, int is_player) {
   // 1. Name and class.
   XmlStr name = xml_getProp(node, "name");
   XmlStr model = xml_getProp(node, "model");
   const Ship* ship = (model.get() != nullptr) ? ps_getShip(model.get()) : nullptr;
   if (ship == nullptr) {
      WARN(_("Player ship '%s' not found!"), model.get() ? model.get() : "");
      return -1;
   }
   // 2. Its GUI becomes choosable.
   player_guiAdd(ship->gui.empty() ? nullptr : ship->gui.c_str());

   // 3. The pilot, bare. A second flown ship in a damaged save is kept as an
   // owned one rather than replacing the first.
   if (is_player && player.p != nullptr) {
      WARN(_("Player ship '%s' is a second flown ship, keeping it as an owned ship."), name.get() ? name.get() : "");
      is_player = 0;
   }
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   flags[PILOT_PLAYER] = 1;
   flags[PILOT_NOOUTFITS] = 1;
   Pilot* p;
   if (is_player) {
      unsigned int id = pilot_create(ship, name.get(), faction_get("Player"), "player", 0., nullptr, nullptr, flags, 0, -1);
      p = pilot_get(id);
      if (p != nullptr)
         cam_setTargetPilot(p->id, 0);
   } else
      p = pilot_createEmpty(ship, name.get(), faction_get("Player"), flags);
   if (p == nullptr)
      return -1;
   for (int i = 0; i < array_size(p->outfits); i++)
      pilot_rmOutfitRaw(p, p->outfits[i]);

   // 4. Fuel, outfits by slot, cargo.
   int fuel = -1, have_fuel = 0;
   ps_forEach(c, node) {
      if (ps_sameName(c, "fuel")) {
         fuel = ps_intI(xml_get(c), 0);
         have_fuel = 1;
      } else if (ps_sameName(c, "outfits_structure"))
         ps_parseSlots(c, p, 0);
      else if (ps_sameName(c, "outfits_utility"))
         ps_parseSlots(c, p, 1);
      else if (ps_sameName(c, "outfits_weapon"))
         ps_parseSlots(c, p, 2);
      else if (ps_sameName(c, "commodities"))
         ps_parseCargo(c, p);
   }

   // 5. Statistics; the fuel within the tank.
   pilot_calcStats(p);
   if (have_fuel && fuel >= 0)
      p->fuel = std::min((double)fuel, p->fuel_max);

   // 6. A ship whose fitting no longer holds gives every outfit to the inventory.
   int misfit = 0;
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->outfit != nullptr && !pilot_slotFits(p->outfits[i], p->outfits[i]->outfit))
         misfit = 1;
   if (misfit) {
      for (int i = 0; i < array_size(p->outfits); i++) {
         const Outfit* o = p->outfits[i]->outfit;
         if (o == nullptr)
            continue;
         pilot_rmOutfitRaw(p, p->outfits[i]);
         player_addOutfit(o, 1);
      }
      pilot_calcStats(p);
   }

   // 7. An owned ship joins the stack.
   if (!is_player) {
      if (player_stack == nullptr)
         player_stack = array_create<PlayerShip>();
      array_grow(&player_stack).p = p;
   }

   // 8.-9. Weapon sets.
   ps_parseWeaponSets(node, p);
   return 0;
}

/*
 * Reading the player element.
 */

static int ps_parseTime(xmlNodePtr node) {
   int64_t years = -1, days = -1, seconds = -1, scu = -1, stp = -1, stu = -1;
   double rem = -1.;
   int clamped = 0;
   // Each count is bounded so that the date it makes fits the calendar.
   auto count = [&](xmlNodePtr c, int64_t hi) {
      int64_t v = ps_int(xml_get(c), INT64_MIN, INT64_MAX, 0);
      if (v > hi || v < -hi) {
         clamped = 1;
         v = std::clamp(v, -hi, hi);
      }
      return v;
   };
   ps_forEach(c, node) {
      if (ps_sameName(c, "SCU"))
         scu = count(c, YEARS_MAX);
      else if (ps_sameName(c, "STP"))
         stp = count(c, INT_MAX);
      else if (ps_sameName(c, "STU"))
         stu = count(c, INT_MAX);
      else if (ps_sameName(c, "years"))
         years = count(c, YEARS_MAX);
      else if (ps_sameName(c, "days"))
         days = count(c, INT_MAX);
      else if (ps_sameName(c, "seconds"))
         seconds = count(c, INT_MAX);
      else if (ps_sameName(c, "Remainder")) {
         // The units below a second: a carried fraction, never more than 1000.
         rem = ps_real(xml_get(c), -1., 1000., 0.);
      }
   }
   if (years == -1)
      years = scu;
   if (days == -1)
      days = stp / 10;
   if (seconds == -1)
      seconds = stu;
   if (years < 0 || days < 0 || seconds < 0 || rem < 0. || clamped)
      WARN(_("Malformed time in save game!"));
   vtime_t t = vtime_mulSat(days, 100000000);
   t = vtime_addSat(t, vtime_mulSat(years, UNITS_PER_CYCLE));
   t = vtime_addSat(t, vtime_mulSat(seconds, 1000));
   double whole = std::floor(rem);
   velk_time = vtime_addSat(t, (vtime_t)whole);
   velk_remainder = rem - whole;
   return (years >= 0 || days >= 0 || seconds >= 0);
}

static void ps_parseOutfits(xmlNodePtr node) {
   ps_forEach(c, node) {
      if (!ps_sameName(c, "outfit"))
         continue;
      const char* name = xml_get(c);
      if (name == nullptr) {
         WARN(_("Outfit was saved without name, skipping."));
         continue;
      }
      XmlStr qs = xml_getProp(c, "quantity");
      double q = std::trunc(ps_real(qs.get(), -1., (double)PLAYER_OUTFIT_MAX, 0.));
      if (q < 1.) {
         WARN(_("Outfit '%s' was saved without quantity!"), name);
         continue;
      }
      const Outfit* o = player_tryGetOutfit(name, (int)q);
      if (o != nullptr)
         player_addOutfit(o, (int)q);
   }
}

// The licence a saved name stands for: the data pack's licence of that name, else
// what "save_updater.lua" makes of it, as for an outfit (a licence is one):
// renamed, or dropped when retired or unknown. None when dropped.
static const Outfit* ps_licence(const char* name) {
   const Outfit* o = outfit_getW(name);
   if (o == nullptr) {
      if (!player_runUpdaterScript("outfit", name, 1))
         return nullptr; // retired: the script said so (a refund, perhaps none)
      lua_State* L = velkL;
      if (lua_type(L, -1) == LUA_TSTRING)
         o = outfit_getW(lua_tostring(L, -1));
      else if (lua_isoutfit(L, -1))
         o = luaL_checkoutfit(L, -1);
      lua_pop(L, 1);
   }
   if (o == nullptr || !outfit_isLicense(o)) {
      WARN(_("Licence '%s' in player save not found, dropping it."), name);
      return nullptr;
   }
   return o;
}

static void ps_parseLicenses(xmlNodePtr node) {
   // Every name is resolved once, and held ones are looked up in a set: a
   // save repeating a licence by the thousand costs time linear in the file.
   std::unordered_map<std::string, const Outfit*> resolved;
   std::unordered_set<std::string> held;
   for (int i = 0; i < array_size(player_licenses); i++)
      held.insert(player_licenses[i]);
   ps_forEach(c, node) {
      if (!ps_sameName(c, "license"))
         continue;
      const char* name = xml_get(c);
      if (name == nullptr) {
         WARN(_("License node is missing name attribute."));
         continue;
      }
      auto r = resolved.find(name);
      if (r == resolved.end())
         r = resolved.emplace(name, ps_licence(name)).first;
      const Outfit* o = r->second;
      if (o == nullptr || !held.insert(o->name).second)
         continue;
      if (player_licenses == nullptr)
         player_licenses = array_create<char*>();
      array_push_back(&player_licenses, strdup(o->name.c_str()));
   }
}

// Makes the player's pilot from a class and a name, bare (the fallbacks of a
// save whose flown ship is gone).
static Pilot* ps_createPlayer(const Ship* ship, const char* name) {
   if (ship == nullptr)
      return nullptr;
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   flags[PILOT_PLAYER] = 1;
   flags[PILOT_NOOUTFITS] = 1;
   unsigned int id = pilot_create(ship, name, faction_get("Player"), "player", 0., nullptr, nullptr, flags, 0, -1);
   Pilot* p = pilot_get(id);
   if (p != nullptr)
      cam_setTargetPilot(p->id, 0);
   return p;
}

// A planet that meets a criterion and that the player can reach from here.
static Planet* ps_landCriterion(unsigned int services, int filter) {
   std::vector<Planet*> list;
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* pnt = sys->planets[j];
         if (!pnt->real || (pnt->services & services) != services)
            continue;
         if (filter && faction_isPlayerEnemy(pnt->faction))
            continue;
         list.push_back(pnt);
      }
   }
   for (int i = (int)list.size() - 1; i > 0; i--)
      std::swap(list[i], list[rng_int(0, i)]);
   for (Planet* pnt : list) {
      if (planet_hasService(pnt, PLANET_SERVICE_INHABITED) && player.p != nullptr) {
         planet_updateLand(pnt);
         if (!pnt->can_land)
            continue;
      }
      const char* sysname = planet_getSystem(pnt->name.c_str());
      if (sysname == nullptr)
         continue;
      // Without a current system there is nowhere a route could start from.
      if (cur_system == nullptr || cur_system->name == sysname)
         return pnt;
      StarSystem** path = map_getJumpPath(cur_system->name.c_str(), sysname, 1, 1, nullptr);
      if (path != nullptr) {
         array_free(path);
         return pnt;
      }
   }
   return nullptr;
}

static Planet* ps_landPlanet(const std::string& saved) {
   // 1. The saved planet while it still takes landings.
   Planet* pnt = saved.empty() ? nullptr : planet_get(saved.c_str());
   if (pnt != nullptr && planet_getSystem(pnt->name.c_str()) != nullptr &&
       planet_hasService(pnt, PLANET_SERVICE_LAND))
      return pnt;
   // 2.-4. Else the best reachable one, weaker criteria after stronger ones.
   WARN(_("Player starts out in non-existent or invalid planet '%s',trying to find a suitable one instead."),
        saved.c_str());
   const unsigned int base = PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND | PLANET_SERVICE_REFUEL;
   const struct {
      unsigned int services;
      int filter;
   } criteria[] = {{base | PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD, 1},
                   {base | PLANET_SERVICE_OUTFITS, 1},
                   {base, 0}};
   for (int i = 0; i < 3; i++) {
      pnt = ps_landCriterion(criteria[i].services, criteria[i].filter);
      if (pnt != nullptr)
         return pnt;
      WARN(_("Could not find a planet satisfying criteria %d."), i);
   }
   WARN(_("Could not find a suitable planet. Choosing a random planet."));
   const char* name = space_getRndPlanet(0);
   return (name != nullptr) ? planet_get(name) : nullptr;
}

// The star map back to its defaults, centred on the current system.
static void ps_mapReset(void) {
   map_close();
   map_clear();
}

static Planet* ps_loadPlayer(xmlNodePtr node) {
   // 4. Name, no pilot yet, the default radar.
   {
      XmlStr name = xml_getProp(node, "name");
      player.name = (name.get() != nullptr) ? name.get() : "";
   }
   player.p = nullptr;
   player.radar_res = 100.;
   std::string saved;
   ps_forEach(c, node) if (ps_sameName(c, "location") && xml_get(c) != nullptr) saved = xml_get(c);

   int overlay = 0, have_time = 0;
   ps_forEach(c, node) {
      if (ps_sameName(c, "credits"))
         player_creds = ps_credits(xml_get(c));
      else if (ps_sameName(c, "gui")) {
         const char* g = xml_get(c);
         if (g == nullptr)
            continue;
         if (!player.gui.empty())
            WARN(_("Node '%s' already loaded and being replaced from '%s' to '%s'"), "gui", player.gui.c_str(), g);
         player.gui = g;
      } else if (ps_sameName(c, "guiOverride"))
         player.guiOverride = ps_intI(xml_get(c), 0);
      else if (ps_sameName(c, "mapOverlay"))
         overlay = ps_intI(xml_get(c), 0) != 0;
      else {
         ovr_setOpen(overlay);
         if (ps_sameName(c, "radar_res"))
            player.radar_res = ps_real(xml_get(c), 10., 300., 100.);
         else if (ps_sameName(c, "time"))
            have_time |= ps_parseTime(c);
         else if (ps_sameName(c, "ship"))
            player_parseShip(c, 1);
         else if (ps_sameName(c, "ships")) {
            ps_forEach(s, c) if (ps_sameName(s, "ship")) player_parseShip(s, 0);
         } else if (ps_sameName(c, "outfits"))
            ps_parseOutfits(c);
         else if (ps_sameName(c, "licenses"))
            ps_parseLicenses(c);
      }
   }
   ovr_setOpen(overlay);

   // 8. The flown ship is gone: the last owned ship, else the start ship.
   if (player.p == nullptr) {
      WARN(_("Player ship does not exist!"));
      if (array_size(player_stack) > 0) {
         PlayerShip* last = &array_back(player_stack);
         Pilot* old = last->p;
         if (ps_createPlayer(old->ship, old->name.c_str()) != nullptr) {
            // What the stored ship carried waits in the inventory.
            for (int i = 0; i < array_size(old->outfits); i++)
               if (old->outfits[i]->outfit != nullptr)
                  player_addOutfit(old->outfits[i]->outfit, 1);
            array_erase(&player_stack, last, last + 1);
            pilot_free(old);
            WARN(_("Giving player ship '%s'."), player.p->name.c_str());
         }
      } else {
         WARN(_("Player has no other ships, giving starting ship."));
         const Ship* s = (start_ship() != nullptr) ? ship_get(start_ship()) : nullptr;
         ps_createPlayer(s, "MIA");
      }
      if (player.p == nullptr) {
         WARN(_("Something went horribly wrong, player does not exist after load..."));
         return nullptr;
      }
   }

   // 9. Speed; credits with the refunds, within what credits can hold.
   player.speed = 1.;
   player.p->credits = std::clamp(ps_addSat(player_creds, player_payback), INT64_C(0), CREDITS_MAX);
   player_creds = player_payback = 0;

   // 10. The start date for a save without one.
   if (!have_time) {
      WARN(_("Save has no time information, setting to start information."));
      velk_time = start_date();
      velk_remainder = 0.;
   }

   // 11. The planet to land on and its system.
   Planet* pnt = ps_landPlanet(saved);
   const char* sysname = (pnt != nullptr) ? planet_getSystem(pnt->name.c_str()) : nullptr;
   StarSystem* sys = (sysname != nullptr) ? system_get(sysname) : nullptr;
   if (sys == nullptr) {
      WARN(_("Ended up on a planet that either doesn't exist, or has no system."));
      return nullptr;
   }

   // 12. Near the planet, a whole-degree heading; enter its system.
   space_gfxLoad(sys);
   double a = 2. * M_PI * randfp();
   double r = 0.8 * pnt->radius * randfp();
   vect_cset(&player.p->solid.pos, pnt->pos.x + r * std::cos(a), pnt->pos.y + r * std::sin(a));
   vect_cset(&player.p->solid.vel, 0., 0.);
   player.p->solid.dir = std::trunc(360. * randfp()) / 180. * M_PI;
   space_init(sys->name.c_str());

   // 13. The star map around the new system; the player's sounds.
   ps_mapReset();
   map_selectCur();
   if (!player_soundReserved)
      player_initSound();
   return pnt;
}

static int ps_hasIndex(const int* list, int id) {
   for (int i = 0; i < array_size(list); i++)
      if (list[i] == id)
         return 1;
   return 0;
}

static void ps_parseMissionsDone(xmlNodePtr node) {
   ps_forEach(c, node) {
      const char* name = xml_get(c);
      if (!ps_sameName(c, "done") || name == nullptr)
         continue;
      int id = -1;
      for (int i = 0; i < array_size(mission_stack); i++)
         if (mission_stack[i].name == name) {
            id = i;
            break;
         }
      if (id < 0 || ps_hasIndex(missions_done, id))
         continue;
      if (missions_done == nullptr)
         missions_done = array_create<int>();
      array_push_back(&missions_done, id);
   }
}

static void ps_parseEventsDone(xmlNodePtr node) {
   ps_forEach(c, node) {
      const char* name = xml_get(c);
      if (!ps_sameName(c, "done") || name == nullptr)
         continue;
      int id = event_dataID(name);
      if (id < 0 || ps_hasIndex(events_done, id))
         continue;
      if (events_done == nullptr)
         events_done = array_create<int>();
      array_push_back(&events_done, id);
   }
}

static void ps_parseEscorts(xmlNodePtr node) {
   Pilot* p = player.p;
   ps_forEach(c, node) {
      if (!ps_sameName(c, "escort"))
         continue;
      XmlStr type = xml_getProp(c, "type");
      int kind = ESCORT_TYPE_NULL;
      if (type.get() != nullptr && std::strcmp(type.get(), "bay") == 0)
         kind = ESCORT_TYPE_BAY;
      else
         WARN(_("Escort has invalid type '%s'."), type.get() ? type.get() : "");
      const char* ship = xml_get(c);
      if (ship == nullptr) {
         WARN(_("Escort is missing ship type, skipping"));
         continue;
      }
      if (p->escorts == nullptr)
         p->escorts = array_create<Escort>();
      Escort& e = array_grow(&p->escorts);
      e.ship = ship;
      e.type = kind;
      e.id = 0;
      e.persist = 1;
   }
}

static void ps_parseMetadata(xmlNodePtr node) {
   ps_forEach(c, node) {
      const char* s = xml_get(c);
      if (ps_sameName(c, "last_played"))
         player.last_played = ps_int(s, 0, INT64_MAX, 0);
      else if (ps_sameName(c, "time_played"))
         player.time_played = ps_int(s, 0, INT64_MAX, 0);
      else if (ps_sameName(c, "date_created"))
         player.date_created = ps_int(s, 0, INT64_MAX, 0);
      else if (ps_sameName(c, "dmg_done_shield"))
         player.dmg_done_shield = ps_real(s, 0., 1e300, 0.);
      else if (ps_sameName(c, "dmg_done_armour"))
         player.dmg_done_armour = ps_real(s, 0., 1e300, 0.);
      else if (ps_sameName(c, "dmg_taken_shield"))
         player.dmg_taken_shield = ps_real(s, 0., 1e300, 0.);
      else if (ps_sameName(c, "dmg_taken_armour"))
         player.dmg_taken_armour = ps_real(s, 0., 1e300, 0.);
      else if (ps_sameName(c, "ships_destroyed"))
         player.ships_destroyed = (uint32_t)ps_int(s, 0, UINT32_MAX, 0);
   }
}

Planet* player_load(xmlNodePtr root) {
   // 1. A clean record and star map; the clocks start now.
   player = Player{};
   player.speed = 1.;
   ps_mapReset();
   int64_t now = player_saveClock();
   player.date_created = player.last_played = player.time_since_save = now;
   if (player_stack == nullptr)
      player_stack = array_create<PlayerShip>();
   if (player_outfits == nullptr)
      player_outfits = array_create<PlayerOutfit>();

   // 2.-16. The elements in document order. Escorts need the pilot the player
   // element makes: ones that come before it wait for it.
   Planet* pnt = nullptr;
   int have_player = 0;
   std::vector<xmlNodePtr> escorts;
   if (root != nullptr) {
      ps_forEach(c, root) {
         if (ps_sameName(c, "metadata"))
            ps_parseMetadata(c);
         else if (ps_sameName(c, "player")) {
            if (have_player) {
               WARN(_("Save has more than one player element, ignoring the later ones."));
               continue;
            }
            have_player = 1;
            pnt = ps_loadPlayer(c);
            if (pnt == nullptr)
               return nullptr;
            for (xmlNodePtr e : escorts)
               ps_parseEscorts(e);
            escorts.clear();
         } else if (ps_sameName(c, "missions_done"))
            ps_parseMissionsDone(c);
         else if (ps_sameName(c, "events_done"))
            ps_parseEventsDone(c);
         else if (ps_sameName(c, "escorts")) {
            if (have_player)
               ps_parseEscorts(c);
            else
               escorts.push_back(c);
         }
      }
   }
   if (!have_player)
      return nullptr;

   // 17. Time played counts from now.
   player.time_since_save = player_saveClock();
   return pnt;
}
