// Lists: a vertical column of text rows, one of them selected, with a scroll
// bar when the rows do not fit.
#pragma once
#include "tk/widget.hpp"

struct WidgetListData {
   char** options = nullptr;      // malloc'd array of malloc'd rows; the widget frees them all
   int noptions = 0;
   int selected = -1;             // -1 only for an empty list
   int pos = 0;                   // first visible row
   WidgetCallback fptr = nullptr;  // after every selection move
   WidgetCallback dfptr = nullptr; // double click that keeps the selection
   int height = 0;                // noptions × row height, or 0 when all rows fit
};

// Adds a list of n rows; `items` is a malloc'd array of malloc'd strings, both
// given to the widget (freed by it, also when the list cannot be added). The height shrinks to whole rows plus 2 pixels.
void window_addList(unsigned int wid, int x, int y, int w, int h, const char* name, char** items, int nitems,
                    int defitem, WidgetCallback call, WidgetCallback rmcall);
Widget* lst_getWgt(unsigned int wid, const char* name);
// The selected row's text (owned by the widget), null when nothing is selected.
const char* toolkit_getList(unsigned int wid, const char* name);
int toolkit_getListPos(unsigned int wid, const char* name);
void toolkit_setListPos(unsigned int wid, const char* name, int pos);
void toolkit_setList(unsigned int wid, const char* name, const char* value);
int toolkit_getListOffset(unsigned int wid, const char* name);
void toolkit_setListOffset(unsigned int wid, const char* name, int off);
