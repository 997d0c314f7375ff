// Script variables (not built yet: the least its callers need).
#include "vlua_var.hpp"

void var_cleanup(void) {
}
