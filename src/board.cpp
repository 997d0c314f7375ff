// Boarding: the player's boarding window and its loot operations, and the
// completion of an AI pilot's boarding.
#include "board.hpp"

#include <cmath>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_hook.hpp"
#include "player.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

// Cleared when the window closes, by Leave or Loot All, or when a hook stops the boarding.
int board_boarded = 0;
// Read after the board hooks have run; when set, no window opens.
int board_stopboard = 0;
// Target that board_hook acts on.
unsigned int board_pilot_id = 0;
// Reset by board_hook, which removes its own hook first so it runs once.
unsigned int board_hook_id = 0;

// Credits never grow past what a double holds exactly.
static const credits_t BOARD_CREDITS_MAX = 9007199254740992LL;

// The pilot of an id as boarding sees it: id 1 is the player's pilot; a pilot
// marked for deletion counts as gone.
static Pilot* board_getPilot(unsigned int id) {
   Pilot* p = (id == PLAYER_ID) ? player.p : pilot_get(id);
   if (p == nullptr || pilot_isFlag(p, PILOT_DELETE))
      return nullptr;
   return p;
}

// The player's current target while the window is open; none when it is gone
// (the window then closes: it has nothing left to loot).
static Pilot* board_target(unsigned int wid) {
   Pilot* t = nullptr;
   // A target equal to the player's id counts as none.
   if (player.p != nullptr && player.p->target != PLAYER_ID)
      t = board_getPilot(player.p->target);
   // Closing here means every loot operation ends the boarding once the target is gone.
   if (t == nullptr && window_existsID(wid)) {
      window_destroy(wid);
      board_boarded = 0;
   }
   return t;
}

static credits_t board_addCredits(credits_t have, credits_t amount) {
   // Tested before adding, so the sum cannot overflow: have = MAX - 10 and amount 50 give MAX. A
   // negative amount floors the total at 0.
   if (amount > 0)
      return (have > BOARD_CREDITS_MAX - amount) ? BOARD_CREDITS_MAX : have + amount;
   return (have + amount < 0) ? 0 : have + amount;
}

int board_hook(void* data) {
   (void)data;
   hook_rm(board_hook_id);
   board_hook_id = 0;
   if (player.p == nullptr)
      return 0;
   Pilot* t = board_getPilot(board_pilot_id);
   if (t == nullptr)
      return 0;

   // Runs the global "board" hook with the target, the player's boarding hook, then the target's
   // board hook. The same array is reused, with the player's id for the last call.
   HookParam hp[2];
   hp[0].type = HOOK_PARAM_PILOT;
   hp[0].u.lp = t->id;
   hp[1].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("board", hp);
   pilot_runHookParam(player.p, PILOT_HOOK_BOARDING, hp, 1);
   hp[0].u.lp = PLAYER_ID;
   pilot_runHookParam(t, PILOT_HOOK_BOARD, hp, 1);

   // Any of those hooks may have set board_stopboard to cancel.
   if (board_stopboard) {
      board_boarded = 0;
      return 0;
   }

   unsigned int wid = window_createFlags("wdwBoarding", _("Boarding"), -1, -1, 720, 340, 0);
   struct {
      int y;
      const char* name;
      const char* caption;
      WidgetCallback call;
      SDL_Keycode key;
   } buttons[] = {
      {-40, "btnStealCredits", _("Loot &Credits"), board_stealCreds, SDLK_c},
      {-100, "btnStealFuel", _("Loot &Fuel"), board_stealFuel, SDLK_f},
      {-160, "btnStealCargo", _("Loot Car&go"), board_stealCargo, SDLK_g},
      {-220, "btnStealAll", _("Loot &All"), board_stealAll, SDLK_a},
      {-280, "btnBoardingClose", _("Lea&ve"), board_exit, SDLK_v},
   };
   for (const auto& b : buttons)
      window_addButtonKey(wid, 20, b.y, 180, 40, b.name, b.caption, b.call, b.key);
   // Vertical offset that centres one font line on a 40-pixel button.
   int off = (40 - gl_defFont.h) / 2;
   // Each amount's first line is centred on its button; the texts run to the
   // window's right edge and the cargo list may wrap down to its foot.
   window_addText(wid, 210, -40 - off, 510, 60 - off, 0, "txtDataCredits", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 210, -100 - off, 510, 60 - off, 0, "txtDataFuel", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 210, -160 - off, 510, 180 - off, 0, "txtDataCargo", nullptr, &cFontWhite, nullptr);
   window_setFocus(wid, "btnStealAll");
   board_update(wid);
   return 0;
}

void board_update(unsigned int wid) {
   Pilot* t = board_target(wid);
   if (t == nullptr)
      return;
   // Amounts are shown after loot_mod, as looting would give them: 1000 credits at 0.5 show 500.
   double mod = player.p->stats.loot_mod;
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, (credits_t)((double)t->credits * mod), 2);
   window_modifyText(wid, "txtDataCredits", buf);

   // Fuel rounding below 1 shows as none.
   long fuel = std::lround(mod * t->fuel);
   std::string s;
   if (fuel >= 1) {
      char f[64];
      std::snprintf(f, sizeof(f), n_("%d kL", "%d kL", fuel), (int)fuel);
      s = f;
   } else
      s = _("none");
   window_modifyText(wid, "txtDataFuel", s.c_str());

   double total = 0.;
   std::string list;
   // Entries without a commodity or rounding to 0 are skipped. Names stop being added once the
   // list would reach 1024 characters, but the total keeps counting every entry.
   for (int i = 0; i < array_size(t->commodities); i++) {
      const PilotCommodity* pc = &t->commodities[i];
      if (pc->commodity == nullptr)
         continue;
      long q = std::lround(pc->quantity * mod);
      if (q <= 0)
         continue;
      total += q;
      std::string next = list.empty() ? "" : _(", ");
      next += _(pc->commodity->name.c_str());
      if (list.size() + next.size() < 1024)
         list += next;
   }
   long n = std::lround(total);
   if (n > 0) {
      std::string c(list.size() + 64, '\0');
      std::snprintf(c.data(), c.size(), n_("%d kt (%s)", "%d kt (%s)", n), (int)n, list.c_str());
      s = c.c_str();
   } else
      s = _("none");
   window_modifyText(wid, "txtDataCargo", s.c_str());
}

void board_stealCreds(unsigned int wid, const char* name) {
   (void)name;
   Pilot* t = board_target(wid);
   if (t == nullptr)
      return;
   // Zero credits only give a message and nothing changes.
   if (t->credits == 0) {
      player_messageRaw(_("#oThe ship has no credits."));
      return;
   }
   // The player gets the scaled amount, while the target loses all of its credits.
   credits_t amount = (credits_t)((double)t->credits * player.p->stats.loot_mod);
   player.p->credits = board_addCredits(player.p->credits, amount);
   t->credits = 0;
   board_update(wid);
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, amount, 2);
   player_message(_("#oYou loot %s from the ship."), buf);
}

void board_stealFuel(unsigned int wid, const char* name) {
   (void)name;
   Pilot* t = board_target(wid);
   if (t == nullptr)
      return;
   Pilot* pp = player.p;
   if (t->fuel <= 0.) {
      player_messageRaw(_("#oThe ship has no fuel."));
      return;
   }
   if (pp->fuel >= pp->fuel_max) {
      player_messageRaw(_("#rYour ship is at maximum fuel capacity."));
      return;
   }
   // Room 100, target fuel 300 and mod 1.5 give amount 150: the player is clamped to +100, the
   // target loses 150, and the message reports 100.
   double room = pp->fuel_max - pp->fuel;
   double amount = pp->stats.loot_mod * std::min(room, t->fuel);
   pp->fuel = std::min(pp->fuel_max, pp->fuel + amount);
   t->fuel = std::max(t->fuel - amount, 0.);
   board_update(wid);
   player_message(_("#oYou loot %.0f kL of fuel from the ship."), std::min(amount, room));
}

void board_stealCargo(unsigned int wid, const char* name) {
   (void)name;
   Pilot* t = board_target(wid);
   if (t == nullptr)
      return;
   if (array_size(t->commodities) <= 0) {
      player_messageRaw(_("#oThe ship has no cargo."));
      return;
   }
   if (player.p->cargo_free <= 0) {
      player_messageRaw(_("#rYou have no room for the ship's cargo."));
      return;
   }
   pilot_boardStealCargo(player.p, t);
   board_update(wid);
   player_messageRaw(_("#oYou loot the ship's cargo."));
}

// Each loot step runs only when it has something to take and room for it, so no refusal messages
// appear; the window is left afterwards in every case.
void board_stealAll(unsigned int wid, const char* name) {
   Pilot* t = board_target(wid);
   if (t == nullptr)
      return;
   if (t->credits > 0)
      board_stealCreds(wid, name);
   if (t->fuel > 0. && player.p->fuel < player.p->fuel_max)
      board_stealFuel(wid, name);
   if (array_size(t->commodities) > 0 && player.p->cargo_free > 0)
      board_stealCargo(wid, name);
   board_exit(wid, name);
}

void board_exit(unsigned int wid, const char* name) {
   (void)name;
   if (window_existsID(wid))
      window_destroy(wid);
   board_boarded = 0;
}

// Moves each plain cargo entry of target to boarder, scaled by the boarder's loot_mod and limited
// by its free room. Entries with a nonzero id are left in place. Returns the total that
// pilot_cargoRm reports removed.
int pilot_boardStealCargo(Pilot* boarder, Pilot* target) {
   int sum = 0;
   int i = 0;
   while (i < array_size(target->commodities)) {
      // A copy, so its fields stay usable after pilot_cargoRm changes the array.
      PilotCommodity pc = target->commodities[i];
      if (pc.id != 0 || pc.commodity == nullptr) {
         i++;
         continue;
      }
      // The index is not advanced after a removal: the next entry moves into slot i, or the same
      // partly-taken entry is met again with no room left and the loop ends.
      int q = (int)std::lround(pc.quantity * boarder->stats.loot_mod);
      // A positive quantity that the modifier rounds to 0 ends the walk.
      if (q <= 0) {
         if (pc.quantity > 0)
            break;
         int n = array_size(target->commodities);
         pilot_cargoRm(target, pc.commodity, q);
         if (array_size(target->commodities) == n)
            i++; // an entry the hold keeps: past it, never round it again
         continue;
      }
      // With no room, q is 0, nothing is removed, and the loop breaks below.
      if (boarder->cargo_free <= 0)
         q = 0;
      else
         q = std::min(q, boarder->cargo_free);
      pilot_cargoAddRaw(boarder, pc.commodity, q, 0);
      int removed = pilot_cargoRm(target, pc.commodity, q);
      sum += removed;
      if (removed <= 0)
         break;
   }
   return sum;
}

// Boarding completion for an AI boarder. The player as target loses at most 5% of its worth in
// credits and is told of it; any other target loses all credits, plus fuel when the boarder has
// room. Cargo goes in both cases.
void pilot_boardComplete(Pilot* boarder) {
   Pilot* t = board_getPilot(boarder->target);
   if (t == nullptr)
      return;
   double mod = boarder->stats.loot_mod;
   if (t == player.p) {
      credits_t worth = pilot_worth(t);
      // Worth 100000 and credits 3000: 5% is 5000, more than the credits, so d = 3000. The boarder
      // gets d * mod and the player loses d.
      credits_t d = (0.05 * worth > t->credits) ? t->credits : (credits_t)(0.05 * worth);
      boarder->credits = board_addCredits(boarder->credits, (credits_t)(d * mod));
      t->credits -= d;
      char buf[ECON_CRED_STRLEN];
      credits2str(buf, d, 2);
      player_message(_("#%c%s#0 has plundered %s from your ship!"), pilot_getFactionColourChar(boarder),
                     boarder->name.c_str(), buf);
      int stolen = pilot_boardStealCargo(boarder, t);
      if (stolen > 0)
         player_message(n_("#%c%s#0 has stolen %d kt of cargo from your ship!",
                           "#%c%s#0 has stolen %d kt of cargo from your ship!", stolen),
                        pilot_getFactionColourChar(boarder), boarder->name.c_str(), stolen);
   } else {
      boarder->credits = board_addCredits(boarder->credits, (credits_t)((double)t->credits * mod));
      t->credits = 0;
      pilot_boardStealCargo(boarder, t);
      if (boarder->fuel < boarder->fuel_max) {
         // Fuel uses the same scaling as board_stealFuel: the boarder is clamped at its maximum,
         // while the target loses the whole scaled amount.
         double amount = std::min(boarder->fuel_max - boarder->fuel, t->fuel) * mod;
         boarder->fuel = std::min(boarder->fuel_max, boarder->fuel + amount);
         t->fuel = std::max(t->fuel - amount, 0.);
      }
   }
   pilot_rmFlag(boarder, PILOT_BOARDING);
}
