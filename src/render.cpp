// Frame render order and post-processing.
#include "render.hpp"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

#include <glad/gl.h>

#include "array.hpp"
#include "background.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "font.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_vbo.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "shaders.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua_shader.hpp"
#include "weapon.hpp"

// One extra sampler of a pass.
struct PPShaderTex {
   GLenum unit;
   GLuint texture;
   GLint location;
   GLint value;
};

// One post-processing pass.
struct PPShader {
   unsigned int id;
   int priority;
   double time; // seconds of game time since it was added
   GLuint program;
   GLint ClipSpaceFromLocal;
   GLint u_time;
   GLint MainTex;
   GLint love_ScreenSize;
   GLint VertexPosition;
   GLint VertexTexCoord;
   std::vector<PPShaderTex> tex;
};

static unsigned int pp_shaders_id = 0;
// One growable array of passes per layer. It is null until the layer's first pass is added, and it
// is null again after render_exit.
static PPShader* pp_shaders_list[PP_LAYER_MAX] = {};
// The id of the gamma pass in the final layer, or 0 while no gamma pass is installed.
static unsigned int pp_gamma_correction = 0;
static LuaShaderProgram gamma_correction_shader;

// Frame-rate display (fps_dt is the frame loop's, since its limiter adds to it).
static double fps_x = 15., fps_y = 15.;
static double fps_cur = 0.;
static double fps = 0.;

void (*render_recorder)(const char* step, double dt) = nullptr;

// Does nothing while render_recorder is null, so every step can call it unconditionally.
static inline void rec(const char* step, double dt) {
   if (render_recorder != nullptr)
      render_recorder(step, dt);
}

// This is a three-way comparison on priority only. The sort in render_postprocessAdd uses it as a
// less-than.
static int ppshader_compare(const PPShader& a, const PPShader& b) {
   return (a.priority < b.priority) ? -1 : (a.priority > b.priority) ? 1 : 0;
}

// The extra samplers come with the shader record once it carries them.
template <typename S>
static void pp_copyTex(PPShader& pp, const S* s) {
   // This is a compile-time check. If the shader type has no tex member, the block is dropped and
   // no extra samplers are copied.
   if constexpr (requires { s->tex; }) {
      for (int i = 0; i < array_size(s->tex); i++)
         pp.tex.push_back(PPShaderTex{(GLenum)s->tex[i].unit, (GLuint)s->tex[i].texture,
                                      (GLint)s->tex[i].location, (GLint)s->tex[i].value});
   }
}

// Returns 0 and warns for a null shader or for a layer outside 0 .. PP_LAYER_MAX - 1. Otherwise it
// appends the pass, records its uniform locations, re-sorts the layer and returns the new id,
// which starts at 1.
unsigned int render_postprocessAdd(LuaShaderProgram* shader, int layer, int priority) {
   if (shader == nullptr || layer < 0 || layer >= PP_LAYER_MAX) {
      WARN(_("Invalid post-processing layer '%d'!"), layer);
      return 0;
   }
   // This is a reference, so array_create and array_grow update the stored list pointer itself.
   PPShader*& list = pp_shaders_list[layer];
   if (list == nullptr)
      list = array_create<PPShader>();
   PPShader& pp = array_grow(&list);
   // The counter is incremented before use, so the first pass gets id 1.
   pp.id = ++pp_shaders_id;
   pp.priority = priority;
   pp.time = 0.;
   pp.program = shader->program;
   pp.ClipSpaceFromLocal = shader->ClipSpaceFromLocal;
   pp.MainTex = shader->MainTex;
   pp.VertexPosition = shader->VertexPosition;
   pp.VertexTexCoord = shader->VertexTexCoord;
   // These optional uniforms are -1 when the program lacks them, and render_fbo then skips them.
   pp.u_time = glGetUniformLocation(shader->program, "u_time");
   pp.love_ScreenSize = glGetUniformLocation(shader->program, "love_ScreenSize");
   pp_copyTex(pp, shader);
   // The id is saved before sorting, because the sort may move another pass into the slot pp
   // refers to.
   unsigned int id = pp.id;
   // The sort is stable, so equal priorities keep their adding order. For example, passes added
   // with 5, 1, 5 run as 1, 5, 5, with the first 5 ahead of the second.
   std::stable_sort(array_begin(list), array_end(list),
                    [](const PPShader& a, const PPShader& b) { return ppshader_compare(a, b) < 0; });
   return id;
}

// Scans layers in order and erases the first pass with the id. Erasing keeps the rest in priority
// order. Returns -1 with a warning when no pass matches.
int render_postprocessRm(unsigned int id) {
   for (int l = 0; l < PP_LAYER_MAX; l++) {
      PPShader* list = pp_shaders_list[l];
      for (int i = 0; i < array_size(list); i++) {
         if (list[i].id != id)
            continue;
         // The stored list pointer is passed by address, so the erase can update it.
         array_erase(&pp_shaders_list[l], &list[i], &list[i + 1]);
         return 0;
      }
   }
   WARN(_("Trying to remove non-existant post-processing shader with id '%d'!"), (int)id);
   return -1;
}

// A layer out of range counts as holding no passes.
int render_postprocessCount(int layer) {
   return (layer >= 0 && layer < PP_LAYER_MAX) ? array_size(pp_shaders_list[layer]) : 0;
}

// memset zeroes every field of the gamma record that is not copied below. render_setGamma then
// installs the pass for the configured gamma.
void render_init(void) {
   memset(&gamma_correction_shader, 0, sizeof(gamma_correction_shader));
   gamma_correction_shader.program = shaders.gamma_correction.program;
   gamma_correction_shader.ClipSpaceFromLocal = shaders.gamma_correction.ClipSpaceFromLocal;
   gamma_correction_shader.MainTex = shaders.gamma_correction.MainTex;
   gamma_correction_shader.VertexPosition = shaders.gamma_correction.VertexPosition;
   // A zero location would name a real input: what the program lacks is absent.
   gamma_correction_shader.VertexTexCoord = -1;
   render_setGamma(conf.gamma_correction);
}

void render_exit(void) {
   for (auto& l : pp_shaders_list) {
      array_free(l);
      l = nullptr;
   }
   // The gamma pass was freed with its list. Resetting the id stops a later render_setGamma from
   // trying to remove it.
   pp_gamma_correction = 0;
}

void render_setGamma(double gamma) {
   if (pp_gamma_correction > 0) {
      render_postprocessRm(pp_gamma_correction);
      pp_gamma_correction = 0;
   }
   if (std::fabs(gamma - 1.) < 0.001)
      return;
   glUseProgram(shaders.gamma_correction.program);
   glUniform1f(shaders.gamma_correction.gamma, (GLfloat)gamma);
   glUseProgram(0);
   // Uses priority 98 in the final layer, so final passes with a priority above 98 run after the
   // gamma correction.
   pp_gamma_correction = render_postprocessAdd(&gamma_correction_shader, PP_LAYER_FINAL, 98);
}

void fps_setPos(double x, double y) {
   fps_x = x;
   fps_y = y;
}

/*
 * Post-processing.
 */

static void render_fbo(double dt, GLuint fbo, GLuint tex, PPShader* pp) {
   // The pass blends with premultiplied alpha. The straight-alpha blend is restored at the end.
   glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
   glBindFramebuffer(GL_FRAMEBUFFER, fbo);
   glUseProgram(pp->program);
   if (pp->love_ScreenSize >= 0)
      glUniform4f(pp->love_ScreenSize, (GLfloat)gl_screen.w, (GLfloat)gl_screen.h, 1.f, 0.f);
   if (pp->u_time >= 0) {
      pp->time += dt;
      glUniform1f(pp->u_time, (GLfloat)pp->time);
   }
   glEnableVertexAttribArray(pp->VertexPosition);
   // Both attributes read the same two floats of the unit square, so each vertex's texture
   // coordinate equals its position in 0 .. 1.
   gl_vboActivateAttribOffset(gl_squareVBO, pp->VertexPosition, 0, 2, GL_FLOAT, 0);
   if (pp->VertexTexCoord >= 0) {
      glEnableVertexAttribArray(pp->VertexTexCoord);
      gl_vboActivateAttribOffset(gl_squareVBO, pp->VertexTexCoord, 0, 2, GL_FLOAT, 0);
   }
   glActiveTexture(GL_TEXTURE0);
   glBindTexture(GL_TEXTURE_2D, tex);
   // The image being processed is always on unit 0. The extra samplers are bound after it, then
   // unit 0 is made active again.
   glUniform1i(pp->MainTex, 0);
   for (const PPShaderTex& t : pp->tex) {
      glActiveTexture(t.unit);
      glBindTexture(GL_TEXTURE_2D, t.texture);
      glUniform1i(t.location, t.value);
   }
   glActiveTexture(GL_TEXTURE0);
   // Column-major matrix giving x' = 2x - 1 and y' = 1 - 2y. Local (0, 0) lands on the top-left
   // corner (-1, 1), and (1, 1) lands on the bottom-right corner (1, -1).
   const GLfloat m[16] = {2.f, 0.f, 0.f, 0.f, 0.f, -2.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, -1.f, 1.f, 0.f, 1.f};
   glUniformMatrix4fv(pp->ClipSpaceFromLocal, 1, GL_FALSE, m);
   // Four vertices as a triangle strip cover the whole square.
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(pp->VertexPosition);
   if (pp->VertexTexCoord >= 0)
      glDisableVertexAttribArray(pp->VertexTexCoord);
   glUseProgram(0);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Runs one layer. The list is read live: a script may add or remove passes
// while the frame draws, so no pointer into it is kept across a pass.
static void render_fbo_list(double dt, int layer, int* current, int last) {
   // The size is read now, not at frame start, so a pass removed by a hook is not run.
   int n = array_size(pp_shaders_list[layer]);
   if (n == 0) {
      // Every pass went away during the frame: the last layer still has to
      // bring the image to the window.
      if (last) {
         glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_screen.screen_fbo[*current]);
         glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
         glBlitFramebuffer(0, 0, gl_screen.real_w, gl_screen.real_h, 0, 0, gl_screen.real_w, gl_screen.real_h,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
         gl_screen.current_fbo = 0;
         glBindFramebuffer(GL_FRAMEBUFFER, 0);
      }
      return;
   }
   int i = 0;
   // Ping-pong trace: with current 0 and three passes in a layer that is not last, pass 0 reads
   // texture 0 into buffer 1. Pass 1 reads texture 1 into buffer 0, and pass 2 reads texture 0
   // into buffer 1. That leaves current at 1 for the next layer.
   for (; i < n - 1; i++) {
      render_fbo(dt, gl_screen.screen_fbo[1 - *current], gl_screen.screen_fbo_tex[*current],
                 &pp_shaders_list[layer][i]);
      *current = 1 - *current;
   }
   PPShader* pp = &pp_shaders_list[layer][i];
   // In the last layer, the final pass writes straight to the window framebuffer.
   if (last) {
      gl_screen.current_fbo = 0;
      render_fbo(dt, 0, gl_screen.screen_fbo_tex[*current], pp);
   } else {
      render_fbo(dt, gl_screen.screen_fbo[1 - *current], gl_screen.screen_fbo_tex[*current], pp);
      *current = 1 - *current;
      // Later steps draw onto the buffer just written, on top of the processed image.
      gl_screen.current_fbo = gl_screen.screen_fbo[*current];
   }
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
}

/*
 * Frame-rate, time-compression and pause texts.
 */

static void display_fps(double real_dt) {
   // Frames and real time accumulate until more than a second has passed. For example, 61 frames
   // in 1.01 s give about 60.4 FPS, and then both counters restart.
   fps_cur += 1.;
   fps_dt += real_dt;
   if (fps_dt > 1.) {
      fps = fps_cur / fps_dt;
      fps_dt = fps_cur = 0.;
   }
   double x = fps_x, y = fps_y;
   if (conf.showfps) {
      gl_print(nullptr, x, y, nullptr, _("%.2f FPS"), fps);
      y -= gl_defFont.h + 5.;
   }
   // normal is the expected speed, equal to conf.dt_mod times the player's and the ship's
   // time_mod. For example, dt_mod 3 against a normal of 1.5 prints "TC +100%". Nothing is shown
   // when they differ by less than 1%.
   double normal = 1.;
   Pilot* pp = player.p;
   if (pp != nullptr && !player_isFlag(PF_DESTROYED) && !player_isFlag(PF_CREATING) &&
       !player_isFlag(PF_CINEMATICS)) {
      normal = conf.dt_mod;
      if (pp->ship != nullptr)
         normal *= pp->stats.time_mod * pp->ship->time_mod;
   }
   if (normal != 0. && std::fabs(dt_mod / normal - 1.) >= 0.01)
      gl_print(nullptr, x, y, nullptr, _("TC %+.0f%%"), 100. * (dt_mod / normal - 1.));
   // The text is centred horizontally, about a third of the way down the screen.
   if (paused && player_paused && conf.showpause)
      gl_printMidRaw(&gl_defFontMono, gl_screen.w, 0., gl_screen.h / 3. - gl_defFontMono.h / 2., nullptr, _("PAUSED"));
}

/*
 * The frame.
 */

// A canvas a script left set must not catch the rest of the frame: each step
// starts on the frame's own target.
static GLuint render_target = 0;
static void render_restoreTarget(void) {
   if (gl_screen.current_fbo != render_target) {
      gl_screen.current_fbo = render_target;
      glBindFramebuffer(GL_FRAMEBUFFER, render_target);
   }
}

// While this is set, render_hooks runs nothing and render_all draws the warm-up shapes.
static int render_warming = 0;  // render_warmup's frame is drawing: no script hooks

// The flight interface's shape programs once, a pixel in a corner of the
// frame's target with the frame's blending, for render_warmup: the first frame
// need not show them all (a planet's radar marker appears once the planet is
// known, a frame later). Only flight's: each program the driver meets costs it
// a compile of tens of milliseconds, so the map's and the editors' programs
// are left to their first use.
static void render_warmShapes(void) {
   const ShapeShader* shapes[] = {
      &shaders.planetmarker, &shaders.jumpmarker,     &shaders.pilotmarker, &shaders.playermarker,
      &shaders.blinkmarker,  &shaders.asteroidmarker, &shaders.targetship,  &shaders.targetplanet,
      &shaders.hilight,      &shaders.crosshairs,
   };
   for (const ShapeShader* shd : shapes) {
      // A program of 0 is skipped; nothing would be bound for it.
      if (shd->program == 0)
         continue;
      glUseProgram(shd->program);
      gl_renderShader(0.5, 0.5, 1., 1., 0., shd, &cWhite, 1);
   }
}

// Hooks run only with a live player and outside warm-up. The target is restored afterwards, so a
// canvas a script left bound does not catch later steps.
static void render_hooks(const char* stack) {
   if (player.p != nullptr && !player_isFlag(PF_DESTROYED) && !render_warming) {
      rec(stack, 0.);
      hooks_run(stack);
      render_restoreTarget();
   }
}

void render_all(double game_dt, double real_dt) {
   // These counts from the frame's start decide where the scene is drawn. render_fbo_list rereads
   // each list live.
   int pp_game = array_size(pp_shaders_list[PP_LAYER_GAME]);
   int pp_gui = array_size(pp_shaders_list[PP_LAYER_GUI]);
   int pp_final = array_size(pp_shaders_list[PP_LAYER_FINAL]);
   // Game time stops while paused. The background and the FPS counter still use real_dt.
   double dt = paused ? 0. : game_dt;
   int cur = 0;
   int has_nebula = (cur_system != nullptr && cur_system->nebula_density > 0.);
   int main_open = (menu_open & MENU_MAIN) != 0;

   // 1. Targets.
   if (pp_game > 0 || pp_gui > 0 || pp_final > 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.screen_fbo[1]);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gl_screen.current_fbo = gl_screen.screen_fbo[0];
   } else
      gl_screen.current_fbo = 0;
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   // render_restoreTarget returns to this target. It is updated after each post-processing layer.
   render_target = gl_screen.current_fbo;
   if (render_warming)
      render_warmShapes();

   // 2. Default game view.
   gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);

   // 3. Background.
   if (cur_system != nullptr) {
      if (has_nebula) {
         rec("nebu_render", real_dt);
         nebu_render(real_dt);
      } else {
         rec("background_render", real_dt);
         background_render(real_dt);
         render_restoreTarget();
      }
   }
   // 4.
   render_hooks("renderbg");
   // 5.-10. The scene.
   if (cur_system != nullptr) {
      rec("space_render", dt);
      space_render(dt);
   }
   rec("spfx_render_back", dt);
   spfx_render(2);
   rec("weapons_render_back", dt);
   weapons_render(0, dt);
   rec("pilots_render", dt);
   pilots_render(dt);
   rec("weapons_render_front", dt);
   weapons_render(1, dt);
   rec("spfx_render_middle", dt);
   spfx_render(1);
   // 11. Death timer.
   if (player_isFlag(PF_DESTROYED)) {
      // The death timer runs on game time, so pausing stops it. The death menu opens only once no
      // toolkit window is open.
      player_timer -= dt;
      if (!toolkit_open && !player_isFlag(PF_CREATING) && player_timer < 0.) {
         rec("menu_death", dt);
         menu_death();
      }
   }
   // 12. The player's ship.
   if (player.p != nullptr && !player_isFlag(PF_CREATING) && !pilot_isFlag(player.p, PILOT_HIDE)) {
      rec("player_render", dt);
      player_render(dt);
   }
   // 13.
   rec("spfx_render_front", dt);
   spfx_render(0);
   // 14. Overlays of the scene.
   if (cur_system != nullptr) {
      rec("space_renderOverlay", dt);
      space_renderOverlay(dt);
      rec("background_renderOverlay", dt);
      background_renderOverlay(dt);
      render_restoreTarget();
      if (has_nebula && !main_open) {
         rec("nebu_renderOverlay", dt);
         nebu_renderOverlay();
      }
   }
   // 15.-16.
   if (player.p != nullptr) {
      rec("gui_renderReticles", dt);
      gui_renderReticles(dt);
   }
   rec("pilots_renderOverlay", dt);
   pilots_renderOverlay(dt);
   // 17.
   render_hooks("renderfg");
   // 18.
   if (pp_game > 0) {
      rec("pp_game", dt);
      // The layer writes to the window only when neither later layer has passes.
      render_fbo_list(dt, PP_LAYER_GAME, &cur, pp_gui == 0 && pp_final == 0);
      render_target = gl_screen.current_fbo;
   }
   // 19. Flight interface.
   int gui_hidden = player_isFlag(PF_CINEMATICS_NO_GUI);
   // The cinematic effect is drawn only when the main menu is closed. With the menu open, only the
   // GUI can be drawn.
   if (!main_open) {
      if (player_isFlag(PF_DESTROYED) || player_isFlag(PF_CREATING) ||
          (player.p != nullptr && pilot_isFlag(player.p, PILOT_DEAD))) {
         rec("spfx_cinematic", dt);
         spfx_cinematic();
      } else if (player.p != nullptr && !gui_hidden) {
         rec("gui_render", dt);
         gui_render(dt);
      }
   } else if (player.p != nullptr && !gui_hidden) {
      rec("gui_render", dt);
      gui_render(dt);
   }
   render_restoreTarget();
   // 20.
   if (pp_gui > 0) {
      rec("pp_gui", dt);
      render_fbo_list(dt, PP_LAYER_GUI, &cur, pp_final == 0);
      render_target = gl_screen.current_fbo;
   }
   // 21.
   if (ovr_open && player.p != nullptr && !player_isFlag(PF_DESTROYED)) {
      rec("ovr_render", dt);
      ovr_render(dt);
   }
   // 22.
   rec("display_fps", real_dt);
   display_fps(real_dt);
   // 23.-24. The toolkit on the full screen.
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);
   if (toolkit_open) {
      rec("toolkit_render", dt);
      toolkit_render(dt);
      render_restoreTarget();
   }
   gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   // 25.
   if (pp_final > 0) {
      rec("pp_final", dt);
      // The final layer is always last, so it always ends on the window framebuffer.
      render_fbo_list(dt, PP_LAYER_FINAL, &cur, 1);
   }
}

void render_warmup(void) {
   // There is no warm-up without a window.
   if (gl_screen.window == nullptr)
      return;
   render_warming = 1;
   render_all(0., 0.);
   render_warming = 0;
   // Nothing of it is shown: the window's next image is the first real frame.
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   gl_screen.current_fbo = 0;
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
