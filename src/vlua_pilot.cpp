// Lua type and library "pilot" (not built yet: the least its callers need).
#include "vlua_pilot.hpp"

#include "gettext.hpp"
#include "pilot.hpp"

Pilot* luaL_validpilot(lua_State* L, int ind) {
   // No script can hold a pilot value yet, so none names a live pilot.
   (void)ind;
   luaL_error(L, "%s", _("Pilot is invalid."));
   return nullptr;
}
