// The spaceport bar: the characters met there (mission givers, and the
// characters running missions and events place), the bar's offered missions,
// and the bar tab of the landing window.
#pragma once

#include <string>

struct glTexture;
struct Mission;

enum NPCType {
   NPC_TYPE_NULL = 0,
   NPC_TYPE_GIVER = 1,   // offers a bar mission: approaching runs its "accept"
   NPC_TYPE_MISSION = 2, // placed by a running mission
   NPC_TYPE_EVENT = 3,   // placed by a running event
};

// One bar character.
struct NPC {
   unsigned int id = 0;  // unique for the whole run, from 1
   int type = NPC_TYPE_NULL;
   int priority = 50;    // smaller first; 50 or less draws the exclamation mark
   std::string name;
   glTexture* portrait = nullptr;   // a share
   glTexture* background = nullptr; // a share, or none until first shown
   std::string desc;
   unsigned int parent = 0; // mission or event id
   std::string func;        // Lua function of the parent run on approach
};

extern NPC* npc_array;                // Array, none when empty
extern unsigned int npc_array_idgen;  // last id handed out
extern Mission* npc_missions;         // Array of this landing's bar offers
extern glTexture* mission_portrait;   // the "News" cell's picture while the bar is open

// Order of the bar: priority, then name byte-wise, then id.
int npc_compare(const NPC* a, const NPC* b);
// Makes the bar offers of a landing and their givers (the landing window calls it).
void npc_genOffers(int faction, const char* planet, const char* sysname);
// Adds the giver of an offered mission; its id, 0 when none was added.
unsigned int npc_add_giver(Mission* misn);
// Characters of running missions and events (approaching one calls func of its
// parent with the character's id). The portrait and background (none allowed)
// are texture shares the store takes over. Their id, 0 when refused: outside a
// landing nothing is kept.
unsigned int npc_add_mission(unsigned int mid, const char* func, const char* name, int priority,
                             glTexture* portrait, const char* desc, glTexture* background);
unsigned int npc_add_event(unsigned int evt, const char* func, const char* name, int priority,
                           glTexture* portrait, const char* desc, glTexture* background);
// The picture a script names: "gfx/portraits/<name>" when that file exists, else
// the name as a path (a share; none when the path is too long).
glTexture* npc_texture(const char* name);
// Removes one character of that mission or event: 0, or -1 when the id is not one
// of its characters (the bindings raise "Invalid NPC ID!").
int npc_rm_mission(unsigned int id, unsigned int mid);
int npc_rm_event(unsigned int id, unsigned int evt);
// Removes every character of a mission or an event.
int npc_rm_parentMission(unsigned int mid);
int npc_rm_parentEvent(unsigned int evt);
// A character's background, chosen at random on first use; none outside the store.
glTexture* npc_getBackground(int index);
void npc_free(NPC* npc);
// Frees every character and every offer left.
void npc_clear(void);
// Sorts the bar characters.
void npc_sort(void);
// Rebuilds the bar's list when the landing window is complete with a bar tab.
void bar_genListIfLoaded(void);

// The bar tab.
void bar_open(unsigned int wid);
void bar_genList(unsigned int wid);
void bar_update(unsigned int wid, const char* str);
void bar_approach(unsigned int wid, const char* str);
void bar_close(unsigned int wid, const char* str);
