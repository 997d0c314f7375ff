// The pack's universe modification in the real program: Lua run through the
// harness applies "Vesper Relay", the relay station shows in Tessaly and the new
// lane to Verrin is among the jumps; removing it takes both away again. The scene
// of Tessaly with the relay is kept as unidiff_vesper_relay.png in the test's
// working directory.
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
#include "harness.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pilot.hpp"
#include "render.hpp"
#include "space.hpp"
#include "unidiff.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

// The brightest channel in a square of real pixels around a game position.
int brightnessAt(double gx, double gy, int half) {
   double sx, sy;
   gl_gameToScreenCoords(&sx, &sy, gx, gy);
   int x = (int)std::lround(sx / gl_screen.w * gl_screen.real_w);
   int y = (int)std::lround(sy / gl_screen.h * gl_screen.real_h);
   int x0 = std::clamp(x - half, 0, gl_screen.real_w - 1), y0 = std::clamp(y - half, 0, gl_screen.real_h - 1);
   int x1 = std::clamp(x + half, 0, gl_screen.real_w - 1), y1 = std::clamp(y + half, 0, gl_screen.real_h - 1);
   std::vector<uint8_t> px = harness_readPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
   int best = 0;
   for (size_t i = 0; i < px.size(); i += 4)
      best = std::max({best, (int)px[i], (int)px[i + 1], (int)px[i + 2]});
   return best;
}

// Draws only the current system's scene on a black back buffer, framed on a spot.
void sceneAround(double x, double y) {
   camera_X = x;
   camera_Y = y;
   camera_Z = 0.5;
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   gl_screen.current_fbo = 0;
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT);
   space_render(0.);
}

std::string lua(const std::string& code) {
   std::string out;
   EXPECT_TRUE(harness_lua(code, &out)) << out;
   return out;
}

const char* JUMPS = "local t = {} for _, j in ipairs(system.jumps('%s')) do t[#t + 1] = j:dest():nameRaw() end "
                    "return table.concat(t, ',')";

std::string jumps(const char* sys) {
   char buf[512];
   snprintf(buf, sizeof(buf), JUMPS, sys);
   return lua(buf);
}

bool inSystem(const char* planet, const char* sys) {
   return lua(std::string("for _, p in ipairs(system.planets('") + sys + "')) do if p:nameRaw() == '" + planet +
              "' then return true end end return false") == "true";
}

}  // namespace

TEST(UniDiffPack, TheRelayAppearsAndTheLaneOpensThenBothGoAway) {
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   EXPECT_EQ(lua("return diff.isApplied('Vesper Relay')"), "false");
   EXPECT_EQ(jumps("Tessaly").find("Verrin"), std::string::npos);
   EXPECT_FALSE(inSystem("Vesper Relay", "Tessaly"));

   lua("diff.apply('Vesper Relay')");
   EXPECT_EQ(lua("return diff.isApplied('Vesper Relay')"), "true");
   EXPECT_NE(jumps("Tessaly").find("Verrin"), std::string::npos);
   EXPECT_NE(jumps("Verrin").find("Tessaly"), std::string::npos);
   EXPECT_TRUE(inSystem("Vesper Relay", "Tessaly"));
   EXPECT_EQ(lua("return select(2, planet.get('Vesper Relay')):nameRaw()"), "Tessaly");

   space_init("Tessaly");
   const Planet* relay = planet_get("Vesper Relay");
   ASSERT_NE(relay, nullptr);
   EXPECT_NE(relay->space_image, nullptr);
   sceneAround(relay->pos.x, relay->pos.y);
   EXPECT_GT(brightnessAt(relay->pos.x, relay->pos.y, 3), 60);
   render_all(0., 0.);
   harness_screenshot("unidiff_vesper_relay.png");

   lua("diff.remove('Vesper Relay')");
   EXPECT_EQ(lua("return diff.isApplied('Vesper Relay')"), "false");
   EXPECT_EQ(jumps("Tessaly").find("Verrin"), std::string::npos);
   EXPECT_EQ(jumps("Verrin").find("Tessaly"), std::string::npos);
   EXPECT_FALSE(inSystem("Vesper Relay", "Tessaly"));
   sceneAround(relay->pos.x, relay->pos.y);
   EXPECT_LT(brightnessAt(relay->pos.x, relay->pos.y, 3), 20);
   // Tessaly's traffic leaves with the system: the next test's frames would
   // otherwise fly it with no system current.
   pilots_clean();
   cur_system = nullptr;
}
