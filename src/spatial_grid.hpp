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
   std::vector<SGridBox> boxes;  // by item
   std::vector<int> start;       // cell c holds items[start[c] .. start[c + 1])
   std::vector<int> items;
   std::vector<uint32_t> seen;   // by item: the query that last met it
   uint32_t query = 0;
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
// The same, walking only the cells that the segment (sx, sy)-(ex, ey) crosses
// when grown by margin on every side: every item whose box comes within margin
// of the segment and overlaps q is answered (q normally holds the segment).
void sgrid_querySegment(SpatialGrid* g, const SGridBox& q, double sx, double sy, double ex, double ey, double margin,
                        std::vector<int>* out);
