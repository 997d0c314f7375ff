// The developer's universe editor.
#include "uniedit.hpp"

#include "gettext.hpp"
#include "log.hpp"

// Stand-in until the editors are built.
void uniedit_open(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   LOG(_("The editor is not available yet."));
}
