// The developer's map outfit editor.
#pragma once

// Button callback of the editors menu: opens the editor.
void mapedit_open(unsigned int wid, const char* str);
