// Ship classes: the graphics of the default pack's ships. Every sprite frame must
// agree with its collision polygon, and each frame must show the heading the
// engine picks it for.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "collision.hpp"

namespace {

namespace fs = std::filesystem;

const int GRID = 8; // every generated sheet is 8 x 8 frames

// The polygons of a polygon file, read by the collision module's own reader.
std::vector<CollisionPolygon> readPolygons(const std::string& path) {
   std::vector<CollisionPolygon> polys;
   xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
   if (doc == nullptr)
      return polys;
   for (xmlNodePtr p = xmlDocGetRootElement(doc)->children; p; p = p->next) {
      if (p->type != XML_ELEMENT_NODE || xmlStrcmp(p->name, BAD_CAST "polygon") != 0)
         continue;
      CollisionPolygon poly;
      EXPECT_EQ(LoadPolygon(&poly, p), 0) << path;
      polys.push_back(std::move(poly));
   }
   xmlFreeDoc(doc);
   return polys;
}

double distanceToEdges(const CollisionPolygon& p, double px, double py) {
   double best = INFINITY;
   int n = p.npt;
   for (int i = 0; i < n; i++) {
      double ax = p.x[i], ay = p.y[i], bx = p.x[(i + 1) % n], by = p.y[(i + 1) % n];
      double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
      double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0., 1.) : 0.;
      best = std::min(best, std::hypot(ax + t * dx - px, ay + t * dy - py));
   }
   return best;
}

struct Sheet {
   SDL_Surface* s = nullptr;
   explicit Sheet(const std::string& path) {
      SDL_Surface* raw = IMG_Load(path.c_str());
      if (raw != nullptr) {
         s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
         SDL_FreeSurface(raw);
      }
   }
   ~Sheet() { SDL_FreeSurface(s); }
   Uint8 alpha(int x, int y) const { return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3]; }
};

// The graphics names that have a polygon file in the pack.
std::vector<std::string> packShips() {
   std::vector<std::string> names;
   for (const auto& e : fs::directory_iterator(VELK_SOURCE_DAT "/gfx/ship_polygon"))
      if (e.path().extension() == ".xml")
         names.push_back(e.path().stem().string());
   std::sort(names.begin(), names.end());
   return names;
}

std::string sheetPath(const std::string& gfx) {
   std::string folder = gfx.substr(0, gfx.find('_'));
   std::string base = std::string(VELK_SOURCE_DAT) + "/gfx/ship/" + folder + "/" + gfx;
   return fs::exists(base + ".webp") ? base + ".webp" : base + ".png";
}

TEST(ShipGraphics, EveryOpaquePixelLiesInItsFramePolygon) {
   std::vector<std::string> ships = packShips();
   ASSERT_GE(ships.size(), 4u);
   for (const std::string& gfx : ships) {
      SCOPED_TRACE(gfx);
      Sheet sheet(sheetPath(gfx));
      ASSERT_NE(sheet.s, nullptr) << IMG_GetError();
      ASSERT_EQ(sheet.s->w % GRID, 0);
      ASSERT_EQ(sheet.s->h % GRID, 0);
      int cw = sheet.s->w / GRID, ch = sheet.s->h / GRID;
      std::vector<CollisionPolygon> polys = readPolygons(std::string(VELK_SOURCE_DAT) + "/gfx/ship_polygon/" + gfx + ".xml");
      ASSERT_EQ(polys.size(), static_cast<size_t>(GRID * GRID));
      int outside = 0, opaque = 0;
      for (int k = 0; k < GRID * GRID; k++) {
         const CollisionPolygon& poly = polys[k];
         ASSERT_GE(poly.npt, 3);
         int c0 = (k % GRID) * cw, r0 = (k / GRID) * ch;
         for (int j = 0; j < ch; j++)
            for (int i = 0; i < cw; i++) {
               if (sheet.alpha(c0 + i, r0 + j) == 0)
                  continue;
               opaque++;
               // Game units from the frame centre, y upward.
               double px = i + 0.5 - cw / 2., py = ch / 2. - (j + 0.5);
               if (!pointInPolygon(&poly, 0., 0., (float)px, (float)py) && distanceToEdges(poly, px, py) > 1.) {
                  if (outside++ < 5)
                     ADD_FAILURE() << "frame " << k << ": pixel " << i << "," << j << " outside its polygon";
               }
            }
      }
      EXPECT_EQ(outside, 0);
      EXPECT_GT(opaque, GRID * GRID * 20);
   }
}

// Frame k of an 8 x 8 sheet is what the engine draws for heading k x 2 pi / 64
// (counter-clockwise from screen right): the ship's nose, its farthest point
// forward, points that way, seen through the view's vertical foreshortening.
TEST(ShipGraphics, FramesFollowTheEnginesHeadings) {
   for (const std::string& gfx : packShips()) {
      SCOPED_TRACE(gfx);
      Sheet sheet(sheetPath(gfx));
      ASSERT_NE(sheet.s, nullptr);
      int cw = sheet.s->w / GRID, ch = sheet.s->h / GRID;
      for (int k = 0; k < GRID * GRID; k++) {
         double a = k * 2. * M_PI / (GRID * GRID);
         double ux = cos(a), uy = sin(a) * M_SQRT1_2;
         double best = -INFINITY, bx = 0., by = 0.;
         int c0 = (k % GRID) * cw, r0 = (k / GRID) * ch;
         for (int j = 0; j < ch; j++)
            for (int i = 0; i < cw; i++) {
               if (sheet.alpha(c0 + i, r0 + j) < 128)
                  continue;
               double px = i + 0.5 - cw / 2., py = ch / 2. - (j + 0.5);
               if (px * ux + py * uy > best) {
                  best = px * ux + py * uy;
                  bx = px;
                  by = py;
               }
            }
         double diff = std::remainder(atan2(by, bx) - atan2(uy, ux), 2. * M_PI);
         EXPECT_LT(std::fabs(diff), 20. * M_PI / 180.) << "frame " << k;
      }
   }
}

} // namespace
