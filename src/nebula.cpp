// Nebula haze and puffs.
#include "nebula.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "camera.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "opengl_vbo.hpp"
#include "rng.hpp"
#include "shaders.hpp"

#define NEBULA_PUFFS 32 // number of generated puff textures

// A puff with height below 1 is drawn by nebu_render under the ships and one above 1 by
// nebu_renderOverlay; the same factor scales how far it moves per unit of camera offset, so taller
// puffs drift faster.
struct NebulaPuff {
   double x, y;    // screen pixels
   double height;  // parallax factor, 0.2 to 1.2
   int tex;        // index into nebu_pufftexs
   glColour col;
};

double nebu_view = 0.;
double nebu_density = 0.;
// Camera motion accumulated by nebu_movePuffs; both puff passes of a frame apply it, and
// nebu_renderOverlay zeroes it afterwards, so each offset is used for one frame only.
double puff_x = 0., puff_y = 0.;

static double nebu_hue = 0.;
// Haze time advanced per real second and the overlay's eddy scale, both set from the density by
// nebu_prep.
static double nebu_dt = 0.;
static double nebu_dx = 0.;
static double nebu_time = 0.;
static std::vector<NebulaPuff> nebu_puffs;
static glTexture* nebu_pufftexs[NEBULA_PUFFS] = {};

static double nebu_scale = 0.;
static float nebu_render_w = 0.f, nebu_render_h = 0.f;
static gl_Matrix4 nebu_render_P;
// Set when the haze renders at a scale other than 1; nebu_fbo and nebu_tex then hold a colour
// target of the reduced size.
static int nebu_dofbo = 0;
static GLuint nebu_fbo = 0, nebu_tex = 0;

int nebu_init(void) {
   // Starts the haze clock at a random point in (-1000, 0]; nebu_prep later resets it to 0.
   nebu_time = -1000. * randfp();
   nebu_generatePuffs();
   return nebu_resize();
}

void nebu_exit(void) {
   for (auto& t : nebu_pufftexs) {
      gl_freeTexture(t);
      t = nullptr;
   }
   if (nebu_dofbo) {
      glDeleteFramebuffers(1, &nebu_fbo);
      glDeleteTextures(1, &nebu_tex);
      nebu_fbo = nebu_tex = 0;
   }
   nebu_dofbo = 0;
   nebu_scale = 0.;
   nebu_render_w = nebu_render_h = 0.f;
   nebu_puffs.clear();
}

int nebu_resize(void) {
   double s = conf.nebu_scale * gl_screen.scale;
   float w = (float)std::round(gl_screen.scaled_w / s);
   float h = (float)std::round(gl_screen.scaled_h / s);
   // An unchanged scale and size keep the existing framebuffer and uniforms.
   if (s == nebu_scale && w == nebu_render_w && h == nebu_render_h)
      return 0;
   nebu_scale = s;
   nebu_render_w = w;
   nebu_render_h = h;
   // The old target is deleted before a new one is made at the new size.
   if (nebu_fbo != 0) {
      glDeleteFramebuffers(1, &nebu_fbo);
      glDeleteTextures(1, &nebu_tex);
      nebu_fbo = nebu_tex = 0;
   }
   nebu_dofbo = (s != 1.);
   if (nebu_dofbo)
      gl_fboCreate(&nebu_fbo, &nebu_tex, (GLsizei)w, (GLsizei)h);

   // Scales the unit square by the render size and centres it on the origin, for both haze
   // shaders.
   nebu_render_P = gl_Matrix4_Identity();
   nebu_render_P.m[0] = w;
   nebu_render_P.m[5] = h;
   nebu_render_P.m[12] = -w / 2.f;
   nebu_render_P.m[13] = -h / 2.f;
   glUseProgram(shaders.nebula_background.program);
   gl_Matrix4_Uniform(shaders.nebula_background.projection, &nebu_render_P);
   glUseProgram(shaders.nebula_overlay.program);
   gl_Matrix4_Uniform(shaders.nebula_overlay.projection, &nebu_render_P);
   glUseProgram(0);
   return 0;
}

void nebu_prep(double density, double hue) {
   nebu_hue = hue;
   glUseProgram(shaders.nebula_overlay.program);
   glUniform1f(shaders.nebula_overlay.hue, (GLfloat)hue);
   glUseProgram(shaders.nebula_background.program);
   glUniform1f(shaders.nebula_background.hue, (GLfloat)hue);
   glUseProgram(0);
   glColour col;
   col_hsv2rgb(&col, (float)(hue * 360.), 0.7f, 1.f);
   glUseProgram(shaders.trail.program);
   glUniform3f(shaders.trail.nebu_col, col.r, col.g, col.b);
   glUseProgram(0);

   nebu_density = density;
   // Worked example: density 100 gives view 900, dt (200 + 200) × 0.0001 = 0.04, dx 15000 /
   // 100^(1/3) ≈ 3232 and 50 puffs.
   nebu_view = 1000. - density;
   nebu_dt = (2. * density + 200.) * 0.0001;
   nebu_dx = 15000. * std::pow(density, -1. / 3.);
   nebu_time = 0.;

   int n = (int)(density * 0.5);
   nebu_puffs.assign(n > 0 ? n : 0, NebulaPuff{});
   for (auto& p : nebu_puffs) {
      // Positions cover the screen plus the 300-pixel margin that nebu_renderPuffs wraps within.
      p.x = -300. + (int)(randfp() * (gl_screen.w + 601));
      p.y = -300. + (int)(randfp() * (gl_screen.h + 601));
      p.tex = (int)(NEBULA_PUFFS * randfp());
      if (p.tex >= NEBULA_PUFFS) // randfp may return exactly 1
         p.tex = NEBULA_PUFFS - 1;
      // Heights from 0.2 to 1.2 split the puffs between the layer under the ships and the layer
      // over them.
      p.height = randfp() + 0.2;
      // Each puff's hue varies by up to 0.1 either way around the haze hue.
      col_hsv2rgb(&p.col, (float)(hue * 360. + (2. * randfp() - 1.) * 0.1), 0.6f, 1.f);
      p.col.a = 1.f;
   }
}

// Draws gl_squareVBO as a four-vertex strip through the given attribute, which is enabled only for
// this draw.
static void nebu_square(GLint attrib) {
   glEnableVertexAttribArray(attrib);
   gl_vboActivateAttribOffset(gl_squareVBO, attrib, 0, 2, GL_FLOAT, 0);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(attrib);
}

void nebu_render(double real_dt) {
   nebu_time += nebu_dt * real_dt;
   if (nebu_dofbo) {
      glBindFramebuffer(GL_FRAMEBUFFER, nebu_fbo);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   }
   glUseProgram(shaders.nebula_background.program);
   // Divided by nebu_scale because the render target is that many times smaller than the screen.
   glUniform1f(shaders.nebula_background.eddy_scale, (GLfloat)(nebu_view * camera_Z / nebu_scale));
   glUniform1f(shaders.nebula_background.time, (GLfloat)nebu_time);
   glUniform1f(shaders.nebula_background.brightness, (GLfloat)conf.bg_brightness);
   nebu_square(shaders.nebula_background.vertex);
   if (nebu_dofbo)
      nebu_blitFBO();
   glUseProgram(0);
   // While the main menu is open, the puffs under the ships are not drawn.
   if (!(menu_open & MENU_MAIN))
      nebu_renderPuffs(1);
}

void nebu_renderOverlay(void) {
   double z = camera_Z;
   nebu_renderPuffs(0);
   if (nebu_dofbo) {
      glBindFramebuffer(GL_FRAMEBUFFER, nebu_fbo);
      // A transparent clear lets the blitted overlay show the scene under it; the opaque clear
      // colour is restored after the pass.
      glClearColor(0.f, 0.f, 0.f, 0.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   }
   glUseProgram(shaders.nebula_overlay.program);
   glUniform1f(shaders.nebula_overlay.horizon, (GLfloat)(nebu_view * z / nebu_scale));
   glUniform1f(shaders.nebula_overlay.eddy_scale, (GLfloat)(nebu_dx * z / nebu_scale));
   glUniform1f(shaders.nebula_overlay.time, (GLfloat)nebu_time);
   glUniform1f(shaders.nebula_overlay.brightness, (GLfloat)conf.bg_brightness);
   nebu_square(shaders.nebula_overlay.vertex);
   if (nebu_dofbo)
      nebu_blitFBO();
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glUseProgram(0);
   // Both puff passes have applied this frame's offset.
   puff_x = puff_y = 0.;
}

// Stretches nebu_tex over the whole current framebuffer, mapping the unit square to clip space
// [-1, 1]; it leaves the texture program bound, and callers unbind it.
void nebu_blitFBO(void) {
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   glUseProgram(shaders.texture.program);
   glBindTexture(GL_TEXTURE_2D, nebu_tex);
   gl_Matrix4 P = gl_Matrix4_Identity();
   P.m[0] = 2.f;
   P.m[5] = 2.f;
   P.m[12] = -1.f;
   P.m[13] = -1.f;
   gl_Matrix4_Uniform(shaders.texture.projection, &P);
   gl_Matrix4 I = gl_Matrix4_Identity();
   gl_Matrix4_Uniform(shaders.texture.tex_mat, &I);
   glUniform4f(shaders.texture.color, 1.f, 1.f, 1.f, 1.f);
   nebu_square(shaders.texture.vertex);
}

void nebu_renderPuffs(int below) {
   double w = gl_screen.w, h = gl_screen.h;
   float b = (float)conf.bg_brightness;
   for (auto& p : nebu_puffs) {
      if (below ? !(p.height < 1.) : !(p.height > 1.))
         continue;
      p.x += puff_x * p.height;
      p.y += puff_y * p.height;
      // One wrap per frame; a puff beyond two edges is set right over two frames.
      if (p.x > w + 300.)
         p.x -= w + 600.;
      else if (p.y > h + 300.)
         p.y -= h + 600.;
      else if (p.x < -300.)
         p.x += w + 600.;
      else if (p.y < -300.)
         p.y += h + 600.;
      const glTexture* t = nebu_pufftexs[p.tex];
      // A texture whose surface could not be made stays null, and its puffs are skipped.
      if (t == nullptr)
         continue;
      // Brightness dims the colour, and the alpha is raised by the same amount, so a puff with
      // alpha 1 stays fully opaque.
      glColour c = {p.col.r * b, p.col.g * b, p.col.b * b, p.col.a * b + (1.f - b)};
      gl_blitTexture(t, p.x, p.y, t->cell_w, t->cell_h, 0., 0., t->cell_rel_w, t->cell_rel_h, &c, 0.);
   }
}

void nebu_movePuffs(double x, double y) {
   puff_x += x;
   puff_y += y;
}

int nebu_puffCount(void) {
   return (int)nebu_puffs.size();
}
int nebu_usesFBO(void) {
   return nebu_dofbo;
}

/*
 * Puff textures: turbulence of 2-D gradient noise under a radial falloff.
 */

struct NoiseTable {
   // A shuffled permutation for hashing lattice corners and one unit gradient per slot.
   uint8_t map[256];
   float grad[256][2];
};

static float noise_at(const NoiseTable& n, float x, float y) {
   int i = (int)std::floor(x), j = (int)std::floor(y);
   float fx = x - i, fy = y - j;
   auto g = [&](int a, int b, float ox, float oy) {
      // A corner is hashed through the permutation twice, once for each coordinate, and its
      // gradient is dotted with the offset from that corner.
      int idx = n.map[(n.map[a & 255] + b) & 255];
      return n.grad[idx][0] * ox + n.grad[idx][1] * oy;
   };
   // Smoothstep weights 3f² − 2f³: at f = 0.5 the weight is 0.5, and at 0 and 1 the slope is flat.
   float wx = fx * fx * (3.f - 2.f * fx);
   float wy = fy * fy * (3.f - 2.f * fy);
   float v00 = g(i, j, fx, fy), v10 = g(i + 1, j, fx - 1.f, fy);
   float v01 = g(i, j + 1, fx, fy - 1.f), v11 = g(i + 1, j + 1, fx - 1.f, fy - 1.f);
   float r0 = v00 + wx * (v10 - v00);
   float r1 = v01 + wx * (v11 - v01);
   float v = r0 + wy * (r1 - r0);
   return std::fmax(-0.99999f, std::fmin(0.99999f, v));
}

void nebu_generatePuffs(void) {
   for (int k = 0; k < NEBULA_PUFFS; k++) {
      // The side length ranges from 20 to 65 pixels.
      int s = 20 + (int)(45. * randfp());
      NoiseTable n;
      for (int i = 0; i < 256; i++) {
         n.map[i] = (uint8_t)i;
         float gx = (float)(randfp() - 0.5), gy = (float)(randfp() - 0.5);
         float l = std::sqrt(gx * gx + gy * gy);
         // A zero-length gradient is replaced by (1, 0) to avoid dividing by zero.
         if (l <= 0.f) {
            gx = 1.f;
            l = 1.f;
         }
         n.grad[i][0] = gx / l;
         n.grad[i][1] = gy / l;
      }
      // Each slot from 255 down to 1 is swapped with a random slot anywhere in the table.
      for (int i = 255; i > 0; i--) {
         int j = rng_int(0, 255);
         std::swap(n.map[i], n.map[j]);
      }
      // The masks put red in the lowest byte and alpha in the highest.
      SDL_Surface* sur = SDL_CreateRGBSurface(0, s, s, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
      if (sur == nullptr) {
         WARN(_("Out of Memory"));
         continue;
      }
      uint32_t* pix = (uint32_t*)sur->pixels;
      int half = s / 2;
      for (int py = 0; py < s; py++)
         for (int px = 0; px < s; px++) {
            float u = (float)px / s, v = (float)py / s;
            // Three octaves of absolute noise at weights 1, 0.5 and 0.25 can sum to 1.75, so the
            // result is clamped below 1.
            float t = std::fabs(noise_at(n, u, v)) + 0.5f * std::fabs(noise_at(n, 2 * u, 2 * v)) +
                      0.25f * std::fabs(noise_at(n, 4 * u, 4 * v));
            t = std::fmin(t, 0.99999f);
            float d = std::sqrt((float)((px - half) * (px - half) + (py - half) * (py - half)));
            // A linear radial falloff: with s = 40, half is 20, so at d = 10 the value is 9t / 20,
            // and from d = 19 outwards it is 0.
            float value = (half - 1 - d) * t / half;
            if (value < 0.f)
               value = 0.f;
            uint32_t a = (uint32_t)(value * 255.f);
            // The pixel is white, with its alpha taken from the value; pitch / 4 is the row stride
            // in 32-bit pixels.
            pix[py * (sur->pitch / 4) + px] = 0x00FFFFFFu | (a << 24);
         }
      GLuint tex = gl_loadSurface(sur, 0, 1);
      // Owned by nebu_pufftexs and released through gl_freeTexture in nebu_exit.
      glTexture* t = new glTexture;
      t->w = t->h = s;
      t->sx = t->sy = 1.;
      t->cell_w = t->cell_h = s;
      t->cell_rel_w = t->cell_rel_h = 1.;
      t->texture = tex;
      nebu_pufftexs[k] = t;
   }
}
