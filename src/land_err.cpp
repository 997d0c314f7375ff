// The shops' refusal dialogue: each action kind has its checks, which record
// every reason against the action; when any was recorded, one alert lists them
// all and the action does not happen. Also the shops' shared money clamp.
#include "land_err.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "gettext.hpp"
#include "land.hpp"
#include "land_outfits.hpp"
#include "land_shipyard.hpp"
#include "land_trade.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "toolkit.hpp"

namespace {

// The reasons, one per line; cut at 1023 characters.
char errorlist[1024];
// The characters written so far, capped at 1023 so that appending never runs past the buffer.
size_t errorlist_len = 0;
// Stays null until the first reason is recorded, even though errorlist may hold old text. It is
// how land_errDialogue and land_errList tell that a reason exists.
const char* errorlist_ptr = nullptr; // null until the first reason

// The already-aboard reason is recorded, but the cargo check still follows. A name with no owned
// ship stops after that first check.
void land_errSwapEquipment(const char* name) {
   Pilot* ship = player_getShip(name);
   if (player.p->name == name)
      land_errDialogueBuild(_("You're already onboard the %s."), name);
   if (ship == nullptr)
      return;
   // Counted wide: both holds may be overfilled, and their difference is no int.
   const long long room = pilot_cargoTotals(ship).capacity;
   const long long carried = pilot_cargoTotals(player.p).carried;
   if (room < carried) {
      const long long n = carried - ship->cargo_free;
      land_errDialogueBuild(n_("You have %lld tonne more cargo than the new ship can hold.",
                               "You have %lld tonnes more cargo than the new ship can hold.", (uint64_t)n),
                            n);
   }
}

void land_errSwap(const char* name) {
   const Ship* s = ship_get(name);
   if (s == nullptr)
      return;
   // Example: a new hull with 50 t of cargo space while 80 t is carried gives diff 30 and the text
   // "30 t more".
   const double diff = (double)pilot_cargoTotals(player.p).carried - s->cargo;
   if (diff > 0.)
      land_errDialogueBuild(n_("You have %G t more cargo than the new ship can hold.",
                               "You have %G t more cargo than the new ship can hold.", (uint64_t)diff),
                            diff);
}

void land_errSellCommodity(const char* name) {
   for (int i = 0; i < array_size(player.p->commodities); i++) {
      const PilotCommodity& pc = player.p->commodities[i];
      // Only the first entry with id 0 whose commodity has this name counts. A nonzero quantity
      // allows the sale; zero, or no such entry, records the reason.
      if (pc.id == 0 && pc.commodity != nullptr && pc.commodity->name == name) {
         if (pc.quantity != 0)
            return;
         break;
      }
   }
   land_errDialogueBuild("%s", _("You can't sell something you don't have!"));
}

} // namespace

// Returns "" while no reason has been recorded since the last reset.
const char* land_errList(void) {
   return errorlist_ptr != nullptr ? errorlist : "";
}

void land_errDialogueBuild(const char* fmt, ...) {
   if (fmt == nullptr)
      return;
   char reason[1024];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(reason, sizeof(reason), fmt, ap);
   va_end(ap);
   // The first reason is copied as it is, and later ones are appended after a newline. snprintf
   // returns the length it wanted, so the length is clamped. Example: 1020 characters held and a
   // 6-character reason: only "\nab" fits, 7 is returned, and the length becomes 1023, so later
   // reasons are dropped.
   if (errorlist_ptr == nullptr) {
      int n = snprintf(errorlist, sizeof(errorlist), "%s", reason);
      errorlist_len = (n < 0) ? 0 : std::min<size_t>((size_t)n, sizeof(errorlist) - 1);
   } else if (errorlist_len < sizeof(errorlist) - 1) {
      int n = snprintf(&errorlist[errorlist_len], sizeof(errorlist) - errorlist_len, "\n%s", reason);
      if (n > 0)
         errorlist_len = std::min<size_t>(errorlist_len + (size_t)n, sizeof(errorlist) - 1);
   }
   errorlist_ptr = errorlist;
}

int land_errDialogue(const char* name, const char* type) {
   // The list is reset before any check runs, so reasons from an earlier call never leak into this
   // one.
   errorlist_ptr = nullptr;
   errorlist_len = 0;
   errorlist[0] = '\0';
   // A missing name, type or player pilot allows the action without checks.
   if (name == nullptr || type == nullptr || player.p == nullptr)
      return 0;
   if (strcmp(type, "tradeShip") == 0)
      shipyard_canTrade(name);
   else if (strcmp(type, "buyShip") == 0)
      shipyard_canBuy(name, land_planet);
   else if (strcmp(type, "swapEquipment") == 0)
      land_errSwapEquipment(name);
   else if (strcmp(type, "swap") == 0)
      land_errSwap(name);
   else if (strcmp(type, "sellShip") == 0) {
      if (player.p->name == name)
         land_errDialogueBuild("%s", _("You can't sell the ship you're piloting!"));
   } else if (strcmp(type, "buyOutfit") == 0)
      outfit_canBuy(name, land_planet);
   else if (strcmp(type, "sellOutfit") == 0)
      outfit_canSell(name);
   else if (strcmp(type, "buyCommodity") == 0) {
      Commodity* c = commodity_get(name);
      if (c != nullptr)
         commodity_canBuy(c);
   } else if (strcmp(type, "sellCommodity") == 0)
      land_errSellCommodity(name);
   else
      return 0;
   // An unknown type returned 0 above without running checks. Otherwise all recorded reasons go
   // into one alert.
   if (errorlist_ptr == nullptr)
      return 0;
   dialogue_alert("%s", errorlist);
   return 1;
}

int64_t credits_add(int64_t credits, __int128 change) {
   // The 128-bit sum cannot overflow. Examples: 100 plus -250 gives 0; CREDITS_MAX plus 5 gives
   // CREDITS_MAX.
   __int128 v = (__int128)credits + change;
   if (v < 0)
      return 0;
   if (v > CREDITS_MAX)
      return CREDITS_MAX;
   return (int64_t)v;
}

SDL_Keymod land_modState(void) {
   // The union of SDL's current modifier state and the modifiers the toolkit holds.
   return (SDL_Keymod)(SDL_GetModState() | toolkit_heldMod());
}

void land_buttonHardDisable(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr || wgt->type != WIDGET_BUTTON)
      return;
   // Clears the soft-disable flag before disabling the button. A missing widget, or one that is
   // not a button, is left alone.
   wgt->dat.btn.softdisable = 0;
   window_disableButton(wid, name);
}

// Exact, case-sensitive comparison against each licence the player holds.
int land_hasLicense(const char* name) {
   for (int i = 0; i < array_size(player_licenses); i++)
      if (strcmp(player_licenses[i], name) == 0)
         return 1;
   return 0;
}
