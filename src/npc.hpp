// Spaceport bar characters: mission givers, and characters that running missions
// and events place in the bar while the player is landed.
#pragma once

struct Mission;
struct glTexture;

// The bar offers of the current landing (an Array of records, none outside landings).
extern Mission* npc_missions;

// Adds the giver character of an offered bar mission; its id, 0 when none was added.
unsigned int npc_add_giver(Mission* misn);
// Adds a mission's own character (approaching it calls func of that mission with the
// character's id). The portrait and background are texture shares it takes over.
// Returns the new id, 0 when the player is not landed (nothing is kept).
unsigned int npc_add_mission(unsigned int mid, const char* func, const char* name, int priority,
                             glTexture* portrait, const char* desc, glTexture* background);
// Removes the mission character of that id and parent: 0 removed, -1 none such.
int npc_rm_mission(unsigned int id, unsigned int mid);
// Removes every character of a mission.
int npc_rm_parentMission(unsigned int mid);
// Sorts the bar characters.
void npc_sort(void);
// Rebuilds the bar's list when the landing window is up with a bar tab.
void bar_genListIfLoaded(void);
