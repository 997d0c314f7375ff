// Missions: reading the definitions of "missions/", running instances in their
// own Lua environments (the calling convention of mission scripts and its result
// codes), offers and self-starting missions, the twelve slots and the map marks.
#include "mission.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libxml/parser.h>

#include "array.hpp"
#include "claim.hpp"
#include "cond.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui_osd.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "load.hpp"
#include "log.hpp"
#include "map.hpp"
#include "npc.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_audio.hpp"
#include "vlua_bkg.hpp"
#include "vlua_camera.hpp"
#include "vlua_hook.hpp"
#include "vlua_music.hpp"
#include "vlua_tk.hpp"
#include "vstring.hpp"
#include "vxml.hpp"

#define MISSION_DATA_PATH "missions/"

// Definitions, sorted by priority then name once loading ends. Instances keep `data` pointers into
// this array, so it must not be re-sorted or grown while missions exist.
MissionDef* mission_stack = nullptr;
// The slots, each a record made by missions_load and deleted by missions_free. A slot whose `data`
// is null counts as empty in every lookup of this file.
Mission* player_missions[MISSION_MAX] = {};
// Last id handed out. mission_init increments it and skips 0 and any id a slot still holds.
unsigned int mission_id = 0;

// The metatable name of the `__misn` value: only a value the engine made names a
// mission, so a script that overwrites `__misn` cannot make the engine read memory.
#define MISSION_METATABLE "__mission_ref"

/*
 * Definitions.
 */

static const char* const mission_locNames[] = {"None", "Computer", "Bar", "Outfit",
                                               "Shipyard", "Land", "Commodity", "Space"};

// Gives a location name's index in mission_locNames, so the table's order must match the location
// codes. For example "Bar" gives 2. A null or unknown name gives MIS_AVAIL_UNSET, which
// mission_parseXML then warns about.
static int mission_parseLocation(const char* s) {
   if (s == nullptr)
      return MIS_AVAIL_UNSET;
   for (int i = 0; i < (int)(sizeof(mission_locNames) / sizeof(mission_locNames[0])); i++)
      if (strcmp(s, mission_locNames[i]) == 0)
         return i;
   return MIS_AVAIL_UNSET;
}

// A text element of "avail" that may be given once: a second one replaces the first.
static void mission_setOnce(std::string* dst, xmlNodePtr node) {
   // A missing text is read as an empty string. The warning fires only when an earlier value was
   // non-empty.
   const char* s = xml_get(node);
   std::string val = s ? s : "";
   if (!dst->empty())
      WARN_IN("mission_parseXML", _("Node '%s' already loaded and being replaced from '%s' to '%s'"),
              (const char*)node->name, dst->c_str(), val.c_str());
   *dst = val;
}

// Fills a definition from the header's <mission> root: the name attribute, the "flags" children
// and the "avail" children. Repeated avail elements overwrite each other, except faction, which
// accumulates. Unknown children only warn, and the definition is kept either way.
static void mission_parseXML(MissionDef* temp, xmlNodePtr parent, const char* path) {
   XmlStr name = xml_getProp(parent, "name");
   if (name.get() == nullptr)
      WARN_IN("mission_parseXML", _("Mission in %s has invalid or no name"), MISSION_DATA_PATH);
   else
      temp->name = name.get();
   (void)path;

   // Only element nodes count; text and comment nodes between elements are skipped.
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "flags")) {
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (cur->type != XML_ELEMENT_NODE)
               continue;
            if (xml_isNode(cur, "unique"))
               temp->flags |= MISSION_UNIQUE;
            else
               WARN_IN("mission_parseXML", _("Mission '%s' has unknown flag node '%s'."), temp->name.c_str(),
                       (const char*)cur->name);
         }
      } else if (xml_isNode(node, "avail")) {
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (cur->type != XML_ELEMENT_NODE)
               continue;
            if (xml_isNode(cur, "location"))
               temp->loc = mission_parseLocation(xml_get(cur));
            else if (xml_isNode(cur, "chance"))
               temp->chance = xml_getInt(cur);
            else if (xml_isNode(cur, "planet"))
               mission_setOnce(&temp->planet, cur);
            else if (xml_isNode(cur, "system"))
               mission_setOnce(&temp->system, cur);
            else if (xml_isNode(cur, "faction")) {
               // The faction list is made only on a first faction element. Without one it stays
               // null and mission_meetReq applies no faction test.
               if (temp->factions == nullptr)
                  temp->factions = array_create<int>();
               const char* f = xml_get(cur);
               // A faction element with no text is looked up as "".
               array_push_back(&temp->factions, faction_get(f ? f : ""));
            } else if (xml_isNode(cur, "cond"))
               mission_setOnce(&temp->cond, cur);
            else if (xml_isNode(cur, "done"))
               mission_setOnce(&temp->done, cur);
            else if (xml_isNode(cur, "priority"))
               temp->priority = xml_getInt(cur);
            else
               WARN_IN("mission_parseXML", _("Mission '%s' has unknown avail node '%s'."), temp->name.c_str(),
                       (const char*)cur->name);
         }
      }
      // Anything else ("notes" and the like) is for the people who write missions.
   }

   // Run after all children. A missing location always warns. A chance of 0 warns only for
   // locations other than MIS_AVAIL_NONE, so a Bar mission without a chance element gets the
   // "chance" warning.
   if (temp->loc == MIS_AVAIL_UNSET)
      WARN_IN("mission_parseXML", _("Mission '%s' missing/invalid '%s' element"), temp->name.c_str(), "location");
   else if (temp->loc != MIS_AVAIL_NONE && temp->chance == 0)
      WARN_IN("mission_parseXML", _("Mission '%s' missing/invalid '%s' element"), temp->name.c_str(), "chance");
}

// Parses the span from the first "<?xml " to the first "--]]" within `len` bytes. `*missing` is 1
// when a marker is absent or the end comes first. A null result with `*missing` 0 means the XML
// itself failed to parse. The caller frees the returned document.
xmlDocPtr script_headerDoc(const char* buf, size_t len, const char* path, int* missing) {
   *missing = 0;
   const char* start = strnstr(buf, "<?xml ", len);
   const char* end = strnstr(buf, "--]]", len);
   if (start == nullptr || end == nullptr || end < start) {
      *missing = 1;
      return nullptr;
   }
   // The length stops at `end`, so "--]]" is excluded. Network access and libxml's error and
   // warning output are off.
   return xmlReadMemory(start, (int)(end - start), path, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// Turns one script into an appended definition that holds the parsed header, the full text and the
// path. Files of 9 bytes or fewer, and files without "</mission>", are skipped without a word.
void mission_parseFile(const char* path) {
   size_t len = 0;
   // The buffer is freed with `free` on every return path.
   std::unique_ptr<char, decltype(&free)> buf(vdata_read(path, &len), &free);
   if (buf == nullptr) {
      WARN(_("Unable to read data from '%s'"), path);
      return;
   }
   if (len <= 9)
      return;
   // Shared code of the missions (a module they require) has no header: not a mission.
   if (strnstr(buf.get(), "</mission>", len) == nullptr)
      return;

   int missing = 0;
   xmlDocPtr doc = script_headerDoc(buf.get(), len, path, &missing);
   if (doc == nullptr) {
      if (missing)
         WARN(_("Mission file '%s' has missing XML header!"), path);
      else
         WARN(_("Unable to parse document XML header for Mission '%s'"), path);
      return;
   }
   xmlNodePtr root = xmlDocGetRootElement(doc);
   // The header must have a <mission> root. The document is freed before ERR reports it.
   if (root == nullptr || !xml_isNode(root, "mission")) {
      xmlFreeDoc(doc);
      ERR(_("Malformed XML header for '%s' mission: missing root element '%s'"), path, "mission");
   }

   // Appends a default record and parses into it in place; nothing grows the array while the
   // reference is used.
   MissionDef& temp = array_grow(&mission_stack);
   mission_parseXML(&temp, root, path);
   xmlFreeDoc(doc);
   // The whole buffer, header included, becomes the source that mission_init runs.
   temp.lua.assign(buf.get(), len);
   temp.sourcefile = path;
}

// Lower priority first, then name by strcmp. Priority 3 sorts before 5; at equal priority "Alpha"
// sorts before "Beta".
int missions_cmp(const MissionDef* a, const MissionDef* b) {
   if (a->priority != b->priority)
      return a->priority < b->priority ? -1 : 1;
   return strcmp(a->name.c_str(), b->name.c_str());
}

// Offer order: priority, then NPC names when both have one, then titles when both have one, then
// definition names. A pair where only one has an NPC name falls through to the titles.
int mission_compare(const Mission* a, const Mission* b) {
   if (a->data->priority != b->data->priority)
      return a->data->priority < b->data->priority ? -1 : 1;
   if (!a->npc.empty() && !b->npc.empty())
      return strcmp(a->npc.c_str(), b->npc.c_str());
   if (!a->title.empty() && !b->title.empty())
      return strcmp(a->title.c_str(), b->title.c_str());
   return strcmp(a->data->name.c_str(), b->data->name.c_str());
}

/*
 * What the hook system asks of the owners of mission hooks.
 */

static vlua_env misn_hookEnv(unsigned int parent) {
   // These hook adapters resolve a hook's parent id through mission_getFromID. A vanished mission
   // yields VLUA_NOENV, -1, 0 or null.
   Mission* m = mission_getFromID(parent);
   return m != nullptr ? m->env : VLUA_NOENV;
}
static int misn_hookClaimsSys(unsigned int parent, int sysid) {
   // -1 marks a missing mission; otherwise the answer of claim_testSys for the mission's claims.
   Mission* m = mission_getFromID(parent);
   if (m == nullptr)
      return -1;
   return claim_testSys(m->claims, sysid);
}
static int misn_hookRun(unsigned int parent, const char* func, int nargs) {
   Mission* m = mission_getFromID(parent);
   if (m == nullptr) {
      // The function and its `nargs` arguments are already pushed. Popping nargs + 1 keeps the
      // stack balanced when the mission is gone.
      lua_pop(velkL, nargs + 1);
      return -1;
   }
   // `__misn` must name this record before the run, so that misn_getFromLua inside the script
   // finds it.
   misn_setEnv(m);
   return misn_runFunc(m, func, nargs);
}
static int misn_hookSaved(unsigned int parent) {
   return mission_getFromID(parent) != nullptr;
}
static const char* misn_hookName(unsigned int parent) {
   Mission* m = mission_getFromID(parent);
   return m != nullptr ? m->data->name.c_str() : nullptr;
}
static Claim* misn_claimGet(int i) {
   // Callback for the claim module: null for an index out of range or an empty slot.
   if (i < 0 || i >= MISSION_MAX || player_missions[i] == nullptr || player_missions[i]->data == nullptr)
      return nullptr;
   return player_missions[i]->claims;
}

// Registers the hook and claim callbacks, makes the slots, parses every file and sorts. A second
// call frees the old definitions and slots first. The result is always 0.
int missions_load(void) {
   if (mission_stack != nullptr)
      missions_free();
   hook_misnOps.env = misn_hookEnv;
   hook_misnOps.claimsSys = misn_hookClaimsSys;
   hook_misnOps.run = misn_hookRun;
   hook_misnOps.saved = misn_hookSaved;
   hook_misnOps.name = misn_hookName;
   claim_misnGet = misn_claimGet;
   // 1. The slots exist from now until exit.
   for (Mission*& m : player_missions)
      if (m == nullptr)
         m = new Mission();

   // 2.-3. Every file below "missions/", in sorted order.
   char** files = vdata_listRecursive(MISSION_DATA_PATH);
   // Reserved at the file count. Files that are not missions leave it shorter, and array_shrink
   // trims the rest.
   mission_stack = array_create_size<MissionDef>(array_size(files));
   for (int i = 0; i < array_size(files); i++) {
      // Events are polled between files. A quit request stops the loop, and what was parsed is
      // still sorted.
      load_pollEvents();
      if (quit)
         break;
      mission_parseFile(files[i]);
   }
   vdata_freeList(files);

   // 4. Sorted by priority and name.
   array_shrink(&mission_stack);
   // Sorting moves definitions, which invalidates any `data` pointer into the stack. It happens
   // here, before any instance exists.
   std::sort(array_begin(mission_stack), array_end(mission_stack),
             [](const MissionDef& a, const MissionDef& b) { return missions_cmp(&a, &b) < 0; });
   if (array_size(mission_stack) > 0)
      LOG(n_("Loaded %d Mission", "Loaded %d Missions", array_size(mission_stack)), array_size(mission_stack));
   return 0;
}

void missions_free(void) {
   // Each slot is cleaned (hooks, cargo, environment) and then deleted. Afterwards every slot is
   // null until missions_load runs again.
   for (Mission*& m : player_missions) {
      if (m == nullptr)
         continue;
      mission_cleanup(m);
      delete m;
      m = nullptr;
   }
   for (int i = 0; i < array_size(mission_stack); i++)
      array_free(mission_stack[i].factions);
   array_free(mission_stack);
   mission_stack = nullptr;
}

// Linear search for an exact name, -1 when absent. The index is a position in the sorted stack and
// holds until the next load.
int mission_getID(const char* name) {
   for (int i = 0; i < array_size(mission_stack); i++)
      if (mission_stack[i].name == name)
         return i;
   return -1;
}

const MissionDef* mission_get(int id) {
   // Negative or past-the-end ids give null, never an out-of-range read.
   if (id < 0 || id >= array_size(mission_stack))
      return nullptr;
   return &mission_stack[id];
}

/*
 * Instances.
 */

void misn_setEnv(Mission* mission) {
   lua_State* L = velkL;
   // Stores the record's address in a full userdata. luaL_newmetatable is true only when it
   // creates the table, so `__metatable` is set to false once. From then on getmetatable returns
   // false and setmetatable raises an error for scripts. The address is stored, not the record, so
   // every move of a record needs a new call.
   Mission** ref = static_cast<Mission**>(lua_newuserdata(L, sizeof(Mission*)));
   *ref = mission;
   if (luaL_newmetatable(L, MISSION_METATABLE)) {
      lua_pushboolean(L, 0);
      lua_setfield(L, -2, "__metatable");
   }
   lua_setmetatable(L, -2);
   vlua_setenv(mission->env, "__misn");
}

Mission* misn_getFromLua(lua_State* L) {
   // Reads `__misn` of the current environment. Anything that is not userdata with this metatable
   // gives null. The stack is left as it was.
   vlua_getenv(__VLUA_CURENV, "__misn");
   Mission* m = nullptr;
   if (vlua_isudata(L, -1, MISSION_METATABLE))
      m = *static_cast<Mission**>(lua_touserdata(L, -1));
   lua_pop(L, 1);
   return m;
}

Mission* mission_getFromID(unsigned int id) {
   // Id 0 never names a mission. Empty slots are skipped even if a stale id remains.
   if (id == 0)
      return nullptr;
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->id == id)
         return m;
   return nullptr;
}

void mission_shiftSlots(Mission* mission) {
   // pos ends as the last slot holding the pointer; a pointer not in the slots changes nothing.
   int pos = -1;
   for (int i = 0; i < MISSION_MAX; i++)
      if (player_missions[i] == mission)
         pos = i;
   if (pos < 0)
      return;
   // Removes the record from its place and puts it last. For example, with twelve slots and the
   // record at 3, slots 4..11 move to 3..10 and the record goes to 11. Active missions stay packed
   // at the front.
   for (int i = pos; i < MISSION_MAX - 1; i++)
      player_missions[i] = player_missions[i + 1];
   player_missions[MISSION_MAX - 1] = mission;
}

// Returns 0 on success and -1 when the start is refused or the script fails to load. When create
// ran, the result is misn_runFunc's code, and a nonzero one cleans the record. With `create` 0 the
// script is only loaded, and create is not called.
int mission_init(Mission* mission, const MissionDef* def, int newid, int create) {
   // 1. Zero the record.
   *mission = Mission();
   // A start nests in the script run that led to it (a move of the player
   // starts the missions of entering a system): bounded like every nested run.
   if (create && hook_startRefused(def->name.c_str()))
      return -1;
   // Kept until return, so the nesting covers both the script load and create.
   HookNest nest;

   // 2. A new id that no slot holds.
   if (newid) {
      int used;
      // The id wraps past the maximum to 0, which is skipped. For example, with mission_id 5 and a
      // slot holding 6, the loop settles on 7.
      do {
         mission_id++;
         used = (mission_id == 0);
         for (Mission* m : player_missions)
            if (m != nullptr && m->id == mission_id)
               used = 1;
      } while (used);
      mission->id = mission_id;
   }

   // 3. Definition and the first texts.
   mission->data = def;
   if (create) {
      mission->title = _(def->name.c_str());
      mission->desc = _("No description.");
   }

   // 4. The environment and its libraries.
   mission->env = vlua_newEnv(1);
   vlua_loadStandard(mission->env);
   vlua_loadMisn(mission->env);
   vlua_loadHook(mission->env);
   vlua_loadCamera(mission->env);
   vlua_loadBackground(mission->env);
   vlua_loadTk(mission->env);
   vlua_loadGFX(mission->env);
   vlua_loadMusic(mission->env);
   vlua_loadAudio(mission->env);

   // 5. The script itself.
   lua_State* L = velkL;
   // Running the chunk defines the script's functions, such as create, inside the mission's
   // environment. On failure the error message is warned and popped.
   if (vlua_dobufenv(mission->env, def->lua.data(), def->lua.size(), def->sourcefile.c_str()) != 0) {
      WARN(_("Error loading mission file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           def->sourcefile.c_str(), lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
      lua_pop(L, 1);
      return -1;
   }
   // The chunk's results are dropped so the stack starts empty for create.
   lua_settop(L, 0);

   // 6. create.
   if (!create)
      return 0;
   // `__misn` names this record before create, so misn calls made during create find it.
   misn_setEnv(mission);
   vlua_getenv(mission->env, "create");
   int ret = misn_runFunc(mission, "create", 0);
   if (ret != 0)
      mission_cleanup(mission);
   return ret;
}

// Expects the function and `nargs` arguments to be pushed. Deletion wins over acceptance: a call
// that both accepts and deletes reports MISN_RUN_DELETED. Otherwise it reports MISN_RUN_ACCEPTED
// when `accepted` became set during the call, or OK, DONE or ERROR.
int misn_runFunc(Mission* mission, const char* func, int nargs) {
   lua_State* L = velkL;
   // 1. The call, in the mission's environment.
   int accepted = mission->accepted;
   vlua_env env = mission->env;
   int err = vlua_pcall(env, nargs, 0);

   // 2. The call may have moved the mission into a slot.
   vlua_env saved = __VLUA_CURENV;
   // misn_getFromLua reads the current environment, so that environment is switched to the
   // mission's for the lookup and restored after. `cur` then names the record that `__misn` now
   // points at, which the call may have changed.
   __VLUA_CURENV = env;
   Mission* cur = misn_getFromLua(L);
   __VLUA_CURENV = saved;
   if (cur == nullptr)
      cur = mission;

   // 3. Errors: misn.finish's "__done__", or a real one.
   int ret = MISN_RUN_OK;
   if (err != 0) {
      const char* msg = lua_tostring(L, -1);
      // misn.finish raises the string "__done__" to stop the script. That ends the run normally
      // and is not warned.
      if (msg != nullptr && strcmp(msg, "__done__") == 0)
         ret = MISN_RUN_DONE;
      else {
         WARN(_("Mission '%s' -> '%s': %s"), cur->data ? cur->data->name.c_str() : "?", func,
              msg ? msg : _("unknown error"));
         ret = MISN_RUN_ERROR;
      }
      lua_pop(L, 1);
   }

   // 4. Deleted by the script.
   vlua_getenv(env, "__misn_delete");
   // A truthy `__misn_delete` is the script's request to remove the mission.
   int del = lua_toboolean(L, -1);
   lua_pop(L, 1);
   if (del) {
      // Whether the mission was accepted is read before cleanup resets it. It decides whether the
      // map marks are rebuilt without its markers.
      int was_accepted = cur->accepted;
      mission_cleanup(cur);
      mission_shiftSlots(cur);
      // Its markers leave the map with it.
      if (was_accepted && cur_system != nullptr)
         mission_sysMark();
      return MISN_RUN_DELETED;
   }

   // 5. Accepted during the call.
   if (!accepted && cur->accepted)
      return MISN_RUN_ACCEPTED;
   return ret;
}

void mission_cleanup(Mission* mission) {
   // A record with no definition, no environment and id 0 has nothing to release.
   if (mission == nullptr || (mission->data == nullptr && mission->env == VLUA_NOENV && mission->id == 0))
      return;

   // 1. Hooks and bar characters.
   if (mission->id != 0) {
      // Hooks and bar characters are keyed by the mission's id. Id 0 means none were registered.
      hook_rmMisnParent(mission->id);
      npc_rm_parentMission(mission->id);
   }

   // 2. Cargo.
   for (int i = 0; i < array_size(mission->cargo); i++) {
      // Cargo lives on the player's ship. Without a ship the cargo ids are simply dropped with the
      // array.
      if (player.p == nullptr)
         break;
      // A nonzero return is a failure. It is warned, and cleanup goes on.
      if (pilot_rmMissionCargo(player.p, mission->cargo[i], 0))
         WARN(_("Failed to remove mission cargo '%d' for mission '%s'."), mission->cargo[i], mission->title.c_str());
   }
   array_free(mission->cargo);

   // 3. Objective list.
   if (mission->osd != 0)
      osd_destroy(mission->osd);

   // 4. Environment.
   if (mission->env != VLUA_NOENV && mission->env != 0 && velkL != nullptr)
      vlua_freeEnv(mission->env);

   // 5. Everything else it holds.
   gl_freeTexture(mission->portrait);
   // Markers and claims go last; step 6 then returns the record to its default state.
   array_free(mission->markers);
   claim_destroy(mission->claims);

   // 6. Empty.
   *mission = Mission();
}

int mission_start(const char* name, unsigned int* id) {
   // An unknown name gives -1 before any record is made.
   int idx = mission_getID(name);
   if (idx < 0)
      return -1;
   Mission mission;
   // A new id is taken and create is run.
   int ret = mission_init(&mission, &mission_stack[idx], 1, 1);
   // When the start was refused before an id was given, `*id` gets the last id handed out instead.
   if (id != nullptr)
      *id = mission.id != 0 ? mission.id : mission_id;
   // A Bar mission started while landed becomes a bar offer.
   if (landed && ret == 0 && mission.data->loc == MIS_AVAIL_BAR) {
      if (npc_missions == nullptr)
         npc_missions = array_create<Mission>();
      // The offer is moved into the bar store, so its `__misn` is set again for the new address.
      Mission& offer = array_grow(&npc_missions);
      offer = std::move(mission);
      mission = Mission();
      misn_setEnv(&offer);
      if (!offer.npc.empty())
         npc_add_giver(&offer);
      npc_sort();
      // The open bar shows the giver at once: its cells must follow the sorted
      // store, which approaching a cell reads by position.
      bar_genListIfLoaded();
      return 0;
   }
   // Every other outcome cleans the local record, including a failed create.
   mission_cleanup(&mission);
   return ret;
}

// Chance rule: c mod 100 percent per try (100 % when that is 0), c / 100 tries
// from 100 on.
static double mission_chance(const MissionDef* d, int* tries) {
   // For example, a chance of 250 gives p 0.5 with 2 tries, 30 gives 0.3 with 1 try, and 100 gives
   // 1.0 with 1 try.
   int c = d->chance;
   double p = (double)(c % 100) / 100.;
   if (c % 100 == 0)
      p = 1.;
   *tries = c >= 100 ? c / 100 : 1;
   return p;
}

// Builds the offers for one location. Each qualifying definition gets `tries` independent draws,
// and each success runs create. The caller frees the result with missions_freeList. `*n` is the
// count, and the list is null when there are none.
Mission* missions_genList(int* n, int faction, const char* planet, const char* sysname, int loc) {
   Mission* list = nullptr;
   int m = 0, alloced = 0;
   for (int i = 0; i < array_size(mission_stack); i++) {
      const MissionDef* def = &mission_stack[i];
      if (def->loc != loc || !mission_meetReq(i, faction, planet, sysname))
         continue;
      int tries;
      double p = mission_chance(def, &tries);
      for (int t = 0; t < tries; t++) {
         // A draw below p makes an offer.
         if (randfp() >= p)
            continue;
         if (m >= alloced) {
            int nalloc = alloced == 0 ? 32 : alloced * 2;
            // The array grows from 32 by doubling, moving the records. Their environments'
            // `__misn` point at old addresses until the loop after the sort.
            Mission* grown = new Mission[nalloc];
            for (int k = 0; k < m; k++)
               grown[k] = std::move(list[k]);
            delete[] list;
            list = grown;
            alloced = nalloc;
         }
         // Only a plain offer counts; a failed or self-accepting record is reused.
         if (mission_init(&list[m], def, 1, 1) == 0)
            m++;
      }
   }
   // The environments' `__misn` point at records that the sort moves: set them afresh.
   std::sort(list, list + m, [](const Mission& a, const Mission& b) { return mission_compare(&a, &b) < 0; });
   for (int k = 0; k < m; k++)
      misn_setEnv(&list[k]);
   *n = m;
   return list;
}

// `n` must be the count that missions_genList returned.
void missions_freeList(Mission* list, int n) {
   for (int i = 0; i < n; i++)
      mission_cleanup(&list[i]);
   delete[] list;
}

// Starts the self-starting missions of a location. Unlike the offers, each qualifying definition
// gets one draw, whatever its tries.
void missions_run(int loc, int faction, const Planet* pnt, const StarSystem* sys) {
   const char* pname = pnt ? pnt->name.c_str() : nullptr;
   const char* sname = sys ? sys->name.c_str() : nullptr;
   for (int i = 0; i < array_size(mission_stack); i++) {
      const MissionDef* def = &mission_stack[i];
      if (def->loc != loc || !mission_meetReq(i, faction, pname, sname))
         continue;
      int tries;
      double p = mission_chance(def, &tries);
      if (randfp() >= p)
         continue;
      // Only a mission that accepted itself in create stays.
      Mission mission;
      mission_init(&mission, def, 1, 1);
      mission_cleanup(&mission);
   }
}

// Linear search of missions_done for a definition index.
static int mission_inDone(int id) {
   for (int i = 0; i < array_size(missions_done); i++)
      if (missions_done[i] == id)
         return 1;
   return 0;
}

// Returns 1 only when every check passes. A null planet or system fails only a definition that
// names one. A negative faction skips the faction check. For example, a unique mission already in
// missions_done, or already in a slot, gives 0.
int mission_meetReq(int id, int faction, const char* planet, const char* sysname) {
   // 1. A definition.
   const MissionDef* def = mission_get(id);
   if (def == nullptr)
      return 0;
   // 2.-3. Planet and system.
   if (!def->planet.empty() && (planet == nullptr || def->planet != planet))
      return 0;
   if (!def->system.empty() && (sysname == nullptr || def->system != sysname))
      return 0;
   // 4. Faction.
   if (faction >= 0 && array_size(def->factions) > 0) {
      int found = 0;
      for (int i = 0; i < array_size(def->factions); i++)
         if (def->factions[i] == faction)
            found = 1;
      if (!found)
         return 0;
   }
   // 5. Unique: neither done nor running.
   if (def->flags & MISSION_UNIQUE) {
      if (mission_inDone(id))
         return 0;
      for (Mission* m : player_missions)
         if (m != nullptr && m->data == def)
            return 0;
   }
   // 6. Condition.
   if (!def->cond.empty()) {
      // Negative means the condition failed to run. That is warned and refuses the mission, like
      // 0.
      int c = cond_check(def->cond.c_str());
      if (c < 0) {
         WARN(_("Conditional for mission '%s' failed to run"), def->name.c_str());
         return 0;
      }
      if (c == 0)
         return 0;
   }
   // 7. A mission that must be done first.
   if (!def->done.empty()) {
      // `done` names another mission by name. An unknown name refuses just as an unfinished one
      // does.
      int d = mission_getID(def->done.c_str());
      if (d < 0 || !mission_inDone(d))
         return 0;
   }
   return 1;
}

/*
 * Map marks.
 */

void mission_sysMark(void) {
   // 1. Clear the accepted missions' marks (the mission computer keeps its own).
   for (int i = 0; i < array_size(systems_stack); i++) {
      // Only SYSTEM_MARKED and the counts from SYSMARKER_COMPUTER to SYSMARKER_PLOT are reset.
      StarSystem* s = &systems_stack[i];
      sys_rmFlag(s, SYSTEM_MARKED);
      for (int k = SYSMARKER_COMPUTER; k <= SYSMARKER_PLOT; k++)
         s->marker_counts[k] = 0;
   }
   // 2. Every marker of every accepted mission.
   for (Mission* m : player_missions) {
      // Empty slots have id 0.
      if (m == nullptr || m->id == 0)
         continue;
      for (int j = 0; j < array_size(m->markers); j++) {
         const MissionMarker& mk = m->markers[j];
         // Types outside the counted range would index past marker_counts. They are warned and
         // skipped.
         if (mk.type < SYSMARKER_COMPUTER || mk.type > SYSMARKER_PLOT) {
            WARN(_("Unknown marker type."));
            continue;
         }
         space_addMarker(mk.sys, mk.type);
      }
   }
   // 3. The current system's highlights follow.
   mission_destHilight();
}

// For each marker of an active mission, highlights the jump from the current system toward the
// marked system's first hop, and marks each named planet.
void mission_destHilight(void) {
   // 1. Only once a system is entered.
   if (cur_system == nullptr) {
      WARN(_("Attempted to hilight dests before cur_system initialized."));
      return;
   }
   // 2. Clear the current system's highlights.
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      jp_rmFlag(&cur_system->jumps[i], JP_HILIGHT);
   for (int i = 0; i < array_size(cur_system->planets); i++)
      planet_rmFlag(cur_system->planets[i], PLANET_MARKED);

   for (Mission* m : player_missions) {
      if (m == nullptr || m->id == 0)
         continue;
      // 3. The jump toward each marked system.
      for (int j = 0; j < array_size(m->markers); j++) {
         const MissionMarker& mk = m->markers[j];
         // A marker whose system index is out of range is skipped without a warning.
         if (mk.sys < 0 || mk.sys >= array_size(systems_stack))
            continue;
         StarSystem* target = &systems_stack[mk.sys];
         // The first system on the path is the next hop. Its jump in the current system gets the
         // highlight.
         StarSystem** path = map_getJumpPath(cur_system->name.c_str(), target->name.c_str(), 0, 1, nullptr);
         if (path != nullptr && array_size(path) > 0) {
            StarSystem* next = path[0];
            int found = 0;
            for (int k = 0; k < array_size(cur_system->jumps); k++)
               if (cur_system->jumps[k].target == next) {
                  jp_setFlag(&cur_system->jumps[k], JP_HILIGHT);
                  found = 1;
                  break;
               }
            // A first hop with no jump from here is warned, not highlighted.
            if (!found)
               WARN(_("Jump point to '%s' not found in %s"), next->name.c_str(), cur_system->name.c_str());
         }
         array_free(path);
      }
      // 4. Marked planets.
      for (int j = 0; j < array_size(m->markers); j++) {
         if (m->markers[j].planet.empty())
            continue;
         // Planets are looked up by name, and unknown names are ignored.
         Planet* p = planet_get(m->markers[j].planet.c_str());
         if (p != nullptr)
            planet_setFlag(p, PLANET_MARKED);
      }
   }
}
