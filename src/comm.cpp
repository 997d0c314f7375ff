// The communication window. What a ship says and charges comes from its AI
// profile's memory ("comm_no", "bribe", "refuel" and their texts), so the data
// pack decides who talks, who takes bribes and who sells fuel; a planet's bribe
// comes from the landing script.
#include "comm.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "ai.hpp"
#include "array.hpp"
#include "colour.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "music.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_hook.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_request.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/rect.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "vlua.hpp"
#include "vlua_pilot.hpp"

// Set by comm_openPilot before its checks so comm_getString can read the ship's memory; cleared by
// comm_close and on the out-of-range path.
Pilot* comm_pilot = nullptr;
// The planet being hailed; comm_close reads it together with comm_autonav to choose between
// landing and aborting autonav.
Planet* comm_planet = nullptr;
// Nonzero when the planet window came from autonav; comm_open zeroes it, so comm_openPlanet sets
// it only after comm_open returns.
int comm_autonav = 0;
static glTexture* comm_graphic = nullptr; // the picture shown (one share)
int comm_commClose = 0; // a "hail" hook or a script asked the window to close

static const int64_t CREDITS_MAX = (int64_t)1 << 53; // credits never leave 0 ... 2^53

static void comm_close(unsigned int wid, const char* name);
static void comm_bribePilot(unsigned int wid, const char* name);
static void comm_bribePlanet(unsigned int wid, const char* name);
static void comm_requestFuel(unsigned int wid, const char* name);

int comm_isOpen(void) {
   return window_exists("wdwComm");
}

void comm_queueClose(void) {
   comm_commClose = 1;
}

// Pushes the comm pilot's memory value of a key (nil when there is none).
static void comm_pushMem(const char* key) {
   // Points cur_pilot at the comm pilot and loads its memory before reading; unlike
   // comm_setMemNumber it leaves cur_pilot there afterwards.
   lua_State* L = velkL;
   if (comm_pilot == nullptr || comm_pilot->ai == nullptr) {
      lua_pushnil(L);
      return;
   }
   cur_pilot = comm_pilot;
   ai_setMemory();
   ai_pushMem(comm_pilot, key);
}

// Leaves the Lua stack as it found it. A caller that runs another dialogue before using the text
// copies it first, as comm_requestFuel does with refuel_msg.
const char* comm_getString(const char* key) {
   lua_State* L = velkL;
   comm_pushMem(key);
   const char* s = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr; // stays owned by the memory table
   lua_pop(L, 1);
   return s;
}

// A number of the memory; 0 and *ok = 0 when the value is not a number.
static double comm_getNumber(const char* key, int* ok) {
   lua_State* L = velkL;
   comm_pushMem(key);
   *ok = lua_isnumber(L, -1);
   double v = *ok ? lua_tonumber(L, -1) : 0.;
   lua_pop(L, 1);
   return v;
}

// Sets a number in a pilot's AI memory.
static void comm_setMemNumber(Pilot* p, const char* key, double value) {
   if (p == nullptr || p->ai == nullptr)
      return;
   lua_State* L = velkL;
   // cur_pilot is saved and its memory loaded again afterwards, so the pilot that was current
   // before the call gets its memory table back.
   Pilot* old = cur_pilot;
   cur_pilot = p;
   ai_setMemory();
   lua_pushnumber(L, value);
   ai_setMem(p, key);
   cur_pilot = old;
   if (old != nullptr)
      ai_setMemory();
}

// Example: have = 2^53 − 10 and amount = 20 give 2^53; have = 5 and amount = −8 give 0.
static int64_t credits_add(int64_t have, int64_t amount) {
   // Credits stay within 0 ... 2^53 whatever is added or taken.
   if (amount > 0 && have > CREDITS_MAX - amount)
      return CREDITS_MAX;
   int64_t r = have + amount;
   return (r < 0) ? 0 : r;
}

int comm_openPilot(unsigned int id) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return 0;
   // 1.
   Pilot* p = (id == PLAYER_ID) ? pp : pilot_get(id);
   if (p == nullptr || pilot_isFlag(p, PILOT_DELETE))
      return 0;
   comm_pilot = p;
   // 2.-3.
   char c = pilot_getFactionColourChar(p);
   // A ship that is hailing the player is answered whatever the range.
   if (!pilot_isFlag(p, PILOT_HAILING) && pilot_inRangePilot(pp, p) <= 0) {
      player_messageRaw(p_("comm_no", "#rTarget is out of communications range."));
      comm_pilot = nullptr;
      return 0;
   }
   // 4. Hailing again closes the window.
   if (comm_isOpen()) {
      window_destroy(window_get("wdwComm"));
      return 0;
   }
   // 5.
   if (pilot_isFlag(p, PILOT_HYPERSPACE)) {
      player_message(p_("comm_no", "#%c%s#r is jumping and cannot respond."), c, p->name.c_str());
      return 0;
   }
   if (pilot_isDisabled(p)) {
      player_message(p_("comm_no", "#%c%s#r is disabled and cannot respond."), c, p->name.c_str());
      return 0;
   }
   // 6. Escorts take orders instead of talking.
   if (p->faction == FACTION_PLAYER) {
      const char* title = _("Escort Orders");
      const char* msg = _("Select the order to give to this escort.");
      dialogue_makeChoice(title, msg, 4);
      dialogue_choiceAdd(title, msg, _("Hold &Formation"));
      dialogue_choiceAdd(title, msg, _("&Return To Ship"));
      dialogue_choiceAdd(title, msg, _("Cl&ear Orders"));
      dialogue_choiceAdd(title, msg, _("&Cancel"));
      // dialogue_choiceRun blocks until a choice is made; the returned string is released with
      // free, and the escort is looked up again by id because it may be gone. Cancel, or any other
      // text, sends no order. Every path of this function returns 0.
      std::unique_ptr<char, decltype(&free)> choice(dialogue_choiceRun(), &free);
      unsigned int eid = p->id;
      if (choice == nullptr || (p = pilot_get(eid)) == nullptr)
         return 0;
      if (std::string(choice.get()) == _("Hold &Formation")) {
         pilot_msg(pp, p, "e_hold", 0);
         player_message(_("#F%s#0: Holding formation."), p->name.c_str());
      } else if (std::string(choice.get()) == _("&Return To Ship")) {
         pilot_msg(pp, p, "e_return", 0);
         player_message(_("#F%s:#0 Returning to ship."), p->name.c_str());
      } else if (std::string(choice.get()) == _("Cl&ear Orders")) {
         pilot_msg(pp, p, "e_clear", 0);
         player_message(_("#F%s:#0 Clearing orders."), p->name.c_str());
      }
      return 0;
   }
   // 7.
   const char* no = comm_getString("comm_no");
   // Any comm_no string refuses the call and is shown as it stands.
   if (no != nullptr) {
      player_messageRaw(no);
      return 0;
   }
   // 8. The "hail" hooks may keep the window shut.
   pilot_rmFlag(p, PILOT_HAILING);
   comm_commClose = 0;
   HookParam hp[2];
   hp[0].type = HOOK_PARAM_PILOT;
   hp[0].u.lp = p->id;
   hp[1].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("hail", hp);
   pilot_runHookParam(p, PILOT_HOOK_HAIL, nullptr, 0);
   if (comm_commClose) {
      comm_pilot = nullptr;
      comm_planet = nullptr;
      comm_commClose = 0;
      return 0;
   }
   // 9.
   int override = 0;
   if (pilot_isHostile(p))
      override = -1;
   else if (pilot_isFlag(p, PILOT_FRIENDLY))
      override = 1;
   else if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction))
      override = pilot_isFlag(p, PILOT_HOSTILE) ? 0 : 1;
   // 10.-12.
   glTexture* gfx = nullptr;
   // The picture is loaded only when the ship defines one; comm_open takes ownership and frees it
   // later.
   if (p->ship != nullptr && !p->ship->gfx_comm.empty())
      gfx = gl_newImage(p->ship->gfx_comm.c_str(), 0);
   unsigned int wid = comm_open(gfx, p->faction, override, pilot_isFlag(p, PILOT_BRIBED), p->name.c_str());
   // Both buttons take the same place: hostile ships get Bribe, all others Refuel.
   if (pilot_isHostile(p))
      window_addButtonKey(wid, -20, 70, 80, 30, "btnBribe", _("&Bribe"), comm_bribePilot, SDLK_b);
   else
      window_addButtonKey(wid, -20, 70, 80, 30, "btnRequest", _("&Refuel"), comm_requestFuel, SDLK_r);
   return 0;
}

int comm_openPlanet(Planet* planet, int autonav) {
   // Same toggle as for pilots: calling while the window is open only closes it.
   if (comm_isOpen()) {
      window_destroy(window_get("wdwComm"));
      return 0;
   }
   if (!planet_hasService(planet, PLANET_SERVICE_INHABITED)) {
      player_message(p_("planet_comm_uninhabited", "%s does not respond."), _(planet->name.c_str()));
      return 0;
   }
   comm_planet = planet;
   glTexture* gfx = nullptr;
   if (!planet->exterior_image_path.empty())
      gfx = gl_newImage(planet->exterior_image_path.c_str(), 0);
   unsigned int wid = comm_open(gfx, planet->faction, 0, 0, _(planet->name.c_str()));
   // Set after comm_open, which zeroes it.
   comm_autonav = autonav;
   // Bribe is offered only where landing is refused, the port is not yet bribed and it has a bribe
   // message to show.
   if (!(planet->can_land || planet->bribed || planet->bribe_message.empty()))
      window_addButtonKey(wid, -20, 70, 80, 30, "btnBribe", _("&Bribe"), comm_bribePlanet, SDLK_b);
   return 0;
}

unsigned int comm_open(glTexture* gfx, int faction, int override, int bribed, const char* name) {
   // 1.
   comm_autonav = 0;
   // Frees the picture of the previous window before taking ownership of gfx.
   gl_freeTexture(comm_graphic);
   comm_graphic = gfx;
   // 2.-4.
   glTexture* logo = faction_isKnown(faction) ? faction_logoSmall(faction) : nullptr;
   std::string standing = (faction == FACTION_PLAYER) ? _("Subordinate")
                                                      : faction_getStandingBroad(faction, bribed, override);
   // Colour priority: bribed first, then the override, then the faction's own colour, with white
   // when the faction gives none.
   const glColour* scol;
   if (bribed)
      scol = &cNeutral;
   else if (override == -1)
      scol = &cHostile;
   else if (override != 0)
      scol = &cFriend;
   else
      scol = faction_getColour(faction);
   if (scol == nullptr)
      scol = &cWhite;
   // 5. The name and standing fit beside the logo, in the small font when long.
   int wn = gl_printWidthRaw(&gl_defFont, name);
   int ws = gl_printWidthRaw(&gl_defFont, standing.c_str());
   int F = std::max(wn, ws);
   int e = (logo != nullptr) ? (int)logo->w : 0;
   int w2 = e / 2;
   const glFont* font;
   int dn, ds, v, u;
   if (F + e <= 256) {
      font = &gl_defFont;
      dn = w2 - wn / 2 + 128;
      ds = w2 - ws / 2 + 128;
      v = 2 * gl_defFont.h + 15;
      if (logo != nullptr && (int)logo->h > v)
         v = (int)logo->h;
      u = (logo != nullptr) ? 126 - w2 - F / 2 : 0;
   } else {
      // When the texts are too wide for the default font, the small font is used and each width
      // used for centring is capped at the space the logo leaves.
      font = &gl_smallFont;
      int g = 256 - e;
      int f = std::min(g, gl_printWidthRaw(&gl_smallFont, name));
      int g2 = std::min(g, gl_printWidthRaw(&gl_smallFont, standing.c_str()));
      dn = w2 - f / 2 + 128;
      ds = w2 - g2 / 2 + 128;
      v = 2 * gl_smallFont.h + 15;
      if (logo != nullptr && (int)logo->h > v)
         v = (int)logo->h;
      u = (logo != nullptr) ? 126 - w2 - std::max(f, g2) / 2 : 0;
   }
   // 6.
   unsigned int wid = window_create("wdwComm", _("Communication Channel"), -1, -1, 396, v + 311);
   window_setCancel(wid, comm_close);
   // 7.
   window_addRect(wid, 19, -30, 257, v + 261, "rctGFX", &cGrey10, 1);
   if (comm_graphic != nullptr) {
      double W = comm_graphic->w, H = comm_graphic->h;
      int iw, ih;
      // Pictures larger than 256 on either side are scaled to fit, keeping their aspect ratio: 512
      // × 256 (r = 2) becomes 256 × 128, and 200 × 400 (r = 0.5) becomes 128 × 256. Smaller
      // pictures keep their own size.
      if (W > 256. || H > 256.) {
         double r = W / H;
         if (r < 1.) {
            ih = (int)std::min(256., 256. / r);
            iw = (int)(256. * r);
         } else {
            iw = 256;
            ih = (int)std::min(256., 256. / r);
         }
      } else {
         iw = (int)std::min(W, 256.);
         ih = (int)std::min(H, 256.);
      }
      // Centred in the 256 × 256 box; a negative y counts from the window's top.
      window_addImage(wid, (256 - iw) / 2 + 20, -((256 - ih) / 2) - 30, iw, ih, "imgGFX", comm_graphic, 0);
   }
   int vp = v;
   if (logo != nullptr) {
      // vp shifts the texts by half the difference between the default two-line height and the
      // logo's height.
      vp = v + (int)((2 * gl_defFont.h + 15 - logo->h) * 0.5);
      window_addImage(wid, u + 19, -290, 0, 0, "imgFaction", logo, 0);
   }
   // A logo wider than the texts' share of the box would leave them no room at
   // all: each text gets at least its own width.
   int nw = std::max(256 - dn - e, gl_printWidthRaw(font, name));
   int sw = std::max(256 - ds - e, gl_printWidthRaw(font, standing.c_str()));
   window_addText(wid, dn + 19, 2 * font->h - vp - 276, nw, 20, 0, "txtName", font, &cWhite, name);
   window_addText(wid, ds + 19, font->h - vp - 281, sw, 20, 0, "txtStanding", font, scol, standing.c_str());
   window_addButtonKey(wid, -20, 20, 80, 30, "btnClose", _("&Close"), comm_close, SDLK_c);
   return wid;
}

// Also the window's cancel handler. For a planet opened from autonav, a bribed port lands the
// player and any other one ends autonav. Then everything the window shared is released.
static void comm_close(unsigned int wid, const char* name) {
   (void)name;
   if (comm_autonav && comm_planet != nullptr) {
      if (comm_planet->bribed)
         player_land(0, 0);
      else
         player_autonavAbort(nullptr, 0);
   }
   gl_freeTexture(comm_graphic);
   comm_graphic = nullptr;
   comm_pilot = nullptr;
   comm_planet = nullptr;
   window_destroy(wid);
}

static void comm_bribePilot(unsigned int wid, const char* name) {
   (void)name;
   Pilot* p = comm_pilot;
   Pilot* pp = player.p;
   if (p == nullptr || pp == nullptr)
      return;
   const char* title = _("Bribe Pilot");
   // 1.
   const char* no = comm_getString("bribe_no");
   // A bribe_no text refuses outright.
   if (no != nullptr) {
      dialogue_msgRaw(title, no);
      return;
   }
   // 2.
   int ok;
   double num = comm_getNumber("bribe", &ok);
   if (!ok)
      WARN_IN("comm_bribePilot", _("Pilot '%s' accepts bribes but doesn't give price!"), p->name.c_str());
   // A missing or non-number price reads as 0 after the warning and gets the refusal below; so
   // does a ship already bribed, whose price step 7 set to 0. A negative price skips the credit
   // check and pays the player instead.
   int64_t price = (int64_t)num;
   if (price == 0) {
      std::string t = std::string("\"") + p_("bribe_no", "Money won't save your hide now!") + "\"";
      dialogue_msgRaw(title, t.c_str());
      return;
   }
   // 3.
   char pstr[ECON_CRED_STRLEN];
   price2str(pstr, price, pp->credits, 2);
   std::string q;
   char buf[4096];
   const char* prompt = comm_getString("bribe_prompt");
   if (prompt != nullptr)
      snprintf(buf, sizeof(buf), p_("bribe_prompt", "%s\n\nPay %s?"), prompt, pstr);
   else
      snprintf(buf, sizeof(buf),
               p_("bribe_prompt", "\"I'm gonna need at least %s to not leave you as a hunk of floating debris.\"\n\nPay %s?"),
               pstr, pstr);
   unsigned int pid = p->id;
   int yes = dialogue_YesNoRaw(title, buf);
   // The Yes/No dialogue blocks, and the ship or the player may be gone afterwards, so both are
   // looked up again by id and comm_pilot is re-pointed.
   p = pilot_get(pid);
   pp = player.p;
   if (p == nullptr || pp == nullptr)
      return;
   comm_pilot = p;
   // 4.-5.
   if (yes != 1) {
      dialogue_msgRaw(title, p_("bribe_nopay", "You decide not to pay."));
      return;
   }
   if (price > 0 && pp->credits < price) {
      dialogue_msgRaw(title, p_("bribe_nocredits", "You don't have enough credits."));
      return;
   }
   pp->credits = credits_add(pp->credits, -price);
   // 6.
   const char* paid = comm_getString("bribe_paid");
   if (paid != nullptr)
      dialogue_msgRaw(title, paid);
   else {
      std::string t = std::string("\"") + p_("bribe_paid", "Pleasure to do business with you.") + "\"";
      dialogue_msgRaw(title, t.c_str());
   }
   p = pilot_get(pid);
   if (p == nullptr)
      return;
   // 7. Peace with the ship and everyone following it.
   unsigned int* followers = pilot_getRecursiveFollowers(p);
   // The ids are copied before the followers array is freed, and each one is looked up again
   // below.
   std::vector<unsigned int> ids{pid};
   for (int i = 0; i < array_size(followers); i++)
      ids.push_back(followers[i]);
   array_free(followers);
   for (unsigned int fid : ids) {
      Pilot* f = pilot_get(fid);
      if (f == nullptr)
         continue;
      // Only ships still counted as enemies are taken off the counts, since ships already bribed
      // were removed before. Music returns to ambient once every remaining enemy is disabled.
      if (!pilot_isFlag(f, PILOT_FRIENDLY) && pilot_isFlag(f, PILOT_HOSTILE) && !pilot_isFlag(f, PILOT_BRIBED)) {
         pilot_rmFlag(f, PILOT_HOSTILE);
         player.enemies--;
         if (pilot_isDisabled(f))
            player.disabled_enemies--;
         if (player.disabled_enemies >= player.enemies)
            music_choose("ambient");
      }
      // Every ship in the group is marked bribed, its bribe price set to 0 and its tasks and
      // target cleared.
      pilot_setFlag(f, PILOT_BRIBED);
      comm_setMemNumber(f, "bribe", 0.);
      ai_freetask(f->task);
      f->task = nullptr;
      pilot_setTarget(f, f->id);
   }
   // 8. The player's escorts stop attacking too.
   unsigned int* mine = pilot_getRecursiveFollowers(pp);
   for (int i = 0; i < array_size(mine); i++) {
      Pilot* f = pilot_get(mine[i]);
      if (f == nullptr)
         continue;
      ai_freetask(f->task);
      f->task = nullptr;
      pilot_setTarget(f, f->id);
   }
   array_free(mine);
   // 9.
   gl_freeTexture(comm_graphic);
   comm_graphic = nullptr;
   window_destroy(wid);
   comm_openPilot(pid);
}

static void comm_bribePlanet(unsigned int wid, const char* name) {
   (void)name;
   Planet* pl = comm_planet;
   Pilot* pp = player.p;
   if (pl == nullptr || pp == nullptr)
      return;
   const char* title = _("Bribe Starport");
   // A price of 0 or less only shows the message and charges nothing.
   if (pl->bribe_price <= 0) {
      dialogue_msgRaw(title, pl->bribe_message.c_str());
      return;
   }
   if (dialogue_YesNoRaw(title, pl->bribe_message.c_str()) != 1) {
      dialogue_msgRaw(title, p_("bribe_planet_nopay", "You decide not to pay."));
      return;
   }
   pp = player.p;
   if (pp == nullptr)
      return;
   if (pp->credits < pl->bribe_price) {
      dialogue_msgRaw(title, p_("bribe_planet_nocredits", "You don't have enough credits."));
      return;
   }
   pp->credits = credits_add(pp->credits, -pl->bribe_price);
   dialogue_msgRaw(title, p_("bribe_planet_paid", "You have permission to dock."));
   // The reopened window gets the same autonav flag. Being bribed, it offers no Bribe button, and
   // closing it under autonav lands the player.
   pl->bribed = 1;
   int autonav = comm_autonav;
   window_destroy(wid);
   comm_openPlanet(pl, autonav);
}

static void comm_requestFuel(unsigned int wid, const char* name) {
   (void)wid;
   (void)name;
   Pilot* p = comm_pilot;
   Pilot* pp = player.p;
   if (p == nullptr || pp == nullptr)
      return;
   const char* title = _("Request Fuel");
   // 1.-3.
   const char* no = comm_getString("refuel_no");
   if (no != nullptr) {
      dialogue_msgRaw(title, no);
      return;
   }
   // A full tank ends the request before any price is read.
   if (pp->fuel >= pp->fuel_max) {
      dialogue_msgRaw(title, _("Your fuel deposits are already full."));
      return;
   }
   int ok;
   double num = comm_getNumber("refuel", &ok);
   // With no AI, or no refuel number in its memory, the ship ignores the request.
   if (p->ai == nullptr || !ok) {
      dialogue_msg(title, _("%s does not respond."), p->name.c_str());
      return;
   }
   // 4.-5.
   int64_t price = (int64_t)num;
   const char* msgp = comm_getString("refuel_msg");
   // Copied because the prompt dialogue below runs before msg is used.
   std::string msg = (msgp != nullptr) ? msgp : "";
   int amount = 0;
   // The ship gives at most one of the player's jumps and keeps one of its own: with fuel 300 and
   // consumption 100 it spares 200, so a player using 100 per jump gets 100. A ship without
   // refuel_msg, under manual control, or below one jump of fuel gives nothing.
   if (msgp != nullptr && !pilot_isFlag(p, PILOT_MANUAL_CONTROL) && pp->ship != nullptr) {
      double spare = p->fuel - p->fuel_consumption;
      if (spare >= 0.)
         amount = (int)std::min(spare, pp->fuel_consumption);
   }
   if (amount <= 0) {
      const char* cannot = comm_getString("refuel_cannot");
      if (cannot != nullptr)
         dialogue_msgRaw(title, cannot);
      else {
         std::string t =
            std::string("\"") + p_("refuel_cannot", "Sorry, I don't have enough fuel to spare at the moment.") + "\"";
         dialogue_msgRaw(title, t.c_str());
      }
      return;
   }
   if (pilot_isFlag(p, PILOT_REFUELING)) {
      dialogue_msg(title, _("%s is already refueling you."), p->name.c_str());
      return;
   }
   unsigned int pid = p->id;
   // Prices below 1 need no confirmation. 0 is free unless the player is in debt; a negative price
   // pays the player, so −50 gives the player 50 and takes 50 from the ship, floored at 0.
   if (price < 1) {
      if (price == 0 && pp->credits < 0) {
         dialogue_msgRaw(title, p_("refuel_nocredits", "You don't have enough credits."));
         return;
      }
      dialogue_msgRaw(title, msg.c_str());
      if (price < 0) {
         // A ship that pays the player for taking its fuel.
         pp = player.p;
         p = pilot_get(pid);
         if (pp == nullptr || p == nullptr)
            return;
         pp->credits = credits_add(pp->credits, -price);
         p->credits = std::max<int64_t>(0, p->credits + price);
      }
   } else {
      char pstr[ECON_CRED_STRLEN];
      price2str(pstr, price, pp->credits, 2);
      char buf[4096];
      snprintf(buf, sizeof(buf), p_("refuel_prompt", "%s\n\nPay %s for %d\u00a0kL of fuel?"), msg.c_str(), pstr,
               amount);
      // The question blocks, so both pilots are looked up again before any credits move.
      int yes = dialogue_YesNoRaw(title, buf);
      pp = player.p;
      p = pilot_get(pid);
      if (pp == nullptr || p == nullptr)
         return;
      if (yes != 1) {
         dialogue_msgRaw(title, p_("refuel_nopay", "You decide not to pay."));
         return;
      }
      if (pp->credits < price) {
         dialogue_msgRaw(title, p_("refuel_nocredits", "You don't have enough credits."));
         return;
      }
      pp->credits = credits_add(pp->credits, -price);
      p->credits = credits_add(p->credits, price);
   }
   p = pilot_get(pid);
   if (p == nullptr)
      return;
   // The ship stays to hand the fuel over.
   pilot_rmFlag(p, PILOT_HYP_PREP);
   pilot_rmFlag(p, PILOT_HYP_BRAKE);
   pilot_rmFlag(p, PILOT_HYP_BEGIN);
   pilot_setFlag(p, PILOT_REFUELING);
   // refuel == −2 marks an AI profile without a refuel function.
   if (p->ai == nullptr || p->ai->refuel == -2)
      WARN(_("Pilot '%s' is trying to refuel when no 'refuel' function is defined!"), p->name.c_str());
   else {
      lua_State* L = velkL;
      // The task goes to the head of the ship's task list. Its function is a fresh registry
      // reference to the AI's refuel function, and its data a reference to the player pilot.
      Task* t = new Task();
      t->name = "refuel";
      lua_rawgeti(L, LUA_REGISTRYINDEX, p->ai->refuel);
      t->func = luaL_ref(L, LUA_REGISTRYINDEX);
      lua_pushpilot(L, PLAYER_ID);
      t->dat = luaL_ref(L, LUA_REGISTRYINDEX);
      t->next = p->task;
      p->task = t;
   }
   // Only paid refuels get a closing line; comm_pilot is re-pointed because the pilot was looked
   // up again.
   if (price >= 1) {
      comm_pilot = p;
      const char* paid = comm_getString("refuel_paid");
      if (paid != nullptr)
         dialogue_msgRaw(title, paid);
      else {
         std::string t = std::string("\"") + p_("refuel_paid", "On my way.") + "\"";
         dialogue_msgRaw(title, t.c_str());
      }
   }
}
