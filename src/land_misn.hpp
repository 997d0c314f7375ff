// The mission computer tab of the landing window: this landing's computer
// offers beside the embedded galaxy map that marks their systems.
#pragma once

struct Mission;

// The index of StarSystem::marker_counts that counts the computer's offers.
#define MISN_COMPUTER_COUNT 4

extern Mission* mission_computer; // the offers (owned), none when there are none
extern int mission_ncomputer;
extern int mission_map_minimal;   // the "Minimal Mode" box, kept across landings
extern int map_clicked;           // 1 while a map click refreshes the tab

// Makes this landing's computer offers (the landing window calls it).
void misn_genOffers(int faction, const char* planet, const char* sysname);
// Cleans up and frees the offers left (end of a landing).
void misn_clearOffers(void);

void misn_open(unsigned int wid);
void misn_genList(unsigned int wid, int first);
void misn_update(unsigned int wid, const char* str);
void misn_accept(unsigned int wid, const char* str);
void misn_currentList(unsigned int wid, const char* str);
void misn_chkMinimal(unsigned int wid, const char* str);
void misn_close(unsigned int wid, const char* str);
