// The data pack's polygon tool (tools/make_polygons.py) on a generated sheet: its file
// loads with one polygon per cell, and every solid pixel of the engine's collision
// bitmap lies inside its cell's polygon or within one unit of it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "gl_fixture.hpp"
#include "opengl_tex.hpp"
#include "scratch.hpp"
#include "vfile.hpp"

namespace {

const char* const TOOL = VELK_TEST_DATA "/../../tools/make_polygons.py";

class PolygonTool : public ::testing::Test {
 protected:
   static std::string scratch;
   static std::unique_ptr<ScratchDir> scratch_dir;

   static void SetUpTestSuite() {
      scratch_dir = std::make_unique<ScratchDir>("polytool");
      scratch = scratch_dir->str();
      // Collision bitmaps are cached under the cache directory: keep it in the scratch folder.
      unsetenv("APPDATA");
      setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
      gl_fixtureInit();
      // The sanitizer build preloads its runtime and Mesa's driver (tests/CMakeLists.txt);
      // the shell, ImageMagick and python3 run below must not inherit that, or their
      // own leaks at exit are reported. Mesa stays loaded in this process.
      unsetenv("LD_PRELOAD");
      ASSERT_NE(PHYSFS_mount(scratch.c_str(), nullptr, 0), 0);
   }
   static void TearDownTestSuite() {
      PHYSFS_unmount(scratch.c_str());
      scratch_dir.reset();
   }
   static int run(const std::string& cmd) { return system(cmd.c_str()); }
};
std::string PolygonTool::scratch;
std::unique_ptr<ScratchDir> PolygonTool::scratch_dir;

// Distance from (px, py) to the polygon's outline placed at the origin.
double outlineDistance(const CollisionPolygon* p, double px, double py) {
   double best = INFINITY;
   for (int i = 0; i < p->npt; i++) {
      int j = (i + 1) % p->npt;
      double ax = p->x[i], ay = p->y[i], dx = p->x[j] - ax, dy = p->y[j] - ay;
      double l2 = dx * dx + dy * dy;
      double t = (l2 == 0.) ? 0. : std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0., 1.);
      best = std::min(best, std::hypot(ax + t * dx - px, ay + t * dy - py));
   }
   return best;
}

} // namespace

TEST_F(PolygonTool, SheetOutlinesHoldEveryOpaquePixel) {
   // 3 × 2 cells of 24 × 20: a disc; a concave arrow; two separate specks; an empty
   // cell; a ring (its hole is inside the outline); a square of faint pixels just
   // above and just below the bitmap's alpha threshold.
   const std::string sheet = scratch + "/gfx/outfit/space/tooltest.png";
   const std::string out = scratch + "/gfx/outfit/space_polygon/tooltest.xml";
   ASSERT_EQ(run("mkdir -p '" + scratch + "/gfx/outfit/space' '" + scratch + "/gfx/outfit/space_polygon'"), 0);
   std::string draw = "convert -size 72x40 xc:none -fill white "
                      "-draw 'circle 12,10 12,2' "
                      "-draw 'polygon 26,2 46,10 26,18 34,10' "
                      "-draw 'rectangle 50,2 52,4' -draw 'point 69,17' "
                      "-fill 'rgba(255,255,255,0.12)' -draw 'rectangle 52,24 60,32' "
                      "-fill 'rgba(255,255,255,0.05)' -draw 'rectangle 62,24 68,36' "
                      "-fill none -stroke white -strokewidth 4 -draw 'circle 36,30 36,23' ";
   ASSERT_EQ(run(draw + "'" + sheet + "'"), 0);
   ASSERT_EQ(run("python3 '" + std::string(TOOL) + "' --sx 3 --sy 2 '" + sheet + "' '" + out + "'"), 0);

   glTexture* t = gl_newSprite("gfx/outfit/space/tooltest.png", 3, 2, TEX_FLAG_COLLISION);
   ASSERT_NE(t, nullptr);
   ASSERT_FALSE(t->collision.empty());

   ::testing::internal::CaptureStderr();
   CollisionPolygon* polys = polygons_loadFile(POLYGON_OWNER_OUTFIT, "tooltest", "Tool test", 3, 2, "test");
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
   ASSERT_NE(polys, nullptr);
   ASSERT_EQ(array_size(polys), 6);

   const int w = (int)t->w, cw = (int)t->cell_w, ch = (int)t->cell_h;
   int solid_total = 0;
   for (int r = 0; r < 2; r++)
      for (int c = 0; c < 3; c++) {
         const CollisionPolygon* p = &polys[r * 3 + c];
         int solid = 0, inside = 0;
         for (int iy = 0; iy < ch; iy++)     // image rows of the cell, top first
            for (int ix = 0; ix < cw; ix++) {
               size_t k = (size_t)(r * ch + iy) * (size_t)w + (size_t)(c * cw + ix);
               if (!((t->collision[k / 8] >> (k % 8)) & 1))
                  continue;
               solid++;
               // The pixel centre in game units from the cell centre, y up.
               float px = (float)(ix + 0.5 - cw / 2.), py = (float)(ch / 2. - iy - 0.5);
               if (pointInPolygon(p, 0., 0., px, py))
                  inside++;
               else
                  EXPECT_LE(outlineDistance(p, px, py), 1.0)
                     << "cell " << c << "," << r << " pixel " << ix << "," << iy;
            }
         solid_total += solid;
         if (c == 0 && r == 1) {
            EXPECT_EQ(solid, 0);
            // The empty cell's polygon holds nothing, its centre included.
            EXPECT_EQ(pointInPolygon(p, 0., 0., 0.f, 0.f), 0);
         } else {
            EXPECT_GT(solid, 0) << "cell " << c << "," << r;
            // Nearly all centres lie strictly inside; the rest within a unit.
            EXPECT_GE(inside * 10, solid * 9) << "cell " << c << "," << r;
         }
      }
   EXPECT_GT(solid_total, 200);

   // Outlines follow the shapes rather than the cells: the disc's cell corners and the
   // arrow's notch lie outside.
   EXPECT_EQ(pointInPolygon(&polys[0], 0., 0., -11.f, 9.f), 0);
   EXPECT_EQ(pointInPolygon(&polys[1], 0., 0., -9.f, 0.f), 0); // notch at image x 26..33, y 10
   // The ring's hole is within its outline.
   EXPECT_EQ(pointInPolygon(&polys[4], 0., 0., 0.f, 0.f), 1);
   // The faint square counts; the fainter one does not.
   EXPECT_EQ(pointInPolygon(&polys[5], 0., 0., -4.f, 2.f), 1);
   EXPECT_EQ(pointInPolygon(&polys[5], 0., 0., 5.f, -4.f), 0);

   polygons_free(polys);
   gl_freeTexture(t);
}
