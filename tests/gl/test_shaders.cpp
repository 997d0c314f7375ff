// Shader programs and the built-in shader table: every program of dat/glsl builds,
// #include expansion (bounded recursion), the fatal report of a missing source, and
// a few programs drawing into a framebuffer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_testcontext.hpp"
#include "opengl_shader.hpp"
#include "shaders.hpp"

// Registers the GL test environment during static initialisation, so it is in place before any
// test runs; gtest takes ownership of the object passed in.
static ::testing::Environment* const gl_env = ::testing::AddGlobalTestEnvironment(new GLTestEnvironment);

namespace {

class ShaderTest : public ::testing::Test {
protected:
   // Runs once before the first test of the suite. Mounting with 0 as the last argument puts the
   // test directory at the front of the PhysicsFS search path, so its files are found before any
   // of the same name. In a static function, ASSERT_NE only returns from this function when it
   // fails.
   static void SetUpTestSuite() {
      // Small sources for the preprocessor, layered over the data pack's glsl/.
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/opengl_shader", nullptr, 0), 0);
   }
   // Unmounts after the suite's last test so that later suites see only the data pack.
   static void TearDownTestSuite() { PHYSFS_unmount(VELK_TEST_DATA "/opengl_shader"); }
};

// Runs the preprocessor on an in-memory text. A null prefix adds nothing. "test.glsl" is the name
// that warnings report, as 'glsl/test.glsl'. The caller owns the returned buffer and releases it
// with free.
std::string preprocess(const std::string& text, const char* prefix = nullptr) {
   size_t len = 0;
   char* out = gl_shader_preprocess(&len, text.data(), text.size(), prefix, "test.glsl");
   std::string s(out, len);
   // The reported length must equal strlen. This means the buffer is NUL-terminated at len and
   // holds no NUL before it.
   EXPECT_EQ(strlen(out), len);
   free(out);
   return s;
}

// Loads a file by name from the glsl/ folder and expands its includes. A null result is turned
// into "<null>" so that EXPECT_EQ can compare it and print it like any other string.
std::string loadfile(const char* name) {
   size_t len = 0;
   char* out = gl_shader_loadfile(name, &len, nullptr);
   if (out == nullptr)
      return "<null>";
   std::string s(out, len);
   free(out);
   return s;
}

// Runs once with subroutines forced on (only if the context has them) and once forced off. This
// covers both lookup paths of shaders_load on one context.
TEST_F(ShaderTest, BuiltInTableBuildsAndUnloads) {
   const int saved = gl_screen.flags;
   for (int sub : {1, 0}) {
      if (sub && !(saved & SCREEN_SUBROUTINES))
         continue;
      SCOPED_TRACE(sub ? "with subroutines" : "without subroutines");
      // Sets or clears only SCREEN_SUBROUTINES and keeps every other flag bit as saved.
      // shaders_load reads this flag.
      gl_screen.flags = sub ? (saved | SCREEN_SUBROUTINES) : (saved & ~SCREEN_SUBROUTINES);
      shaders_load();

      // Every location the engine sets on the non-shape programs is active.
      struct {
         const char* what;
         GLuint program;
         // Uniform and attribute lookups give -1 for a name that is absent or optimised out of the
         // program. So each entry here must be at least 0.
         std::vector<GLint> locs;
      } rows[] = {
         {"circle_partial", shaders.circle_partial.program,
          {shaders.circle_partial.vertex, shaders.circle_partial.projection, shaders.circle_partial.color,
           shaders.circle_partial.radius, shaders.circle_partial.angle1, shaders.circle_partial.angle2}},
         {"solid", shaders.solid.program, {shaders.solid.vertex, shaders.solid.projection, shaders.solid.color}},
         {"smooth", shaders.smooth.program,
          {shaders.smooth.vertex, shaders.smooth.vertex_color, shaders.smooth.projection}},
         {"texture", shaders.texture.program,
          {shaders.texture.vertex, shaders.texture.projection, shaders.texture.color, shaders.texture.tex_mat}},
         {"texture_interpolate", shaders.texture_interpolate.program,
          {shaders.texture_interpolate.vertex, shaders.texture_interpolate.projection,
           shaders.texture_interpolate.color, shaders.texture_interpolate.tex_mat,
           shaders.texture_interpolate.sampler1, shaders.texture_interpolate.sampler2,
           shaders.texture_interpolate.inter}},
         {"nebula_overlay", shaders.nebula_overlay.program,
          {shaders.nebula_overlay.vertex, shaders.nebula_overlay.projection, shaders.nebula_overlay.hue,
           shaders.nebula_overlay.brightness, shaders.nebula_overlay.horizon, shaders.nebula_overlay.eddy_scale,
           shaders.nebula_overlay.time}},
         {"nebula_background", shaders.nebula_background.program,
          {shaders.nebula_background.vertex, shaders.nebula_background.projection, shaders.nebula_background.hue,
           shaders.nebula_background.brightness, shaders.nebula_background.eddy_scale,
           shaders.nebula_background.time}},
         {"nebula_map", shaders.nebula_map.program,
          {shaders.nebula_map.vertex, shaders.nebula_map.projection, shaders.nebula_map.hue,
           shaders.nebula_map.eddy_scale, shaders.nebula_map.time, shaders.nebula_map.globalpos,
           shaders.nebula_map.alpha}},
         {"stars", shaders.stars.program,
          {shaders.stars.vertex, shaders.stars.brightness, shaders.stars.relspeed, shaders.stars.color,
           shaders.stars.projection, shaders.stars.star_xy, shaders.stars.wh, shaders.stars.xy,
           shaders.stars.scale}},
         {"font", shaders.font.program,
          {shaders.font.vertex, shaders.font.tex_coord, shaders.font.pen, shaders.font.color, shaders.font.m,
           shaders.font.atlas, shaders.font.projection, shaders.font.outline_color}},
         {"jump", shaders.jump.program,
          {shaders.jump.vertex, shaders.jump.projection, shaders.jump.progress, shaders.jump.direction,
           shaders.jump.dimensions}},
         {"beam", shaders.beam.program,
          {shaders.beam.vertex, shaders.beam.projection, shaders.beam.color}},
         {"trail", shaders.trail.program,
          {shaders.trail.vertex, shaders.trail.projection, shaders.trail.c1, shaders.trail.c2, shaders.trail.t1,
           shaders.trail.t2, shaders.trail.pos1, shaders.trail.pos2}},
         {"material", shaders.material.program,
          {shaders.material.vertex, shaders.material.vertex_normal, shaders.material.vertex_tex,
           shaders.material.projection, shaders.material.model, shaders.material.map_Kd,
           shaders.material.map_Ks, shaders.material.map_Ke, shaders.material.map_Bump, shaders.material.Ns,
           shaders.material.Ka, shaders.material.Kd, shaders.material.Ks, shaders.material.Ke,
           shaders.material.Ni, shaders.material.d, shaders.material.bm}},
         {"colorblind", shaders.colorblind.program,
          {shaders.colorblind.VertexPosition, shaders.colorblind.ClipSpaceFromLocal, shaders.colorblind.MainTex,
           shaders.colorblind.mode}},
         {"shake", shaders.shake.program,
          {shaders.shake.VertexPosition, shaders.shake.ClipSpaceFromLocal, shaders.shake.MainTex,
           shaders.shake.shake_pos, shaders.shake.shake_vel, shaders.shake.shake_force}},
         {"gamma_correction", shaders.gamma_correction.program,
          {shaders.gamma_correction.VertexPosition, shaders.gamma_correction.ClipSpaceFromLocal,
           shaders.gamma_correction.MainTex, shaders.gamma_correction.gamma}},
      };
      // Each row is traced by name, and each failing location by its index in the row, so a
      // failure points to one field.
      for (const auto& row : rows) {
         SCOPED_TRACE(row.what);
         EXPECT_NE(row.program, 0u);
         for (size_t i = 0; i < row.locs.size(); i++)
            EXPECT_GE(row.locs[i], 0) << "location " << i;
      }

      // Shape programs: the vertex, the projection and (all but the progress bar,
      // which has its own colours) the colour.
      const ShapeShader* shapes[] = {
         &shaders.status,       &shaders.factiondisk, &shaders.planetmarker,   &shaders.jumpmarker,
         &shaders.jumppath,     &shaders.pilotmarker, &shaders.playermarker,   &shaders.blinkmarker,
         &shaders.sysmarker,    &shaders.asteroidmarker, &shaders.targetship,  &shaders.targetplanet,
         &shaders.sdfsolid,     &shaders.circle,      &shaders.crosshairs,     &shaders.hilight,
         &shaders.hilight_pos,  &shaders.hilight_circle, &shaders.progressbar,
      };
      for (const ShapeShader* s : shapes) {
         EXPECT_NE(s->program, 0u);
         EXPECT_GE(s->vertex, 0);
         EXPECT_GE(s->projection, 0);
         // The progress bar is the only shape left out of the colour check.
         if (s != &shaders.progressbar) {
            EXPECT_GE(s->color, 0);
         }
      }
      EXPECT_GE(shaders.circle.parami, 0);
      EXPECT_GE(shaders.sdfsolid.dimensions, 0);
      EXPECT_GE(shaders.progressbar.paramf, 0);
      // The progress bar's "progress" uniform has no field in the struct, so it is looked up by
      // name on the linked program.
      EXPECT_GE(glGetUniformLocation(shaders.progressbar.program, "progress"), 0);

      // Fragment subroutines are looked up only when the context has them.
      if (sub) {
         // Subroutine uniform locations must be found, and every subroutine index must differ from
         // GL_INVALID_INDEX.
         EXPECT_GE(shaders.trail.trail_func, 0);
         EXPECT_GE(shaders.beam.beam_func, 0);
         EXPECT_GE(shaders.jump.jump_func, 0);
         for (GLuint idx : {shaders.trail.trail_default, shaders.trail.trail_pulse, shaders.trail.trail_wave,
                            shaders.trail.trail_flame, shaders.trail.trail_nebula, shaders.trail.trail_arc,
                            shaders.trail.trail_bubbles, shaders.beam.beam_default, shaders.beam.beam_wave,
                            shaders.beam.beam_arc, shaders.beam.beam_helix, shaders.beam.beam_organic,
                            shaders.beam.beam_unstable, shaders.beam.beam_fuzzy, shaders.jump.jump_default,
                            shaders.jump.jump_nebula, shaders.jump.jump_organic, shaders.jump.jump_circular,
                            shaders.jump.jump_wind})
            EXPECT_NE(idx, GL_INVALID_INDEX);
      } else {
         // Without subroutines these fields keep 0. Only a sample of the subroutine fields is
         // checked.
         EXPECT_EQ(shaders.trail.trail_func, 0);
         EXPECT_EQ(shaders.trail.trail_bubbles, 0u);
         EXPECT_EQ(shaders.beam.beam_func, 0);
         EXPECT_EQ(shaders.jump.jump_wind, 0u);
      }
      // Loading must leave no pending GL error. This also catches errors that were raised but not
      // returned by the calls.
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

      // After unloading, the whole table must compare bytewise equal to a zeroed copy. Because
      // memcmp also covers padding, every byte of the table must be 0 for this to pass.
      shaders_unload();
      Shaders zero;
      memset(&zero, 0, sizeof(zero));
      EXPECT_EQ(memcmp(&shaders, &zero, sizeof(zero)), 0);
   }
   // Restores the saved flags so that later tests see the context unchanged.
   gl_screen.flags = saved;
}

TEST_F(ShaderTest, PreprocessExpandsIncludes) {
   // Names of 253 and 254 characters lie on either side of the length limit. With 253, the include
   // line is taken as valid; the file is not found and the line gives way to nothing. With 254,
   // the line is kept as it stands and reported as invalid syntax.
   const std::string n253(253, 'a'), n254(254, 'a');
   struct {
      const char* what;
      std::string in;
      const char* prefix;
      std::string out;
      int invalid; // "Invalid #include syntax" warnings
      int missing; // "not found" warnings
   } cases[] = {
      {"no include", "void main(){}", "P\n", "P\nvoid main(){}", 0, 0},
      {"nested", "#include \"inc_outer.glsl\"\n", nullptr, "A\nX\nB\n", 0, 0},
      {"two lines, short file", "#include \"inc_short.glsl\"\n#include \"inc_short.glsl\"\nz", nullptr, "s\ns\nz", 0, 0},
      {"rest of line kept", "#include \"inc_inner.glsl\" // x\n", nullptr, "X // x\n", 0, 0},
      {"at end of text", "abc #include", nullptr, "abc #include", 1, 0},
      {"no quote", "#include\nfoo", nullptr, "#include\nfoo", 1, 0},
      {"name of 254", "#include \"" + n254 + "\"\n", nullptr, "#include \"" + n254 + "\"\n", 1, 0},
      {"name of 253", "#include \"" + n253 + "\"\nq", nullptr, "\nq", 0, 1},
      {"unprintable in name", "#include \"a\tb\"", nullptr, "#include \"a\tb\"", 1, 0},
   };
   // Each case gets its own WarnCapture, made before preprocess is called. So the warning counts
   // belong to that case alone.
   for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      WarnCapture w;
      EXPECT_EQ(preprocess(c.in, c.prefix), c.out);
      EXPECT_EQ(w.count("Invalid #include syntax in 'glsl/test.glsl'!"), c.invalid);
      EXPECT_EQ(w.count("not found."), c.missing);
   }
}

// A file that includes itself, and two files that include each other, must each stop after one
// "Recursive #include" warning. The blocked include adds nothing to the expected output.
TEST_F(ShaderTest, IncludeRecursionIsBounded) {
   struct {
      const char* file;
      const char* out;
   } cases[] = {
      {"inc_self.glsl", "S\n\nE"},
      {"inc_ping.glsl", "ping\npong\n\n\n"},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      WarnCapture w;
      EXPECT_EQ(loadfile(c.file), c.out);
      EXPECT_EQ(w.count("Recursive #include"), 1);
   }
}

// A missing source gives null and one warning. Linking a program whose fragment source is missing
// must end the process with the fatal message.
TEST_F(ShaderTest, MissingFile) {
   {
      WarnCapture w;
      EXPECT_EQ(loadfile("no_such.frag"), "<null>");
      EXPECT_EQ(w.count("Shader 'glsl/no_such.frag' not found."), 1);
   }
   // The "threadsafe" style runs the death test in a fresh run of the test binary instead of a
   // plain fork. This avoids forking a process that already has other threads.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The expected message is matched as a regular expression against the dying process's stderr.
   EXPECT_DEATH(gl_program_vert_frag("project.vert", "missing.frag"),
                "Failed to link vertex shader 'project.vert' and fragment shader 'missing.frag'!");
}

TEST_F(ShaderTest, CompileErrorGivesZero) {
   const char* bad = "#version 140\nvoid main(void) { undefined_call(); }\n";
   WarnCapture w;
   // A fragment that calls an undefined function fails to compile. The compile gives 0, and the
   // warning it logs must name "bad.frag".
   EXPECT_EQ(gl_shader_compile(GL_FRAGMENT_SHADER, bad, static_cast<GLint>(strlen(bad)), "bad.frag"), 0u);
   EXPECT_NE(w.text().find("bad.frag"), std::string::npos);
   // A program made from two zero shader names must also give 0.
   EXPECT_EQ(gl_program_make(0, 0), 0u);
}

// Draws one program over a 16 x 16 framebuffer and reads back the centre and a corner.
struct PixelProbe {
   // GL object names stay 0 until the constructor generates them.
   GLuint fbo = 0, tex = 0, vbo = 0;
   // Leaves the probe's framebuffer, array buffer and 16 x 16 viewport bound. A draw made after
   // construction lands in the texture.
   PixelProbe() {
      glGenTextures(1, &tex);
      glBindTexture(GL_TEXTURE_2D, tex);
      // A null data pointer allocates storage without contents. The clear below defines every
      // pixel as (0, 0, 0, 0).
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
      glViewport(0, 0, 16, 16);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      // Four corners of clip space drawn as a triangle strip give two triangles. With an identity
      // projection they cover the whole viewport.
      const float square[] = {-1, -1, 1, -1, -1, 1, 1, 1};
      glGenBuffers(1, &vbo);
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      glBufferData(GL_ARRAY_BUFFER, sizeof(square), square, GL_STATIC_DRAW);
   }
   // Binds the default framebuffer before the deletes, so that later drawing does not go to a
   // deleted object.
   ~PixelProbe() {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &tex);
      glDeleteBuffers(1, &vbo);
   }
   // The caller must bind its program and set its uniforms first. Positions come from the bound
   // buffer at offset 0, two floats per vertex. The attribute is disabled and the program unbound
   // afterwards, so the next probe starts from a clean state.
   void draw(GLint vertex) {
      glEnableVertexAttribArray(vertex);
      glVertexAttribPointer(vertex, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glDisableVertexAttribArray(vertex);
      glUseProgram(0);
   }
   // Coordinates count from the bottom-left corner. The four bytes come back in RGBA order.
   std::vector<unsigned char> pixel(int x, int y) {
      std::vector<unsigned char> p(4);
      glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
      return p;
   }
};

TEST_F(ShaderTest, ProgramsDraw) {
   shaders_load();
   // The identity matrix keeps clip-space positions as they are, so the quad fills the 16 x 16
   // viewport.
   const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   {
      SCOPED_TRACE("solid fills the quad");
      PixelProbe probe;
      glUseProgram(shaders.solid.program);
      glUniformMatrix4fv(shaders.solid.projection, 1, GL_FALSE, identity);
      glUniform4f(shaders.solid.color, 1.f, 0.f, 0.f, 1.f);
      probe.draw(shaders.solid.vertex);
      // Opposite corners (0, 0) and (15, 15) must both be opaque red. This shows the quad covers
      // the whole target.
      EXPECT_EQ(probe.pixel(0, 0), (std::vector<unsigned char>{255, 0, 0, 255}));
      EXPECT_EQ(probe.pixel(15, 15), (std::vector<unsigned char>{255, 0, 0, 255}));
   }
   {
      SCOPED_TRACE("circle draws a disc");
      PixelProbe probe;
      glUseProgram(shaders.circle.program);
      glUniformMatrix4fv(shaders.circle.projection, 1, GL_FALSE, identity);
      glUniform4f(shaders.circle.color, 0.f, 1.f, 0.f, 1.f);
      // Gives the circle program dimensions (8, 8) and parami 1. The test then checks a green,
      // opaque centre and a clear corner.
      glUniform2f(shaders.circle.dimensions, 8.f, 8.f);
      glUniform1i(shaders.circle.parami, 1);
      probe.draw(shaders.circle.vertex);
      EXPECT_EQ(probe.pixel(8, 8)[1], 255);
      EXPECT_EQ(probe.pixel(8, 8)[3], 255);
      // At the corner, alpha must stay at the clear colour's 0, outside the disc.
      EXPECT_EQ(probe.pixel(0, 0)[3], 0);
   }
   // Neither draw may leave a GL error behind.
   EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
   shaders_unload();
}

} // namespace
