// Mouse selection on the real program: pointer events pushed into the real
// queue of a 1280 x 720 window at scale 1 after a new game, with a ship placed
// near the player and the engine clock stepped by the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "gui.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

HarnessOptions windowOptions(void) {
   HarnessOptions opt;
   opt.args = {"-W", "1280", "-H", "720"}; // scale 1: window, drawable and screen pixels agree
   return opt;
}
::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(windowOptions()));

class Click : public QuietSuite {
 protected:
   static unsigned int other;
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Clicker"));
      // Nothing else in space but one ship beside the player, at rest.
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i] != player.p)
            pilot_setFlag(pilot_stack[i], PILOT_DELETE);
      harness_frame(16);
      vec2 pos = player.p->solid.pos;
      pos.x += 150.;
      PilotFlags flags;
      pilot_clearFlagsRaw(flags);
      other = pilot_create(&ship_stack[0], nullptr, faction_get("Bastion"), nullptr, 0., &pos, nullptr, flags, 0, -1);
      ASSERT_NE(other, 0u);
      harness_frame(16);
   }
   void SetUp() override {
      conf.mouse_doubleclick = 0.5;
      conf.rightclick_follow = 1;
      player.p->solid.vel = vec2{};
      pilot_setTarget(player.p, PLAYER_ID);
      player_rmFlag(PF_AUTONAV);
      harness_frame(16);
   }
   // Window pixel of a game position.
   static void windowOf(double gx, double gy, int* x, int* y) {
      double sx, sy;
      gl_gameToScreenCoords(&sx, &sy, gx, gy);
      *x = (int)std::lround(sx + gl_screen.x);
      *y = (int)std::lround(gl_screen.real_h - (sy + gl_screen.y));
   }
   // A click handled by the next frame; then the clock moves on by `after`.
   static void click(int button, int x, int y, uint32_t after = 16) {
      harness_pushMouseButton(button, 1, x, y);
      harness_pushMouseButton(button, 0, x, y);
      harness_frame(16);
      harness_advance(after);
   }
   // The game reads no position from a wheel turn: pushed as it is.
   static void wheel(int dy) {
      SDL_Event e{};
      e.type = SDL_MOUSEWHEEL;
      e.wheel.y = dy;
      e.wheel.windowID = SDL_GetWindowID(gl_screen.window);
      SDL_PushEvent(&e);
   }
   static void clickOther(int button = SDL_BUTTON_LEFT, uint32_t after = 16) {
      Pilot* p = pilot_get(other);
      int x, y;
      windowOf(p->solid.pos.x, p->solid.pos.y, &x, &y);
      click(button, x, y, after);
   }
   static void emptySpace(int* x, int* y) {
      windowOf(player.p->solid.pos.x - 200., player.p->solid.pos.y + 100., x, y);
   }
};
unsigned int Click::other = 0;

TEST_F(Click, LeftSelectsAndClearsRightNeverClears) {
   clickOther();
   EXPECT_EQ(player.p->target, other);
   int x, y;
   emptySpace(&x, &y);
   click(SDL_BUTTON_RIGHT, x, y);
   EXPECT_EQ(player.p->target, other);
   click(SDL_BUTTON_LEFT, x, y);
   EXPECT_EQ(player.p->target, (unsigned int)PLAYER_ID);
}

TEST_F(Click, SecondClickHailsOnlyInTime) {
   // A hail opens the comm window; it is closed again for the next click.
   auto hailed = []() {
      unsigned int wid = window_get("wdwComm");
      if (wid == 0)
         return false;
      window_destroy(wid);
      harness_frame(16);
      return true;
   };
   clickOther(SDL_BUTTON_LEFT, 600);
   clickOther(SDL_BUTTON_LEFT, 200); // 0.6 s later: targets again only
   EXPECT_FALSE(hailed());
   EXPECT_EQ(player.p->target, other);
   clickOther(SDL_BUTTON_LEFT, 16); // within 0.5 s
   EXPECT_TRUE(hailed());
   conf.mouse_doubleclick = 0.;
   clickOther();
   EXPECT_TRUE(hailed());
}

TEST_F(Click, RightClickFarAwayFliesThere) {
   int x, y;
   emptySpace(&x, &y);
   click(SDL_BUTTON_RIGHT, x, y);
   EXPECT_FALSE(player_isFlag(PF_AUTONAV)); // nearer than 1500
   camera_Z = 0.1;
   double gx = player.p->solid.pos.x, gy = player.p->solid.pos.y + 2000.;
   windowOf(gx, gy, &x, &y);
   click(SDL_BUTTON_RIGHT, x, y, 0);
   EXPECT_TRUE(player_isFlag(PF_AUTONAV));
   EXPECT_EQ(player.autonav, AN_TO_POSITION);
   EXPECT_NEAR(player.autonav_pos.y, gy, 15.);
   EXPECT_EQ(player.autonav_name, "position");
   cam_setZoom(1.);
}

TEST_F(Click, MiddleButtonThrustsOnlyInMouseFlight) {
   int x, y;
   emptySpace(&x, &y);
   harness_pushMouseButton(SDL_BUTTON_MIDDLE, 1, x, y);
   harness_frame(16);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));
   harness_pushMouseButton(SDL_BUTTON_MIDDLE, 0, x, y);
   player_setFlag(PF_MOUSE_FLIGHT);
   harness_pushMouseButton(SDL_BUTTON_MIDDLE, 1, x, y);
   harness_frame(16);
   EXPECT_TRUE(player_isFlag(PF_ACCEL));
   harness_pushMouseButton(SDL_BUTTON_MIDDLE, 0, x, y);
   harness_frame(16);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));
   player_rmFlag(PF_MOUSE_FLIGHT);
}

TEST_F(Click, WheelKeepsWithinTheZoomLimits) {
   ASSERT_LT(conf.zoom_far, conf.zoom_near);
   for (int i = 0; i < 40; i++)
      wheel(1);
   harness_frame(16);
   EXPECT_EQ(cam_getZoomTarget(), conf.zoom_near);
   wheel(-1);
   harness_frame(16);
   EXPECT_DOUBLE_EQ(cam_getZoomTarget(), 0.9 * conf.zoom_near);
   for (int i = 0; i < 40; i++)
      wheel(-1);
   harness_frame(16);
   EXPECT_EQ(cam_getZoomTarget(), conf.zoom_far);
   cam_setZoomTarget(1.);
}

TEST_F(Click, EdgeSelectionWithinFifteenPixels) {
   // The ship far to the left, off screen, straight out from the left edge's middle.
   Pilot* p = pilot_get(other);
   p->solid.pos.x = player.p->solid.pos.x - 1200.; // off screen, within detection
   p->solid.pos.y = player.p->solid.pos.y;
   camera_Z = 1.;
   harness_frame(16);
   int y = (int)std::lround(gl_screen.real_h - (gl_screen.y + gl_screen.h / 2.));
   click(SDL_BUTTON_LEFT, gl_screen.x + 16, y);
   EXPECT_EQ(player.p->target, (unsigned int)PLAYER_ID);
   click(SDL_BUTTON_LEFT, gl_screen.x + 15, y);
   EXPECT_EQ(player.p->target, other);
   p->solid.pos.x = player.p->solid.pos.x + 150.;
}

} // namespace

namespace {

TEST_F(Click, ShipAtLeastAsNearAsThePlanetsCentreWinsOverItsDisc) {
   int ind = -1;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real && planet_isKnown(cur_system->planets[i]))
         ind = i;
   ASSERT_GE(ind, 0);
   const vec2 c = cur_system->planets[ind]->pos;
   vect_cset(&player.p->solid.pos, c.x, c.y - 200.);
   camera_Z = 1.;
   harness_frame(16);
   Pilot* p = pilot_get(other);
   double rp = 0.6 * p->ship->gfx_space->w / p->ship->gfx_space->sx; // the ship's pick radius at zoom 1
   double dp = 0.8 * rp;
   int x, y;
   // Equally near: the ship. The click lands on the window's pixel grid, so
   // "equal" is within a unit, taken on the ship's side.
   vect_cset(&p->solid.pos, c.x + 2. * dp - 1., c.y);
   windowOf(c.x + dp, c.y, &x, &y);
   click(SDL_BUTTON_LEFT, x, y, 600);
   EXPECT_EQ(player.p->target, other);
   EXPECT_NE(player.p->nav_planet, ind);
   // The centre nearer, the click inside the planet's pick radius: the planet.
   pilot_setTarget(player.p, PLAYER_ID);
   vect_cset(&p->solid.pos, c.x + 1.8 * dp, c.y);
   windowOf(c.x + 0.8 * dp, c.y, &x, &y);
   click(SDL_BUTTON_LEFT, x, y, 600);
   EXPECT_EQ(player.p->target, (unsigned int)PLAYER_ID);
   EXPECT_EQ(player.p->nav_planet, ind);
}

} // namespace

namespace {

TEST_F(Click, RadarClickSelectsWhatLiesThere) {
   Pilot* p = pilot_get(other);
   vect_cset(&p->solid.pos, player.p->solid.pos.x + 150., player.p->solid.pos.y);
   harness_frame(16);
   ASSERT_FALSE(gui_radar.closed);
   // One radar pixel right of the centre: 1 x resolution game units from the ship.
   int x = (int)gui_radar.x + 1, y = gl_screen.real_h - (int)gui_radar.y;
   click(SDL_BUTTON_LEFT, x, y);
   EXPECT_EQ(player.p->target, other);
}

} // namespace
