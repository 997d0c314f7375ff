// Factions and the player's standing: the factions of "faction.xml", their names,
// colours, logos and relations, the dynamic factions scripts create at run time,
// and the player's standing with each, weighed and named by per-faction scripts.
#pragma once

#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "colour.hpp"
#include "vlua.hpp"

struct glTexture;

// Id of the player's own faction (escorts and pilots on the player's side).
#define FACTION_PLAYER 1

// Faction flags (bits of Faction::flags).
#define FACTION_STATIC (1u << 0)    // standing never changes through the scripts; not saved
#define FACTION_INVISIBLE (1u << 1) // left out of the standings list
#define FACTION_KNOWN (1u << 2)     // the player knows the faction
#define FACTION_DYNAMIC (1u << 3)   // made by a script; removed on the next system entry

// Standings stay within these bounds.
#define FACTION_STANDING_MIN (-100.)
#define FACTION_STANDING_MAX (100.)

struct Faction {
   int id = 0;
   std::string name;     // internal name, never translated
   std::string longname; // empty: none
   std::string display;  // empty: none
   std::string ai;       // default AI profile; empty: none
   glTexture* logo_small = nullptr; // one share each
   glTexture* logo_tiny = nullptr;
   glColour colour{0.f, 0.f, 0.f, 0.f};
   int* enemies = nullptr; // Array of faction ids
   int* allies = nullptr;  // Array of faction ids
   double standing_default = 0.;
   double standing = 0.;
   vlua_env spawn_env = VLUA_NOENV;
   vlua_env standing_env = VLUA_NOENV;
   vlua_env equipper_env = VLUA_NOENV; // shared, not owned, by a dynamic faction
   unsigned int flags = 0;
   unsigned int flags_default = 0;
};

// Every faction in creation order: the player's, the loaded ones, the dynamic ones.
// Ids are not indices: look a faction up by scanning for its id.
extern Faction** faction_stack;
// The last id given; never reset, so no id is reused during a run.
extern int faction_id;

/*
 * Loading, lifetime and saved games.
 */
int factions_load(void);
void factions_free(void);
int faction_parse(Faction* temp, xmlNodePtr parent);
int faction_addStandingScript(Faction* temp, const char* scriptname);
void faction_freeOne(Faction* f);
void factions_reset(void);
void factions_clearDynamic(void);
int pfaction_save(xmlTextWriterPtr writer);
int pfaction_load(xmlNodePtr parent);

/*
 * Lookups.
 */
int faction_get(const char* name);
// Like faction_get without the warning: 0 when no faction has the name.
int faction_exists(const char* name);
int faction_isFaction(int f);
const char* faction_name(int f);
const char* faction_shortname(int f);
const char* faction_longname(int f);
glTexture* faction_logoSmall(int f);
glTexture* faction_logoTiny(int f);
const glColour* faction_getColour(int f);
char faction_getColourChar(int f);
const char* faction_getSymbol(int f);
int faction_isKnown(int f);
int faction_isDynamic(int f);
int faction_isStatic(int f);
int faction_isInvisible(int f);
vlua_env faction_getEquipper(int f);
const char* faction_default_ai(int f);
double faction_getPlayer(int f);
// The word for the player's standing; valid until the next call.
const char* faction_getStandingText(int f);
// The word for a pilot's attitude in the comm window: the faction script's
// answer for the standing, a bribe and the pilot's override (-1, 0, 1); "???"
// on any failure. Valid until the next call.
const char* faction_getStandingBroad(int f, int bribed, int override);
int faction_isPlayerFriend(int f);
// Calls made to standing scripts and, while timing is set, the seconds spent in
// them: the observation point of the hostility benchmark.
struct FactionStandingStats {
   unsigned long long calls = 0;
   double seconds = 0.;
   int timing = 0;
};
extern FactionStandingStats faction_standingStats;
// The friend and enemy answers are kept for one game step (1, the default) or
// asked every time (0). Results are the same either way.
extern int faction_standingCacheOn;
// Starts a new step of the answer cache (every game step does).
void faction_standingCacheClear(void);
int faction_isPlayerEnemy(int f);
int areEnemies(int a, int b);
int areAllies(int a, int b);
// Borrowed Arrays of ids: do not keep them across a change. For the player's
// faction they are rebuilt at each call.
int* faction_getEnemies(int f);
int* faction_getAllies(int f);
// Sorts faction ids by their presence in the current system, largest first.
int faction_sortCompare(const void* p1, const void* p2);

/*
 * Changes.
 */
int faction_setInvisible(int f, int state);
int faction_setKnown(int f, int state);
void faction_addEnemy(int a, int b);
void faction_addAlly(int a, int b);
void faction_rmEnemy(int a, int b);
void faction_rmAlly(int a, int b);
void faction_clearEnemy(int a);
void faction_clearAlly(int a);
void faction_modPlayer(int f, double mod, const char* source);
void faction_modPlayerLua(int f, double mod, const char* source, int secondary);
void faction_modPlayerRaw(int f, double mod);
void faction_setPlayer(int f, double value);
// Creates a dynamic faction (the caller has checked that the name is free). base
// 0: none; display and ai may be null.
int faction_dynAdd(int base, const char* name, const char* display, const char* ai, int clear_allies,
                   int clear_enemies);
