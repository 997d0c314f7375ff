// The options window.
#pragma once
extern unsigned int opt_wid;  // the options window, 0 when closed
void opt_resize(void);
