// The options window's input tab.
#include "options_keys.hpp"

// Stand-in until options_keys is built.
void opt_keybinds(unsigned int wid) {
   (void)wid;
}
