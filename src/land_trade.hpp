// The commodity exchange tab of the landing window: the planet's goods, bought
// and sold in batches chosen by the modifier keys, with the star map in its
// trade view for the selected good.
#pragma once

struct Commodity;

extern int commodity_mod; // the batch the modifier display last drew

// Builds the commodity exchange in a tab sub-window.
void commodity_exchange_open(unsigned int wid);
// Adds the goods list ("iarTrade") and shows the selection.
void commodity_genList(unsigned int wid);
// Rebuilds the goods list keeping its selection, scroll offset and focus.
void commodity_regenList(unsigned int wid);
// Shows the selected good: details, description, picture, map and buttons.
void commodity_update(unsigned int wid, const char* str);
// The Buy and Sell buttons.
void commodity_buy(unsigned int wid, const char* str);
void commodity_sell(unsigned int wid, const char* str);
// Draws the batch size of "cstMod"; refreshes the tab when the keys change it.
void commodity_renderMod(double bx, double by, double w, double h, void* data);
// 1 when a batch of the good can be bought now; else 0, every reason recorded
// for the refusal dialogue.
int commodity_canBuy(const Commodity* com);
// The batch the modifier keys held now give: 10, 50 (Ctrl), 100 (Shift), 500.
int commodity_getMod(void);
