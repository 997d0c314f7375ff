// The objective display: missions' lists of steps (a title and items, one of
// them active), word-wrapped, sorted, identical lists merged into one entry
// with a count, drawn in the box the GUI script places.
#pragma once
#include <string>
#include <vector>

struct Mission;

struct OSD {
   const Mission* owner = nullptr;
   unsigned int id = 0;
   int priority = 0;
   std::string title;
   std::vector<std::string> items;                 // a tab starts a sub-item
   std::vector<std::vector<std::string>> wrapped;  // display lines per item
   int active = 0;
};

unsigned int osd_create(const Mission* owner, const char* title, int nitems, const char** items, int priority);
int osd_destroy(unsigned int id);
int osd_active(unsigned int id, int index);
OSD* osd_get(unsigned int id);
const char* osd_getTitle(unsigned int id);
const std::vector<std::string>* osd_getItems(unsigned int id);
int osd_getActive(unsigned int id);
void osd_setup(int x, int y, int w, int h);
void osd_exit(void);
void osd_render(void);

// Read-outs of the layout (for tests and the GUI): the box height drawn, the
// lines that fit, whether lists were shortened to their active items, and the
// texts the last osd_render printed, in order.
extern int osd_rh, osd_lines, osd_abbreviated;
extern std::vector<std::string> osd_lastPrinted;
// 1 while the owner mission has a marker in the current system: its items are
// drawn in orange.
int osd_ownerMarked(const Mission* owner);
