// The find dialogue "wdwFind": searches what the player knows for a system, a
// planet, or the places selling an outfit or a ship, and shows the chosen one
// on the star map (selected, route planned, centred).
#pragma once

struct Planet;
struct StarSystem;

// One place found.
struct MapFind {
   Planet* pnt = nullptr;       // the planet (planet, outfit and ship searches)
   StarSystem* sys = nullptr;
   char display[1024] = "";     // the line shown
   int jumps = 0;               // from the current system; 10000 without a route
   double distance = 0.;        // game units; 1,000,000 without a route
};

// Which kind is searched; exactly one is set. Kept between openings.
extern int map_find_systems, map_find_planets, map_find_outfits, map_find_ships;

// Opens the dialogue over the calling window (the star map's Find button and
// '/', the shops' find buttons).
void map_inputFind(unsigned int parent, const char* str);
void map_findSearch(unsigned int wid, const char* str);
void map_findClose(unsigned int wid, const char* str);
void map_find_check_update(unsigned int wid, const char* str);
// Fills one result: jumps, distance and the line.
void map_findAccumulateResult(MapFind* found, int n, StarSystem* sys, Planet* pnt);
// The order of results: fewer jumps, shorter distance, then the system's name.
int map_sortCompare(const void* p1, const void* p2);
void map_findDisplayMark(unsigned int wid, const char* str);
void map_addOutfitDetailFields(unsigned int wid, int x, int y, int w, int h);
void map_showOutfitDetail(unsigned int wid, const char* wgtname, int x, int y, int w, int h);
// The last search's results (sorted) and their count, for tests.
const MapFind* map_findResults(int* n);
