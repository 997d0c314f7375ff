// The ship computer's Cargo, Missions and Standings tabs (their builders,
// info_openCargo, info_openMissions and info_openStandings, are in info.hpp).
#pragma once

// The faction ids listed on the Standings tab, in list order (an Array, none
// while the window is closed).
extern int* info_factions;

// Cargo: the list of the hold ("*" marks mission cargo, "None" when empty), its
// selection and the Jettison button.
void cargo_genList(unsigned int wid);
void cargo_update(unsigned int wid, const char* str);
void cargo_jettison(unsigned int wid, const char* str);

// Missions: the list of accepted missions (white when they mark the system
// selected on the map), its selection and the Abort button.
void mission_menu_genList(unsigned int wid, int first);
void mission_menu_update(unsigned int wid, const char* str);
void mission_menu_abort(unsigned int wid, const char* str);

// Standings.
void standings_update(unsigned int wid, const char* str);
void standings_close(unsigned int wid, const char* str);
// A standing as the tab shows it: rounded half away from zero.
int info_standingRound(double standing);

// Ship log: both lists ("All" and the logs, then the chosen log's lines), their
// selection, "View Entry" (also a double click on a line) and "Add Entry".
void shiplog_menu_genList(unsigned int wid, int first);
void shiplog_menu_update(unsigned int wid, const char* str);
void info_shiplogView(unsigned int wid, const char* str);
void info_shiplogAdd(unsigned int wid, const char* str);
// The row of "lstLogs" whose lines are shown.
int info_shiplogSelected(void);
