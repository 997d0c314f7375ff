// The developer's map outfit editor.
#include "mapedit.hpp"

#include "gettext.hpp"
#include "log.hpp"

// Stand-in until the editors are built.
void mapedit_open(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   LOG(_("The editor is not available yet."));
}
