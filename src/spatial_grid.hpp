// A uniform grid of boxes rebuilt once per use, for the collision and proximity
// queries of the game step: a query answers every box overlapping a given box,
// in ascending item order, so callers walk the same items in the same order as a
// full scan would (minus those that cannot touch). Built and queried without
// allocating once its buffers have grown to the scene.
#pragma once

#include <cstdint>
#include <vector>

// An axis-aligned box, corners included.
struct SGridBox {
   double x0, y0, x1, y1;
};

struct SpatialGrid {
   double ox = 0., oy = 0.; // lower left corner of cell (0, 0)
   double inv = 1.;         // 1 / cell size
   double x0 = 0., y0 = 0., x1 = 0., y1 = 0.; // the box around every item
   int nx = 0, ny = 0;
   int n = 0;                    // items
   std::vector<int> start;       // cell c holds items[start[c] .. start[c + 1])
   std::vector<int> items;
   // By place in items: that item's box, so a query reads the boxes of a cell
   // in one run instead of one item at a time across the scene.
   std::vector<SGridBox> placed;
   std::vector<int> cells;       // scratch of the build: each item's columns and rows
};

// When set, the game's collision and proximity code walks every pilot, weapon
// and asteroid in full instead of asking the grids (the plain scans the grids
// must agree with; tests compare the two). Off in play.
extern int sgrid_fullScan;

// Counts the pilots placed anywhere outside physics (a script's setPos): a grid
// made before a change is remade before its next answer.
extern unsigned int sgrid_placed;
void sgrid_pilotPlaced(void);

// Makes the grid over boxes[0 .. n) (item i is boxes[i]); cell is the cell size
// asked for, grown when the boxes span too many cells.
void sgrid_build(SpatialGrid* g, const SGridBox* boxes, int n, double cell);
// Appends to out (cleared first) the items whose boxes overlap q, ascending.
void sgrid_query(SpatialGrid* g, const SGridBox& q, std::vector<int>* out);
// Appends to out (cleared first), ascending, exactly the items whose boxes
// overlap q and, grown by grow on every side, meet the segment (sx, sy)-(ex, ey)
// by the slab test (t from 0 to 1; an axis along which the segment does not
// move only needs its start within the box's side), walking only the cells the
// segment crosses (q normally holds the segment).
void sgrid_querySegment(SpatialGrid* g, const SGridBox& q, double sx, double sy, double ex, double ey, double grow,
                        std::vector<int>* out);
