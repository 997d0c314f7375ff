// Pilots in the real program's frame on dat/: with a system current, one pilot of
// every ship class of the pack, each at its own place and heading, is drawn by
// render_all exactly where it is. The frame is kept as pilots_<system>.png in
// the test's working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "array.hpp"
#include "camera.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "render.hpp"
#include "ship.hpp"
#include "space.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

// Lit pixels in a square of real pixels around a game position.
int litAround(double gx, double gy, int half) {
   double sx, sy;
   gl_gameToScreenCoords(&sx, &sy, gx, gy);
   int x = (int)std::lround(sx / gl_screen.w * gl_screen.real_w);
   int y = (int)std::lround(sy / gl_screen.h * gl_screen.real_h);
   int x0 = std::clamp(x - half, 0, gl_screen.real_w - 1), y0 = std::clamp(y - half, 0, gl_screen.real_h - 1);
   int x1 = std::clamp(x + half, 0, gl_screen.real_w - 1), y1 = std::clamp(y + half, 0, gl_screen.real_h - 1);
   std::vector<uint8_t> px = harness_readPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
   int n = 0;
   for (size_t i = 0; i < px.size(); i += 4)
      n += (px[i] + px[i + 1] + px[i + 2]) > 60;
   return n;
}

TEST(PilotRenderPack, EveryShipClassIsDrawnAtItsPlace) {
   harness_closeMenus(); // the main menu's window would cover the middle ships
   ASSERT_GT(array_size(systems_stack), 0);
   std::string sys = systems_stack[0].name;
   space_init(sys.c_str());
   ASSERT_NE(cur_system, nullptr);

   // The view: far from the system's planets, at zoom 1.
   const double cx = 30000., cy = 30000.;
   camera_X = cx;
   camera_Y = cy;
   camera_Z = 1.;

   int n = array_size(ship_stack);
   ASSERT_GE(n, 4);
   std::vector<Pilot*> pilots;
   std::vector<vec2> places;
   double spacing = std::min(300., (gl_screen.w - 160.) / n);
   for (int i = 0; i < n; i++) {
      vec2 pos;
      vect_cset(&pos, cx + (i - (n - 1) / 2.) * spacing, cy + ((i % 2) ? 120. : -120.));
      PilotFlags flags;
      pilot_clearFlagsRaw(flags);
      double dir = i * 2. * M_PI / n + 0.3; // a different heading each
      unsigned int id = pilot_create(&ship_stack[i], nullptr, faction_get("Bastion"), nullptr, dir, &pos, nullptr,
                                     flags, 0, -1);
      ASSERT_NE(id, 0u) << ship_stack[i].name;
      pilots.push_back(pilot_get(id));
      places.push_back(pos);
   }

   // The frame without the pilots, then with them: each place gains its ship.
   for (Pilot* p : pilots)
      pilot_setFlag(p, PILOT_HIDE);
   render_all(0., 0.);
   std::vector<int> before;
   for (size_t i = 0; i < pilots.size(); i++)
      before.push_back(litAround(places[i].x, places[i].y, 12));
   int between_before = litAround(cx, cy + 300., 10);
   for (Pilot* p : pilots)
      pilot_rmFlag(p, PILOT_HIDE);
   render_all(0., 0.);
   harness_screenshot("pilots_" + sys + ".png");
   for (size_t i = 0; i < pilots.size(); i++) {
      SCOPED_TRACE(pilots[i]->ship->name);
      EXPECT_GT(litAround(places[i].x, places[i].y, 12) - before[i], 40);
   }
   // Away from the ships the frame is as it was (stars only).
   EXPECT_EQ(litAround(cx, cy + 300., 10), between_before);

   pilots_clean();
}

} // namespace
