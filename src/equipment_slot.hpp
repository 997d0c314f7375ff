// The slot widget "cstEquipment": a pilot's weapon, utility and structure
// slots in three columns, used by the equipment tab (fitting outfits) and by
// the ship computer's weapons tab (editing weapon sets); also the equipment
// tab's ship preview and the outfit list's auto-equip.
#pragma once

#include <SDL.h>

struct Pilot;
struct Outfit;
struct PilotOutfitSlot;

// What one slot widget works on; the window's module owns it.
struct SlotWidgetState {
   Pilot* selected = nullptr;     // borrowed; none draws nothing
   const Outfit* outfit = nullptr; // the outfit chosen in the outfit list
   int slot = -1;                 // selected slot: weapons, then utility, then structure
   int mouseover = -1;            // hovered slot, same counting
   double altx = 0., alty = 0.;   // pointer position where the slot was hovered
   int canmodify = 0;             // 1: right click fits and removes, outlines and hints shown
   int weapons = -1;              // weapon set shown and edited (0..14), -1 equipment mode
};

// Geometry of the three columns for a widget box (x, y, w, h), y upward.
struct SlotLayout {
   double col_w = 0.;  // column width
   double box = 0.;    // side of a slot box
   double x0 = 0.;     // left edge of the first column's boxes
   double top = 0.;    // bottom edge of each column's first box
};
SlotLayout equipment_slotLayout(const Pilot* p, double x, double y, double w, double h);
// The slot under (mx, my), same coordinates as the layout, counted weapons
// first; -1 when none.
int equipment_slotAt(const Pilot* p, double x, double y, double w, double h, double mx, double my);
// The pilot's slot of that overall index (weapons, utility, structure), or none.
PilotOutfitSlot* equipment_slotByIndex(Pilot* p, int index);
int equipment_slotCount(const Pilot* p);

// Resets the state and adds the widget at (x, -40), w × h.
void equipment_slotWidget(unsigned int wid, double x, double w, double h, SlotWidgetState* state);
void equipment_renderSlots(double x, double y, double w, double h, void* data);
void equipment_renderOverlaySlots(double x, double y, double w, double h, void* data);
int equipment_mouseSlots(unsigned int wid, SDL_Event* event, double x, double y, double w, double h, double rx,
                         double ry, void* data);
// Weapon-set mode: what a press of a mouse button (SDL_BUTTON_LEFT primary,
// SDL_BUTTON_RIGHT secondary) on a slot does to the shown set; 1 when handled.
int equipment_weapSetClick(SlotWidgetState* wgt, int slot, int button);
// The equipment tab's ship preview with its CPU and mass bars.
void equipment_renderMisc(double x, double y, double w, double h, void* data);
// Auto-equip of the outfit list: right click, double click and Enter.
void equipment_rightClickOutfits(unsigned int wid, const char* str);
// The hint shown over the hovered slot (empty when none) and its colour:
// 0 blue, 1 yellow.
const char* equipment_slotHint(const SlotWidgetState* wgt, int* yellow);
