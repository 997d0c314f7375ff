// The commodity exchange: the landed planet's goods in an image array, the
// selected good's holdings and prices, its description and picture, and the star
// map showing where it trades. Batches follow the modifier keys; every purchase
// and sale asks the refusal dialogue first and runs its hook stack after.
#include "land_trade.hpp"

#include <cstdio>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "land_err.hpp"
#include "map.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "vtime.hpp"

// Starts at 10, the value commodity_getMod gives with no modifier held, so commodity_renderMod
// refreshes nothing until a key changes it.
int commodity_mod = 10;

namespace {

// Holds the selection and scroll offset between the destruction and the rebuild of the list;
// allocated once and reset on each opening.
ImageArrayData* iar_data = nullptr; // "iarTrade" kept across rebuilds

// The text widths and the details' height of the tab.
int commodity_detailsHeight(void) {
   // Measures the label block at the column width of 565, so the info text gets its height and the
   // description gets the space left under it.
   return gl_printHeightRaw(&gl_defFont, 565,
                            _("#nYou have:#0\n#nPurchased for:#0\n#nCurrent price here:#0\n\n#nAverage price here:#0\n"
                              "#nAverage price all:#0\n\n#nFree Space:#0\n#nMoney:#0"));
}

// The ordinary cargo of the good the player holds (0 when none).
long long commodity_held(const Commodity* c) {
   // Returns 0 without a player, so the tab can render with no pilot.
   return (player.p != nullptr) ? pilot_cargoOwned(player.p, c) : 0;
}

// The selected good of the tab, none when nothing is selected.
Commodity* commodity_selected(unsigned int wid) {
   // Returns no good when the planet has none (the "None" cell) or the position is outside the
   // planet's goods.
   if (land_planet == nullptr || array_size(land_planet->commodities) == 0 || !widget_exists(wid, "iarTrade"))
      return nullptr;
   int pos = toolkit_getImageArrayPos(wid, "iarTrade");
   if (pos < 0 || pos >= array_size(land_planet->commodities))
      return nullptr;
   return land_planet->commodities[pos];
}

int64_t commodity_priceHere(const Commodity* c) {
   // Prices are read at the current game time, so the shown price and the one charged match within
   // one action.
   return economy_getPriceAtTime(c, land_planet, velk_time);
}

// Runs the hooks of the stack with the good's name and the amount actually moved.
void commodity_runHook(const char* stack, const Commodity* c, int n) {
   HookParam hparam[3];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = c->name.c_str();
   hparam[1].type = HOOK_PARAM_NUMBER;
   hparam[1].u.num = (double)n;
   hparam[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam(stack, hparam);
}

} // namespace

// The batch is 10 units with no key, 50 with Ctrl, 100 with Shift and 500 with both.
int commodity_getMod(void) {
   SDL_Keymod mods = land_modState();
   const bool shift = (mods & KMOD_SHIFT) != 0;
   const bool ctrl = (mods & KMOD_CTRL) != 0;
   if (shift && ctrl)
      return 500;
   if (shift)
      return 100;
   if (ctrl)
      return 50;
   return 10;
}

void commodity_exchange_open(unsigned int wid) {
   land_generated |= LAND_GEN_COMMODITY;
   // Reset on each opening so that a selection kept from an earlier landing does not carry over.
   if (iar_data == nullptr)
      iar_data = new ImageArrayData();
   *iar_data = ImageArrayData();

   int w, h;
   window_dimWindow(wid, &w, &h);
   // The three buttons share the width to the right of the 565-px list, 10 px apart; for example,
   // w = 1000 gives bw = 125.
   const int bw = (w - 625) / 3;
   const int th = commodity_detailsHeight();

   window_addButtonKey(wid, -10, 20, bw, 40, "btnCommodityClose", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(wid, -20 - bw, 20, bw, 40, "btnCommoditySell", _("&Sell"), commodity_sell, SDLK_s);
   window_addButtonKey(wid, -30 - 2 * bw, 20, bw, 40, "btnCommodityBuy", _("&Buy"), commodity_buy, SDLK_b);
   window_addRect(wid, -20, -40, 192, 192, "rctStore", &cBlack, 1);
   window_addImage(wid, -20, -40, 192, 192, "imgStore", nullptr, 1);
   window_addText(wid, 20, -356, 565, th, 0, "txtDInfo", &gl_defFont, &cFontWhite, nullptr);
   window_addText(wid, 20, 20, 565, h - th - 396, 0, "txtDesc", &gl_smallFont, &cFontWhite, nullptr);
   window_addCust(wid, 20, 20, 565, gl_smallFont.h + 6, "cstMod", 0, commodity_renderMod, nullptr, nullptr);
   window_custSetClipping(wid, "cstMod", 1);
   map_show(wid, -20, 80, w - 625, h - 120, 0.75);

   commodity_genList(wid);
   window_setFocus(wid, "iarTrade");
}

void commodity_genList(unsigned int wid) {
   const int n = (land_planet != nullptr) ? array_size(land_planet->commodities) : 0;
   ImageArrayCell* cells = array_create_size<ImageArrayCell>(std::max(n, 1));
   for (int i = 0; i < n; i++) {
      const Commodity* c = land_planet->commodities[i];
      ImageArrayCell& cell = array_grow(&cells);
      cell.image = (c->gfx_store != nullptr) ? gl_dupTexture(c->gfx_store) : nullptr;
      cell.caption = _(c->name.c_str());
      // Each cell shows the held amount as its quantity.
      cell.quantity = (int)commodity_held(c); // a hold counts at most PILOT_CARGO_MAX
   }
   if (n == 0) {
      ImageArrayCell& cell = array_grow(&cells);
      cell.caption = _("None");
   }
   window_addImageArray(wid, 20, -40, 565, 306, "iarTrade", 128, 128, cells, array_size(cells), commodity_update,
                        commodity_update, commodity_update);
   commodity_update(wid, nullptr);
}

void commodity_regenList(unsigned int wid) {
   if (!widget_exists(wid, "iarTrade"))
      return;
   if (iar_data == nullptr)
      iar_data = new ImageArrayData();
   // The focus, selection and scroll are saved first, since destroying the widget loses them.
   const std::string focused = window_getFocus(wid);
   iar_data->selected = toolkit_getImageArrayPos(wid, "iarTrade");
   iar_data->pos = toolkit_getImageArrayOffset(wid, "iarTrade");
   window_destroyWidget(wid, "iarTrade");
   commodity_genList(wid);

   Widget* wgt = iar_getWidget(wid, "iarTrade");
   if (wgt != nullptr) {
      int pos = iar_data->selected;
      if (pos < 0)
         pos = 0;
      // The old selection is clamped into the new cell count; for example, position 4 with 3 cells
      // becomes 2.
      if (pos >= wgt->dat.iar.nelements)
         pos = wgt->dat.iar.nelements - 1;
      toolkit_setImageArrayPos(wid, "iarTrade", pos);
      toolkit_setImageArrayOffset(wid, "iarTrade", iar_data->pos);
   }
   commodity_update(wid, nullptr);
   if (!focused.empty())
      window_setFocus(wid, focused.c_str());
}

void commodity_update(unsigned int wid, const char* str) {
   (void)str;
   if (!widget_exists(wid, "txtDInfo"))
      return;
   char buf_space[ECON_CRED_STRLEN], buf_credits[ECON_CRED_STRLEN];
   // Free space and money show even when no good is selected.
   const int free_space = (player.p != nullptr) ? player.p->cargo_free : 0;
   snprintf(buf_space, sizeof(buf_space), n_("%d\u00A0kt", "%d\u00A0kt", (uint64_t)std::max(free_space, 0)),
            free_space);
   credits2str(buf_credits, (player.p != nullptr) ? player.p->credits : 0, 2);

   Commodity* c = commodity_selected(wid);
   if (c == nullptr) {
      char buf[1024];
      snprintf(buf, sizeof(buf),
               _("#nYou have:#0 N/A\n#nPurchased for:#0 N/A\n#nCurrent price here:#0 N/A\n\n"
                 "#nAverage price here:#0 N/A\n#nAverage price all:#0 N/A\n\n#nFree Space:#0 %s\n#nMoney:#0 %s"),
               buf_space, buf_credits);
      window_modifyText(wid, "txtDInfo", buf);
      window_modifyText(wid, "txtDesc", _("No commodities available."));
      window_modifyImage(wid, "imgStore", nullptr, 192, 192);
      // Both buttons are hard-disabled when there is nothing to trade, so no refusal reason is
      // offered.
      land_buttonHardDisable(wid, "btnCommodityBuy");
      land_buttonHardDisable(wid, "btnCommoditySell");
      return;
   }

   // Switches the shown map to trade mode for the selected good.
   map_mode = MAPMODE_TRADE;
   map_setCommodity(c);
   cur_commod_mode = 0;
   map_minimal = 1;
   window_modifyImage(wid, "imgStore", c->gfx_store, 192, 192);

   const long long held = commodity_held(c);
   int64_t mean_here = 0, mean_all = 0;
   double std_here = 0., std_all = 0.;
   economy_getAveragePlanetPrice(c, land_planet, &mean_here, &std_here);
   economy_getAveragePrice(c, &mean_all, &std_all);

   char buf_price[1024], buf_mean[1024], buf_std[1024], buf_gmean[1024], buf_gstd[1024], buf_purchased[1024],
      buf_have[1024];
   snprintf(buf_price, sizeof(buf_price), _("%.*f\u00A0\u00A2"), 0, (double)commodity_priceHere(c));
   snprintf(buf_mean, sizeof(buf_mean), _("%.*f\u00A0\u00A2"), 0, (double)mean_here);
   snprintf(buf_std, sizeof(buf_std), _("%.1f\u00A0\u00A2/kt"), std_here);
   snprintf(buf_gmean, sizeof(buf_gmean), _("%.*f\u00A0\u00A2"), 0, (double)mean_all);
   snprintf(buf_gstd, sizeof(buf_gstd), _("%.1f\u00A0\u00A2/kt"), std_all);
   // The purchase price is shown only while some of the good is held; commodity_sell clears it
   // once none is left.
   if (held > 0)
      snprintf(buf_purchased, sizeof(buf_purchased), _("%.0f\u00A0\u00A2/kt"), (double)c->purchase_price);
   else
      snprintf(buf_purchased, sizeof(buf_purchased), "%s", _("N/A"));
   snprintf(buf_have, sizeof(buf_have), n_("%lld\u00A0kt", "%lld\u00A0kt", (uint64_t)std::max(held, 0LL)), held);

   char buf[260];
   snprintf(buf, sizeof(buf),
            _("#nYou have:#0 %s\n#nPurchased for:#0 %s\n#nCurrent price here:#0 %s/kt\n\n"
              "#nAverage price here:#0 %s/kt ± %s\n#nAverage price all:#0 %s/kt ± %s\n\n"
              "#nFree Space:#0 %s\n#nMoney:#0 %s"),
            buf_have, buf_purchased, buf_price, buf_mean, buf_std, buf_gmean, buf_gstd, buf_space, buf_credits);
   window_modifyText(wid, "txtDInfo", buf);
   window_modifyText(wid, "txtDesc", _(c->description.c_str()));

   if (commodity_canBuy(c))
      window_enableButton(wid, "btnCommodityBuy");
   else
      window_disableButtonSoft(wid, "btnCommodityBuy");

   // The refusal reason is recorded only when nothing is held, and the button stays soft-disabled.
   if (held > 0)
      window_enableButton(wid, "btnCommoditySell");
   else {
      land_errDialogueBuild("%s", _("You can't sell something you don't have!"));
      window_disableButtonSoft(wid, "btnCommoditySell");
   }
}

int commodity_canBuy(const Commodity* com) {
   if (player.p == nullptr || land_planet == nullptr)
      return 0;
   // The check uses the batch size of the keys held now, which is why commodity_renderMod
   // refreshes the tab when it changes.
   const int q = commodity_getMod();
   // The cost is computed in 128 bits. For example, a batch of 50 at 300 costs 15000; with 10000
   // credits it records "You need 5000 more."
   const __int128 cost = (__int128)q * commodity_priceHere(com);
   int failed = 0;
   if ((__int128)player.p->credits < cost) {
      char buf[ECON_CRED_STRLEN];
      const __int128 missing = cost - player.p->credits;
      credits2str(buf, (credits_t)std::min<__int128>(missing, CREDITS_MAX), 2);
      land_errDialogueBuild(_("You need %s more."), buf);
      failed = 1;
   }
   // Any free space allows a purchase, because commodity_buy cuts the batch down to the space
   // left.
   if (player.p->cargo_free <= 0) {
      land_errDialogueBuild("%s", _("No cargo space available!"));
      failed = 1;
   }
   return !failed;
}

void commodity_buy(unsigned int wid, const char* str) {
   (void)str;
   const int q = commodity_getMod();
   Commodity* c = commodity_selected(wid);
   if (c == nullptr || player.p == nullptr)
      return;
   const int64_t price = commodity_priceHere(c);
   if (land_errDialogue(c->name.c_str(), "buyCommodity"))
      return;
   // The amount asked for is the batch capped by free space, and a negative free space counts as
   // 0. For example, a batch of 100 with 30 kt free asks for 30, and only n, the amount actually
   // added, is charged.
   const int n = pilot_cargoAddRaw(player.p, c, std::min(q, std::max(player.p->cargo_free, 0)), 0);
   // The purchase price is replaced by the latest price rather than averaged with older purchases.
   c->purchase_price = price;
   player.p->credits = credits_add(player.p->credits, -(__int128)price * n);
   commodity_runHook("comm_buy", c, n);
   // The list is rebuilt only if the player is still landed after a possible takeoff.
   if (land_takeoff)
      takeoff(1);
   if (landed)
      commodity_regenList(wid);
}

void commodity_sell(unsigned int wid, const char* str) {
   (void)str;
   const int q = commodity_getMod();
   Commodity* c = commodity_selected(wid);
   if (c == nullptr || player.p == nullptr)
      return;
   const int64_t price = commodity_priceHere(c);
   if (land_errDialogue(c->name.c_str(), "sellCommodity"))
      return;
   // pilot_cargoRm returns the amount actually removed, which may be less than the batch, and only
   // that amount is paid.
   const int n = pilot_cargoRm(player.p, c, q);
   player.p->credits = credits_add(player.p->credits, (__int128)price * n);
   // Clearing the price when the last unit is sold lets commodity_update show "N/A" again.
   if (commodity_held(c) == 0)
      c->purchase_price = 0;
   commodity_runHook("comm_sell", c, n);
   if (land_takeoff)
      takeoff(1);
   if (landed)
      commodity_regenList(wid);
}

void commodity_renderMod(double bx, double by, double w, double h, void* data) {
   (void)h;
   (void)data;
   glClear(GL_DEPTH_BUFFER_BIT);
   const int q = commodity_getMod();
   // The modifier keys are polled on each draw, and a change refreshes the tab so that the buy
   // button and the refusal reasons follow the new batch.
   if (q != commodity_mod) {
      commodity_mod = q;
      if (land_windowsMap[LAND_WINDOW_COMMODITY] >= 0)
         commodity_update(land_getWid(LAND_WINDOW_COMMODITY), nullptr);
   }
   char buf[32];
   snprintf(buf, sizeof(buf), _("%d×"), q);
   const int tw = gl_printWidthRaw(&gl_smallFont, buf);
   // The batch label is right-aligned in the widget.
   gl_printRaw(&gl_smallFont, bx + w - tw, by, &cFontWhite, -1., buf);
}
