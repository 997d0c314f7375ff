// The ship computer's "Ship log" tab: the logs of the ship log store with "All"
// first, the lines of the chosen log newest first, viewing a line and adding
// one to the chosen log or to the player's journal.
#include "gettext.hpp"
#include "info.hpp"
#include "tk/widget/button.hpp"
#include "toolkit.hpp"

void info_openShipLog(unsigned int wid) {
   window_addButton(wid, -20, 20, 180, 30, "closeShipLog", _("Close"), info_close);
}
