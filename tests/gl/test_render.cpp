// Frame render order across game states, and the post-processing layers:
// targets of every step, gamma on a mid-grey, pass ids and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../support/gl_fixture.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "render.hpp"
#include "shaders.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "vlua_shader.hpp"

namespace {

// One record per step the renderer reports through its recorder, kept in call order so a step's
// index in the list is its place in the frame.
struct Step {
   std::string name;
   // The time the renderer handed the step; the paused and warm-up tests compare it with the game
   // and real times given to render_all.
   double dt;
   GLuint target; // current_fbo when the step ran
};
// Shared by every test: reset empties it and recorder appends to it.
std::vector<Step> steps;
// An optional hook run at each step, so a test can draw or change state at a chosen point in the
// frame, as a script would; reset sets it back to null.
std::function<void(const char*)> on_step;

// Installed as render_recorder by reset. The step is logged before on_step runs, so its target is
// the framebuffer bound when the step began, not one the hook binds.
void recorder(const char* name, double dt) {
   steps.push_back({name, dt, gl_screen.current_fbo});
   if (on_step)
      on_step(name);
}

// The names alone, in call order, for std::find lookups.
std::vector<std::string> names(void) {
   std::vector<std::string> v;
   for (auto& s : steps)
      v.push_back(s.name);
   return v;
}

// Wraps the engine's gamma-correction shader as a LuaShaderProgram so tests can add
// post-processing passes without a script; the memset leaves every field not set below at zero.
LuaShaderProgram gammaShader(void) {
   LuaShaderProgram s;
   memset(&s, 0, sizeof(s));
   s.program = shaders.gamma_correction.program;
   s.ClipSpaceFromLocal = shaders.gamma_correction.ClipSpaceFromLocal;
   s.MainTex = shaders.gamma_correction.MainTex;
   s.VertexPosition = shaders.gamma_correction.VertexPosition;
   s.VertexTexCoord = -1;
   return s;
}

} // namespace

// Cases point cur_system and player.p at sys and me, which live only as long as the fixture.
class RenderTest : public GLTest {
 public:
   StarSystem sys;
   Pilot me;
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      conf.gamma_correction = 1.;
      conf.nebu_scale = 1.;
      conf.bg_brightness = 1.;
      render_init();
      nebu_init();
   }
   void SetUp() override {
      GLTest::SetUp();
      reset();
   }
   // The state every case starts from; tests of several cases call it per case.
   void reset() {
      steps.clear();
      on_step = nullptr;
      // Reinstalled on each reset because TearDown clears it.
      render_recorder = recorder;
      cur_system = nullptr;
      // A fresh Player drops flags such as PF_DESTROYED that an earlier case set.
      player = Player{};
      me = Pilot{};
      me.id = PLAYER_ID;
      paused = 0;
      menu_open = 0;
      toolkit_open = 0;
      player_timer = 0.;
   }
   // Clears the globals so later suites see no recorder and no pointers into this fixture's sys
   // and me.
   void TearDown() override {
      render_recorder = nullptr;
      on_step = nullptr;
      cur_system = nullptr;
      player = Player{};
      paused = menu_open = toolkit_open = 0;
      GLTest::TearDown();
   }
};

// What each state draws, and the order that matters: the background before the
// scene, the scene's back layer before the pilots and the player over them, the
// overlays and the GUI after the whole scene, the frame rate after the GUI and
// the toolkit's windows over everything.
TEST_F(RenderTest, OrderOfTheFrameAcrossStates) {
   using V = std::vector<std::string>;
   // set arranges the state; each name in present must be recorded and each name in absent must
   // not.
   struct Case {
      const char* what;
      std::function<void(RenderTest*)> set;
      V present;
      V absent;
   } cases[] = {
      {"no system, no player", [](RenderTest*) {}, {"pilots_render", "display_fps"},
       {"background_render", "nebu_render", "space_render", "player_render", "gui_render", "renderbg",
        "toolkit_render"}},
      {"star system",
       [](RenderTest* t) {
          // A system with a player: the ordinary in-flight frame.
          cur_system = &t->sys;
          player.p = &t->me;
       },
       {"background_render", "renderbg", "player_render", "background_renderOverlay", "gui_renderReticles",
        "renderfg", "gui_render"},
       {"nebu_render", "nebu_renderOverlay", "spfx_cinematic", "toolkit_render"}},
      {"nebula system",
       [](RenderTest* t) {
          // A nonzero density makes the frame draw the nebula instead of the plain background.
          t->sys.nebula_density = 300.;
          nebu_prep(300., 0.5);
          cur_system = &t->sys;
          player.p = &t->me;
       },
       {"nebu_render", "nebu_renderOverlay", "renderbg", "player_render", "gui_render"},
       {"background_render"}},
      {"main menu over a nebula",
       [](RenderTest* t) {
          t->sys.nebula_density = 300.;
          cur_system = &t->sys;
          // There is no player here, so none of the player's or the GUI's steps may run.
          menu_open = MENU_MAIN;
       },
       {"nebu_render", "space_renderOverlay"},
       {"renderbg", "renderfg", "player_render", "gui_render", "gui_renderReticles"}},
      {"player destroyed",
       [](RenderTest* t) {
          cur_system = &t->sys;
          player.p = &t->me;
          player_setFlag(PF_DESTROYED);
          // 0.01 is less than the frame's 0.02, so the death timer runs out during this frame.
          player_timer = 0.01;
       },
       // the death menu's window is up from this frame
       {"menu_death", "player_render", "spfx_cinematic", "toolkit_render"},
       {"renderbg", "renderfg", "gui_render"}},
      {"toolkit window open",
       [](RenderTest* t) {
          cur_system = &t->sys;
          player.p = &t->me;
          player_setFlag(PF_DESTROYED);
          // The timer stays at 0 and a window is already open, so menu_death must not run.
          toolkit_open = 1;
       },
       {"spfx_cinematic", "toolkit_render"},
       {"menu_death", "gui_render"}},
   };
   // Order is checked between groups: every drawn background step before every drawn scene step,
   // every scene step before every overlay.
   const V backgrounds = {"background_render", "nebu_render", "renderbg"};
   const V scene = {"space_render",         "spfx_render_back",   "weapons_render_back", "pilots_render",
                    "weapons_render_front", "spfx_render_middle", "player_render",       "spfx_render_front"};
   const V overlays = {"space_renderOverlay", "background_renderOverlay", "nebu_renderOverlay", "gui_renderReticles",
                       "pilots_renderOverlay", "renderfg", "gui_render", "spfx_cinematic", "display_fps"};
   for (auto& c : cases) {
      SCOPED_TRACE(c.what);
      gl_fixtureClear();
      reset();
      // A fresh system so one case's nebula density does not carry into the next.
      sys = StarSystem{};
      c.set(this);
      render_all(0.02, 0.02);
      V got = names();
      // at gives the step's index, or the list's size when it is absent; has relies on that.
      auto at = [&](const std::string& step) { return std::find(got.begin(), got.end(), step) - got.begin(); };
      auto has = [&](const std::string& step) { return at(step) < (long)got.size(); };
      for (const std::string& step : c.present)
         EXPECT_TRUE(has(step)) << step;
      for (const std::string& step : c.absent)
         EXPECT_FALSE(has(step)) << step;
      // player_render needs a player and space_render a system, so only those two may be missing.
      for (const std::string& step : scene)
         EXPECT_TRUE(has(step) || step == "player_render" || step == "space_render")
            << step << " is part of every frame";
      // Each of "first" before each of "then", where both are drawn.
      auto before = [&](const V& first, const V& then) {
         for (const std::string& a : first)
            for (const std::string& b : then)
               if (has(a) && has(b)) {
                  // Pairs where either step is absent are skipped.
                  EXPECT_LT(at(a), at(b)) << a << " before " << b;
               }
      };
      before(backgrounds, scene);
      before(scene, overlays);
      before({"spfx_render_back", "weapons_render_back"}, {"pilots_render"});
      before({"pilots_render"}, {"weapons_render_front", "player_render", "spfx_render_front"});
      before({"gui_render"}, {"display_fps"});
      if (has("toolkit_render")) {
         EXPECT_EQ(got.back(), "toolkit_render") << "the toolkit is drawn last";
      }
      // Closes the death menu the destroyed case opened, so the next case starts with no window
      // up.
      toolkit_destroyAll(); // the death menu
      menu_open = 0;
   }
}

// While paused, the steps get 0 for time except background_render and display_fps, which get the
// real frame time.
TEST_F(RenderTest, PausedFrameStopsGameTimeButNotRealTime) {
   cur_system = &sys;
   player.p = &me;
   player_setFlag(PF_DESTROYED);
   player_timer = 1.;
   paused = 1;
   // The game time 0.05 must reach no step; 0.1 is what the two real-time steps expect.
   render_all(0.05, 0.1);
   for (auto& s : steps) {
      double want = (s.name == "background_render" || s.name == "display_fps") ? 0.1 : 0.;
      EXPECT_DOUBLE_EQ(s.dt, want) << s.name;
   }
   EXPECT_DOUBLE_EQ(player_timer, 1.); // the death timer does not run
}

// New Game's unseen frame: every step of the frame draws, with no time passing
// and no script hook, and nothing of it is left in the window.
TEST_F(RenderTest, WarmupFrameDrawsUnseenWithoutTimeOrHooks) {
   cur_system = &sys;
   player.p = &me;
   // Red fills the window first, so any of the unseen frame that reached it would show.
   gl_renderRect(0., 0., gl_screen.w, gl_screen.h, &cRed);
   render_warmup();
   const std::vector<std::string> got = names();
   for (const char* want : {"background_render", "space_render", "player_render", "gui_render", "display_fps"})
      EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << want;
   for (const char* hook : {"renderbg", "renderfg"})
      EXPECT_EQ(std::find(got.begin(), got.end(), hook), got.end()) << hook;
   for (auto& s : steps)
      EXPECT_DOUBLE_EQ(s.dt, 0.) << s.name;
   EXPECT_EQ(gl_screen.current_fbo, 0u);
   const int w = gl_screen.real_w, h = gl_screen.real_h;
   for (auto [x, y] : {std::pair{1, 1}, {w / 2, h / 2}, {w - 2, h - 2}}) {
      GLPixel px = gl_fixturePixel(x, y);
      EXPECT_EQ(px.r + px.g + px.b, 0) << "red left at " << x << "," << y;
   }
}

// A pass on a layer sends each step before that layer into an offscreen target; first_on_window is
// the first step expected to draw straight into the window, and with no pass every step does.
TEST_F(RenderTest, LayersDrawIntoTheRightTargets) {
   LuaShaderProgram s = gammaShader();
   glUseProgram(s.program);
   // The pass is set to gamma 1 before any frame uses it.
   glUniform1f(shaders.gamma_correction.gamma, 1.f);
   glUseProgram(0);
   struct Case {
      int layer;
      const char* first_on_window; // first step drawn straight into the window
   } cases[] = {
      {-1, "background_render"},
      {PP_LAYER_GAME, "gui_render"},
      {PP_LAYER_GUI, "ovr_render"},
      {PP_LAYER_FINAL, nullptr},
   };
   // Opening the overlay makes ovr_render run, giving the GUI-layer case a step to start from.
   ovr_open = 1;
   for (auto& c : cases) {
      gl_fixtureClear();
      reset();
      cur_system = &sys;
      player.p = &me;
      unsigned int id = 0;
      // Layer -1 adds no pass, so id stays 0 and nothing is removed.
      if (c.layer >= 0)
         id = render_postprocessAdd(&s, c.layer, 0);
      render_all(0.02, 0.02);
      bool on_window = false;
      for (auto& st : steps) {
         if (c.first_on_window != nullptr && st.name == c.first_on_window)
            on_window = true;
         // The passes' own pp_ steps move between targets and are left out of the check.
         if (st.name.rfind("pp_", 0) == 0)
            continue;
         if (on_window) {
            EXPECT_EQ(st.target, 0u) << st.name << " layer " << c.layer;
         } else {
            EXPECT_NE(st.target, 0u) << st.name << " drew to the window before layer " << c.layer;
         }
      }
      EXPECT_EQ(gl_screen.current_fbo, 0u); // the frame ends on the window
      if (id != 0) {
         EXPECT_EQ(render_postprocessRm(id), 0);
      }
   }
   ovr_open = 0;
}

// Gamma 0.5 squares instead: 0.5^2 = 0.25 linear, about sRGB 136.
TEST_F(RenderTest, GammaPassChangesMidGrey) {
   // Linear 0.5 reads back as sRGB 188; gamma 2 raises it to 0.5^(1/2) = 0.707 (sRGB 218).
   struct Case {
      double gamma;
      int want;
   } cases[] = {{1., 188}, {2., 218}, {0.5, 136}};
   const glColour grey = {0.5f, 0.5f, 0.5f, 1.f};
   for (auto& c : cases) {
      gl_fixtureClear();
      reset();
      render_setGamma(c.gamma);
      // Drawn at display_fps, a late step, so the grey goes through the final pass before it
      // reaches the window.
      on_step = [&](const char* name) {
         if (std::string(name) == "display_fps")
            gl_renderRect(0., 0., gl_screen.w, gl_screen.h, &grey);
      };
      render_all(0.02, 0.02);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      GLPixel p = gl_fixturePixel(640, 360);
      EXPECT_NEAR(p.r, c.want, 2) << "gamma " << c.gamma;
      // Gamma 1 leaves the final layer without a pass; 2 and 0.5 add one.
      EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), c.gamma == 1. ? 0 : 1);
   }
   render_setGamma(1.);
}

// Ids keep growing after a removal (c comes after b although a is gone), so a stale id matches
// nothing.
TEST_F(RenderTest, PassIdsGrowAndRemovingTwiceWarns) {
   LuaShaderProgram s = gammaShader();
   unsigned int a = render_postprocessAdd(&s, PP_LAYER_GUI, 5);
   unsigned int b = render_postprocessAdd(&s, PP_LAYER_GUI, 1);
   EXPECT_GT(b, a);
   EXPECT_EQ(render_postprocessRm(a), 0);
   unsigned int c = render_postprocessAdd(&s, PP_LAYER_GAME, 0);
   EXPECT_GT(c, b);
   log_copy(0);
   log_copy(1);
   // Removing an id a second time returns -1 and logs a warning naming the function.
   EXPECT_EQ(render_postprocessRm(a), -1);
   std::string err = log_copyText(stderr);
   EXPECT_NE(err.find("Trying to remove non-existant post-processing shader with id"), std::string::npos);
   EXPECT_NE(err.find("render_postprocessRm"), std::string::npos);
   EXPECT_EQ(render_postprocessRm(b), 0);
   EXPECT_EQ(render_postprocessRm(c), 0);

   // Gamma within 0.001 of 1 adds no pass; setting it twice keeps one, with a new id.
   render_setGamma(1.2);
   // Setting a gamma again replaces its pass, so the final layer still holds one.
   render_setGamma(1.2);
   EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), 1);
   // 1.0005 lies within 0.001 of 1, so the pass is removed and none added.
   render_setGamma(1.0005);
   EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), 0);
}

TEST_F(RenderTest, ScriptsChangingPassesOrLeavingACanvasDoNotBreakTheFrame) {
   LuaShaderProgram s = gammaShader();
   std::vector<unsigned int> ids = {render_postprocessAdd(&s, PP_LAYER_FINAL, 0),
                                    render_postprocessAdd(&s, PP_LAYER_FINAL, 1)};
   GLuint canvas_fbo = 0, canvas_tex = 0;
   gl_fboCreate(&canvas_fbo, &canvas_tex, 16, 16);
   cur_system = &sys;
   player.p = &me;
   // A "renderbg" script removes every final pass and fails with a canvas set.
   on_step = [&](const char* name) {
      if (std::string(name) == "renderbg") {
         for (unsigned int id : ids)
            render_postprocessRm(id);
         render_postprocessAdd(&s, PP_LAYER_GAME, 0);
         gl_screen.current_fbo = canvas_fbo;
         glBindFramebuffer(GL_FRAMEBUFFER, canvas_fbo);
      }
   };
   const glColour grey = {0.5f, 0.5f, 0.5f, 1.f};
   glUseProgram(s.program);
   glUniform1f(shaders.gamma_correction.gamma, 1.f);
   glUseProgram(0);
   auto draw = [&](const char* name) {
      if (std::string(name) == "display_fps")
         gl_renderRect(0., 0., gl_screen.w, gl_screen.h, &grey);
   };
   // The script hook is kept and chained with the grey draw so both run at each step.
   auto script = on_step;
   on_step = [&](const char* name) {
      script(name);
      draw(name);
   };
   render_all(0.02, 0.02);
   for (auto& st : steps)
      if (st.name != "renderbg") {
         EXPECT_NE(st.target, canvas_fbo) << st.name << " drew into the script's canvas";
      }
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   // 188 is linear 0.5 after gamma 1, so the grey reached the window through the passes left.
   EXPECT_NEAR(gl_fixturePixel(640, 360).r, 188, 2); // the frame reached the window
   render_exit(); // drops the pass the script added
   // The canvas is freed here because the test created it.
   glDeleteFramebuffers(1, &canvas_fbo);
   glDeleteTextures(1, &canvas_tex);
}
