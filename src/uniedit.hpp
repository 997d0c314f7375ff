// The developer's universe editor.
#pragma once

// Button callback of the editors menu: opens the editor.
void uniedit_open(unsigned int wid, const char* str);
