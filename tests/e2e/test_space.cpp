// The real start-up on the default data pack loads the universe after the tech
// groups without a warning from the universe loaders, and each of its systems,
// made current, shows its planets, jump points and buoys (and the haze of a
// nebula). A screenshot of each system is kept as space_<system>.png in the
// test's working directory. The pack's map outfits, resolved by the map step
// after the universe, make exactly their systems, planets and jumps known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "array.hpp"
#include "camera.hpp"
#include "harness.hpp"
#include "load.hpp"
#include "map.hpp"
#include "outfit.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "render.hpp"
#include "space.hpp"

namespace {

std::vector<std::string> steps;
std::vector<std::string> messages;
std::string keep_dir; // the test's own working directory (the harness runs in a scratch one)

::testing::Environment* const harness_env = [] {
   load_stepHook = [](const char* step) { steps.push_back(step); };
   loadscreen_hook = [](double, const char* shown) { messages.push_back(shown != nullptr ? shown : ""); };
   char cwd[4096];
   keep_dir = getcwd(cwd, sizeof(cwd)) != nullptr ? std::string(cwd) + "/" : "";
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());
}();

size_t indexOf(const std::vector<std::string>& v, const std::string& s) {
   return std::find(v.begin(), v.end(), s) - v.begin();
}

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

// Draws only the current system's scene on a black back buffer.
void space_scene(void) {
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   gl_screen.current_fbo = 0;
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT);
   space_render(0.);
}

void screenshot(const std::string& name) {
   int w = gl_screen.real_w, h = gl_screen.real_h;
   std::vector<uint8_t> px = harness_readPixels(0, 0, w, h);
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
   ASSERT_NE(s, nullptr);
   for (int y = 0; y < h; y++)
      memcpy((uint8_t*)s->pixels + (size_t)y * s->pitch, &px[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
   std::string file = name;
   std::replace(file.begin(), file.end(), ' ', '_');
   file = keep_dir + file;
   EXPECT_EQ(IMG_SavePNG(s, file.c_str()), 0) << file;
   SDL_FreeSurface(s);
}

}  // namespace

TEST(SpacePack, UniverseLoadsAfterTheTechGroupsWithoutWarnings) {
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   EXPECT_LT(indexOf(steps, "techs"), indexOf(steps, "universe"));
   EXPECT_EQ(indexOf(steps, "universe") + 1, indexOf(steps, "unidiffs"));
   EXPECT_LT(indexOf(messages, "Loading Techs…"), indexOf(messages, "Loading the Universe…"));
   EXPECT_LT(indexOf(messages, "Loading the Universe…"), messages.size());

   std::string err = harness_stderr();
   for (const char* who : {"[planets_load]", "[planet_parse]", "[asteroidTypes_load]", "[systems_load]",
                           "[system_parse", "[system_get]", "[planet_get]", "[jump_get", "[space_load]",
                           "[system_parseJumps]", "asteroids.xml", "gfx/planet/"})
      EXPECT_EQ(err.find(who), std::string::npos) << who << " warned:\n" << err;

   EXPECT_GE(array_size(systems_stack), 4);
   EXPECT_EQ(systems_loading, 0);
   for (int i = 0; i < array_size(systems_stack); i++)
      EXPECT_NE(systems_stack[i].faction, -1);
}

TEST(SpacePack, EachSystemShowsItsPlanetsJumpPointsAndBuoys) {
   int nebulae = 0, buoys = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      std::string name = systems_stack[i].name;
      SCOPED_TRACE(name);
      space_init(name.c_str());
      StarSystem* sys = cur_system;
      ASSERT_NE(sys, nullptr);
      ASSERT_EQ(sys->name, name);

      // Everything drawable, framed so that all of it is on screen.
      std::vector<std::pair<double, double>> spots;
      for (int j = 0; j < array_size(sys->planets); j++)
         if (sys->planets[j]->real) {
            EXPECT_NE(sys->planets[j]->space_image, nullptr) << sys->planets[j]->name;
            spots.push_back({sys->planets[j]->pos.x, sys->planets[j]->pos.y});
         }
      std::vector<JumpPoint*> shown;
      for (int j = 0; j < array_size(sys->jumps); j++) {
         JumpPoint* jp = &sys->jumps[j];
         if (jp_isFlag(jp, JP_EXITONLY))
            continue;
         jp_setFlag(jp, JP_KNOWN);
         shown.push_back(jp);
         spots.push_back({jp->pos.x, jp->pos.y});
      }
      double ext = 1000.;
      for (auto& s : spots)
         ext = std::max({ext, std::fabs(s.first), std::fabs(s.second)});
      camera_X = camera_Y = 0.;
      camera_Z = std::min(gl_screen.w, gl_screen.h) / (2. * ext + 1200.);
      // The scene layer alone first, so that nothing else lights the spots.
      space_scene();

      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         if (p->real) {
            EXPECT_GT(brightnessAt(p->pos.x, p->pos.y, 2), 60) << p->name;
         }
      }
      for (JumpPoint* jp : shown) {
         EXPECT_GT(brightnessAt(jp->pos.x, jp->pos.y, 2), 60) << "jump to " << jp->target->name;
      }
      // The whole frame, kept for people to look at.
      render_all(0., 0.);
      screenshot("space_" + name + ".png");
      // A nebula fills the view with its haze, away from everything else.
      if (sys->nebula_density > 0.) {
         nebulae++;
         double sx = gl_screen.w / 2., sy = gl_screen.h * 0.9;
         std::vector<uint8_t> px = harness_readPixels((int)(sx / gl_screen.w * gl_screen.real_w),
                                                      (int)(sy / gl_screen.h * gl_screen.real_h), 1, 1);
         EXPECT_GT(px[0] + px[1] + px[2], 30);
      }
      // Close up, the buoys of express jumps stand apart from their jump point.
      for (JumpPoint* jp : shown) {
         if (!jp_isFlag(jp, JP_EXPRESS))
            continue;
         buoys++;
         camera_X = jp->pos.x;
         camera_Y = jp->pos.y;
         camera_Z = 1.;
         render_all(0., 0.);
         screenshot("space_" + name + "_buoys_" + jp->target->name + ".png");
         space_scene();
         for (double side : {-1., 1.})
            EXPECT_GT(brightnessAt(jp->pos.x + side * 200. * jp->sin_angle, jp->pos.y + side * 200. * jp->cos_angle, 1),
                      60)
               << "buoy of the jump to " << jp->target->name;
      }
      for (JumpPoint* jp : shown)
         jp_rmFlag(jp, JP_KNOWN);
   }
   EXPECT_GE(nebulae, 1);
   EXPECT_GE(buoys, 1);
   cur_system = nullptr;
}

namespace {

// What is known, as "System", "System/Planet" and "System>Target" names.
std::vector<std::string> knownNames(void) {
   std::vector<std::string> out;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (sys_isKnown(sys))
         out.push_back(sys->name);
      for (int j = 0; j < array_size(sys->planets); j++)
         if (planet_isKnown(sys->planets[j]))
            out.push_back(sys->name + "/" + sys->planets[j]->name);
      for (int j = 0; j < array_size(sys->jumps); j++)
         if (jp_isFlag(&sys->jumps[j], JP_KNOWN))
            out.push_back(sys->name + ">" + sys->jumps[j].target->name);
   }
   std::sort(out.begin(), out.end());
   return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
   std::sort(v.begin(), v.end());
   return v;
}

}  // namespace

TEST(SpacePack, MapOutfitsMarkTheirSystemsPlanetsAndJumpsKnown) {
   EXPECT_EQ(harness_stderr().find("Map '"), std::string::npos) << harness_stderr();

   const Outfit* lanes = outfit_getW("Meridian Lanes Chart");
   ASSERT_NE(lanes, nullptr);
   ASSERT_TRUE(outfit_isMap(lanes));
   EXPECT_EQ(array_size(lanes->u.map.systems), 4);
   EXPECT_EQ(array_size(lanes->u.map.assets), 3);
   EXPECT_EQ(array_size(lanes->u.map.jumps), 6);
   space_clearKnown();
   map_map(lanes);
   EXPECT_EQ(knownNames(), sorted({"Verrin", "Ashmere", "Sefari", "Brannock", "Verrin/Halden", "Ashmere/Corisande",
                                   "Sefari/Tarrow Yard", "Verrin>Ashmere", "Ashmere>Verrin", "Ashmere>Sefari",
                                   "Ashmere>Brannock", "Sefari>Ashmere", "Brannock>Ashmere"}));

   // The whole survey: every system, real planet and jump, the hidden jump and
   // the exit-only return included; the virtual planet stays unknown.
   const Outfit* survey = outfit_getW("Galactic Survey Chart");
   ASSERT_NE(survey, nullptr);
   EXPECT_EQ(survey->u.map.all, 1);
   space_clearKnown();
   map_map(survey);
   int jumps = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      EXPECT_TRUE(sys_isKnown(sys)) << sys->name;
      for (int j = 0; j < array_size(sys->planets); j++)
         EXPECT_EQ(planet_isKnown(sys->planets[j]) != 0, sys->planets[j]->real != 0) << sys->planets[j]->name;
      for (int j = 0; j < array_size(sys->jumps); j++, jumps++)
         EXPECT_TRUE(jp_isFlag(&sys->jumps[j], JP_KNOWN)) << sys->name << ">" << sys->jumps[j].target->name;
   }
   EXPECT_FALSE(planet_isKnown(planet_get("Brannock Haunts")));
   EXPECT_TRUE(jp_isFlag(jump_get("Brannock", system_get("Sefari")), JP_HIDDEN));
   EXPECT_TRUE(jp_isFlag(jump_get("Brannock", system_get("Tessaly")), JP_EXITONLY));
   EXPECT_EQ(knownNames().size(), (size_t)(array_size(systems_stack) + 8 + jumps));

   // The local survey, in Sefari: its planet and the jumps one can leave by.
   const Outfit* local = outfit_getW("Local System Survey");
   ASSERT_NE(local, nullptr);
   space_clearKnown();
   space_init("Sefari");
   localmap_map();
   EXPECT_EQ(knownNames(), sorted({"Sefari/Tarrow Yard", "Sefari>Ashmere", "Sefari>Tessaly"}));

   space_clearKnown();
   cur_system = nullptr;
}
