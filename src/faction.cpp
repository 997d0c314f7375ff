// Factions and the player's standing.
//
// The engine holds no friend or enemy thresholds: each faction's standing script
// weighs every change of standing and says what a standing means. The engine only
// clamps the result, spreads a change to allies and enemies and tells the
// "standing" hook.
#include "faction.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "hook.hpp"
#include "load.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_faction.hpp"
#include "vxml.hpp"

// The first path is the file read at load; the rest are formats whose one "%s" takes a name from
// that file.
#define FACTION_DATA_PATH "faction.xml"
#define FACTION_SPAWN_PATH "factions/spawn/%s.lua"
#define FACTION_STANDING_PATH "factions/standing/%s.lua"
#define FACTION_EQUIP_PATH "factions/equip/%s.lua"
#define FACTION_LOGO_SMALL "gfx/logo/%s_small.png"
#define FACTION_LOGO_TINY "gfx/logo/%s_tiny.png"
// Size of every path buffer, terminator included.
#define FACTION_PATH_MAX 260
// A change of standing smaller than this is no change (no hook runs).
#define FACTION_CHANGE_EPS 1e-10

// Pointers to heap records, so a Faction keeps its address while the Array grows or shrinks; after
// loading, index 0 is the player's faction.
Faction** faction_stack = nullptr;
// Last id handed out: ++ gives the first loaded faction 2; the code here never resets it, so ids
// are not reused after a reload or a removal.
int faction_id = 1;

/*
 * Records.
 */

static Faction* faction_record(int f) {
   // Ids are normally their places on the stack (or one past): those are
   // looked at first, since hostility questions ask this for every pair.
   int n = array_size(faction_stack);
   // Example: with the player at index 0 and id 2 at index 1, id 2 is found by the second test;
   // the linear scan covers the rest, such as ids after dynamic factions were removed.
   if (f >= 0 && f < n && faction_stack[f]->id == f)
      return faction_stack[f];
   if (f >= 1 && f <= n && faction_stack[f - 1]->id == f)
      return faction_stack[f - 1];
   for (int i = 0; i < n; i++)
      if (faction_stack[i]->id == f)
         return faction_stack[i];
   return nullptr;
}

// The record of an id, or null after the invalid-id warning under `func`.
static Faction* faction_check(int f, const char* func) {
   // Accessors go through this, so an invalid id warns under the caller's name.
   Faction* fct = faction_record(f);
   if (fct == nullptr)
      WARN_IN(func, _("Faction id '%ld' is invalid."), (long)f);
   return fct;
}

static int faction_listHas(const int* list, int id) {
   for (int i = 0; i < array_size(list); i++)
      if (list[i] == id)
         return 1;
   return 0;
}

// Removes the first occurrence of id from the list.
static void faction_listRemove(int** list, int id) {
   // Lists filled from the file can hold an id twice; only the first copy goes.
   for (int i = 0; i < array_size(*list); i++)
      if ((*list)[i] == id) {
         array_erase(list, &(*list)[i], &(*list)[i + 1]);
         return;
      }
}

// Loops over a relation list use a copy, since adding or removing relations can reallocate the
// Array being read.
static std::vector<int> faction_listCopy(const int* list) {
   return std::vector<int>(list, list + array_size(list));
}

// Frees a record's contents but not the record itself.
void faction_freeOne(Faction* f) {
   f->name.clear();
   f->longname.clear();
   f->display.clear();
   f->ai.clear();
   gl_freeTexture(f->logo_small);
   gl_freeTexture(f->logo_tiny);
   f->logo_small = f->logo_tiny = nullptr;
   array_free(f->enemies);
   array_free(f->allies);
   f->enemies = f->allies = nullptr;
   vlua_freeEnv(f->spawn_env);
   vlua_freeEnv(f->standing_env);
   // Dynamic factions share their base's equipper environment, so only the base frees it.
   if (!(f->flags & FACTION_DYNAMIC))
      vlua_freeEnv(f->equipper_env);
   f->spawn_env = f->standing_env = f->equipper_env = VLUA_NOENV;
}

/*
 * Scripts.
 */

// Builds a data-pack path from a format with one "%s"; 0 when it does not fit
// (a cut path could name another file).
static int faction_path(char* buf, const char* fmt, const char* name, const char* func) {
   // snprintf returns the untruncated length, so n at or above the buffer size means the path was
   // cut.
   int n = snprintf(buf, FACTION_PATH_MAX, fmt, name);
   if (n < 0 || n >= FACTION_PATH_MAX) {
      WARN_IN(func, _("Faction script or image name '%s' is too long."), name);
      return 0;
   }
   return 1;
}

// Runs a script file in a new read-write environment with the standard
// libraries; -2 after a warning (naming `kind`) when it cannot be run.
static vlua_env faction_runScript(const char* path, const char* kind, const char* func) {
   // Any failure yields VLUA_NOENV; the Lua stack goes back to its height on entry, dropping the
   // chunk's results or error message.
   size_t len;
   char* buf = vdata_read(path, &len);
   if (buf == nullptr) {
      WARN_IN(func, _("Failed to run %s script: %s\n%s\nMost likely Lua file has improper syntax, please check"),
              kind, path, _("file not found"));
      return VLUA_NOENV;
   }
   lua_State* L = velkL;
   int top = lua_gettop(L);
   vlua_env env = vlua_newEnv(1);
   vlua_loadStandard(env);
   if (vlua_dobufenv(env, buf, len, path) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN_IN(func, _("Failed to run %s script: %s\n%s\nMost likely Lua file has improper syntax, please check"),
              kind, path, err ? err : "");
      vlua_freeEnv(env);
      env = VLUA_NOENV;
   }
   lua_settop(L, top);
   free(buf);
   return env;
}

int faction_addStandingScript(Faction* temp, const char* scriptname) {
   char path[FACTION_PATH_MAX];
   // The previous environment is freed first, so a failed load leaves the faction without a
   // standing script.
   vlua_freeEnv(temp->standing_env);
   temp->standing_env = VLUA_NOENV;
   if (!faction_path(path, FACTION_STANDING_PATH, scriptname, __func__))
      return -1;
   temp->standing_env = faction_runScript(path, "standing", __func__);
   return temp->standing_env == VLUA_NOENV ? -1 : 0;
}

/*
 * Loading.
 */

// Replaces a text field, warning when the element repeats.
static void faction_readText(std::string* field, xmlNodePtr node, const char* func) {
   // An element without text leaves the field as it was.
   const char* s = xml_get(node);
   if (s == nullptr)
      return;
   if (!field->empty())
      WARN_IN(func, _("Node '%s' already loaded and being replaced from '%s' to '%s'"), (const char*)node->name,
              field->c_str(), s);
   *field = s;
}

// Text names a colour; otherwise r, g and b attributes give gamma-encoded components, missing ones
// counting as 0, converted to linear with alpha 1.
static void faction_readColour(Faction* temp, xmlNodePtr node) {
   const char* s = xml_get(node);
   if (s != nullptr) {
      // An unknown name warns in the lookup and leaves the colour zero.
      const glColour* c = col_fromName(s);
      if (c != nullptr)
         temp->colour = *c;
      return;
   }
   const char* comp[3] = {"r", "g", "b"};
   float* out[3] = {&temp->colour.r, &temp->colour.g, &temp->colour.b};
   for (int i = 0; i < 3; i++) {
      xmlChar* v = xmlGetProp(node, BAD_CAST comp[i]);
      double x = v ? strtod((const char*)v, nullptr) : 0.;
      xmlFree(v);
      *out[i] = (float)col_gammaToLinear(x);
   }
   temp->colour.a = 1.f;
}

int faction_parse(Faction* temp, xmlNodePtr parent) {
   // The id is taken before anything is read, so a record dropped for lacking a name still uses up
   // an id.
   temp->id = ++faction_id;
   temp->spawn_env = temp->standing_env = temp->equipper_env = VLUA_NOENV;
   temp->enemies = array_create<int>();
   temp->allies = array_create<int>();
   // These four track repeats; the text fields warn through faction_readText instead.
   int has_spawn = 0, has_standing = 0, has_equip = 0, has_logo = 0;
   char path[FACTION_PATH_MAX];
   const char* func = "faction_parse";

   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      // Warnings name the faction "?" until its name element has been read.
      const char* label = temp->name.empty() ? "?" : temp->name.c_str();
      if (xml_isNode(node, "name"))
         faction_readText(&temp->name, node, func);
      else if (xml_isNode(node, "longname"))
         faction_readText(&temp->longname, node, func);
      else if (xml_isNode(node, "display"))
         faction_readText(&temp->display, node, func);
      else if (xml_isNode(node, "ai"))
         faction_readText(&temp->ai, node, func);
      else if (xml_isNode(node, "player"))
         temp->standing_default = xml_getFloat(node);
      else if (xml_isNode(node, "colour"))
         faction_readColour(temp, node);
      else if (xml_isNode(node, "spawn") || xml_isNode(node, "equip")) {
         // spawn and equip share this branch: a repeat warns, frees the earlier environment and
         // loads the later one.
         int spawn = xml_isNode(node, "spawn");
         int* seen = spawn ? &has_spawn : &has_equip;
         vlua_env* env = spawn ? &temp->spawn_env : &temp->equipper_env;
         if (*seen)
            WARN_IN(func, spawn ? _("Faction '%s' has duplicate 'spawn' tag.")
                                : _("Faction '%s' has duplicate 'equip' tag."),
                    label);
         *seen = 1;
         vlua_freeEnv(*env);
         *env = VLUA_NOENV;
         const char* s = xml_get(node);
         // A path that does not fit leaves the environment empty.
         if (s != nullptr && faction_path(path, spawn ? FACTION_SPAWN_PATH : FACTION_EQUIP_PATH, s, func))
            *env = faction_runScript(path, spawn ? "spawn" : "equip", func);
      } else if (xml_isNode(node, "standing")) {
         if (has_standing)
            WARN_IN(func, _("Faction '%s' has duplicate 'standing' tag."), label);
         has_standing = 1;
         const char* s = xml_get(node);
         if (s != nullptr)
            faction_addStandingScript(temp, s);
      } else if (xml_isNode(node, "logo")) {
         if (has_logo)
            WARN_IN(func, _("Faction '%s' has duplicate 'logo' tag."), label);
         has_logo = 1;
         // A repeated logo frees the earlier textures first; a textless logo element leaves none.
         gl_freeTexture(temp->logo_small);
         gl_freeTexture(temp->logo_tiny);
         temp->logo_small = temp->logo_tiny = nullptr;
         const char* s = xml_get(node);
         if (s == nullptr)
            continue;
         if (faction_path(path, FACTION_LOGO_SMALL, s, func))
            temp->logo_small = gl_newImage(path, 0);
         if (faction_path(path, FACTION_LOGO_TINY, s, func))
            temp->logo_tiny = gl_newImage(path, 0);
      } else if (xml_isNode(node, "known"))
         temp->flags |= FACTION_KNOWN;
      else if (xml_isNode(node, "static"))
         temp->flags |= FACTION_STATIC;
      else if (xml_isNode(node, "invisible"))
         temp->flags |= FACTION_INVISIBLE;
      // "allies" and "enemies" are read by the second pass; anything else is ignored.
   }

   // A nameless record could never be found; the caller frees and drops it.
   if (temp->name.empty()) {
      WARN_IN(func, _("Unable to read data from '%s'"), FACTION_DATA_PATH);
      return -1;
   }
   // Static factions may lack a standing script; their friend and enemy questions then answer
   // false.
   if (temp->standing_env == VLUA_NOENV && !(temp->flags & FACTION_STATIC))
      WARN_IN(func, _("Faction '%s' has no Lua and isn't static!"), temp->name.c_str());
   return 0;
}

// The "name" text of a "faction" element (the last one wins, as in the first pass).
static const char* faction_nodeLastName(xmlNodePtr parent) {
   // Matches faction_readText letting a later name replace an earlier one, so the second pass
   // finds the record the first pass named.
   const char* name = nullptr;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next)
      if (xml_isNode(node, "name") && xml_get(node) != nullptr)
         name = xml_get(node);
   return name;
}

// Appends the faction of each `item` text of each `group` child to the list.
static void faction_parseList(int** list, xmlNodePtr parent, const char* group, const char* item) {
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, group))
         continue;
      for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next)
         if (xml_isNode(cur, item)) {
            const char* s = xml_get(cur);
            // Each name goes through faction_get, which warns on an unknown one.
            array_push_back(list, faction_get(s ? s : ""));
         }
   }
}

// Second pass: the ally and enemy lists.
static void faction_parseSocial(xmlNodePtr parent) {
   // Nodes are matched to records by name again; a nameless node was dropped in the first pass.
   const char* name = faction_nodeLastName(parent);
   if (name == nullptr)
      return; // the first pass warned and dropped it
   Faction* fct = faction_check(faction_get(name), "faction_parseSocial");
   if (fct == nullptr)
      return;
   // The lists are rebuilt from the file, replacing the empty ones faction_parse made.
   array_free(fct->allies);
   array_free(fct->enemies);
   fct->allies = array_create<int>();
   fct->enemies = array_create<int>();
   faction_parseList(&fct->allies, parent, "allies", "ally");
   faction_parseList(&fct->enemies, parent, "enemies", "enemy");
}

// Polls the window events before the next entry; 0 once a quit is requested.
static int faction_goOn(void) {
   // Checking quit before polling makes a request seen in one loop stop every later loop at once.
   if (quit)
      return 0;
   load_pollEvents();
   return !quit;
}

static Faction* faction_newPlayerFaction(void) {
   // Static, invisible and without a standing script, so faction_modPlayerLua leaves its standing
   // alone.
   Faction* f = new Faction;
   f->id = FACTION_PLAYER;
   f->name = "Player";
   f->enemies = array_create<int>();
   f->allies = array_create<int>();
   f->flags = f->flags_default = FACTION_STATIC | FACTION_INVISIBLE;
   return f;
}

// Order matters: logo prefetch, records, listed relations, then symmetry, because relations
// resolve names to ids of records that must already exist.
int factions_load(void) {
   if (faction_stack != nullptr)
      factions_free();
   // The player's faction exists even when the file cannot be read: escorts and
   // the player's side refer to it.
   faction_stack = array_create_size<Faction*>(1);
   // Pushed first, the player's faction sits at index 0.
   array_push_back(&faction_stack, faction_newPlayerFaction());

   xmlDocPtr doc = xml_parsePhysFS(FACTION_DATA_PATH);
   // With an unreadable file only the player's faction exists and -1 is returned.
   if (doc == nullptr)
      return -1;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, "Factions"))
      ERR(_("Malformed %s file: missing root element '%s'"), FACTION_DATA_PATH, "Factions");
   if (root->children == nullptr)
      ERR(_("Malformed %s file: does not contain elements"), FACTION_DATA_PATH);

   // The logos decode on the thread pool while the records are made (uploads in
   // file order, when each record asks for its logo).
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "faction"))
         continue;
      for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
         const char* s = xml_isNode(c, "logo") ? xml_get(c) : nullptr;
         if (s == nullptr)
            continue;
         char path[FACTION_PATH_MAX];
         int n = snprintf(path, sizeof(path), FACTION_LOGO_SMALL, s);
         // n > 0 also rules out a failed or empty format.
         if (n > 0 && n < FACTION_PATH_MAX)
            gl_texPrefetch(path);
         n = snprintf(path, sizeof(path), FACTION_LOGO_TINY, s);
         if (n > 0 && n < FACTION_PATH_MAX)
            gl_texPrefetch(path);
      }
   }

   // First pass: the records.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!faction_goOn())
         break;
      if (!xml_isNode(node, "faction"))
         continue;
      Faction* f = new Faction;
      if (faction_parse(f, node) < 0) {
         // A nameless record could never be looked up: drop it.
         faction_freeOne(f);
         delete f;
         continue;
      }
      // flags_default keeps the flags as read, for factions_reset.
      f->flags_default = f->flags;
      array_push_back(&faction_stack, f);
   }

   // Ends the logo prefetch once every record has asked for its textures.
   gl_texPrefetchEnd();

   // Second pass: relations as listed.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!faction_goOn())
         break;
      if (xml_isNode(node, "faction"))
         faction_parseSocial(node);
   }

   // Third pass: a relation listed on one side holds on both.
   for (int i = 0; i < array_size(faction_stack); i++) {
      if (!faction_goOn())
         break;
      Faction* f = faction_stack[i];
      // Example: if A lists B as an enemy and B does not list A, B gets A added; the copies keep
      // the loop sound when an addition lands in the list being read.
      for (int a : faction_listCopy(f->allies)) {
         Faction* o = faction_check(a, "factions_load");
         if (o != nullptr && !faction_listHas(o->allies, f->id))
            faction_addAlly(o->id, f->id);
      }
      for (int e : faction_listCopy(f->enemies)) {
         Faction* o = faction_check(e, "factions_load");
         if (o != nullptr && !faction_listHas(o->enemies, f->id))
            faction_addEnemy(o->id, f->id);
      }
   }

   xmlFreeDoc(doc);
   LOG(n_("Loaded %d Faction", "Loaded %d Factions", array_size(faction_stack)), array_size(faction_stack));
   return 0;
}

// Deletes every record, the player's included.
void factions_free(void) {
   for (int i = 0; i < array_size(faction_stack); i++) {
      faction_freeOne(faction_stack[i]);
      delete faction_stack[i];
   }
   array_free(faction_stack);
   faction_stack = nullptr;
}

// Puts standings and flags back to their loaded values; the records themselves stay.
void factions_reset(void) {
   for (int i = 0; i < array_size(faction_stack); i++) {
      faction_stack[i]->standing = faction_stack[i]->standing_default;
      faction_stack[i]->flags = faction_stack[i]->flags_default;
   }
}

/*
 * Lookups.
 */

int faction_exists(const char* name) {
   // "Escort" names the player's faction; other names compare exactly, and 0 means none.
   if (name == nullptr)
      return 0;
   if (strcmp(name, "Escort") == 0)
      return FACTION_PLAYER;
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->name == name)
         return faction_stack[i]->id;
   return 0;
}

// faction_exists plus a warning for an unknown name.
int faction_get(const char* name) {
   int id = faction_exists(name);
   if (id == 0)
      WARN(_("Faction '%s' not found in stack."), name ? name : "");
   return id;
}

// A quiet test: no warning for an invalid id.
int faction_isFaction(int f) {
   return f != 0 && faction_record(f) != nullptr;
}

const char* faction_name(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return nullptr;
   // The player's faction is shown and looked up as "Escort".
   if (f == FACTION_PLAYER)
      return "Escort";
   return fct->name.c_str();
}

const char* faction_shortname(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return nullptr;
   if (f == FACTION_PLAYER)
      return "Escort";
   // The display name when set, else the name, translated.
   return _(fct->display.empty() ? fct->name.c_str() : fct->display.c_str());
}

const char* faction_longname(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return nullptr;
   // The long name when set, else the name, translated.
   return _(fct->longname.empty() ? fct->name.c_str() : fct->longname.c_str());
}

glTexture* faction_logoSmall(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct ? fct->logo_small : nullptr;
}

glTexture* faction_logoTiny(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct ? fct->logo_tiny : nullptr;
}

static int faction_knownRecord(int f) {
   // A quiet lookup, unlike faction_isKnown.
   Faction* fct = faction_record(f);
   return fct != nullptr && (fct->flags & FACTION_KNOWN);
}

const glColour* faction_getColour(int f) {
   // Invalid or unknown factions draw as inert; here friend is asked before enemy, while the
   // letter and the symbol ask enemy first, which decides a faction whose script answers yes to
   // both.
   if (f == 0 || !faction_knownRecord(f))
      return &cInert;
   if (f == FACTION_PLAYER || faction_isPlayerFriend(f))
      return &cFriend;
   if (faction_isPlayerEnemy(f))
      return &cHostile;
   return &cNeutral;
}

char faction_getColourChar(int f) {
   // I, H, F and N stand for inert, hostile, friendly and neutral.
   if (f == 0 || !faction_knownRecord(f))
      return 'I';
   if (faction_isPlayerEnemy(f))
      return 'H';
   if (f == FACTION_PLAYER || faction_isPlayerFriend(f))
      return 'F';
   return 'N';
}

const char* faction_getSymbol(int f) {
   // Invalid ids get an empty symbol, unknown factions "? ".
   if (f == 0 || faction_record(f) == nullptr)
      return "";
   if (!faction_knownRecord(f))
      return "? ";
   if (faction_isPlayerEnemy(f))
      return "!! ";
   if (f == FACTION_PLAYER || faction_isPlayerFriend(f))
      return "+ ";
   return "~ ";
}

int faction_isKnown(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct != nullptr && (fct->flags & FACTION_KNOWN);
}

int faction_isDynamic(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct != nullptr && (fct->flags & FACTION_DYNAMIC);
}

int faction_isStatic(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct != nullptr && (fct->flags & FACTION_STATIC);
}

int faction_isInvisible(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct != nullptr && (fct->flags & FACTION_INVISIBLE);
}

vlua_env faction_getEquipper(int f) {
   Faction* fct = faction_check(f, __func__);
   return fct ? fct->equipper_env : VLUA_NOENV;
}

const char* faction_default_ai(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr || fct->ai.empty())
      return nullptr;
   return fct->ai.c_str();
}

double faction_getPlayer(int f) {
   Faction* fct = faction_check(f, __func__);
   // An invalid id reads as the lowest standing.
   return fct ? fct->standing : FACTION_STANDING_MIN;
}

// Calls fname(standing) of the faction's standing script; 0 with the result on
// the stack, -1 (after the warning, nothing pushed) on a Lua error.
FactionStandingStats faction_standingStats;
// Non-zero lets faction_askStanding reuse answers within a step; zero makes every friend or enemy
// question run the script.
int faction_standingCacheOn = 1;

// Takes a standing script's result off the Lua stack as text kept in `text`,
// or "???" with a warning when the script gave no string.
static const char* faction_popStandingText(const Faction* fct, const char* fname, std::string& text) {
   // The text is copied into the caller's static string, so the pointer stays valid until that
   // same function is called again.
   lua_State* L = velkL;
   if (!lua_isstring(L, -1)) {
      WARN(_("Lua script for faction '%s' did not return a string from '%s(...)'."), fct->name.c_str(), fname);
      lua_pop(L, 1);
      return _("???");
   }
   text = lua_tostring(L, -1);
   lua_pop(L, 1);
   return text.c_str();
}

// Pushes fname and the current standing and calls it for one result; on error the message is
// popped and the warning names func.
static int faction_callStanding(const Faction* fct, const char* fname, const char* func) {
   lua_State* L = velkL;
   faction_standingStats.calls++;
   std::chrono::steady_clock::time_point start;
   // The clock is read only while timing is enabled; calls are counted always.
   if (faction_standingStats.timing)
      start = std::chrono::steady_clock::now();
   vlua_getenv(fct->standing_env, fname);
   lua_pushnumber(L, fct->standing);
   int ret = vlua_pcall(fct->standing_env, 1, 1);
   if (faction_standingStats.timing)
      faction_standingStats.seconds +=
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   if (ret != 0) {
      const char* err = lua_tostring(L, -1);
      WARN_IN(func, _("Faction '%s': %s"), fct->name.c_str(), err ? err : "");
      lua_pop(L, 1);
      return -1;
   }
   return 0;
}

// Answers of the friend and enemy questions, kept for one game step. An entry
// counts only for the step, standing and script it was asked with, so a standing
// change drops it at once and every answer stays what the script would say.
struct StandingAnswer {
   // Steps start at 1, so a default entry never matches.
   unsigned int step = 0; // 0: never asked
   // Standing and environment are compared too, so a standing change or a replaced script misses
   // the cache within one step.
   double standing = 0.;
   vlua_env env = VLUA_NOENV;
   int answer = 0;
};
// Index 0 holds friend answers, 1 enemy answers; each vector is indexed by faction id and grown on
// demand.
static std::vector<StandingAnswer> standing_cache[2]; // friend, enemy; by faction id
static unsigned int standing_step = 1;

// Bumping the step invalidates every entry at once without visiting them.
void faction_standingCacheClear(void) {
   standing_step++;
   // Example: after 4294967295 the step wraps to 0; the vectors are emptied and counting restarts
   // at 1.
   if (standing_step == 0) { // after wrapping, entries of step 0 would match
      standing_cache[0].clear();
      standing_cache[1].clear();
      standing_step = 1;
   }
}

static int faction_askStandingRaw(Faction* fct, const char* fname, const char* func, int* clean = nullptr);

// A yes-or-no question to the standing script; false on any failure. which: 0
// friend, 1 enemy (cached per step), -1 uncached.
static int faction_askStanding(int f, const char* fname, const char* func, int which = -1) {
   // No record or no standing script answers false without any call.
   Faction* fct = faction_record(f);
   if (fct == nullptr || fct->standing_env == VLUA_NOENV)
      return 0;
   // Negative ids cannot index the vectors, so they are asked uncached.
   if (which < 0 || !faction_standingCacheOn || f < 0)
      return faction_askStandingRaw(fct, fname, func);
   std::vector<StandingAnswer>& cache = standing_cache[which];
   if ((size_t)f >= cache.size())
      cache.resize(f + 1);
   StandingAnswer& a = cache[f];
   // A hit needs the same step, standing and script environment.
   if (a.step == standing_step && a.standing == fct->standing && a.env == fct->standing_env)
      return a.answer;
   int clean = 0;
   int answer = faction_askStandingRaw(fct, fname, func, &clean);
   if (!clean)
      return answer; // a failing script warns on every question, as uncached
   a.answer = answer;
   a.step = standing_step;
   a.standing = fct->standing;
   a.env = fct->standing_env;
   return a.answer;
}

// Only a boolean result sets *clean; anything else warns and counts as false.
static int faction_askStandingRaw(Faction* fct, const char* fname, const char* func, int* clean) {
   if (faction_callStanding(fct, fname, func) != 0)
      return 0;
   lua_State* L = velkL;
   int ret = 0;
   if (!lua_isboolean(L, -1))
      WARN_IN(func, _("Lua script for faction '%s' did not return a boolean from '%s(...)'."),
              fct->name.c_str(), fname);
   else {
      ret = lua_toboolean(L, -1);
      if (clean != nullptr)
         *clean = 1;
   }
   lua_pop(L, 1);
   return ret;
}

// The player's faction has no standing script, so asking it directly answers false; the colour and
// symbol functions test FACTION_PLAYER before asking.
int faction_isPlayerFriend(int f) {
   return faction_askStanding(f, "faction_player_friend", __func__, 0);
}

int faction_isPlayerEnemy(int f) {
   if (f == FACTION_PLAYER)
      return 0;
   return faction_askStanding(f, "faction_player_enemy", __func__, 1);
}

const char* faction_getStandingText(int f) {
   static std::string text;
   // Answered without any script.
   if (f == FACTION_PLAYER)
      return _("Subordinate");
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr || fct->standing_env == VLUA_NOENV)
      return _("???");
   if (faction_callStanding(fct, "faction_standing_text", __func__) != 0)
      return _("???");
   return faction_popStandingText(fct, "faction_standing_text", text);
}

const char* faction_getStandingBroad(int f, int bribed, int override) {
   static std::string text;
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr || fct->standing_env == VLUA_NOENV)
      return _("???");
   lua_State* L = velkL;
   faction_standingStats.calls++;
   vlua_getenv(fct->standing_env, "faction_standing_broad");
   lua_pushnumber(L, fct->standing);
   lua_pushboolean(L, bribed);
   lua_pushnumber(L, override);
   if (vlua_pcall(fct->standing_env, 3, 1) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN(_("Faction '%s': %s"), fct->name.c_str(), err ? err : "");
      lua_pop(L, 1);
      return _("???");
   }
   return faction_popStandingText(fct, "faction_standing_broad", text);
}

// Pairs with the player ask the other faction's script; other pairs are enemies when either lists
// the other, so A listing B makes areEnemies(B, A) true as well.
int areEnemies(int a, int b) {
   if (a == b)
      return 0;
   if (a == FACTION_PLAYER)
      return faction_isPlayerEnemy(b);
   if (b == FACTION_PLAYER)
      return faction_isPlayerEnemy(a);
   Faction* fa = faction_check(a, __func__);
   if (fa == nullptr)
      return 0;
   Faction* fb = faction_check(b, __func__);
   if (fb == nullptr)
      return 0;
   return faction_listHas(fa->enemies, b) || faction_listHas(fb->enemies, a);
}

// A faction is its own ally; otherwise the same rules as areEnemies, with the ally lists.
int areAllies(int a, int b) {
   if (a == b)
      return 1;
   if (a == FACTION_PLAYER)
      return faction_isPlayerFriend(b);
   if (b == FACTION_PLAYER)
      return faction_isPlayerFriend(a);
   Faction* fa = faction_check(a, __func__);
   if (fa == nullptr)
      return 0;
   Faction* fb = faction_check(b, __func__);
   if (fb == nullptr)
      return 0;
   return faction_listHas(fa->allies, b) || faction_listHas(fb->allies, a);
}

int* faction_getEnemies(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return nullptr;
   // The player's list is rebuilt from the standing scripts on each call and stored in its record,
   // freeing the list an earlier call returned.
   if (f == FACTION_PLAYER) {
      int* list = array_create<int>();
      for (int i = 0; i < array_size(faction_stack); i++)
         if (faction_isPlayerEnemy(faction_stack[i]->id))
            array_push_back(&list, faction_stack[i]->id);
      array_free(fct->enemies);
      fct->enemies = list;
   }
   return fct->enemies;
}

int* faction_getAllies(int f) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return nullptr;
   if (f == FACTION_PLAYER) {
      int* list = array_create<int>();
      for (int i = 0; i < array_size(faction_stack); i++) {
         int id = faction_stack[i]->id;
         // The player's faction counts as its own ally here.
         if (id == FACTION_PLAYER || faction_isPlayerFriend(id))
            array_push_back(&list, id);
      }
      array_free(fct->allies);
      fct->allies = list;
   }
   return fct->allies;
}

// For qsort over faction ids: larger presence in the current system sorts first; equal presences
// compare equal.
int faction_sortCompare(const void* p1, const void* p2) {
   double pa = system_getPresence(cur_system, *(const int*)p1);
   double pb = system_getPresence(cur_system, *(const int*)p2);
   if (pa > pb)
      return -1;
   if (pa < pb)
      return 1;
   return 0;
}

/*
 * Changes.
 */

// Sets or clears one flag bit of a faction.
static int faction_setFlag(int f, unsigned int flag, int state, const char* func) {
   Faction* fct = faction_check(f, func);
   if (fct == nullptr)
      return -1;
   if (state)
      fct->flags |= flag;
   else
      fct->flags &= ~flag;
   return 0;
}

int faction_setInvisible(int f, int state) { return faction_setFlag(f, FACTION_INVISIBLE, state, __func__); }

int faction_setKnown(int f, int state) { return faction_setFlag(f, FACTION_KNOWN, state, __func__); }

// Adds b to a's list; the player's faction takes no listed relations (its
// relations come from its standing).
static void faction_addRelation(int a, int b, int ally, const char* func) {
   // The player's faction refuses listed relations on either side.
   if (a == FACTION_PLAYER || b == FACTION_PLAYER) {
      WARN_IN(func, _("%ld is the player faction"), (long)FACTION_PLAYER);
      return;
   }
   Faction* fa = faction_check(a, func);
   if (fa == nullptr)
      return;
   int** list = ally ? &fa->allies : &fa->enemies;
   // An id already listed is not added again.
   if (!faction_listHas(*list, b))
      array_push_back(list, b);
}

void faction_addEnemy(int a, int b) {
   // A faction cannot be its own enemy, though it can be listed as its own ally.
   if (a == b)
      return;
   faction_addRelation(a, b, 0, __func__);
}

void faction_addAlly(int a, int b) {
   faction_addRelation(a, b, 1, __func__);
}

void faction_rmEnemy(int a, int b) {
   if (a == b)
      return;
   Faction* fa = faction_check(a, __func__);
   if (fa != nullptr)
      faction_listRemove(&fa->enemies, b);
}

void faction_rmAlly(int a, int b) {
   Faction* fa = faction_check(a, __func__);
   if (fa != nullptr)
      faction_listRemove(&fa->allies, b);
}

void faction_clearEnemy(int a) {
   Faction* fa = faction_check(a, __func__);
   if (fa == nullptr)
      return;
   // Takes a out of every enemy's list, then empties a's own; the copy keeps the loop sound while
   // lists change.
   for (int c : faction_listCopy(fa->enemies))
      if (c != a)
         faction_rmEnemy(c, a);
   array_clear(fa->enemies);
}

void faction_clearAlly(int a) {
   Faction* fa = faction_check(a, __func__);
   if (fa == nullptr)
      return;
   // Here a listed as its own ally is also removed from fa->allies during the loop, which the copy
   // makes safe to iterate.
   for (int c : faction_listCopy(fa->allies))
      faction_rmAlly(c, a);
   array_clear(fa->allies);
}

static double faction_clamp(double s) {
   // Keeps a standing between FACTION_STANDING_MIN and FACTION_STANDING_MAX.
   return std::fmin(std::fmax(s, FACTION_STANDING_MIN), FACTION_STANDING_MAX);
}

// Runs the "standing" hook: the faction, the change and, when with_flag is set,
// whether the change spread from an ally or enemy.
static void faction_runHook(int f, double delta, int with_flag, int secondary) {
   // Four slots: faction, change, the optional flag and the sentinel.
   HookParam hparam[4];
   hparam[0].type = HOOK_PARAM_FACTION;
   hparam[0].u.lf = f;
   hparam[1].type = HOOK_PARAM_NUMBER;
   hparam[1].u.num = delta;
   int n = 2;
   if (with_flag) {
      hparam[2].type = HOOK_PARAM_BOOL;
      hparam[2].u.b = secondary;
      n = 3;
   }
   hparam[n].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("standing", hparam);
}

void faction_modPlayerLua(int f, double mod, const char* source, int secondary) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return;
   // Static factions take no change, nor does any faction while player.p is null.
   if ((fct->flags & FACTION_STATIC) || player.p == nullptr)
      return;
   double old = fct->standing;
   double next;
   // Without a standing script the change adds as it is; otherwise faction_hit(old, mod, source,
   // secondary, faction) returns the new standing.
   if (fct->standing_env == VLUA_NOENV)
      next = old + mod;
   else {
      lua_State* L = velkL;
      vlua_getenv(fct->standing_env, "faction_hit");
      lua_pushnumber(L, old);
      lua_pushnumber(L, mod);
      lua_pushstring(L, source);
      lua_pushboolean(L, secondary);
      lua_pushfaction(L, f);
      if (vlua_pcall(fct->standing_env, 5, 1) != 0) {
         const char* err = lua_tostring(L, -1);
         WARN(_("Faction '%s': %s"), fct->name.c_str(), err ? err : "");
         lua_pop(L, 1);
         return;
      }
      next = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
      lua_pop(L, 1);
      // NaN and infinities are no standing: they would escape the clamp.
      if (!std::isfinite(next)) {
         WARN(_("Lua script for faction '%s' did not return a number from 'faction_hit(...)'."),
              fct->name.c_str());
         next = old;
      }
      // The faction may have gone during the call (a script removing dynamic factions).
      if (faction_record(f) != fct)
         return;
   }
   // Also catches old + mod overflowing to infinity on the scriptless path.
   if (!std::isfinite(next))
      next = old;
   fct->standing = faction_clamp(next);
   // Example: standing 10 and faction_hit returning 15 give the hook +5 with the secondary flag
   // and set space_fchg; a clamped result equal to the old standing runs nothing.
   double delta = fct->standing - old;
   if (std::fabs(delta) <= FACTION_CHANGE_EPS)
      return;
   faction_runHook(f, delta, 1, secondary);
   space_fchg = 1;
}

void faction_modPlayer(int f, double mod, const char* source) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return;
   // Copies: the standing scripts may change relations while they run.
   std::vector<int> allies = faction_listCopy(fct->allies);
   // Allies get the same change and enemies its negation, each flagged secondary: +5 for f offers
   // +5 to each ally and -5 to each enemy, which their own scripts may weigh differently.
   std::vector<int> enemies = faction_listCopy(fct->enemies);
   faction_modPlayerLua(f, mod, source, 0);
   for (int a : allies)
      faction_modPlayerLua(a, mod, source, 1);
   for (int e : enemies)
      faction_modPlayerLua(e, -mod, source, 1);
}

void faction_modPlayerRaw(int f, double mod) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return;
   // Non-finite changes are refused before they reach the standing.
   if (!std::isfinite(mod)) {
      WARN(_("Faction '%s': standing change is not a finite number."), fct->name.c_str());
      return;
   }
   // No script and no static test. The hook is told the change asked for, not
   // the clamped one; the standing is clamped before any hook can read it.
   fct->standing = faction_clamp(fct->standing + mod);
   faction_runHook(f, mod, 0, 0);
   space_fchg = 1;
}

void faction_setPlayer(int f, double value) {
   Faction* fct = faction_check(f, __func__);
   if (fct == nullptr)
      return;
   if (!std::isfinite(value)) {
      WARN(_("Faction '%s': standing is not a finite number."), fct->name.c_str());
      return;
   }
   // The hook is told the unclamped difference, as for the raw change.
   double old = fct->standing;
   fct->standing = faction_clamp(value);
   faction_runHook(f, value - old, 0, 0);
   space_fchg = 1;
}

/*
 * Dynamic factions.
 */

int faction_dynAdd(int base, const char* name, const char* display, const char* ai, int clear_allies,
                   int clear_enemies) {
   Faction* f = new Faction;
   // Dynamic factions take fresh ids after every loaded one.
   f->id = ++faction_id;
   f->name = name;
   f->display = display ? display : name;
   if (ai != nullptr)
      f->ai = ai;
   f->enemies = array_create<int>();
   f->allies = array_create<int>();
   // Being static, dynamic factions skip standing changes and are never saved.
   f->flags = FACTION_STATIC | FACTION_INVISIBLE | FACTION_KNOWN | FACTION_DYNAMIC;
   array_push_back(&faction_stack, f);
   // They use the standing script named "static".
   faction_addStandingScript(f, "static");

   // With a valid base the new faction copies its AI unless one is given, its logos, colour and
   // standings, and its relations, made mutual on both sides.
   if (base != 0) {
      Faction* bf = faction_check(base, "faction_dynAdd");
      if (bf != nullptr) {
         if (ai == nullptr)
            f->ai = bf->ai;
         f->logo_small = gl_dupTexture(bf->logo_small);
         f->logo_tiny = gl_dupTexture(bf->logo_tiny);
         for (int a : faction_listCopy(bf->allies)) {
            if (faction_check(a, "faction_dynAdd") == nullptr)
               continue;
            faction_addAlly(f->id, a);
            faction_addAlly(a, f->id);
         }
         for (int e : faction_listCopy(bf->enemies)) {
            if (faction_check(e, "faction_dynAdd") == nullptr)
               continue;
            faction_addEnemy(f->id, e);
            faction_addEnemy(e, f->id);
         }
         // Shared, not copied: faction_freeOne leaves it to the base.
         f->equipper_env = bf->equipper_env;
         f->standing_default = bf->standing_default;
         f->standing = bf->standing;
         f->colour = bf->colour;
      }
   }
   // Clearing runs after copying, so it removes the inherited relations from both sides.
   if (clear_allies)
      faction_clearAlly(f->id);
   if (clear_enemies)
      faction_clearEnemy(f->id);
   return f->id;
}

void factions_clearDynamic(void) {
   // i advances only past kept records, since erasing shifts the next one into place.
   for (int i = 0; i < array_size(faction_stack);) {
      Faction* f = faction_stack[i];
      if (!(f->flags & FACTION_DYNAMIC)) {
         i++;
         continue;
      }
      // Their ids are taken out of other factions' lists before the record is freed.
      faction_clearEnemy(f->id);
      faction_clearAlly(f->id);
      faction_freeOne(f);
      delete f;
      array_erase(&faction_stack, &faction_stack[i], &faction_stack[i + 1]);
   }

   // A checking pass: a dynamic faction left or a relation to a vanished id warns;
   // faction_getEnemies and faction_getAllies also rebuild the player's lists here.
   for (int i = 0; i < array_size(faction_stack); i++) {
      Faction* f = faction_stack[i];
      const char* lname = faction_longname(f->id);
      if (f->flags & FACTION_DYNAMIC) {
         WARN(_("Failed to remove dynamic faction: %s (FID %ld)"), lname, (long)f->id);
         continue;
      }
      const int* enemies = faction_getEnemies(f->id);
      for (int j = 0; j < array_size(enemies); j++)
         if (!faction_isFaction(enemies[j]))
            WARN(_("Faction '%ld' is not a valid faction, but still enemies with faction: %s (FID %ld)"),
                 (long)enemies[j], lname, (long)f->id);
      const int* allies = faction_getAllies(f->id);
      for (int j = 0; j < array_size(allies); j++)
         if (!faction_isFaction(allies[j]))
            WARN(_("Faction '%ld' is not a valid faction, but still allies with faction: %s (FID %ld)"),
                 (long)allies[j], lname, (long)f->id);
   }
}

/*
 * Saved games.
 */

#define PFACTION_CHECK(expr, what)              \
   do {                                         \
      if ((expr) < 0)                           \
         goto fail;                             \
   } while (0)

// Writes the standing and known flag of each faction except the player's and the static ones,
// dynamic ones included among the static.
int pfaction_save(xmlTextWriterPtr writer) {
   char buf[64];
   PFACTION_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "factions"), "create start element");
   for (int i = 0; i < array_size(faction_stack); i++) {
      const Faction* f = faction_stack[i];
      // Dynamic factions are static too, so never saved.
      if (f->id == FACTION_PLAYER || (f->flags & FACTION_STATIC))
         continue;
      PFACTION_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "faction"), "create start element");
      PFACTION_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST f->name.c_str()),
                     "write element attribute");
      // Standings are written with six decimals.
      snprintf(buf, sizeof(buf), "%f", f->standing);
      PFACTION_CHECK(xmlTextWriterWriteElement(writer, BAD_CAST "standing", BAD_CAST buf),
                     "write element");
      if (f->flags & FACTION_KNOWN) {
         PFACTION_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "known"), "create start element");
         PFACTION_CHECK(xmlTextWriterEndElement(writer), "create end element");
      }
      PFACTION_CHECK(xmlTextWriterEndElement(writer), "create end element");
   }
   PFACTION_CHECK(xmlTextWriterEndElement(writer), "create end element");
   return 0;
// A failure at any step lands here with elements left open.
fail:
   // The saved-game writer drops the document and keeps the previous save.
   WARN(_("xmlw: unable to write the faction standings"));
   return -1;
}

// One saved "faction" element.
static void pfaction_loadOne(xmlNodePtr node) {
   // Unknown names were reported by faction_get and are skipped.
   xmlChar* name = xmlGetProp(node, BAD_CAST "name");
   if (name == nullptr)
      return;
   int id = faction_get((const char*)name);
   xmlFree(name);
   if (id == 0)
      return;
   Faction* fct = faction_check(id, "pfaction_load");
   if (fct == nullptr)
      return;
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (xml_isNode(cur, "standing")) {
         // Static factions keep their standing; the known flag still applies to them.
         if (fct->flags & FACTION_STATIC)
            continue;
         double s = xml_getFloat(cur);
         // A saved game is outside input: a standing must stay within range.
         if (!std::isfinite(s)) {
            WARN_IN("pfaction_load", _("Faction '%s': saved standing '%s' is not a number, ignoring it."),
                    fct->name.c_str(), xml_get(cur));
            continue;
         }
         fct->standing = faction_clamp(s);
      } else if (xml_isNode(cur, "known"))
         fct->flags |= FACTION_KNOWN;
   }
}

int pfaction_load(xmlNodePtr parent) {
   // A null parent gives -1; otherwise every factions child is read and the result is 0.
   if (parent == nullptr)
      return -1;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "factions"))
         continue;
      for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next)
         if (xml_isNode(cur, "faction"))
            pfaction_loadOne(cur);
   }
   return 0;
}
