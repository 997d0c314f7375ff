// The Lua console (not built yet: the least its callers need).
#include "console.hpp"

int cli_init(void) {
   return 0;
}
void cli_exit(void) {
}
