// The outfitter: the landing tab "Outfits" and the merchant window that scripts
// open, and the shop list operations the equipment tab and the system map share
// (filters, cells, tooltip text, rarity overlays, the refresh after the
// player's outfits change).
#pragma once

struct Outfit;
struct Planet;
struct glTexture;
struct ImageArrayCell;

#define OUTFIT_TABS 6 // filter tabs: All, W, U, S, Core, Other

extern int outfits_mod; // the modifier the display last saw

// Refreshes the outfitter and the equipment tab after the player's outfits
// or ships changed while landed.
void outfits_updateEquipmentOutfits(void);

// Builds the outfitter in the window; with a list (an Array the window then
// owns and frees when it closes) it is a merchant selling exactly that list.
void outfits_open(unsigned int wid, const Outfit** outfits);
void outfits_genList(unsigned int wid);
// Rebuilds the list keeping its position (the filter input's callback).
void outfits_regenList(unsigned int wid, const char* str);
// Shows the selected outfit and sets the buttons.
void outfits_update(unsigned int wid, const char* str);
void outfits_changeTab(unsigned int wid, const char* wgt, int old, int tab);
void outfits_buy(unsigned int wid, const char* str);
void outfits_rmouse(unsigned int wid, const char* str);
void outfits_sell(unsigned int wid, const char* str);
void outfits_find(unsigned int wid, const char* str);
void outfits_onClose(unsigned int wid, const char* str);
void outfits_renderMod(double bx, double by, double w, double h, void* data);
// The quantity the modifier keys held now give: 1, 5 (Ctrl), 10 (Shift), 50.
int outfits_getMod(void);

// 1 when the player may buy (on that planet, none in space) or sell the outfit
// of that name; else 0, every reason recorded for the refusal dialogue.
int outfit_canBuy(const char* name, const Planet* planet);
int outfit_canSell(const char* name);

// Keeps in place, in order, the outfits passing the filter (null: all) whose
// translated name contains text (null: all) ignoring ASCII case; the count kept.
int outfits_filter(const Outfit** outfits, int n, int (*filter)(const Outfit*), const char* name);
// Cells for the outfits (an Array for window_addImageArray); an empty list
// gives one "None" cell and n becomes 1.
ImageArrayCell* outfits_imageArrayCells(const Outfit** outfits, int* n);
// The tooltip text of an outfit, into a buffer of 4096 bytes.
void outfit_altText(char* buf, const Outfit* o);
// A share of the overlay of a rarity.
glTexture* rarity_texture(int rarity);

// The slot-kind filters of the tabs.
int outfit_filterWeapon(const Outfit* o);
int outfit_filterUtility(const Outfit* o);
int outfit_filterStructure(const Outfit* o);
int outfit_filterCore(const Outfit* o);
int outfit_filterOther(const Outfit* o);
