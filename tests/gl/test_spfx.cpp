// Special effects and trails: effect loading (lifetimes, preset uniforms,
// warnings), the layers and their ageing, drawing of sprite and shader effects,
// trail styles with inheritance, sampling into the ring buffer, expiry, gaps,
// and the screen-shake pass.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "camera.hpp"
#include "gl_fixture.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pause.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "spfx.hpp"

namespace {

const char* const FIXTURES = VELK_TEST_DATA "/spfx";

class SpfxTest : public GLTest {
protected:
   // The pack's effects and the fixtures load once for the suite (loading them is
   // most of the suite's time); each test starts with empty layers, no trails and
   // no shake.
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // In front of dat/: its trails.xml replaces the pack's, its effects join the pack's.
      ASSERT_NE(PHYSFS_mount(FIXTURES, nullptr, 0), 0);
      rng_seed(7);
      ::testing::internal::CaptureStderr();
      spfx_load();
      load_log = ::testing::internal::GetCapturedStderr();
   }
   static void TearDownTestSuite() {
      spfx_free();
      PHYSFS_unmount(FIXTURES);
   }
   void SetUp() override {
      GLTest::SetUp();
      rng_seed(7);
      camera_X = camera_Y = 0.;
      camera_Z = 1.;
      paused = 0;
   }
   void TearDown() override {
      spfx_clear();
      array_clear(spfx_stack_front);
      array_clear(spfx_stack_middle);
      array_clear(spfx_stack_back);
      GLTest::TearDown();
   }
   static int effect(const char* name) {
      int i = spfx_get(name);
      EXPECT_GE(i, 0) << name;
      return i;
   }
   static std::string load_log;
};
std::string SpfxTest::load_log;

TEST_F(SpfxTest, LoadsEffectFilesWithTheirWarnings) {
   // Only ".xml" files load; one that does not parse is dropped.
   EXPECT_EQ(spfx_get("x"), -1);
   EXPECT_EQ(spfx_get("Nothing"), -1);
   const SpfxEffect& anim = spfx_effects[effect("TAnim")];
   EXPECT_DOUBLE_EQ(anim.anim, 0.5);
   EXPECT_DOUBLE_EQ(anim.ttl, 0.5);
   ASSERT_NE(anim.gfx, nullptr);
   EXPECT_EQ(anim.gfx->sx, 6.);
   EXPECT_EQ(anim.gfx->sy, 5.);
   EXPECT_EQ(anim.program, -1);
   const SpfxEffect& ttl = spfx_effects[effect("TTtl")];
   EXPECT_DOUBLE_EQ(ttl.ttl, 1.0);
   // Both name the same sheet and grid: one shared texture.
   EXPECT_EQ(ttl.gfx, anim.gfx);

   for (const char* w : {
           "SPFX 'TTtl' has unknown node 'bogus'.",
           "Node 'frag' already loaded and being replaced from 'first.frag' to 'spfx_test.frag'",
           "SPFX 'TShader' is trying to set uniform 'u_missing' not in shader!",
           "SPFX 'TNoLook' missing/invalid 'anim' element",
           "SPFX 'TNoLook' missing/invalid 'gfx or shader' element",
        })
      EXPECT_NE(load_log.find(w), std::string::npos) << w << "\n" << load_log;
   EXPECT_EQ(load_log.find("SPFX 'TNoLook' missing/invalid 'ttl'"), std::string::npos);
}

TEST_F(SpfxTest, ShaderEffectPresetUniformsAreSet) {
   const SpfxEffect& e = spfx_effects[effect("TShader")];
   ASSERT_GE(e.program, 0);
   EXPECT_DOUBLE_EQ(e.size, 40.);
   GLfloat col[3] = { -1.f, -1.f, -1.f };
   glGetUniformfv((GLuint)e.program, glGetUniformLocation((GLuint)e.program, "u_colour"), col);
   EXPECT_EQ(col[0], 0.f);
   EXPECT_EQ(col[1], 1.f);
   EXPECT_EQ(col[2], 0.f);
   GLint mode = 0;
   glGetUniformiv((GLuint)e.program, glGetUniformLocation((GLuint)e.program, "u_mode"), &mode);
   EXPECT_EQ(mode, 2);

   // Drawn as a 40 x 40 square centred on the effect: green at the centre only.
   spfx_add(spfx_get("TShader"), 0., 0., 0., 0., SPFX_LAYER_MIDDLE);
   spfx_render(SPFX_LAYER_MIDDLE);
   GLPixel in = gl_fixturePixel(640, 360);
   EXPECT_EQ(in.g, 255);
   EXPECT_EQ(in.r, 0);
   EXPECT_EQ(gl_fixturePixel(640 + 25, 360).g, 0);
}

TEST_F(SpfxTest, LifetimesComeFromAnimAndTtl) {
   int anim = effect("TAnim"), ttl = effect("TTtl");
   spfx_add(anim, 0., 0., 0., 0., SPFX_LAYER_FRONT);
   ASSERT_EQ(array_size(spfx_stack_front), 1);
   EXPECT_DOUBLE_EQ(spfx_stack_front[0].timer, 0.5);
   for (int i = 0; i < 20; i++)
      spfx_add(ttl, 0., 0., 0., 0., SPFX_LAYER_BACK);
   for (int i = 0; i < array_size(spfx_stack_back); i++) {
      EXPECT_GE(spfx_stack_back[i].timer, 1.0);
      EXPECT_LE(spfx_stack_back[i].timer, 1.5);
   }
}

TEST_F(SpfxTest, BadEffectsAndLayersAreRefused) {
   struct Case {
      int effect, layer;
      const char* warning;
   } cases[] = {
      { -1, 0, "Trying to add spfx with invalid effect!" },
      { array_size(spfx_effects), 0, "Trying to add spfx with invalid effect!" },
      { 0, 3, "Invalid SPFX layer." },
      { 0, -1, "Invalid SPFX layer." },
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      spfx_add(c.effect, 0., 0., 0., 0., c.layer);
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
   }
   EXPECT_EQ(array_size(spfx_stack_front) + array_size(spfx_stack_middle) + array_size(spfx_stack_back), 0);
}

TEST_F(SpfxTest, EffectAtZeroTimerStaysOneMoreUpdateAndMoves) {
   spfx_add(effect("TAnim"), 10., 20., 100., -40., SPFX_LAYER_MIDDLE);
   spfx_update(0.25, 0.25);
   ASSERT_EQ(array_size(spfx_stack_middle), 1);
   EXPECT_DOUBLE_EQ(spfx_stack_middle[0].pos.x, 35.);
   EXPECT_DOUBLE_EQ(spfx_stack_middle[0].pos.y, 10.);
   EXPECT_FLOAT_EQ(spfx_stack_middle[0].time, 0.25f);
   spfx_update(0.25, 0.25);
   ASSERT_EQ(array_size(spfx_stack_middle), 1); // timer exactly 0: still drawn
   EXPECT_EQ(spfx_stack_middle[0].timer, 0.);
   spfx_update(0.001, 0.001);
   EXPECT_EQ(array_size(spfx_stack_middle), 0);
}

TEST_F(SpfxTest, ExpiredEffectsLeaveTheOthersInOrderAndMoving) {
   // Short-lived effects between long-lived ones, some at the ends.
   int anim = effect("TAnim"), ttl = effect("TTtl");
   const int kinds[] = { anim, ttl, anim, anim, ttl, ttl, anim };
   for (int i = 0; i < 7; i++)
      spfx_add(kinds[i], (double)i, 0., 10., 0., SPFX_LAYER_BACK);
   spfx_update(0.6, 0.6);
   ASSERT_EQ(array_size(spfx_stack_back), 3);
   const double xs[] = { 1., 4., 5. };
   for (int i = 0; i < 3; i++) {
      EXPECT_DOUBLE_EQ(spfx_stack_back[i].pos.x, xs[i] + 6.);
      EXPECT_EQ(spfx_stack_back[i].pos.y, 0.);
      EXPECT_FLOAT_EQ(spfx_stack_back[i].time, 0.6f);
   }
}

TEST_F(SpfxTest, SpriteFramesStayOnTheSheet) {
   int e = effect("TAnim");
   // A fresh effect is at the very end of its cycle by the frame formula.
   spfx_add(e, 0., 0., 0., 0., SPFX_LAYER_FRONT);
   spfx_render(5); // any other layer number draws the front layer
   EXPECT_EQ(spfx_stack_front[0].lastframe, 29);

   spfx_update(0.01, 0.01);
   spfx_render(5);
   EXPECT_EQ(spfx_stack_front[0].lastframe, 0);
   GLPixel p = gl_fixturePixel(640, 360);
   EXPECT_GT(p.r, 100); // the bright first cell

   // While paused the last frame is kept.
   spfx_update(0.25, 0.25);
   paused = 1;
   spfx_render(0);
   EXPECT_EQ(spfx_stack_front[0].lastframe, 0);
   paused = 0;
   spfx_render(0);
   EXPECT_EQ(spfx_stack_front[0].lastframe, 15);
}

TEST_F(SpfxTest, TrailStylesInheritInFileOrder) {
   const TrailSpec* parent = trailSpec_getRaw("parent");
   const TrailSpec* child = trailSpec_getRaw("child");
   const TrailSpec* grand = trailSpec_getRaw("grandchild");
   ASSERT_TRUE(parent && child && grand);
   const float lin05 = 0.21404114f; // sRGB 0.5 in linear light

   EXPECT_DOUBLE_EQ(parent->ttl, 2.);
   EXPECT_FLOAT_EQ(parent->style[MODE_IDLE].r, lin05);
   EXPECT_FLOAT_EQ(parent->style[MODE_IDLE].g, 1.f);
   EXPECT_FLOAT_EQ(parent->style[MODE_IDLE].a, 0.5f);
   EXPECT_FLOAT_EQ(parent->style[MODE_IDLE].scale, 3.f); // thickness 2 x scale 1.5
   EXPECT_FLOAT_EQ(parent->style[MODE_GLOW].scale, 2.f);

   // The child stands before its parent yet gets the parent's values; inherited
   // colours are not decoded a second time, the overridden one is decoded once.
   EXPECT_DOUBLE_EQ(child->ttl, 2.);
   EXPECT_FLOAT_EQ(child->style[MODE_IDLE].r, lin05);
   EXPECT_FLOAT_EQ(child->style[MODE_IDLE].g, lin05);
   EXPECT_FLOAT_EQ(child->style[MODE_IDLE].scale, 3.f);
   EXPECT_FLOAT_EQ(child->thickness, 2.f);
   EXPECT_EQ(child->type, parent->type);
   // A later style inheriting the child gets the child's merged values.
   EXPECT_FLOAT_EQ(grand->style[MODE_IDLE].g, lin05);
   EXPECT_FLOAT_EQ(grand->style[MODE_IDLE].b, lin05);
   EXPECT_FLOAT_EQ(grand->style[MODE_IDLE].r, lin05);
   EXPECT_FLOAT_EQ(grand->thickness, 2.f);

   if (gl_screen.flags & SCREEN_SUBROUTINES) {
      EXPECT_EQ(parent->type, shaders.trail.trail_pulse);
      EXPECT_NE(load_log.find("Trail 'odd' has unknown type 'no_such_func'"), std::string::npos);
   }
   for (const char* w : {
           "Trail 'orphan' that inherits from 'nobody' has missing reference!",
           "Trail 'odd' has unknown node 'bogus'.",
           "Trail 'thin' missing 'thickness' element",
        })
      EXPECT_NE(load_log.find(w), std::string::npos) << w << "\n" << load_log;

   ::testing::internal::CaptureStderr();
   EXPECT_EQ(trailSpec_getRaw("nope"), nullptr);
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Trail type 'nope' not found in stack"),
             std::string::npos);
}

TEST_F(SpfxTest, SamplingMovesTheHeadAndCommitsPoints) {
   Trail* t = spfx_trail_create(trailSpec_getRaw("parent"));
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->refcount, 1);
   // A new ring holds 1 point; one an earlier trail let go of keeps its size, a
   // power of two (rings only ever double).
   const uint32_t cap = t->capacity;
   ASSERT_GE(cap, 1u);
   EXPECT_EQ(cap & (cap - 1), 0u) << cap;
   EXPECT_EQ(spfx_trail_size(t), 0u);

   spfx_trail_sample(t, 5., 5., MODE_GLOW); // alpha 0: nothing at all
   EXPECT_EQ(spfx_trail_size(t), 0u);

   spfx_trail_sample(t, 0., 0., MODE_IDLE);
   spfx_trail_sample(t, 10., 0., MODE_IDLE);
   ASSERT_EQ(spfx_trail_size(t), 2u);
   EXPECT_EQ(t->capacity, std::max(cap, 2u));
   EXPECT_EQ(spfx_trail_point(t, 0).x, 10.f);
   EXPECT_EQ(spfx_trail_point(t, 1).x, 10.f);
   spfx_trail_sample(t, 20., 0., MODE_IDLE); // only the head follows
   ASSERT_EQ(spfx_trail_size(t), 2u);
   EXPECT_EQ(spfx_trail_point(t, 1).x, 20.f);

   spfx_update(0.2, 0.2); // 10 % of the style's life
   EXPECT_FLOAT_EQ(spfx_trail_point(t, 0).t, 0.9f);
   spfx_trail_sample(t, 30., 0., MODE_AFTERBURN);
   ASSERT_EQ(spfx_trail_size(t), 3u);
   EXPECT_EQ(spfx_trail_point(t, 1).x, 30.f);
   EXPECT_EQ(spfx_trail_point(t, 2).mode, MODE_AFTERBURN);

   // The break mode always appends.
   spfx_trail_sample(t, 40., 0., MODE_NONE);
   spfx_trail_sample(t, 40., 0., MODE_NONE);
   EXPECT_EQ(spfx_trail_size(t), 5u);
   EXPECT_EQ(spfx_trail_point(t, 4).mode, MODE_NONE);
   spfx_trail_remove(t);
}

TEST_F(SpfxTest, RingBufferKeepsOrderAcrossWrapAndGrowth) {
   Trail* t = spfx_trail_create(trailSpec_getRaw("parent"));
   // Every step commits a point and ages the others by a tenth of their life,
   // so the oldest drop while new ones arrive and the ring wraps before growing.
   float x = 0.f;
   for (int i = 0; i < 40; i++) {
      spfx_trail_sample(t, x, 0., MODE_IDLE);
      spfx_update(0.2, 0.2);
      x += 1.f;
      if (i == 25) {
         // Break the steady state so the buffer must grow with wrapped slots.
         for (int j = 0; j < 9; j++, x += 1.f)
            spfx_trail_sample(t, x, 0., MODE_NONE);
      }
   }
   uint64_t n = spfx_trail_size(t);
   ASSERT_GT(n, 2u);
   EXPECT_EQ(t->capacity & (t->capacity - 1), 0u);
   for (uint64_t i = 1; i + 1 < n; i++)
      EXPECT_GE(spfx_trail_point(t, i).x, spfx_trail_point(t, i - 1).x) << i;
   for (uint64_t i = 1; i < n; i++)
      EXPECT_LE(spfx_trail_point(t, i - 1).t, spfx_trail_point(t, i).t) << i;
   spfx_trail_remove(t);
}

// The trail keeps its oldest point's mark beside its indices so that aging
// need not read the ring: through single-point heads that follow the emitter,
// breaks, steady sampling, gaps that empty the trail and the rebase every 64
// lifetimes, each update drops exactly the points whose life ran out (read
// from the points themselves just before), and the kept mark stays the
// oldest point's.
TEST_F(SpfxTest, AgingDropsExactlyTheExpiredPoints) {
   Trail* t = spfx_trail_create(trailSpec_getRaw("parent")); // ttl 2 s
   const double dts[] = {0.07, 0.013, 0.31, 0.0, 0.11, 0.9, 0.05};
   auto markOk = [&]() {
      if (spfx_trail_size(t) > 0) {
         ASSERT_EQ(t->oldMark, t->point[t->iread & (t->capacity - 1)].t);
      }
   };
   float x = 0.f;
   int drops = 0;
   for (int step = 0; step < 900; step++) {
      int phase = (step / 60) % 4;
      if (phase == 0 || (phase == 1 && step % 7 == 0))
         spfx_trail_sample(t, x, 0., MODE_IDLE);
      else if (phase == 2 && step % 3 == 0)
         spfx_trail_sample(t, x, 0., step % 2 ? MODE_NONE : MODE_AFTERBURN);
      // phase 3: no samples, so the trail empties and starts again
      x += 1.f;
      markOk();
      double dt = dts[step % 7];
      float rel = (float)(dt / 2.);
      uint64_t n = spfx_trail_size(t);
      uint64_t expire = 0;
      bool tie = false;
      for (uint64_t i = 0; i < n; i++) {
         float left = spfx_trail_point(t, i).t - rel;
         tie = tie || std::fabs(left) < 1e-5f;
         if (left < 0.f && expire == i)
            expire++;
      }
      spfx_update(dt, dt);
      markOk();
      if (!tie) { // a life ending within rounding of this step could go either way
         EXPECT_EQ(spfx_trail_size(t), n - expire) << "step " << step;
      }
      drops += (int)expire;
      if (spfx_trail_size(t) > 0) {
         EXPECT_GE(spfx_trail_point(t, 0).t, 0.f) << "step " << step;
      }
   }
   EXPECT_GT(drops, 100);      // points did expire on the way
   EXPECT_GT(t->time, 64. * 2.); // past a rebase of the marks
   spfx_trail_remove(t);
}

TEST_F(SpfxTest, TrailsExpireOnlyWithoutOwners) {
   const TrailSpec* spec = trailSpec_getRaw("parent");
   Trail* kept = spfx_trail_create(spec);
   Trail* gone = spfx_trail_create(spec);
   spfx_trail_sample(gone, 0., 0., MODE_IDLE);
   spfx_trail_sample(gone, 1., 0., MODE_IDLE); // two points at t = 1
   spfx_trail_remove(gone);
   ASSERT_EQ(array_size(trail_spfx_stack), 2);

   spfx_update(2., 2.); // dt = ttl: t = 1 survives at 0
   EXPECT_EQ(spfx_trail_size(gone), 2u);
   EXPECT_EQ(array_size(trail_spfx_stack), 2);
   spfx_update(0.01, 0.01);
   ASSERT_EQ(array_size(trail_spfx_stack), 1); // released and empty: freed
   EXPECT_EQ(trail_spfx_stack[0], kept);
   spfx_update(0.01, 0.01);
   EXPECT_EQ(array_size(trail_spfx_stack), 1); // still owned
   spfx_trail_remove(kept);
   spfx_clear();
   EXPECT_EQ(array_size(trail_spfx_stack), 0);
}

TEST_F(SpfxTest, TrailDrawsSegmentsButNotGaps) {
   Trail* t = spfx_trail_create(trailSpec_getRaw("parent"));
   spfx_trail_sample(t, -300., 0., MODE_IDLE);
   spfx_trail_sample(t, -200., 0., MODE_IDLE);
   spfx_update(0.2, 0.2);
   spfx_trail_sample(t, -100., 0., MODE_IDLE);
   spfx_trail_sample(t, 0., 0., MODE_NONE);
   spfx_update(0.2, 0.2);
   spfx_trail_sample(t, 100., 0., MODE_IDLE);
   spfx_render(SPFX_LAYER_BACK); // trails not on top go with the back layer

   EXPECT_GT(gl_fixturePixel(640 - 150, 360).g, 20);
   EXPECT_EQ(gl_fixturePixel(640 - 50, 360).g, 0);
   EXPECT_EQ(gl_fixturePixel(640 + 50, 360).g, 0);
   EXPECT_EQ(gl_fixturePixel(640 - 150, 360 + 10).g, 0); // 6 pixels wide

   gl_fixtureClear();
   t->ontop = 1; // its owner draws it
   spfx_render(SPFX_LAYER_BACK);
   EXPECT_EQ(gl_fixturePixel(640 - 150, 360).g, 0);
   spfx_trail_draw(t);
   EXPECT_GT(gl_fixturePixel(640 - 150, 360).g, 20);
   spfx_trail_remove(t);
}

TEST_F(SpfxTest, ShakeRunsUntilTheSpringSettles) {
   EXPECT_EQ(shake_shader_pp_id, 0u);
   spfx_shake(0.5);
   EXPECT_NE(shake_shader_pp_id, 0u);
   EXPECT_DOUBLE_EQ(shake_force_mod, 0.5);
   spfx_shake(0.8);
   EXPECT_DOUBLE_EQ(shake_force_mod, 1.);

   double peak = 0.;
   int steps = 0;
   while (shake_shader_pp_id != 0 && steps < 30 * 120) {
      spfx_update(1. / 30., 1. / 30.);
      peak = fmax(peak, shake_pos.mod);
      steps++;
   }
   EXPECT_GT(peak, 1.); // it did shake
   EXPECT_EQ(shake_shader_pp_id, 0u);
   EXPECT_EQ(shake_force_mod, 0.);
   EXPECT_LT(shake_pos.mod, 0.01);
   EXPECT_LT(shake_vel.mod, 0.01);

   // Entering a system stops a running shake but leaves running effects.
   spfx_add(effect("TTtl"), 0., 0., 0., 0., SPFX_LAYER_FRONT);
   spfx_shake(0.3);
   spfx_update(0.1, 0.1);
   spfx_clear();
   EXPECT_EQ(shake_shader_pp_id, 0u);
   EXPECT_EQ(shake_pos.mod, 0.);
   EXPECT_EQ(array_size(spfx_stack_front), 1);
   spfx_update(0.1, 0.1);
   EXPECT_FLOAT_EQ(spfx_stack_front[0].time, 0.2f);
}

// The pack's own effects and styles: the names the engine asks for exist.
TEST(SpfxPack, RequiredEffectsAndStylesLoad) {
   gl_fixtureInit();
   ::testing::internal::CaptureStderr();
   spfx_load();
   std::string log = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
   for (const char* name : { "ExpS", "ExpM", "ExpL", "Exp200", "Exp300", "Exp400", "Exp500", "Exp600", "Dbr0" }) {
      int i = spfx_get(name);
      ASSERT_GE(i, 0) << name;
      EXPECT_NE(spfx_effects[i].gfx, nullptr) << name;
   }
   spfx_free();
}

} // namespace
