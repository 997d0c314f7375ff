// The planet and jump editors of the star-system editor: windows over the first
// entry of its selection. Not built yet (docs/stand-ins.md).
#include "gettext.hpp"
#include "log.hpp"
#include "sysedit.hpp"

void sysedit_editPnt(void) {
   LOG(_("The planet editor is not available yet."));
}

void sysedit_editJump(void) {
   LOG(_("The jump editor is not available yet."));
}
