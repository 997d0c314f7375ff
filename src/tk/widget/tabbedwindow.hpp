// Tabbed windows: a bar of named tabs over one hidden sub-window per tab.
#pragma once

// Not built yet beyond what the toolkit's re-placement reads: widgets of this
// kind cannot be added.
struct WidgetTabbedWindowData {
   int ntabs = 0;
   unsigned int* windows = nullptr; // Array of one sub-window id per tab
};
