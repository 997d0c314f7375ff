// Landing and the spaceport (not built yet: the least its callers need).
#include "land.hpp"

int landed = 0;
Planet* land_planet = nullptr;
static void land_mapTabs(const Planet* p);

void land_cleanup(void) {
   landed = 0;
   land_planet = nullptr;
   land_takeoff = 0;
   last_window = 0;
   land_mapTabs(nullptr);
}
void npc_clear(void) {
}

// Stand-in: records the landing only (no landing window).
void land(Planet* p, int loaded) {
   (void)loaded;
   landed = 1;
   land_planet = p;
   land_mapTabs(p);
}

void land_updateTabs(void) {}

// Stand-in until the landing window is built: the tab positions follow the
// planet's services as the window would lay them out, and changing tabs only
// records the tab shown.
int land_takeoff = 0;
unsigned int land_wid = 0;
int land_windowsMap[LAND_NUMWINDOWS] = {0, -1, -1, -1, -1, -1, -1};
int last_window = 0;

static void land_mapTabs(const Planet* p) {
   static const unsigned int need[LAND_NUMWINDOWS] = {
      0,
      PLANET_SERVICE_BAR,
      PLANET_SERVICE_MISSIONS,
      PLANET_SERVICE_OUTFITS,
      PLANET_SERVICE_SHIPYARD,
      PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD,
      PLANET_SERVICE_COMMODITY,
   };
   int pos = 0;
   land_windowsMap[0] = pos++;
   for (int i = 1; i < LAND_NUMWINDOWS; i++)
      land_windowsMap[i] = (p != nullptr && (p->services & need[i])) ? pos++ : -1;
}

void land_changeTab(unsigned int wid, const char* wgt, int old, int tab) {
   (void)wid;
   (void)wgt;
   (void)old;
   for (int i = 0; i < LAND_NUMWINDOWS; i++)
      if (land_windowsMap[i] == tab)
         last_window = i;
}
