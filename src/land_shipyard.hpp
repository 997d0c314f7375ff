// The shipyard tab of the landing window: the ship classes of the planet's tech,
// bought new or taken in trade for the flown ship.
#pragma once

#include <SDL.h>

#include <cstddef>

struct Ship;
struct Planet;
struct ShipOutfitSlot;

extern const Ship** shipyard_list;              // the classes on sale, Array
extern const Ship* shipyard_selected;           // the class shown, or none
extern const ShipOutfitSlot* shipyard_mouseover; // the slot under the pointer, or none
extern double shipyard_altx, shipyard_alty;     // where it was hovered

// Builds the shipyard tab in a tab sub-window.
void shipyard_open(unsigned int wid);
// Shows the selected class and sets the buttons.
void shipyard_update(unsigned int wid, const char* str);
// Frees the ship list and forgets the selection (end of a landing).
void shipyard_cleanup(void);
void shipyard_buy(unsigned int wid, const char* str);
void shipyard_rmouse(unsigned int wid, const char* str);
void shipyard_trade(unsigned int wid, const char* str);
void shipyard_find(unsigned int wid, const char* str);
// 1 when the class may be bought on that planet (none: in space) or traded for
// the flown ship; else 0, every reason recorded for the refusal dialogue.
int shipyard_canBuy(const char* name, const Planet* planet);
int shipyard_canTrade(const char* name);
// The slot display of "cstSlots", its hover tooltip and its mouse handler.
void shipyard_renderSlots(double bx, double by, double bw, double bh, void* data);
void shipyard_renderSlotsRow(double bx, double by, const char* str, const ShipOutfitSlot* s);
void shipyard_renderOverlaySlots(double bx, double by, double bw, double bh, void* data);
int shipyard_mouseSlots(unsigned int wid, SDL_Event* event, double x, double y, double w, double h, double rx,
                        double ry, void* data);
// The text of the hovered slot's tooltip (also read by tests).
void shipyard_slotAltText(char* buf, size_t size, const ShipOutfitSlot* slot);
