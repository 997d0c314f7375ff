// Tabbed windows: a bar of named tabs over one hidden sub-window per tab; the
// active page is drawn by the widget and gets its window's events.
#pragma once
#include <string>
#include <vector>

#include "tk/widget.hpp"

#define TAB_TOP 1    // tab bar along the widget's top edge
#define TAB_BOTTOM 0 // tab bar along its bottom edge

typedef void (*TabWinChange)(unsigned int wid, const char* wgtname, int old_tab, int new_tab);

struct WidgetTabbedWindowData {
   int ntabs = 0;
   std::vector<std::string> tabnames; // captions
   std::vector<unsigned int> windows; // one sub-window id per tab
   int active = 0;
   int tabpos = TAB_BOTTOM;
   const glFont* font = nullptr;
   std::vector<int> namelength;     // printed width of each caption
   TabWinChange onChange = nullptr;
};

// Adds the widget and its pages; returns the page window ids (owned by the widget).
unsigned int* window_addTabbedWindow(unsigned int wid, int x, int y, int w, int h, const char* name, int ntabs,
                                     const char** tabnames, int tabpos);
Widget* tab_getWgt(unsigned int wid, const char* name);
int window_tabWinGetActive(unsigned int wid, const char* name);
void window_tabWinSetActive(unsigned int wid, const char* name, int active);
void window_tabWinOnChange(unsigned int wid, const char* name, TabWinChange onChange);
int window_tabWinGetBarWidth(unsigned int wid, const char* name);
// Changes a tab's caption; its page keeps the window name it was made with (a
// bar whose captions repeat another live bar's gives its pages names of its own).
void window_tabWinSetTabName(unsigned int wid, const char* name, int tab, const char* caption);
