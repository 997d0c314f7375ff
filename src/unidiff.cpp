// Universe modifications (not built yet: the least its callers need).
#include "unidiff.hpp"

int diff_loadAvailable(void) {
   return 0;
}
void diff_free(void) {
}
