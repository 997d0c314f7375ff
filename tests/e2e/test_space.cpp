// The real start-up on the default data pack loads the universe after the tech
// groups, and each of its systems,
// made current, shows its planets, jump points and buoys (and the haze of a
// nebula). A screenshot of each system is kept as space_<system>.png in the
// test's working directory. The pack's map outfits, resolved by the map step
// after the universe, make exactly their systems, planets and jumps known.
// Entering a system (space_init) clears the last visit, runs the 900-step
// pre-simulation and brings the asteroid fields to life; space_entry_*.png keep
// frames of a drifting field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "messages.hpp"
#include "array.hpp"
#include "asteroid.hpp"
#include "background.hpp"
#include "camera.hpp"
#include "commodity.hpp"
#include "damagetype.hpp"
#include "explosion.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "hook.hpp"
#include "load.hpp"
#include "map.hpp"
#include "nebula.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "render.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

std::vector<std::string> steps;
std::vector<std::string> messages;

::testing::Environment* const harness_env = [] {
   load_stepHook = [](const char* step) { steps.push_back(step); };
   loadscreen_hook = [](double, const char* shown) { messages.push_back(shown != nullptr ? shown : ""); };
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

}  // namespace

// That start-up logs no warning is checked once for the suite (e2e_test_universe).
TEST(SpacePack, UniverseLoadsAfterTheTechGroups) {
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   EXPECT_LT(indexOf(steps, "techs"), indexOf(steps, "universe"));
   EXPECT_EQ(indexOf(steps, "universe") + 1, indexOf(steps, "unidiffs"));
   EXPECT_LT(indexOf(messages, "Loading Techs…"), indexOf(messages, "Loading the Universe…"));
   EXPECT_LT(indexOf(messages, "Loading the Universe…"), messages.size());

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
      harness_screenshot("space_" + name + ".png");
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
         harness_screenshot("space_" + name + "_buoys_" + jp->target->name + ".png");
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
   pilots_clean();
   cur_system = nullptr;
}

namespace {

// One system's sky as the system map loads it (the system made current for the
// moment): its image lists, written out so that two skies can be compared.
std::string skyOf(StarSystem* sys) {
   StarSystem* real = cur_system;
   cur_system = sys;
   background_clear();
   background_load(sys->background.empty() ? nullptr : sys->background.c_str());
   cur_system = real;
   std::string out;
   for (int fg = 0; fg < 2; fg++) {
      const BackgroundImage* list = background_images(fg);
      for (int i = 0; i < array_size(list); i++) {
         const BackgroundImage& bi = list[i];
         char buf[256];
         snprintf(buf, sizeof(buf), "%s %.0f %.0f %.4f %.3f;", bi.image != nullptr ? bi.image->name.c_str() : "-",
                  bi.x, bi.y, bi.move, bi.scale);
         out += buf;
      }
   }
   return out;
}

}  // namespace

// Every system's background script finds its pictures, the first of them (the
// system map's picture) big enough to show there, and no image is magnified on
// screen, which would blur it. Each system keeps one sky of its own on every
// visit, and what it loads stays small enough for a quick entry.
TEST(SpacePack, EachSystemHasASharpSkyOfItsOwn) {
   size_t err0 = harness_stderr().size();
   std::set<std::string> skies;
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      SCOPED_TRACE(sys->name + " (" + sys->background + ")");
      std::string sky = skyOf(sys);
      const BackgroundImage* back = background_images(0);
      ASSERT_GE(array_size(back), 1);
      ASSERT_NE(back[0].image, nullptr);
      EXPECT_GE(std::max(back[0].image->w, back[0].image->h), 256.) << back[0].image->name;
      std::set<const glTexture*> textures;
      for (int fg = 0; fg < 2; fg++) {
         const BackgroundImage* list = background_images(fg);
         for (int j = 0; j < array_size(list); j++) {
            const glTexture* t = list[j].image;
            ASSERT_NE(t, nullptr);
            EXPECT_GT(list[j].scale, 0.) << t->name;
            EXPECT_LE(list[j].scale, 1.) << t->name;
            EXPECT_LE(std::max(t->w, t->h), 1024.) << t->name;
            textures.insert(t);
         }
      }
      double bytes = 0.;
      for (const glTexture* t : textures)
         bytes += t->w * t->h * 4.;
      EXPECT_LE(bytes, 8. * 1024. * 1024.);
      EXPECT_EQ(skyOf(sys), sky) << "a second visit";
      skies.insert(sky);
   }
   EXPECT_EQ(skies.size(), (size_t)array_size(systems_stack));
   std::string err = harness_stderr().substr(err0);
   EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
   background_clear();
   if (cur_system != nullptr)
      background_load(cur_system->background.empty() ? nullptr : cur_system->background.c_str());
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

   const Outfit* lanes = outfit_getW("Meridian Chart");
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
   const Outfit* survey = outfit_getW("Galactic Chart");
   ASSERT_NE(survey, nullptr);
   EXPECT_EQ(survey->u.map.all, 1);
   space_clearKnown();
   map_map(survey);
   int jumps = 0, real_planets = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      EXPECT_TRUE(sys_isKnown(sys)) << sys->name;
      for (int j = 0; j < array_size(sys->planets); j++) {
         EXPECT_EQ(planet_isKnown(sys->planets[j]) != 0, sys->planets[j]->real != 0) << sys->planets[j]->name;
         real_planets += sys->planets[j]->real != 0;
      }
      for (int j = 0; j < array_size(sys->jumps); j++, jumps++)
         EXPECT_TRUE(jp_isFlag(&sys->jumps[j], JP_KNOWN)) << sys->name << ">" << sys->jumps[j].target->name;
   }
   EXPECT_FALSE(planet_isKnown(planet_get("Brannock Haunts")));
   EXPECT_TRUE(jp_isFlag(jump_get("Brannock", system_get("Sefari")), JP_HIDDEN));
   EXPECT_TRUE(jp_isFlag(jump_get("Brannock", system_get("Tessaly")), JP_EXITONLY));
   // Nothing else is known: no virtual planet by another way.
   EXPECT_GE(real_planets, 17);  // the pack's own real planets
   EXPECT_EQ(knownNames().size(), (size_t)(array_size(systems_stack) + real_planets + jumps));

   // The local survey, in Sefari: its planet and the jumps one can leave by.
   const Outfit* local = outfit_getW("System Survey");
   ASSERT_NE(local, nullptr);
   space_clearKnown();
   space_init("Sefari");
   localmap_map();
   // Entering marks the system itself known. Only Sefari's own things become
   // known, and its hidden jump to Brannock is not among them.
   std::vector<std::string> known = knownNames();
   for (const char* want : {"Sefari", "Sefari/Tarrow Yard", "Sefari>Ashmere", "Sefari>Tessaly",
                                   "Sefari>Marrow", "Sefari>Palisade"})
      EXPECT_NE(std::find(known.begin(), known.end(), want), known.end()) << want;
   for (const std::string& k : known)
      EXPECT_EQ(k.rfind("Sefari", 0), 0u) << k;
   EXPECT_EQ(std::find(known.begin(), known.end(), "Sefari>Brannock"), known.end());

   space_clearKnown();
   pilots_clean();
   cur_system = nullptr;
}

namespace {

// Pilots for the entry tests, made from a dat/ ship class: the player's at the
// centre, and others on the stack (entering a system frees those that do not
// persist). Shields are set by hand so the nebula's damage is easy to follow.
struct EntryPilots {
   Pilot* me = nullptr;
   QuietSystems quiet; // no faction traffic joins the test's pilots
   EntryPilots() {
      PilotFlags f;
      pilot_clearFlagsRaw(f);
      f[PILOT_PLAYER] = 1;
      vec2 pos;
      vect_cset(&pos, 0., 0.);
      pilot_create(ship(), "Entry Test", faction_get("Meridian"), nullptr, 0., &pos, nullptr, f, 0, -1);
      me = player.p;
      me->target = PLAYER_ID;
      me->rdr_range = 3000.;
      me->rdr_jump_range = 2000.;
   }
   ~EntryPilots() {
      pilots_free();
      player.p = nullptr;
   }
   static const Ship* ship() { return ship_get("Dart"); }
   // A pilot with one pilot flag set (-1 for none) and a shield; its id.
   Pilot* add(int flag, double shield) {
      PilotFlags f;
      pilot_clearFlagsRaw(f);
      if (flag >= 0)
         f[flag] = 1;
      vec2 pos;
      vect_cset(&pos, 500., 0.);
      unsigned int id = pilot_create(ship(), nullptr, faction_get("Meridian"), nullptr, 0., &pos, nullptr, f, 0, -1);
      Pilot* p = pilot_get(id);
      // Pilots regenerate in their frame update: without regeneration and with
      // room for the shield, what the nebula takes can be counted exactly.
      p->shield = shield;
      p->shield_max = std::max(p->shield_max, shield);
      p->shield_regen = 0.;
      return p;
   }
   bool onStack(unsigned int id) {
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i]->id == id)
            return true;
      return false;
   }
};

// The lines the message log took since it was last cleared, one per line.
std::string logText() {
   std::string all;
   for (const std::string& line : test_messageLines())
      all += line + "\n";
   return all;
}

size_t count(const std::string& hay, const std::string& needle) {
   size_t n = 0;
   for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
      n++;
   return n;
}

}  // namespace

TEST(SpaceEntry, UnknownNameChangesNothing) {
   ASSERT_EQ(space_init("Sefari"), 0);
   EntryPilots pilots;
   unsigned int other = pilots.add(-1, 10.)->id;
   std::string before = harness_stderr();
   EXPECT_EQ(space_init("Nowhere At All"), -1);
   EXPECT_NE(harness_stderr().find("System Nowhere At All not found in stack", before.size()), std::string::npos);
   EXPECT_EQ(cur_system, system_get("Sefari"));
   EXPECT_TRUE(pilots.onStack(other));
}

// A volatile nebula of density 0: a warning, stars instead of haze, and damage
// every step. The 900 steps of 1/30 s take 5 x 30 = 150 off a persistent
// pilot's shield; the player's pilot, hidden meanwhile, takes none.
TEST(SpaceEntry, VolatilityPersistenceAndReEntry) {
   StarSystem* tessaly = system_get("Tessaly");
   ASSERT_NE(tessaly, nullptr);
   ASSERT_EQ(tessaly->nebula_density, 0.);
   tessaly->nebula_volatility = 5.;
   EntryPilots pilots;
   pilots.me->shield = 500.;
   Pilot* stays = pilots.add(PILOT_PERSIST, 1000.);
   unsigned int goes = pilots.add(-1, 1000.)->id;
   stays->nav_anchor = 0;
   stays->nav_asteroid = 3;
   pilots.me->nav_anchor = 0;
   pilots.me->target = stays->id;
   vtime_t t0 = vtime_get();
   gui_clearMessages();
   background_initStars(1);
   int few = background_starCount();

   ASSERT_EQ(space_init("Tessaly"), 0);
   std::string said = logText();
   EXPECT_EQ(count(said, "#oEntering System Tessaly on "), 1u) << said;
   EXPECT_EQ(count(said, "#rWARNING: Volatile nebula (5\u00a0GW) detected in Tessaly!"), 1u) << said;
   EXPECT_GT(background_starCount(), few);
   EXPECT_EQ(vtime_get(), t0);
   EXPECT_TRUE(pilots.onStack(PLAYER_ID));
   EXPECT_TRUE(pilots.onStack(stays->id));
   EXPECT_FALSE(pilots.onStack(goes));
   EXPECT_EQ(pilots.me->target, (unsigned)PLAYER_ID);
   EXPECT_EQ(pilots.me->nav_anchor, -1);
   EXPECT_NEAR(stays->shield, 850., 1e-6);
   EXPECT_DOUBLE_EQ(pilots.me->shield, 500.);
   EXPECT_FALSE(pilot_isFlag(pilots.me, PILOT_HIDE));
   EXPECT_EQ(space_simulating, 0);
   EXPECT_TRUE(sys_isKnown(tessaly));

   // Every normal step hurts the exposed pilots, the player's too.
   space_update(0.2);
   EXPECT_NEAR(stays->shield, 849., 1e-6);
   EXPECT_NEAR(pilots.me->shield, 499., 1e-6);

   // Entering again without a name: no message, the stars stay, the pilots that
   // do not persist go and another 30 seconds run.
   unsigned int later = pilots.add(-1, 10.)->id;
   vec2 pos;
   vect_cset(&pos, 0., 0.);
   gatherable_init(&commodity_stack[0], pos, pos, 1000., 1);
   int stars = background_starCount();
   tessaly->stars = 17;
   gui_clearMessages();
   ASSERT_EQ(space_init(nullptr), 0);
   said = logText();
   EXPECT_EQ(said.find("Entering System"), std::string::npos) << said;
   EXPECT_EQ(said.find("Volatile nebula"), std::string::npos) << said;
   EXPECT_EQ(background_starCount(), stars);
   EXPECT_FALSE(pilots.onStack(later));
   EXPECT_EQ(array_size(gatherable_stack), 0);
   EXPECT_NEAR(stays->shield, 699., 1e-6);
   tessaly->stars = stars;
   tessaly->nebula_volatility = 0.;
}

// Re-entering a nebula keeps its set-up even when the record changed meanwhile.
TEST(SpaceEntry, ReEntryKeepsTheNebula) {
   StarSystem* brannock = system_get("Brannock");
   ASSERT_GT(brannock->nebula_density, 0.);
   ASSERT_EQ(space_init("Brannock"), 0);
   EXPECT_DOUBLE_EQ(nebu_density, brannock->nebula_density);
   double density = brannock->nebula_density;
   brannock->nebula_density = 0.;
   ASSERT_EQ(space_init(nullptr), 0);
   EXPECT_DOUBLE_EQ(nebu_density, density);
   brannock->nebula_density = density;
}

// Nothing is discovered during the pre-simulation; the first normal step finds a
// planet in range and the express jump at any distance, never the hidden one.
TEST(SpaceEntry, DiscoveryWaitsForTheFirstNormalStep) {
   space_clearKnown();
   Planet* yard = planet_get("Tarrow Yard");
   ASSERT_NE(yard, nullptr);
   EntryPilots pilots;
   pilots.me->solid.pos = yard->pos;
   pilots.me->rdr_jump_range = 1.;
   hook_runs.clear();
   hook_recording = 1;
   gui_clearMessages();
   ASSERT_EQ(space_init("Sefari"), 0);
   EXPECT_TRUE(hook_runs.empty());
   EXPECT_FALSE(planet_isKnown(yard));
   StarSystem* sefari = cur_system;
   JumpPoint* express = jump_getTarget(system_get("Ashmere"), sefari);
   JumpPoint* hidden = jump_getTarget(system_get("Brannock"), sefari);
   ASSERT_TRUE(express != nullptr && hidden != nullptr);
   EXPECT_FALSE(jp_isFlag(express, JP_KNOWN));
   std::string said = logText();
   EXPECT_EQ(said.find("You discovered"), std::string::npos) << said;

   space_update(1. / 30.);
   hook_recording = 0;
   EXPECT_TRUE(planet_isKnown(yard));
   EXPECT_TRUE(jp_isFlag(express, JP_KNOWN));
   EXPECT_FALSE(jp_isFlag(hidden, JP_KNOWN));
   // Sefari's two express jumps, to Ashmere and Marrow, in the system's jump order.
   ASSERT_EQ(hook_runs.size(), 3u);
   EXPECT_EQ(hook_runs[0].stack, "discover");
   EXPECT_EQ(hook_runs[0].strs[0], "asset");
   EXPECT_EQ(hook_runs[0].params[1].u.la, yard->id);
   EXPECT_EQ(hook_runs[1].strs[0], "jump");
   EXPECT_EQ(hook_runs[1].params[1].u.lj.destid, system_get("Ashmere")->id);
   EXPECT_EQ(hook_runs[2].strs[0], "jump");
   EXPECT_EQ(hook_runs[2].params[1].u.lj.destid, system_get("Marrow")->id);
   said = logText();
   EXPECT_EQ(count(said, "You discovered #"), 1u) << said;
   EXPECT_EQ(count(said, "You discovered a Jump Point."), 2u) << said;
   hook_runs.clear();
   space_clearKnown();
}

// Arrivals: 4000 to 6000 beyond the jump (plus half its radius), within 22.5
// degrees of its outward direction, heading back towards it at 20000.
TEST(SpaceEntry, ArrivalsComeOutBeyondTheJump) {
   StarSystem* in = system_get("Sefari");
   StarSystem* from = system_get("Brannock");
   const JumpPoint* jp = jump_getTarget(from, in);
   ASSERT_NE(jp, nullptr);
   double out = 2. * M_PI - jp->angle;
   for (int i = 0; i < 500; i++) {
      vec2 pos, vel;
      double dir = 0.;
      space_calcJumpInPos(in, from, &pos, &vel, &dir);
      double dx = pos.x - jp->pos.x, dy = pos.y - jp->pos.y;
      double d = std::hypot(dx, dy);
      EXPECT_GE(d, 4000. - jp->radius / 2.);
      EXPECT_LE(d, 6000. + jp->radius / 2.);
      double off = std::fabs(std::remainder(std::atan2(dy, dx) - out, 2. * M_PI));
      EXPECT_LE(off, M_PI / 8. + std::asin(jp->radius / 2. / 4000.) + 1e-9);
      EXPECT_NEAR(vel.mod, 20000., 1e-6);
      EXPECT_NEAR(std::remainder(dir - (std::atan2(dy, dx) + M_PI), 2. * M_PI), 0., 0.05);
   }
   // Not connected: a warning, the outputs as they were.
   vec2 pos, vel;
   vect_cset(&pos, 1., 2.);
   vect_cset(&vel, 3., 4.);
   double dir = 5.;
   size_t err0 = harness_stderr().size();
   space_calcJumpInPos(system_get("Verrin"), system_get("Tessaly"), &pos, &vel, &dir);
   EXPECT_NE(harness_stderr().find("Unable to find jump in point for 'Tessaly' in 'Verrin': not connected", err0),
             std::string::npos);
   EXPECT_EQ(pos.x, 1.);
   EXPECT_EQ(vel.y, 4.);
   EXPECT_EQ(dir, 5.);
}

// The real pack's fields: entered, they hold drifting asteroids that are drawn,
// and a blown-up one drops pickups that are drawn too.
TEST(SpaceEntry, PackFieldsDriftAndAreDrawn) {
   ASSERT_EQ(space_init("Brannock"), 0);
   ASSERT_GE(array_size(cur_system->asteroid_fields), 1);
   AsteroidAnchor* f = &cur_system->asteroid_fields[0];
   ASSERT_GT(f->count, 10);
   int placed = 0;
   const Asteroid* shown = nullptr;
   for (int j = 0; j < f->count; j++)
      if (f->asteroids[j].state != ASTEROID_XX) {
         placed++;
         if (shown == nullptr && f->asteroids[j].state == ASTEROID_VISIBLE && f->asteroids[j].image >= 0)
            shown = &f->asteroids[j];
      }
   EXPECT_GT(placed, f->count / 2);
   ASSERT_NE(shown, nullptr);
   camera_X = shown->pos.x;
   camera_Y = shown->pos.y;
   camera_Z = 1.;
   space_scene();
   EXPECT_GT(brightnessAt(shown->pos.x, shown->pos.y, 3), 40);
   render_all(0., 0.);
   harness_screenshot("space_entry_field_0.png");
   vec2 was = shown->pos;
   for (int i = 0; i < 60; i++)
      space_update(1. / 30.);
   if (shown->vel.mod > 1.) {
      EXPECT_GT(vect_dist(&was, &shown->pos), 0.5);
   }
   camera_Z = 0.25;
   render_all(0., 0.);
   harness_screenshot("space_entry_field_1.png");

   // Blown up until something drops, then the pickups float where it was.
   Asteroid* a = &f->asteroids[shown->id];
   for (int tries = 0; tries < 20 && array_size(gatherable_stack) == 0; tries++) {
      vec2 at = a->pos;
      asteroid_explode(a, f, 1);
      camera_X = at.x;
      camera_Y = at.y;
   }
   ASSERT_GT(array_size(gatherable_stack), 0);
   const Gatherable& g = gatherable_stack[0];
   camera_X = g.pos.x;
   camera_Y = g.pos.y;
   camera_Z = 1.;
   space_scene();
   if (g.commodity->gfx_space != nullptr) {
      EXPECT_GT(brightnessAt(g.pos.x, g.pos.y, 2), 20);
   }
   render_all(0., 0.);
   harness_screenshot("space_entry_pickups.png");
   gatherable_free();
   pilots_clean();
   cur_system = nullptr;
}

// A pilot damaged to death in a pack system with a field: it burns, blows up
// with debris, and is gone; the frames of the sequence are kept.
TEST(SpaceEntry, APilotDiesWithExplosionsAndDebris) {
   ASSERT_EQ(space_init("Brannock"), 0);
   const Ship* ship = ship_get("Dart");
   ASSERT_NE(ship, nullptr);
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   vec2 pos;
   Pilot* victim = nullptr;
   for (int i = 0; i < 3; i++) {
      vect_cset(&pos, 120. * i, 40. * i);
      unsigned int id = pilot_create(ship, nullptr, faction_get("Meridian"), nullptr, 0.5 * i, &pos, nullptr, f, 0, -1);
      ASSERT_NE(id, 0u);
      if (i == 0)
         victim = pilot_get(id);
   }
   unsigned int vid = victim->id;
   camera_X = victim->solid.pos.x;
   camera_Y = victim->solid.pos.y;
   camera_Z = 1.;

   Damage d;
   d.type = dtype_get("explosion_splash");
   d.damage = 50.;
   for (int i = 0; i < 200 && !pilot_isFlag(victim, PILOT_DEAD); i++)
      pilot_hit(victim, nullptr, 0, &d, 1);
   ASSERT_TRUE(pilot_isFlag(victim, PILOT_DEAD));

   int frame = 0, shots = 0;
   bool exploded = false, effects = false;
   while (pilot_get(vid) != nullptr && frame < 30 * 20) {
      update_routine(1. / 30.);
      Pilot* p = pilot_get(vid);
      if (p != nullptr && pilot_isFlag(p, PILOT_EXPLODED))
         exploded = true;
      effects = effects || array_size(spfx_stack_front) + array_size(spfx_stack_middle) > 0;
      if (frame % 15 == 0 || (p != nullptr && pilot_isFlag(p, PILOT_EXPLODED) && shots < 6)) {
         render_all(0., 0.);
         harness_screenshot("space_death_" + std::to_string(shots++) + ".png");
      }
      frame++;
   }
   update_routine(1. / 30.); // the delete pass frees it
   render_all(0., 0.);
   harness_screenshot("space_death_gone.png");
   EXPECT_TRUE(exploded);
   EXPECT_TRUE(effects);
   for (int i = 0; i < array_size(pilot_stack); i++)
      EXPECT_NE(pilot_stack[i]->id, vid);
   pilots_clean();
   cur_system = nullptr;
}

// Two ships holding thousands of mission cargos die together: the spill of a
// death, and of the step they blow up in, stays within one jettison's cap.
TEST(SpaceEntry, ADeathSpillsItsHoldWithinTheCap) {
   ASSERT_EQ(space_init("Brannock"), 0);
   const Ship* ship = ship_get("Dart");
   const Commodity* ore = commodity_get("Raw Ore");
   ASSERT_NE(ship, nullptr);
   ASSERT_NE(ore, nullptr);
   const int cargo = spfx_get("cargo");
   ASSERT_GE(cargo, 0);
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   std::vector<unsigned int> ids;
   for (int i = 0; i < 2; i++) {
      vec2 pos;
      vect_cset(&pos, 300. * i, 0.);
      unsigned int id = pilot_create(ship, nullptr, faction_get("Meridian"), nullptr, 0., &pos, nullptr, f, 0, -1);
      ASSERT_NE(id, 0u);
      Pilot* p = pilot_get(id);
      for (unsigned int k = 1; k <= 3000; k++)
         ASSERT_EQ(pilot_cargoAddRaw(p, ore, 10, k), 10);
      ids.push_back(id);
   }
   Damage d;
   d.type = dtype_get("explosion_splash");
   d.damage = 50.;
   for (unsigned int id : ids)
      for (int i = 0; i < 200 && !pilot_isFlag(pilot_get(id), PILOT_DEAD); i++)
         pilot_hit(pilot_get(id), nullptr, 0, &d, 1);

   // Effects started in a step are those of age 0 after it.
   auto fresh = [cargo] {
      int n = 0;
      for (int i = 0; i < array_size(spfx_stack_back); i++)
         n += spfx_stack_back[i].effect == cargo && spfx_stack_back[i].time == 0.f;
      return n;
   };
   int spilled = 0, most = 0, exploded = 0;
   for (int frame = 0; frame < 30 * 20 && exploded < 2; frame++) {
      update_routine(1. / 30.);
      const int n = fresh();
      spilled += n;
      most = std::max(most, n);
      exploded = 0;
      for (unsigned int id : ids) {
         const Pilot* p = pilot_get(id);
         exploded += p == nullptr || pilot_isFlag(p, PILOT_EXPLODED);
      }
   }
   EXPECT_EQ(exploded, 2);
   EXPECT_GT(spilled, 0);
   EXPECT_LE(most, COMMODITY_JETTISON_MAX_EFFECTS);
   EXPECT_LE(spilled, 2 * COMMODITY_JETTISON_MAX_EFFECTS);
   pilots_clean();
   spfx_clear();
   cur_system = nullptr;
}

namespace {

// The "cargo" effects a ship shows from its death to its explosion, its hold
// holding `ordinary` tonnes of ore and `missions` mission cargos of a tonne each.
int deathSpill(int ordinary, int missions) {
   const Commodity* ore = commodity_get("Raw Ore");
   const int cargo = spfx_get("cargo");
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   vec2 pos;
   vect_cset(&pos, 0., 0.);
   const unsigned int id =
      pilot_create(ship_get("Dart"), nullptr, faction_get("Meridian"), nullptr, 0., &pos, nullptr, f, 0, -1);
   Pilot* p = pilot_get(id);
   if (ore == nullptr || cargo < 0 || p == nullptr)
      return -1;
   if (ordinary > 0)
      pilot_cargoAddRaw(p, ore, ordinary, 0);
   for (int k = 1; k <= missions; k++)
      pilot_cargoAddRaw(p, ore, 1, (unsigned int)k);
   Damage d;
   d.type = dtype_get("explosion_splash");
   d.damage = 50.;
   for (int i = 0; i < 200 && !pilot_isFlag(p, PILOT_DEAD); i++)
      pilot_hit(p, nullptr, 0, &d, 1);
   int spilled = 0;
   for (int frame = 0; frame < 30 * 20; frame++) {
      update_routine(1. / 30.);
      // Effects started in a step are those of age 0 after it.
      for (int i = 0; i < array_size(spfx_stack_back); i++)
         spilled += spfx_stack_back[i].effect == cargo && spfx_stack_back[i].time == 0.f;
      p = pilot_get(id);
      if (p == nullptr || pilot_isFlag(p, PILOT_EXPLODED))
         return spilled;
   }
   return -1; // never exploded
}

} // namespace

// A death throws the whole hold out as one spill, whatever its entries: as many
// effects as one jettison of every tonne shows (a tenth to a fifth of them),
// where one jettison per entry would show one for each tonne-sized entry.
TEST(SpaceEntry, ADeathShowsItsHoldAsOneSpill) {
   ASSERT_EQ(space_init("Brannock"), 0);
   const struct {
      const char* hold;
      int ordinary, missions;
   } cases[] = {
      {"one entry of ore", 150, 0},
      {"150 mission cargos of a tonne", 0, 150},
      {"ore and 50 mission cargos", 100, 50},
   };
   for (const auto& c : cases) {
      const int tonnes = c.ordinary + c.missions;
      const int spilled = deathSpill(c.ordinary, c.missions);
      EXPECT_GE(spilled, tonnes / 10) << c.hold;
      EXPECT_LE(spilled, tonnes / 5) << c.hold;
      pilots_clean();
      spfx_clear();
   }
   cur_system = nullptr;
}

// A blast's effect by its radius, at the edges of the size bands.
TEST(SpaceEntry, BlastEffectsBySize) {
   const struct {
      double radius;
      const char* effect;
   } cases[] = {{19.99, "ExpS"}, {20., "ExpM"}, {249.9, "Exp500"}, {250., "Exp600"}, {10000., "Exp600"}};
   for (const auto& c : cases) {
      EXPECT_NE(spfx_get(c.effect), -1) << c.effect;
      EXPECT_EQ(expl_effect(c.radius), spfx_get(c.effect)) << c.radius;
   }
}
