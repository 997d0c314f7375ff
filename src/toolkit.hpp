// Window-and-widget toolkit: windows, widgets, focus and modal dialogues.
#pragma once

extern int toolkit_open;  // set while any toolkit window is open
extern int dialogue_open; // number of running modal dialogue loops

int toolkit_init(void);
void toolkit_exit(void);
void toolkit_update(void);
void toolkit_render(double dt);
void toolkit_reposition(void);
