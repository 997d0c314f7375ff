// Special effects and trails: effect types of "spfx/" and the three layers of
// running effects, trail styles of "trails.xml" and the live trails, and the
// screen shake (a damped spring pushed by a noisy force, drawn by the "game"
// post-processing pass) with its haptic rumble.
#include "spfx.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <SDL2/SDL_haptic.h>
#include <physfs.h>

#include "array.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "joystick.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_shader.hpp"
#include "opengl_tex.hpp"
#include "opengl_vbo.hpp"
#include "pause.hpp"
#include "render.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "vdata.hpp"
#include "vlua_shader.hpp"
#include "vxml.hpp"
#include "free_pool.hpp"

#define SPFX_XML_ID "spfx"
#define SPFX_PATH "spfx/"
#define SPFX_GFX_PATH "gfx/spfx/%s"
#define SPFX_GFX_SX 6
#define SPFX_GFX_SY 5
#define TRAIL_SPEC_PATH "trails.xml"

#define SHAKE_MASS (1. / 400.)  // the spring's mass: forces act 400 times
#define SHAKE_K (1. / 50.)      // spring constant
#define SHAKE_B 0.021213203435596427 // damping, 3 / (100 sqrt 2)
#define SHAKE_DECAY 0.3          // shake force lost per second
#define SHAKE_SETTLED 0.01       // offset (pixels) and speed below which it stops

#define HAPTIC_UPDATE_INTERVAL 0.1 // seconds between two rumbles

SpfxEffect* spfx_effects = nullptr;
Spfx* spfx_stack_front = nullptr;
Spfx* spfx_stack_middle = nullptr;
Spfx* spfx_stack_back = nullptr;
Trail** trail_spfx_stack = nullptr;

static TrailSpec* trail_spec_stack = nullptr;

double shake_force_mod = 0.;
double shake_force_mean = 0.;
vec2 shake_pos = { 0., 0., 0., 0. };
vec2 shake_vel = { 0., 0., 0., 0. };
unsigned int shake_shader_pp_id = 0;
static float shake_force_ang = 0.f;
static LuaShaderProgram shake_shader;
static uint8_t* shake_noise = nullptr; // permutation of 0..255

int haptic_rumble = -1;
double haptic_lastUpdate = 0.;
static SDL_HapticEffect haptic_rumbleEffect;

static void spfx_hapticInit(void);
static void spfx_hapticRumble(double mod);
static void trailSpec_load(void);
static void trail_free(Trail* trail);

/*
 * Effect types.
 */

// Sets the preset uniforms of a shader effect; the values stay in the program.
static void spfx_parseUniforms(SpfxEffect* effect, xmlNodePtr uniforms) {
   glUseProgram(effect->program);
   for (xmlNodePtr node = uniforms->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      const char* name = (const char*)node->name;
      GLint loc = glGetUniformLocation(effect->program, name);
      if (loc < 0) {
         WARN(_("SPFX '%s' is trying to set uniform '%s' not in shader!"), effect->name.c_str(), name);
         continue;
      }
      static const char* const comp[4] = { "x", "y", "z", "w" };
      int n = xmlHasProp(node, (const xmlChar*)"w")   ? 4
              : xmlHasProp(node, (const xmlChar*)"z") ? 3
              : xmlHasProp(node, (const xmlChar*)"y") ? 2
                                                      : 1;
      int isint = 0;
      if (xmlChar* s = xmlGetProp(node, (const xmlChar*)"int")) {
         isint = (strtol((const char*)s, nullptr, 10) != 0);
         xmlFree(s);
      }
      GLint iv[4] = { 0, 0, 0, 0 };
      GLfloat fv[4] = { 0.f, 0.f, 0.f, 0.f };
      for (int i = 0; i < 4; i++) {
         xmlChar* s = xmlGetProp(node, (const xmlChar*)comp[i]);
         if (s == nullptr)
            continue;
         if (isint)
            iv[i] = (GLint)strtol((const char*)s, nullptr, 10);
         else
            fv[i] = (GLfloat)strtod((const char*)s, nullptr);
         xmlFree(s);
      }
      if (isint) {
         switch (n) {
         case 1: glUniform1i(loc, iv[0]); break;
         case 2: glUniform2i(loc, iv[0], iv[1]); break;
         case 3: glUniform3i(loc, iv[0], iv[1], iv[2]); break;
         default: glUniform4i(loc, iv[0], iv[1], iv[2], iv[3]); break;
         }
      }
      else {
         switch (n) {
         case 1: glUniform1f(loc, fv[0]); break;
         case 2: glUniform2f(loc, fv[0], fv[1]); break;
         case 3: glUniform3f(loc, fv[0], fv[1], fv[2]); break;
         default: glUniform4f(loc, fv[0], fv[1], fv[2], fv[3]); break;
         }
      }
   }
   glUseProgram(0);
}

// Replaces a remembered "vert" or "frag" file name, warning when it was set.
static void spfx_setShaderFile(std::string* dst, xmlNodePtr node) {
   const char* v = xml_get(node);
   std::string val = (v != nullptr) ? v : "";
   if (!dst->empty())
      WARN(_("Node '%s' already loaded and being replaced from '%s' to '%s'"), (const char*)node->name,
           dst->c_str(), val.c_str());
   *dst = val;
}

// Reads one effect file, parsed as doc, into effect; frees doc.
static void spfx_base_parse(SpfxEffect* effect, xmlDocPtr doc, const char* filename) {
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root == nullptr || !xml_isNode(root, SPFX_XML_ID))
      ERR(_("Malformed '%s' file: missing root element '%s'"), filename, SPFX_XML_ID);

   if (xmlChar* name = xmlGetProp(root, (const xmlChar*)"name")) {
      effect->name = (const char*)name;
      xmlFree(name);
   }

   std::string vert, frag;
   xmlNodePtr uniforms = nullptr;
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "anim"))
         effect->anim = xml_getFloat(node);
      else if (xml_isNode(node, "ttl"))
         effect->ttl = xml_getFloat(node);
      else if (xml_isNode(node, "gfx")) {
         // A second "gfx" replaces the first; release the earlier share.
         gl_freeTexture(effect->gfx);
         effect->gfx = xml_parseTexture(node, SPFX_GFX_PATH, SPFX_GFX_SX, SPFX_GFX_SY, 0);
      }
      else if (xml_isNode(node, "shader")) {
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (xml_isNode(cur, "vert"))
               spfx_setShaderFile(&vert, cur);
            else if (xml_isNode(cur, "frag"))
               spfx_setShaderFile(&frag, cur);
            else if (xml_isNode(cur, "size"))
               effect->size = xml_getFloat(cur);
            else if (xml_isNode(cur, "uniforms"))
               uniforms = cur;
         }
      }
      else
         WARN(_("SPFX '%s' has unknown node '%s'."), effect->name.c_str(), (const char*)node->name);
   }

   // Times are authored in milliseconds.
   effect->anim *= 0.001;
   effect->ttl *= 0.001;
   if (effect->ttl == 0.)
      effect->ttl = effect->anim;

   int shader = !vert.empty() && !frag.empty();
   if (shader) {
      effect->program = (GLint)gl_program_vert_frag(vert.c_str(), frag.c_str());
      effect->vertex = glGetAttribLocation(effect->program, "vertex");
      effect->projection = glGetUniformLocation(effect->program, "projection");
      effect->u_r = glGetUniformLocation(effect->program, "u_r");
      effect->u_time = glGetUniformLocation(effect->program, "u_time");
      effect->u_size = glGetUniformLocation(effect->program, "u_size");
      if (uniforms != nullptr)
         spfx_parseUniforms(effect, uniforms);
   }

#define MELEMENT(o, s) \
   if (o)              \
   WARN(_("SPFX '%s' missing/invalid '%s' element"), effect->name.c_str(), s)
   MELEMENT(effect->anim == 0., "anim");
   MELEMENT(effect->ttl == 0., "ttl");
   MELEMENT(effect->gfx == nullptr && !shader, "gfx or shader");
   MELEMENT(effect->program >= 0 && effect->size <= 0., "shader/size");
#undef MELEMENT

   xmlFreeDoc(doc);
}

// Names for decoding ahead the sprite sheets of an effect file.
static void spfx_prefetchDoc(xmlDocPtr doc) {
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root != nullptr && xml_isNode(root, SPFX_XML_ID))
      for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
         if (xml_isNode(node, "gfx"))
            xml_prefetchTexture(node, SPFX_GFX_PATH);
}

void spfx_readAhead(void) {
   xml_readAheadBegin(SPFX_PATH, spfx_prefetchDoc);
}

// Every effect file is parsed first, so that the sprite sheets they name decode on
// the thread pool while the effects are made one after another (shaders and uploads
// on this thread, in file order).
static void spfx_loadEffects(void) {
   spfx_effects = array_create_size<SpfxEffect>(1);
   char** files = vdata_listRecursive(SPFX_PATH);
   std::vector<std::pair<const char*, xmlDocPtr>> docs;
   for (int i = 0; i < array_size(files); i++) {
      const char* file = files[i];
      const char* dot = (file[0] != '\0') ? strrchr(file + 1, '.') : nullptr;
      if (dot == nullptr || strcmp(dot + 1, "xml") != 0)
         continue;
      bool named;
      xmlDocPtr doc = xml_readAheadTake(file, &named);
      if (doc == nullptr)
         continue;
      docs.emplace_back(file, doc);
      if (!named)
         spfx_prefetchDoc(doc);
   }
   for (const auto& [file, doc] : docs) {
      SpfxEffect& effect = array_grow(&spfx_effects);
      effect.program = -1;
      spfx_base_parse(&effect, doc, file);
   }
   gl_texPrefetchEnd();
   vdata_freeList(files);
   array_shrink(&spfx_effects);
}

int spfx_get(const char* name) {
   if (name == nullptr)
      return -1;
   for (int i = 0; i < array_size(spfx_effects); i++)
      if (spfx_effects[i].name == name)
         return i;
   return -1;
}

/*
 * Loading and freeing.
 */

// Fills the shake noise permutation: an in-place shuffle of 0..255.
static void spfx_noiseInit(void) {
   delete[] shake_noise;
   shake_noise = new uint8_t[256];
   for (int i = 0; i < 256; i++)
      shake_noise[i] = (uint8_t)i;
   for (int i = 255; i > 0; i--) {
      int j = rng_int(0, 255);
      uint8_t t = shake_noise[i];
      shake_noise[i] = shake_noise[j];
      shake_noise[j] = t;
   }
}

int spfx_load(void) {
   spfx_loadEffects();
   trailSpec_load();

   shake_shader = LuaShaderProgram{};
   shake_shader.program = shaders.shake.program;
   shake_shader.VertexPosition = shaders.shake.VertexPosition;
   shake_shader.ClipSpaceFromLocal = shaders.shake.ClipSpaceFromLocal;
   shake_shader.MainTex = shaders.shake.MainTex;

   spfx_hapticInit();
   spfx_noiseInit();

   spfx_stack_front = array_create_size<Spfx>(1);
   spfx_stack_middle = array_create_size<Spfx>(1);
   spfx_stack_back = array_create_size<Spfx>(1);
   return 0;
}

void spfx_free(void) {
   spfx_clear();

   array_free(spfx_stack_front);
   array_free(spfx_stack_middle);
   array_free(spfx_stack_back);
   spfx_stack_front = spfx_stack_middle = spfx_stack_back = nullptr;

   for (int i = 0; i < array_size(spfx_effects); i++) {
      gl_freeTexture(spfx_effects[i].gfx);
      if (spfx_effects[i].program >= 0)
         glDeleteProgram((GLuint)spfx_effects[i].program);
   }
   array_free(spfx_effects);
   spfx_effects = nullptr;

   delete[] shake_noise;
   shake_noise = nullptr;

   array_free(trail_spfx_stack);
   trail_spfx_stack = nullptr;
   array_free(trail_spec_stack);
   trail_spec_stack = nullptr;

   haptic_rumble = -1;
   haptic_lastUpdate = 0.;
}

/*
 * Running effects.
 */

static Spfx** spfx_layerStack(int layer) {
   switch (layer) {
   case SPFX_LAYER_FRONT: return &spfx_stack_front;
   case SPFX_LAYER_MIDDLE: return &spfx_stack_middle;
   case SPFX_LAYER_BACK: return &spfx_stack_back;
   default: return nullptr;
   }
}

void spfx_add(int effect, double px, double py, double vx, double vy, int layer) {
   if (effect < 0 || effect >= array_size(spfx_effects)) {
      WARN(_("Trying to add spfx with invalid effect!"));
      return;
   }
   Spfx** stack = spfx_layerStack(layer);
   if (stack == nullptr) {
      WARN(_("Invalid SPFX layer."));
      return;
   }
   const SpfxEffect* e = &spfx_effects[effect];
   Spfx& s = array_grow(stack);
   vect_cset(&s.pos, px, py);
   vect_cset(&s.vel, vx, vy);
   s.effect = effect;
   s.lastframe = 0;
   s.time = 0.f;
   s.unique = (float)randfp();
   // Effects of a fixed length play one cycle; the others live a random while longer.
   if (e->ttl == e->anim)
      s.timer = e->anim;
   else
      s.timer = e->ttl + e->anim * randfp();
}

static void spfx_update_layer(Spfx** layer, double dt) {
   // One pass that moves the living effects down over the expired ones: the
   // order stays (the newest-first drawing relies on it) without shifting the
   // tail once per expired effect.
   Spfx* a = *layer;
   int n = array_size(*layer), keep = 0;
   for (int i = 0; i < n; i++) {
      Spfx* s = &a[i];
      s->timer -= dt;
      if (s->timer < 0.)
         continue;
      s->time += (float)dt;
      s->pos.x += dt * s->vel.x; // drawing reads x and y only
      s->pos.y += dt * s->vel.y;
      if (keep != i)
         a[keep] = *s;
      keep++;
   }
   if (keep < n)
      array_erase(layer, a + keep, a + n);
}

static void spfx_updateTrails(double dt) {
   for (int i = 0; i < array_size(trail_spfx_stack);) {
      Trail* trail = trail_spfx_stack[i];
      // The trails are records of their own, wherever the pool put them:
      // the next ones are fetched, and the oldest point of the one after.
      int n = array_size(trail_spfx_stack);
      if (i + 4 < n)
         __builtin_prefetch(trail_spfx_stack[i + 4]);
      if (i + 2 < n) {
         const Trail* t2 = trail_spfx_stack[i + 2];
         __builtin_prefetch(&t2->point[t2->iread & (t2->capacity - 1)]);
      }
      float rel = (float)(dt / trail->spec->ttl);
      uint64_t mask = trail->capacity - 1;
      // Points live while their mark is above the trail's age: only the
      // expiring ones are looked at.
      float aged = trail->aged + rel;
      if (trail->iread < trail->iwrite && trail->oldMark < aged) {
         do
            trail->iread++;
         while (trail->iread < trail->iwrite && trail->point[trail->iread & mask].t < aged);
         if (trail->iread < trail->iwrite)
            trail->oldMark = trail->point[trail->iread & mask].t;
      }
      // The marks are floats: before the age grows large enough to cost
      // them precision, it goes back to zero and the live marks move with it.
      if (aged >= 64.f) {
         for (uint64_t j = trail->iread; j < trail->iwrite; j++)
            trail->point[j & mask].t -= aged;
         trail->prevMark -= aged;
         trail->oldMark -= aged;
         aged = 0.f;
      }
      trail->aged = aged;
      trail->time += dt;

      if (trail->iread == trail->iwrite && trail->refcount == 0) {
         trail_free(trail);
         // The last trail takes the freed one's place and is looked at next.
         trail_spfx_stack[i] = array_back(trail_spfx_stack);
         array_erase(&trail_spfx_stack, &array_back(trail_spfx_stack), array_end(trail_spfx_stack));
         continue;
      }
      i++;
   }
}

// One-dimensional gradient noise over the shake permutation, in about [-1, 1].
static float spfx_noise(float x) {
   float fi = floorf(x);
   int i = (int)fi;
   float f = x - fi;
   int g0 = shake_noise[i & 255];
   int g1 = shake_noise[(i + 1) & 255];
   float grad0 = (float)((g0 & 7) + 1);
   if (g0 & 8)
      grad0 = -grad0;
   float grad1 = (float)((g1 & 7) + 1);
   if (g1 & 8)
      grad1 = -grad1;
   float t0 = 1.f - f * f;
   float f1 = f - 1.f;
   float t1 = 1.f - f1 * f1;
   return f * grad0 * (t0 * t0 * t0 * t0) + f1 * grad1 * (t1 * t1 * t1 * t1);
}

static void spfx_updateShake(double dt) {
   double mean = (1. - 2. * dt) * shake_force_mean;
   int forced = 0;
   if (shake_force_mod > 0.) {
      shake_force_mod -= SHAKE_DECAY * dt;
      if (shake_force_mod >= 0.) {
         forced = 1;
         shake_force_mean = 2. * dt * shake_force_mod + mean;
      }
      else
         shake_force_mod = 0.;
   }
   if (!forced) {
      shake_force_mean = mean;
      if (shake_vel.mod < SHAKE_SETTLED && shake_pos.mod < SHAKE_SETTLED) {
         render_postprocessRm(shake_shader_pp_id);
         shake_shader_pp_id = 0;
         if (fabsf(shake_force_ang) > 1000.f)
            shake_force_ang = (float)randfp();
         return;
      }
   }

   double fx = -SHAKE_B * shake_vel.x - SHAKE_K * shake_pos.x;
   double fy = -SHAKE_B * shake_vel.y - SHAKE_K * shake_pos.y;
   if (forced) {
      shake_force_ang += (float)dt;
      double angle = spfx_noise(shake_force_ang * 0.5f) * 0.25 * 15.707963267948966;
      fx += shake_force_mod * cos(angle);
      fy += shake_force_mod * sin(angle);
   }
   double a = dt / SHAKE_MASS;
   vect_cset(&shake_vel, shake_vel.x + a * fx, shake_vel.y + a * fy);
   vect_cset(&shake_pos, shake_pos.x + dt * shake_vel.x, shake_pos.y + dt * shake_vel.y);

   double w = gl_screen.w, h = gl_screen.h;
   glUseProgram(shaders.shake.program);
   glUniform2f(shaders.shake.shake_pos, (GLfloat)(shake_pos.x / w), (GLfloat)(shake_pos.y / h));
   glUniform2f(shaders.shake.shake_vel, (GLfloat)(shake_vel.x / w), (GLfloat)(shake_vel.y / h));
   glUniform1f(shaders.shake.shake_force, (GLfloat)shake_force_mean);
   glUseProgram(0);
}

void spfx_update(double dt, double real_dt) {
   spfx_update_layer(&spfx_stack_front, dt);
   spfx_update_layer(&spfx_stack_middle, dt);
   spfx_update_layer(&spfx_stack_back, dt);

   spfx_updateTrails(dt);

   if (haptic_lastUpdate > 0.)
      haptic_lastUpdate -= real_dt;

   if (shake_shader_pp_id != 0)
      spfx_updateShake(dt);
}

void spfx_clear(void) {
   shake_force_mod = 0.;
   shake_force_mean = 0.;
   vect_cset(&shake_pos, 0., 0.);
   vect_cset(&shake_vel, 0., 0.);
   if (shake_shader_pp_id != 0)
      render_postprocessRm(shake_shader_pp_id);
   shake_shader_pp_id = 0;

   for (int i = 0; i < array_size(trail_spfx_stack); i++) {
      Trail* trail = trail_spfx_stack[i];
      // Owners let go of their trails before a system is entered; a held trail
      // here would leave its owner with a dangling pointer.
      if (trail->refcount != 0)
         ERR("assertion failed: trail->refcount == 0");
      trail_free(trail);
   }
   if (trail_spfx_stack != nullptr)
      array_clear(trail_spfx_stack);
}

/*
 * Shake and rumble.
 */

void spfx_shake(double mod) {
   shake_force_mod = fmin(shake_force_mod + mod, 1.);
   if (shake_shader_pp_id != 0)
      spfx_hapticRumble(mod);
   else
      shake_shader_pp_id = render_postprocessAdd(&shake_shader, PP_LAYER_GAME, 99);
}

static void spfx_hapticInit(void) {
   haptic_rumble = -1;
   haptic_lastUpdate = 0.;
   if (haptic == nullptr)
      return;
   SDL_HapticEffect* e = &haptic_rumbleEffect;
   memset(e, 0, sizeof(*e));
   e->type = SDL_HAPTIC_SINE;
   e->periodic.direction.type = SDL_HAPTIC_POLAR;
   e->periodic.direction.dir[0] = 0;
   e->periodic.length = 1000;
   e->periodic.period = 200;
   e->periodic.magnitude = 0x4000;
   e->periodic.fade_length = 1000;
   haptic_rumble = SDL_HapticNewEffect(haptic, e);
   if (haptic_rumble < 0) {
      WARN(_("Unable to upload haptic effect: %s."), SDL_GetError());
      haptic_rumble = -1;
   }
}

// Plays a short rumble scaled to the current shake. Only small increments of a
// shake already running rumble, at most once per cool-down.
static void spfx_hapticRumble(double mod) {
   if (haptic == nullptr || haptic_rumble < 0 || haptic_lastUpdate > 0. || mod > 1. / 3.)
      return;
   SDL_HapticStopEffect(haptic, haptic_rumble);
   SDL_HapticEffect* e = &haptic_rumbleEffect;
   e->periodic.magnitude = (Sint16)floor(32767. * shake_force_mod);
   e->periodic.length = (Uint32)floor(shake_force_mod * 3333.3333333333335);
   e->periodic.fade_length = (Uint16)fmin(e->periodic.length, 1000.);
   if (SDL_HapticUpdateEffect(haptic, haptic_rumble, e) < 0) {
      WARN(_("Failed to update haptic effect: %s."), SDL_GetError());
      return;
   }
   SDL_HapticRunEffect(haptic, haptic_rumble, 1);
   haptic_lastUpdate += HAPTIC_UPDATE_INTERVAL;
}

/*
 * Drawing effects.
 */

static void spfx_renderShader(const SpfxEffect* effect, const Spfx* s) {
   double z = camera_Z;
   double w = gl_screen.w, h = gl_screen.h;
   double size = effect->size * z;
   double x = (s->pos.x - camera_X - effect->size / 2.) * z + w / 2. + gui_xoff;
   double y = (s->pos.y - camera_Y - effect->size / 2.) * z + h / 2. + gui_yoff;
   if (x < -size || x > w + size || y < -size || y > h + size)
      return;

   glUseProgram((GLuint)effect->program);
   gl_Matrix4 projection = gl_view_matrix;
   gl_Matrix4_Translate(&projection, x, y, 0.);
   gl_Matrix4_Scale(&projection, size, size, 1.);
   glEnableVertexAttribArray((GLuint)effect->vertex);
   gl_vboActivateAttribOffset(gl_squareVBO, (GLuint)effect->vertex, 0, 2, GL_FLOAT, 0);
   gl_Matrix4_Uniform(effect->projection, &projection);
   glUniform1f(effect->u_time, s->time);
   glUniform1f(effect->u_r, s->unique);
   glUniform1f(effect->u_size, (GLfloat)effect->size);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray((GLuint)effect->vertex);
   glUseProgram(0);
}

static void spfx_renderSprite(const SpfxEffect* effect, Spfx* s) {
   if (effect->gfx == nullptr)
      return;
   int sx = (int)effect->gfx->sx;
   int sy = (int)effect->gfx->sy;
   int cells = sx * sy;
   if (cells <= 0)
      return;
   if (!paused) {
      // Progress through the cycle: 0 at the start, 1 at the end. At exactly 1
      // (a fresh effect) the formula names the cell one past the sheet: keep it
      // on the last cell.
      int frame = 0;
      if (effect->anim > 0.) {
         double f = 1. - fmod(s->timer, effect->anim) / effect->anim;
         frame = (int)floor(cells * f);
      }
      s->lastframe = (frame < 0) ? 0 : (frame >= cells ? cells - 1 : frame);
   }
   gl_blitSprite(effect->gfx, s->pos.x, s->pos.y, s->lastframe % sx, s->lastframe / sx, nullptr);
}

void spfx_render(int layer) {
   Spfx* stack;
   switch (layer) {
   case SPFX_LAYER_MIDDLE: stack = spfx_stack_middle; break;
   case SPFX_LAYER_BACK:
      stack = spfx_stack_back;
      for (int i = 0; i < array_size(trail_spfx_stack); i++)
         if (!trail_spfx_stack[i]->ontop)
            spfx_trail_draw(trail_spfx_stack[i]);
      break;
   default: stack = spfx_stack_front; break;
   }

   for (int i = array_size(stack) - 1; i >= 0; i--) {
      Spfx* s = &stack[i];
      const SpfxEffect* effect = &spfx_effects[s->effect];
      if (effect->program >= 0)
         spfx_renderShader(effect, s);
      else
         spfx_renderSprite(effect, s);
   }
}

void spfx_cinematic(void) {
   double w = gl_screen.w, h = gl_screen.h;
   gl_renderRect(0., 0., w, 0.2 * h, &cBlack);
   gl_renderRect(0., 0.8 * h, w, h, &cBlack);
}

/*
 * Trail styles.
 */

const TrailSpec* trailSpec_getRaw(const char* name) {
   if (name != nullptr)
      for (int i = 0; i < array_size(trail_spec_stack); i++)
         if (trail_spec_stack[i].name == name)
            return &trail_spec_stack[i];
   WARN(_("Trail type '%s' not found in stack"), name ? name : "(null)");
   return nullptr;
}

static TrailSpec* trailSpec_getMutable(const char* name) {
   return const_cast<TrailSpec*>(trailSpec_getRaw(name));
}

// sRGB transfer function: authored colour to linear light.
static float trail_linear(float c) {
   return (c <= 0.04045f) ? c / 12.92f : powf((c + 0.055f) / 1.055f, 2.4f);
}

// Reads a style's attributes over its current values. Only the colours given
// here are decoded to linear light: inherited ones were decoded already.
static void trailSpec_parseStyle(TrailStyle* style, xmlNodePtr node) {
   float* const fields[5] = { &style->r, &style->g, &style->b, &style->a, &style->scale };
   static const char* const names[5] = { "r", "g", "b", "a", "scale" };
   for (int i = 0; i < 5; i++) {
      xmlChar* s = xmlGetProp(node, (const xmlChar*)names[i]);
      if (s == nullptr)
         continue;
      float v = (float)strtod((const char*)s, nullptr);
      xmlFree(s);
      *fields[i] = (i < 3) ? trail_linear(v) : v;
   }
}

static void trailSpec_parse(TrailSpec* tc, xmlNodePtr parent) {
   static const char* const modes[MODE_MAX] = { "idle", "glow", "afterburn", "jumping", "none" };
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "thickness")) {
         tc->thickness = (float)xml_getFloat(node);
         continue;
      }
      if (xml_isNode(node, "ttl")) {
         tc->ttl = xml_getFloat(node);
         continue;
      }
      if (xml_isNode(node, "type")) {
         if (gl_screen.flags & SCREEN_SUBROUTINES) {
            const char* type = xml_get(node);
            tc->type = glGetSubroutineIndex(shaders.trail.program, GL_FRAGMENT_SHADER, type ? type : "");
            if (tc->type == GL_INVALID_INDEX)
               WARN(_("Trail '%s' has unknown type '%s'"), tc->name.c_str(), type ? type : "");
         }
         continue;
      }
      if (xml_isNode(node, "nebula")) {
         tc->nebula = xml_getInt(node);
         continue;
      }
      int m;
      for (m = 0; m < MODE_MAX; m++)
         if (xml_isNode(node, modes[m]))
            break;
      if (m < MODE_MAX) {
         trailSpec_parseStyle(&tc->style[m], node);
         continue;
      }
      WARN(_("Trail '%s' has unknown node '%s'."), tc->name.c_str(), (const char*)node->name);
   }

   if (tc->thickness == 0.f)
      WARN(_("Trail '%s' missing '%s' element"), tc->name.c_str(), "thickness");
   if (tc->ttl == 0.)
      WARN(_("Trail '%s' missing '%s' element"), tc->name.c_str(), "ttl");
}

static std::string xml_propString(xmlNodePtr node, const char* name) {
   xmlChar* s = xmlGetProp(node, (const xmlChar*)name);
   if (s == nullptr)
      return std::string();
   std::string r = (const char*)s;
   xmlFree(s);
   return r;
}

static void trailSpec_load(void) {
   trail_spec_stack = array_create_size<TrailSpec>(1);
   if (!PHYSFS_exists(TRAIL_SPEC_PATH))
      return;
   xmlDocPtr doc = xml_parsePhysFS(TRAIL_SPEC_PATH);
   if (doc == nullptr)
      return;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root == nullptr || !xml_isNode(root, "Trail_types")) {
      WARN(_("Malformed '%s' file: missing root element 'Trail_types'"), TRAIL_SPEC_PATH);
      xmlFreeDoc(doc);
      return;
   }

   // First pass: every style, and the contents of those that stand alone. All
   // styles exist before the second pass, so its pointers stay valid.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "trail"))
         continue;
      TrailSpec& tc = array_grow(&trail_spec_stack);
      tc.name = xml_propString(node, "name");
      if (!xmlHasProp(node, (const xmlChar*)"inherits"))
         trailSpec_parse(&tc, node);
   }
   // Second pass: inheriting styles copy their parent, then read their own values.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "trail") || !xmlHasProp(node, (const xmlChar*)"inherits"))
         continue;
      std::string name = xml_propString(node, "name");
      std::string inherits = xml_propString(node, "inherits");
      const TrailSpec* parent = trailSpec_getRaw(inherits.c_str());
      TrailSpec* child = trailSpec_getMutable(name.c_str());
      if (parent == nullptr || child == nullptr) {
         WARN(_("Trail '%s' that inherits from '%s' has missing reference!"), name.c_str(), inherits.c_str());
         continue;
      }
      if (parent != child) {
         std::string own = child->name;
         *child = *parent;
         child->name = own;
      }
      trailSpec_parse(child, node);
   }

   for (int i = 0; i < array_size(trail_spec_stack); i++)
      for (int m = 0; m < MODE_MAX; m++)
         trail_spec_stack[i].style[m].scale *= trail_spec_stack[i].thickness;
   array_shrink(&trail_spec_stack);
   xmlFreeDoc(doc);
}

/*
 * Live trails.
 */

// Trails their owners let go of wait here with their point rings for the next owner, so
// that missiles fired in a long battle do not allocate rings afresh.
static FreePool<Trail, 4096> trail_pool;

Trail* spfx_trail_create(const TrailSpec* spec) {
   if (spec == nullptr)
      return nullptr;
   Trail* trail = trail_pool.take();
   if (trail == nullptr) {
      // A used ring keeps its size (a power of two, as it only ever doubled).
      trail = new Trail;
      trail->capacity = 1;
      trail->point = new TrailPoint[1]();
   }
   trail->spec = spec;
   trail->iread = trail->iwrite = 0;
   trail->refcount = 1;
   trail->time = 0.;
   trail->aged = 0.f;
   trail->prevMark = 0.f;
   trail->oldMark = 0.f;
   trail->r = (float)randfp();
   trail->ontop = 0;
   if (trail_spfx_stack == nullptr)
      trail_spfx_stack = array_create_size<Trail*>(1);
   array_push_back(&trail_spfx_stack, trail);
   return trail;
}

static void trail_free(Trail* trail) {
   trail_pool.give(trail);
}

void spfx_trail_remove(Trail* trail) {
   if (trail != nullptr)
      trail->refcount--;
}

static void spfx_trail_push(Trail* trail, TrailPoint p) {
   if (trail->iwrite - trail->iread == trail->capacity) {
      // Full: double the ring. The slots that wrapped round (0 .. iread - 1)
      // move behind the old end so the live points stay contiguous.
      uint64_t cap = trail->capacity;
      TrailPoint* ring = new TrailPoint[2 * cap]();
      std::copy(trail->point, trail->point + cap, ring);
      delete[] trail->point;
      trail->point = ring;
      trail->iread %= cap;
      trail->iwrite = cap + trail->iread;
      for (uint64_t i = 0; i < trail->iread; i++)
         trail->point[cap + i] = trail->point[i];
      trail->capacity = (uint32_t)(2 * cap);
   }
   trail->point[trail->iwrite & (trail->capacity - 1)] = p;
   trail->iwrite++;
}

void spfx_trail_sample(Trail* trail, double x, double y, int mode) {
   if (trail == nullptr || mode < 0 || mode >= MODE_MAX)
      return;
   TrailPoint p = { (float)x, (float)y, 1.f + trail->aged, mode };
   uint64_t mask = trail->capacity - 1;
   if (mode == MODE_NONE) {
      if (trail->iwrite > trail->iread)
         trail->point[(trail->iwrite - 1) & mask] = p;
      // With one point or none, p is (or becomes) the oldest.
      if (trail->iwrite - trail->iread <= 1)
         trail->oldMark = p.t;
      spfx_trail_push(trail, p);
      // The head was p before the push (or there was none).
      trail->prevMark = p.t;
      return;
   }
   if (trail->spec->style[mode].a <= 0.f)
      return;
   if (trail->iwrite > trail->iread)
      trail->point[(trail->iwrite - 1) & mask] = p;
   if (trail->iwrite - trail->iread <= 1)
      trail->oldMark = p.t;
   // The head follows the emitter; a point is committed once the one before
   // it has aged about 5 % of the style's life.
   if (trail->iwrite - trail->iread >= 2 && trail->prevMark - trail->aged >= 0.95f)
      return;
   spfx_trail_push(trail, p);
   trail->prevMark = p.t;
}

void spfx_trail_draw(const Trail* trail) {
   if (trail == nullptr || trail->iwrite == trail->iread)
      return;
   const TrailStyle* styles = trail->spec->style;
   double z = camera_Z;
   double w = gl_screen.w, h = gl_screen.h;
   uint64_t mask = trail->capacity - 1;

   glUseProgram(shaders.trail.program);
   if (gl_screen.flags & SCREEN_SUBROUTINES) {
      // A style whose type named no subroutine draws with the default one.
      GLuint func = (trail->spec->type == GL_INVALID_INDEX) ? shaders.trail.trail_default : trail->spec->type;
      glUniformSubroutinesuiv(GL_FRAGMENT_SHADER, 1, &func);
   }
   glEnableVertexAttribArray((GLuint)shaders.trail.vertex);
   gl_vboActivateAttribOffset(gl_squareVBO, (GLuint)shaders.trail.vertex, 0, 2, GL_FLOAT, 0);
   glUniform1f(shaders.trail.dt, (GLfloat)trail->time);
   glUniform1f(shaders.trail.r, trail->r);

   double m = 0.;
   for (uint64_t i = trail->iread + 1; i < trail->iwrite; i++) {
      const TrailPoint* cur = &trail->point[i & mask];
      const TrailPoint* prev = &trail->point[(i - 1) & mask];
      if (cur->mode == MODE_NONE || prev->mode == MODE_NONE)
         continue;
      double x1 = (cur->x - camera_X) * z + w / 2. + gui_xoff;
      double y1 = (cur->y - camera_Y) * z + h / 2. + gui_yoff;
      double dx = (prev->x - cur->x) * z;
      double dy = (prev->y - cur->y) * z;
      double len = hypot(dx, dy);
      // Two points at one place (the head and its newest committed point) span
      // nothing and have no direction.
      if (len <= 0.)
         continue;
      const TrailStyle* sc = &styles[cur->mode];
      const TrailStyle* sp = &styles[prev->mode];
      double width = ((double)sc->scale + (double)sp->scale) * z;

      gl_Matrix4 projection = gl_view_matrix;
      gl_Matrix4_Translate(&projection, x1, y1, 0.);
      gl_Matrix4_Rotate2d(&projection, atan2(dy, dx));
      gl_Matrix4_Scale(&projection, len, width, 1.);
      gl_Matrix4_Translate(&projection, 0., -0.5, 0.);
      gl_Matrix4_Uniform(shaders.trail.projection, &projection);
      glUniform4f(shaders.trail.c1, sc->r, sc->g, sc->b, sc->a);
      glUniform4f(shaders.trail.c2, sp->r, sp->g, sp->b, sp->a);
      glUniform1f(shaders.trail.t1, cur->t - trail->aged);
      glUniform1f(shaders.trail.t2, prev->t - trail->aged);
      glUniform2f(shaders.trail.pos2, (GLfloat)m, sc->scale);
      glUniform2f(shaders.trail.pos1, (GLfloat)(m + len), sp->scale);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      m += len;
   }

   glDisableVertexAttribArray((GLuint)shaders.trail.vertex);
   glUseProgram(0);
}
