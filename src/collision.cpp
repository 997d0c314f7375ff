// Collision geometry. The tests here run for every weapon against every pilot each
// frame, so they reject by bounding boxes first and allocate nothing.
//
// Collision bitmaps (see opengl_tex) store row 0 as the top pixel row of the image,
// while game coordinates grow upward: local pixel (x, y) of cell (c, r), counted from
// the cell's lower left corner, is image column c × w + x and image row
// r × h + (h - 1 - y).
#include "collision.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <physfs.h>

#include "array.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "vxml.hpp"

CollisionPolygon::CollisionPolygon(CollisionPolygon&& o) noexcept
   : x(o.x), y(o.y), xmin(o.xmin), xmax(o.xmax), ymin(o.ymin), ymax(o.ymax), npt(o.npt) {
   o.x = nullptr;
   o.y = nullptr;
   o.npt = 0;
}

CollisionPolygon& CollisionPolygon::operator=(CollisionPolygon&& o) noexcept {
   if (this != &o) {
      array_free(x);
      array_free(y);
      x = o.x;
      y = o.y;
      xmin = o.xmin;
      xmax = o.xmax;
      ymin = o.ymin;
      ymax = o.ymax;
      npt = o.npt;
      o.x = nullptr;
      o.y = nullptr;
      o.npt = 0;
   }
   return *this;
}

CollisionPolygon::~CollisionPolygon() {
   array_free(x);
   array_free(y);
}

/*
 * Reading.
 */

// Reads one comma-separated list into a new array and widens [mn, mx], which start
// at 0. Empty and blank items are skipped; an item that is not a number reads as 0.
// Sets *bad when a value is not a finite 32-bit float.
static float* polygon_readList(xmlNodePtr node, float* mn, float* mx, bool* bad) {
   *mn = 0.f;
   *mx = 0.f;
   float* list = array_create<float>();
   const char* s = xml_get(node);
   if (s == nullptr)
      return list;
   while (*s != '\0') {
      const char* end = strchr(s, ',');
      size_t len = (end != nullptr) ? static_cast<size_t>(end - s) : strlen(s);
      bool blank = true;
      for (size_t i = 0; i < len && blank; i++)
         blank = isspace(static_cast<unsigned char>(s[i])) != 0;
      if (!blank) {
         // A private copy stops the conversion at the separator whatever the locale.
         char item[64];
         size_t n = std::min(len, sizeof(item) - 1);
         memcpy(item, s, n);
         item[n] = '\0';
         float v = static_cast<float>(strtod(item, nullptr));
         if (!std::isfinite(v))
            *bad = true;
         array_push_back(&list, v);
         *mn = std::min(*mn, v);
         *mx = std::max(*mx, v);
      }
      if (end == nullptr)
         break;
      s = end + 1;
   }
   return list;
}

int LoadPolygon(CollisionPolygon* polygon, xmlNodePtr node) {
   bool bad = false;
   for (xmlNodePtr cur = (node != nullptr) ? node->children : nullptr; cur != nullptr; cur = cur->next) {
      if (xml_isNode(cur, "x")) {
         array_free(polygon->x);
         polygon->x = polygon_readList(cur, &polygon->xmin, &polygon->xmax, &bad);
      } else if (xml_isNode(cur, "y")) {
         array_free(polygon->y);
         polygon->y = polygon_readList(cur, &polygon->ymin, &polygon->ymax, &bad);
         polygon->npt = array_size(polygon->y);
      }
   }
   int nx = array_size(polygon->x);
   int ny = array_size(polygon->y);
   if (nx == ny && ny > 0 && !bad)
      return 0;

   const char* file = (node != nullptr && node->doc != nullptr && node->doc->URL != nullptr)
                         ? reinterpret_cast<const char*>(node->doc->URL)
                         : "?";
   long line = (node != nullptr) ? xmlGetLineNo(node) : -1;
   if (bad)
      WARN(_("Polygon in '%s' (line %ld) has a coordinate that is not a finite number; it is ignored."), file,
           line);
   else
      WARN(_("Polygon in '%s' (line %ld) has %d x and %d y values; it is ignored."), file, line, nx, ny);
   // Leave nothing the tests could read past.
   array_free(polygon->x);
   array_free(polygon->y);
   polygon->x = nullptr;
   polygon->y = nullptr;
   polygon->npt = 0;
   polygon->xmin = polygon->xmax = polygon->ymin = polygon->ymax = 0.f;
   return -1;
}

void polygons_free(CollisionPolygon* polygons) {
   array_free(polygons);
}

CollisionPolygon* polygons_loadFile(PolygonOwner owner, const char* gfx, const char* name, int sx, int sy,
                                    const char* func) {
   const char* dir = (owner == POLYGON_OWNER_SHIP) ? "gfx/ship_polygon/" : "gfx/outfit/space_polygon/";
   char path[1024];
   if (snprintf(path, sizeof(path), "%s%s.xml", dir, gfx) >= static_cast<int>(sizeof(path))) {
      WARN_IN(func, _("Polygon file path for '%s' is too long."), name);
      return nullptr;
   }
   long cells = static_cast<long>(std::max(sx, 0)) * static_cast<long>(std::max(sy, 0));
   CollisionPolygon* polygons = nullptr;
   bool rejected = false;
   if (!PHYSFS_exists(path)) {
      if (owner == POLYGON_OWNER_SHIP)
         WARN_IN(func,
                 _("%s xml collision polygon does not exist!\n                Please generate it with the data "
                   "pack's polygon tool,\n                from the sprite or from the 3-D model."),
                 path);
      else
         WARN_IN(func,
                 _("%s xml collision polygon does not exist!\n                Please generate it from the "
                   "sprite with the data pack's polygon tool."),
                 path);
   } else if (xmlDocPtr doc = xml_parsePhysFS(path); doc != nullptr) { // an unreadable file adds nothing
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr)
         WARN_IN(func, _("Malformed %s file: does not contain elements"), path);
      else if (xml_isNode(root, "polygons")) {
         polygons = array_create_size<CollisionPolygon>(static_cast<size_t>(std::clamp(cells, 1L, 1024L)));
         for (xmlNodePtr cur = root->children; cur != nullptr; cur = cur->next) {
            if (!xml_isNode(cur, "polygon"))
               continue;
            CollisionPolygon& p = array_grow(&polygons);
            if (LoadPolygon(&p, cur) != 0)
               rejected = true;
         }
      }
      xmlFreeDoc(doc);
   }

   // Every cell's polygon or none: a missing, extra or rejected polygon would shift
   // or leave out cells, so the sprite's collision bitmap is used instead. Without
   // a usable file the count is 0, and the count warning follows the file's.
   int n = array_size(polygons);
   if (n != cells) {
      if (owner == POLYGON_OWNER_SHIP)
         WARN_IN(func,
                 _("Ship '%s': the number of collision polygons is wrong.\n                     npolygon = %i and "
                   "sx*sy = %i"),
                 name, n, static_cast<int>(cells));
      else
         WARN_IN(func,
                 _("Outfit '%s': the number of collision polygons is wrong.\n                     npolygon = %i "
                   "and sx*sy = %i"),
                 name, n, static_cast<int>(cells));
      polygons_free(polygons);
      return nullptr;
   }
   if (rejected) {
      WARN_IN(func, _("'%s' keeps no collision polygons: %s has a polygon that cannot be used."), name, path);
      polygons_free(polygons);
      return nullptr;
   }
   return polygons;
}

/*
 * Polygon tests.
 */

int pointInPolygon(const CollisionPolygon* at, double cx, double cy, float px, float py) {
   int n = at->npt;
   if (n <= 0)
      return 0;
   double dx = cx - static_cast<double>(px);
   double dy = cy - static_cast<double>(py);
   // A point outside the box has every vertex on one side of it: the angles
   // sum to nothing, and the many arc tangents need not be taken.
   if (static_cast<float>(at->xmin + dx) > 0.f || static_cast<float>(at->xmax + dx) < 0.f ||
       static_cast<float>(at->ymin + dy) > 0.f || static_cast<float>(at->ymax + dy) < 0.f)
      return 0;
   float sum = 0.f;
   auto edge = [&](int i, int j) {
      float ax = static_cast<float>(at->x[i] + dx);
      float ay = static_cast<float>(at->y[i] + dy);
      float bx = static_cast<float>(at->x[j] + dx);
      float by = static_cast<float>(at->y[j] + dy);
      float cross = ax * by - bx * ay;
      float dot = ax * bx + ay * by;
      sum += static_cast<float>(atan2(static_cast<double>(cross), static_cast<double>(dot)));
   };
   for (int i = 1; i < n; i++)
      edge(i - 1, i);
   edge(n - 1, 0);
   return std::fabs(static_cast<double>(sum)) >= 0.00001;
}

int CollideLineLine(double s1x, double s1y, double e1x, double e1y, double s2x, double s2y, double e2x,
                    double e2y, vec2* crash) {
   double d = (e2y - s2y) * (e1x - s1x) - (e2x - s2x) * (e1y - s1y);
   double na = (e2x - s2x) * (s1y - s2y) - (e2y - s2y) * (s1x - s2x);
   double nb = (e1x - s1x) * (s1y - s2y) - (e1y - s1y) * (s1x - s2x);
   if (d == 0.)
      return (na == 0. || nb == 0.) ? 3 : 2;
   double ua = na / d;
   double ub = nb / d;
   if (ua >= 0. && ua <= 1. && ub >= 0. && ub <= 1.) {
      vect_cset(crash, s1x + ua * (e1x - s1x), s1y + ua * (e1y - s1y));
      return 1;
   }
   return 0;
}

// Edge e of a polygon of n vertices in test order: edge 0 is the closing edge from
// the last vertex to the first, edge k (k ≥ 1) runs from vertex k - 1 to vertex k.
static inline void polygon_edge(int e, int n, int* from, int* to) {
   *from = (e == 0) ? n - 1 : e - 1;
   *to = (e == 0) ? 0 : e;
}

int CollidePolygon(const CollisionPolygon* at, const vec2* ap, const CollisionPolygon* bt, const vec2* bp,
                   vec2* crash) {
   if (at->npt <= 0 || bt->npt <= 0)
      return 0;
   // Boxes in whole units (truncated toward zero), kept as doubles so no position
   // can overflow an integer.
   double al = std::trunc(at->xmin) + std::trunc(ap->x), ar = std::trunc(at->xmax) + std::trunc(ap->x);
   double ab = std::trunc(at->ymin) + std::trunc(ap->y), atop = std::trunc(at->ymax) + std::trunc(ap->y);
   double bl = std::trunc(bt->xmin) + std::trunc(bp->x), br = std::trunc(bt->xmax) + std::trunc(bp->x);
   double bb = std::trunc(bt->ymin) + std::trunc(bp->y), btop = std::trunc(bt->ymax) + std::trunc(bp->y);
   if (br < al || ar < bl || btop < ab || atop < bb)
      return 0;
   double x1 = std::max(al, bl), x2 = std::min(ar, br);
   double y1 = std::max(ab, bb), y2 = std::min(atop, btop);

   // A vertex of b inside a.
   for (int k = 0; k < bt->npt; k++) {
      float vx = static_cast<float>(bt->x[k] + bp->x);
      float vy = static_cast<float>(bt->y[k] + bp->y);
      if (vx < x1 || vx > x2 || vy < y1 || vy > y2)
         continue;
      if (pointInPolygon(at, ap->x, ap->y, vx, vy)) {
         vect_cset(crash, vx, vy);
         return 1;
      }
   }

   // Crossing edges; the contact lies on b's edge (segment 1 of the line test).
   for (int eb = 0; eb < bt->npt; eb++) {
      int b0, b1;
      polygon_edge(eb, bt->npt, &b0, &b1);
      float bx0 = static_cast<float>(bt->x[b0] + bp->x), by0 = static_cast<float>(bt->y[b0] + bp->y);
      float bx1 = static_cast<float>(bt->x[b1] + bp->x), by1 = static_cast<float>(bt->y[b1] + bp->y);
      for (int ea = 0; ea < at->npt; ea++) {
         int a0, a1;
         polygon_edge(ea, at->npt, &a0, &a1);
         float ax0 = static_cast<float>(at->x[a0] + ap->x), ay0 = static_cast<float>(at->y[a0] + ap->y);
         float ax1 = static_cast<float>(at->x[a1] + ap->x), ay1 = static_cast<float>(at->y[a1] + ap->y);
         if (CollideLineLine(bx0, by0, bx1, by1, ax0, ay0, ax1, ay1, crash) == 1)
            return 1;
      }
   }
   return 0;
}

int CollideSegmentPolygon(const vec2* ap, double ad, double al, const CollisionPolygon* bt, const vec2* bp,
                          vec2 crash[2]) {
   if (bt->npt <= 0)
      return 0;
   double ex = ap->x + al * cos(ad);
   double ey = ap->y + al * sin(ad);
   int count = 0;

   if (pointInPolygon(bt, bp->x, bp->y, static_cast<float>(ap->x), static_cast<float>(ap->y))) {
      vect_cset(&crash[0], ap->x, ap->y);
      count = 1;
   }
   if (pointInPolygon(bt, bp->x, bp->y, static_cast<float>(ex), static_cast<float>(ey))) {
      vect_cset(&crash[count], ex, ey);
      count++;
   }
   if (count == 2)
      return 1;

   if (count == 0) {
      // Outside at both ends: the segment must cross the polygon's box.
      double xmin = bt->xmin + bp->x, xmax = bt->xmax + bp->x;
      double ymin = bt->ymin + bp->y, ymax = bt->ymax + bp->y;
      vec2 tmp;
      if (CollideLineLine(ap->x, ap->y, ex, ey, xmin, ymin, xmin, ymax, &tmp) != 1 &&
          CollideLineLine(ap->x, ap->y, ex, ey, xmin, ymax, xmax, ymax, &tmp) != 1 &&
          CollideLineLine(ap->x, ap->y, ex, ey, xmax, ymax, xmax, ymin, &tmp) != 1 &&
          CollideLineLine(ap->x, ap->y, ex, ey, xmax, ymin, xmin, ymin, &tmp) != 1)
         return 0;
   }

   for (int e = 0; e < bt->npt; e++) {
      int v0, v1;
      polygon_edge(e, bt->npt, &v0, &v1);
      if (CollideLineLine(ap->x, ap->y, ex, ey, bt->x[v0] + bp->x, bt->y[v0] + bp->y, bt->x[v1] + bp->x,
                          bt->y[v1] + bp->y, &crash[count]) == 1) {
         count++;
         if (count == 2)
            return 1;
      }
   }
   if (count == 0)
      return 0;
   crash[1] = crash[0];
   return 1;
}

/*
 * Sprite tests.
 */

// The geometry of one cell of a sheet with a collision bitmap.
struct CellBits {
   const uint8_t* bits;
   long width;  // sheet width in pixels (bitmap row length)
   long cw, ch; // cell size in whole pixels
   long col0;   // image column of the cell's left edge
   long row0;   // image row of the cell's top edge
};

// Fills `cb` for cell (c, r) of t; false when t has no collision bitmap (with the
// warning) or the cell or bitmap do not fit the sheet, so nothing is read outside it.
static bool cell_bits(const glTexture* t, int c, int r, CellBits* cb, const char* func) {
   if (t == nullptr)
      return false;
   if (t->collision.empty()) {
      WARN_IN(func, _("Texture '%s' has no transparency map"), t->name.c_str());
      return false;
   }
   long w = static_cast<long>(t->w), h = static_cast<long>(t->h);
   long cw = static_cast<long>(t->cell_w), ch = static_cast<long>(t->cell_h);
   if (c < 0 || r < 0 || c >= static_cast<long>(t->sx) || r >= static_cast<long>(t->sy) || cw <= 0 || ch <= 0)
      return false;
   if ((c + 1) * cw > w || (r + 1) * ch > h || static_cast<size_t>(w) * static_cast<size_t>(h) > t->collision.size() * 8)
      return false;
   cb->bits = t->collision.data();
   cb->width = w;
   cb->cw = cw;
   cb->ch = ch;
   cb->col0 = c * cw;
   cb->row0 = r * ch;
   return true;
}

// Whether local pixel (x, y), y upward from the cell's bottom row, is solid.
static inline bool cell_solid(const CellBits* cb, long x, long y) {
   size_t k = static_cast<size_t>(cb->row0 + cb->ch - 1 - y) * static_cast<size_t>(cb->width) +
              static_cast<size_t>(cb->col0 + x);
   return (cb->bits[k >> 3] >> (k & 7)) & 1;
}

// Positions far beyond any play area cannot be turned into pixel coordinates.
static inline bool whole_units(double v, long* out) {
   if (!(std::fabs(v) < 1e12))
      return false;
   *out = static_cast<long>(v);
   return true;
}

int CollideSprite(const glTexture* at, int asx, int asy, const vec2* ap, const glTexture* bt, int bsx, int bsy,
                  const vec2* bp, vec2* crash) {
   CellBits a, b;
   if (!cell_bits(at, asx, asy, &a, __func__) || !cell_bits(bt, bsx, bsy, &b, __func__))
      return 0;
   long apx, apy, bpx, bpy;
   if (!whole_units(ap->x, &apx) || !whole_units(ap->y, &apy) || !whole_units(bp->x, &bpx) ||
       !whole_units(bp->y, &bpy))
      return 0;
   long ax1 = apx - a.cw / 2, ax2 = ax1 + a.cw - 1;
   long ay1 = apy - a.ch / 2, ay2 = ay1 + a.ch - 1;
   long bx1 = bpx - b.cw / 2, bx2 = bx1 + b.cw - 1;
   long by1 = bpy - b.ch / 2, by2 = by1 + b.ch - 1;
   if (bx2 < ax1 || ax2 < bx1 || by2 < ay1 || ay2 < by1)
      return 0;
   long x1 = std::max(ax1, bx1), x2 = std::min(ax2, bx2);
   long y1 = std::max(ay1, by1), y2 = std::min(ay2, by2);
   for (long y = y1; y <= y2; y++)
      for (long x = x1; x <= x2; x++)
         if (cell_solid(&a, x - ax1, y - ay1) && cell_solid(&b, x - bx1, y - by1)) {
            vect_cset(crash, static_cast<double>(x), static_cast<double>(y));
            return 1;
         }
   return 0;
}

// Samples from `from` towards `to` every 2 units, starting one step in and ending at
// `to` or where the samples leave the cell; writes the first solid pixel found.
static bool line_march(const CellBits* cb, double lx, double ly, double fx, double fy, double tx, double ty,
                       vec2* hit) {
   double dist = hypot(tx - fx, ty - fy);
   if (!(dist > 0.) || !std::isfinite(dist))
      return false;
   double sx = (tx - fx) / (dist / 2.), sy = (ty - fy) / (dist / 2.);
   long steps = static_cast<long>(std::min(dist / 2., 1e7));
   for (long k = 1; k <= steps; k++) {
      double x = std::trunc(fx + sx * static_cast<double>(k) - lx);
      double y = std::trunc(fy + sy * static_cast<double>(k) - ly);
      if (x <= 0. || y <= 0. || x >= static_cast<double>(cb->cw) || y >= static_cast<double>(cb->ch))
         return false;
      if (cell_solid(cb, static_cast<long>(x), static_cast<long>(y))) {
         vect_cset(hit, lx + x, ly + y);
         return true;
      }
   }
   return false;
}

int CollideLineSprite(const vec2* ap, double ad, double al, const glTexture* bt, int bsx, int bsy, const vec2* bc,
                      vec2 crash[2]) {
   CellBits cb;
   if (!cell_bits(bt, bsx, bsy, &cb, __func__))
      return 0;
   double sx = ap->x, sy = ap->y;
   double ex = sx + al * cos(ad), ey = sy + al * sin(ad);
   double w = static_cast<double>(cb.cw), h = static_cast<double>(cb.ch);
   double lx = bc->x - w / 2., ly = bc->y - h / 2.; // lower left corner

   // Crossings with the sides: left, top, right, bottom.
   vec2 p[2];
   int n = 0;
   const double sides[4][4] = {
      {lx, ly, lx, ly + h}, {lx, ly + h, lx + w, ly + h}, {lx + w, ly + h, lx + w, ly}, {lx + w, ly, lx, ly}};
   for (const auto& s : sides) {
      vec2 tmp;
      if (CollideLineLine(sx, sy, ex, ey, s[0], s[1], s[2], s[3], &tmp) == 1)
         p[n++] = tmp;
      if (n == 2)
         break;
   }

   // The part of the line inside the rectangle, from A to B. A line starting inside
   // is marched from its start to where it leaves (or to its end). Marching it
   // between its exit and its far end instead, both outside the cell, would find
   // nothing: a beam whose muzzle lies within a ship's or an asteroid's rectangle
   // (a target alongside, a mining beam fired close in) would pass through it
   // unharmed, while the same beam fired from a step further back hits. Ships
   // with polygons take the start-inside case as a hit as well
   // (CollideSegmentPolygon), so sprite and polygon targets agree.
   double fx, fy, tx, ty;
   bool s_in = sx >= lx && sx <= lx + w && sy >= ly && sy <= ly + h;
   if (s_in) {
      fx = sx;
      fy = sy;
      tx = ex;
      ty = ey;
      bool e_in = ex >= lx && ex <= lx + w && ey >= ly && ey <= ly + h;
      if (!e_in) {
         // The exit is the crossing farthest from the start (the start itself counts
         // as a crossing when it lies on a side).
         double best = -1.;
         for (int i = 0; i < n; i++) {
            double d = hypot(p[i].x - sx, p[i].y - sy);
            if (d > best) {
               best = d;
               tx = p[i].x;
               ty = p[i].y;
            }
         }
      }
   } else {
      if (n == 0)
         return 0;
      fx = p[0].x;
      fy = p[0].y;
      tx = (n == 2) ? p[1].x : ex;
      ty = (n == 2) ? p[1].y : ey;
   }

   vec2 first, second;
   bool has_first = line_march(&cb, lx, ly, fx, fy, tx, ty, &first);
   bool has_second = line_march(&cb, lx, ly, tx, ty, fx, fy, &second);
   if (has_first) {
      crash[0] = first;
      crash[1] = has_second ? second : first;
      return 1;
   }
   if (has_second) {
      crash[0] = second;
      crash[1] = second;
      return 1;
   }
   return 0;
}
