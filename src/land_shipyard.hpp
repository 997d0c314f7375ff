// The shipyard tab of the landing window.
#pragma once

// Builds the shipyard tab in a tab sub-window.
void shipyard_open(unsigned int wid);
// Refreshes the shipyard tab.
void shipyard_update(unsigned int wid, const char* str);
// Frees the ship list and forgets the selection (end of a landing).
void shipyard_cleanup(void);
