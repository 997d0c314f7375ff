// Collision geometry: the collision polygon of one sprite cell with its file reader,
// and the pure tests by which weapons touch ships and asteroids (polygons, segments,
// lines, and the collision bitmaps of sprite sheets).
//
// Coordinates are game units (one unit is one sprite pixel at zoom 1), y upward; a
// polygon or sprite is placed by the position of its centre. None of the tests keeps
// state or allocates; only the polygon readers allocate the vertex arrays.
#pragma once
#include <libxml/tree.h>

#include "vec2.hpp"

struct glTexture;

// The outline of one sprite cell. Owns its two vertex arrays (Array handles); an
// Array of polygons frees them with the array. Invariant: x and y hold npt values
// each (the reader rejects anything else), so npt is the only count the tests read.
struct CollisionPolygon {
   float* x = nullptr;  // vertex x relative to the sprite centre
   float* y = nullptr;  // vertex y relative to the sprite centre
   float xmin = 0.f, xmax = 0.f; // bounds; they start at 0, so the box holds the centre
   float ymin = 0.f, ymax = 0.f;
   int npt = 0; // number of vertices

   CollisionPolygon() = default;
   CollisionPolygon(const CollisionPolygon&) = delete;
   CollisionPolygon& operator=(const CollisionPolygon&) = delete;
   CollisionPolygon(CollisionPolygon&& o) noexcept;
   CollisionPolygon& operator=(CollisionPolygon&& o) noexcept;
   ~CollisionPolygon();
};

// Fills `polygon` from the "x" and "y" children of one "polygon" element: each a
// comma-separated list of decimal numbers (runs of commas and blank items are
// skipped). Returns 0, or -1 after a warning when the lists are empty, differ in
// length or hold a value that is not a finite number: the polygon is then left
// without vertices (npt 0), which never collides.
int LoadPolygon(CollisionPolygon* polygon, xmlNodePtr node);

// Whose polygon file is read: picks the folder and the warning texts.
enum PolygonOwner {
   POLYGON_OWNER_SHIP,   // "gfx/ship_polygon/"
   POLYGON_OWNER_OUTFIT, // "gfx/outfit/space_polygon/"
};

// Reads the polygon file of graphics `gfx` for the object `name` whose sprite sheet
// has sx × sy cells: one polygon per cell in row-major order. Returns the Array of
// polygons, or null (meaning: use the sprite's collision bitmap) when the file is
// missing or malformed, a polygon in it is rejected, or its polygon count is not
// sx × sy; each of these warns in the name of `func`, the calling loader.
CollisionPolygon* polygons_loadFile(PolygonOwner owner, const char* gfx, const char* name, int sx, int sy,
                                    const char* func);
// Frees an Array of polygons (null is ignored).
void polygons_free(CollisionPolygon* polygons);

// 1 when the point (px, py) lies inside the polygon placed with its centre at
// (cx, cy), by the winding angle, whichever way its vertices run; else 0.
int pointInPolygon(const CollisionPolygon* at, double cx, double cy, float px, float py);

// Polygon a at ap against polygon b at bp: 1 with the contact point in crash
// (b's first vertex inside a, else the first crossing of an edge of b with an
// edge of a), or 0.
int CollidePolygon(const CollisionPolygon* at, const vec2* ap, const CollisionPolygon* bt, const vec2* bp,
                   vec2* crash);

// Segment (x1, y1)-(x2, y2) against segment (x3, y3)-(x4, y4): 0 no intersection,
// 1 intersection (written to crash; the ends count as part of the segments),
// 2 parallel, 3 collinear (crash not written for 0, 2 or 3).
int CollideLineLine(double s1x, double s1y, double e1x, double e1y, double s2x, double s2y, double e2x,
                    double e2y, vec2* crash);

// Pixel-exact overlap of sheet at's cell (asx, asy) centred at ap with sheet bt's cell
// (bsx, bsy) centred at bp. Both need collision bitmaps. 1 with the lowest, then
// leftmost, common solid pixel in crash; else 0.
int CollideSprite(const glTexture* at, int asx, int asy, const vec2* ap, const glTexture* bt, int bsx, int bsy,
                  const vec2* bp, vec2* crash);

// The segment from ap at angle ad (radians) of length al against polygon bt placed at
// bp (beams). 1 with two points in crash[0], crash[1]: start and end when both lie
// inside; the end then the entry when only the end does; the start then the exit
// when only the start does; otherwise the first two edge crossings (the closing edge
// tested first), a single one given twice. Else 0.
int CollideSegmentPolygon(const vec2* ap, double ad, double al, const CollisionPolygon* bt, const vec2* bp,
                          vec2 crash[2]);

// The line from ap at angle ad of length al against the solid pixels of sheet bt's
// cell (bsx, bsy) centred at bc, sampled every 2 units over the part of the line
// inside the cell's rectangle from both ends. 1 with the first solid sample from
// each end in crash[0] and crash[1] (the same point when only one is found); else 0.
int CollideLineSprite(const vec2* ap, double ad, double al, const glTexture* bt, int bsx, int bsy, const vec2* bc,
                      vec2 crash[2]);
