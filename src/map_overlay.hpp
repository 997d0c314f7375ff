// The overlay map: the in-flight map of the current system drawn over the game
// view. Its layout fits the system into the overlay area, sizes every object's
// indicator and places every label clear of the indicators and of each other.
#pragma once
#include <string>

#include "space.hpp"

// A marker scripts put on the overlay map of the current system.
struct OverlayMarker {
   unsigned int id = 0;  // from mrk_idgen: ids start at 1 and are never reused
   std::string text;     // empty: no label
   int type = 0;         // 0: a point
   double x = 0., y = 0.;
   OverlayLabelPos label;
};
extern OverlayMarker* ovr_markers; // Array, none until the first marker
extern unsigned int mrk_idgen;     // last marker id handed out
// Entering a system and the exit leave no marker behind.
void ovr_mrkFree(void);

extern int ovr_open;
// Shows (1) or hides (0) the overlay map; a request for the state it is in
// does nothing.
void ovr_setOpen(int open);
extern double ovr_res; // overlay map resolution, game units per pixel
// Recomputes the layout of the current system while the overlay is open.
void ovr_refresh(void);
// Draws the overlay map.
void ovr_render(double dt);

// The label of a jump point on the overlay; 0 (and an empty text) for a jump
// that gets none (unknown or exit-only).
int ovr_jumpLabel(const JumpPoint* jp, char* buf, int size);

// The layout itself, on plain items (tests drive it directly). Positions in
// galaxy units; radius in galaxy units for jumps and planets, pixels for
// markers. The result goes to each item's `out`.
enum OverlayItemKind { OVR_JUMP = 0, OVR_PLANET = 1, OVR_MARKER = 2 };
struct OverlayItem {
   int kind = OVR_PLANET;
   double x = 0., y = 0.;
   double radius = 0.;
   float text_width = 0.f;
   OverlayLabelPos* out = nullptr;
};
// Lays out n items for extents X, Y in an area of aw × ah pixels with labels of
// height fonth; returns the scale (galaxy units per pixel).
double ovr_layout(OverlayItem* items, int n, double X, double Y, double aw, double ah, double fonth);
// Passes the last relaxation ran.
extern int ovr_relaxPasses;
