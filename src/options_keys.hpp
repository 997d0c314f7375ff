// The options window's input tab: the key-binding editor.
#pragma once

// Builds the input tab in the given tab page.
void opt_keybinds(unsigned int wid);
