// OpenGL context, window and screen. gl_init opens the window and the GL 3.1
// core context, loads the entry points, sets the base state (alpha blending,
// no depth test, sRGB framebuffer) and measures the screen; gl_resize keeps
// every size, the projection and the screen framebuffers in step with the
// drawable.
#include "opengl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>
#endif

#include "conf.hpp"
#include "log.hpp"
#include "opengl_vbo.hpp"
#include "render.hpp"
#include "shaders.hpp"
#include "vlua_shader.hpp"

ScreenInfo gl_screen;
gl_Matrix4 gl_view_matrix;
int gl_view_x = 0, gl_view_y = 0, gl_view_w = 0, gl_view_h = 0;
int colorblind_pp = 0;

// The one vertex array object, bound for the whole run.
static GLuint gl_vao = 0;
// Why the window or its context could not be made.
static std::string gl_windowError;

// The smallest scaled screen: layouts are made for at least this much room.
#define SCREEN_MIN_W 1280
#define SCREEN_MIN_H 720

/*
 * Matrices.
 */
gl_Matrix4 gl_Matrix4_Identity(void) {
   gl_Matrix4 m;
   memset(&m, 0, sizeof(m));
   m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.f;
   return m;
}

gl_Matrix4 gl_Matrix4_Ortho(double left, double right, double bottom, double top, double nearz, double farz) {
   gl_Matrix4 m;
   memset(&m, 0, sizeof(m));
   m.m[0] = (GLfloat)(2. / (right - left));
   m.m[5] = (GLfloat)(2. / (top - bottom));
   m.m[10] = (GLfloat)(-2. / (farz - nearz));
   m.m[12] = (GLfloat)(-(right + left) / (right - left));
   m.m[13] = (GLfloat)(-(top + bottom) / (top - bottom));
   m.m[14] = (GLfloat)(-(farz + nearz) / (farz - nearz));
   m.m[15] = 1.f;
   return m;
}

gl_Matrix4 gl_Matrix4_Mult(const gl_Matrix4* a, const gl_Matrix4* b) {
   gl_Matrix4 r;
   for (int c = 0; c < 4; c++)
      for (int row = 0; row < 4; row++) {
         double s = 0.;
         for (int k = 0; k < 4; k++)
            s += (double)a->m[4 * k + row] * (double)b->m[4 * c + k];
         r.m[4 * c + row] = (GLfloat)s;
      }
   return r;
}

void gl_Matrix4_Translate(gl_Matrix4* m, double x, double y, double z) {
   for (int row = 0; row < 4; row++)
      m->m[12 + row] =
         (GLfloat)((double)m->m[12 + row] + x * m->m[row] + y * m->m[4 + row] + z * m->m[8 + row]);
}

void gl_Matrix4_Scale(gl_Matrix4* m, double x, double y, double z) {
   for (int row = 0; row < 4; row++) {
      m->m[row] = (GLfloat)(m->m[row] * x);
      m->m[4 + row] = (GLfloat)(m->m[4 + row] * y);
      m->m[8 + row] = (GLfloat)(m->m[8 + row] * z);
   }
}

void gl_Matrix4_Rotate2d(gl_Matrix4* m, double angle) {
   double c = cos(angle);
   double s = sin(angle);
   for (int row = 0; row < 4; row++) {
      double c0 = m->m[row];
      double c1 = m->m[4 + row];
      m->m[row] = (GLfloat)(c * c0 + s * c1);
      m->m[4 + row] = (GLfloat)(c * c1 - s * c0);
   }
}

void gl_Matrix4_Uniform(GLint location, const gl_Matrix4* m) {
   glUniformMatrix4fv(location, 1, GL_FALSE, m->m);
}

/*
 * Pure computations.
 */
int gl_screenCompute(ScreenInfo* s, int win_w, int win_h, int real_w, int real_h, double scalefactor) {
   // A minimised window can report an empty drawable: keep the last sizes.
   if (win_w <= 0 || win_h <= 0 || real_w <= 0 || real_h <= 0)
      return -1;
   // A non-positive scale factor would make every size infinite.
   if (!(scalefactor > 0.))
      scalefactor = 1.;
   s->real_w = real_w;
   s->real_h = real_h;
   s->window_scale_x = (double)win_w / (double)real_w;
   s->window_scale_y = (double)win_h / (double)real_h;
   s->scale = std::max(s->window_scale_x, s->window_scale_y) / scalefactor;
   s->scaled_w = (int)(s->scale * real_w);
   s->scaled_h = (int)(s->scale * real_h);
   if ((int)(real_h * s->scale) < SCREEN_MIN_H || (int)(real_w * s->scale) < SCREEN_MIN_W) {
      s->scale *= std::max((double)SCREEN_MIN_W / std::max(s->scaled_w, 1),
                           (double)SCREEN_MIN_H / std::max(s->scaled_h, 1));
      // The raised scale is a quotient: its product can fall a hair short of
      // the minimum it was computed to reach, which truncation would turn
      // into a whole pixel.
      s->scaled_w = (int)(s->scale * real_w + 1e-6);
      s->scaled_h = (int)(s->scale * real_h + 1e-6);
   }
   s->w = s->scaled_w;
   s->h = s->scaled_h;
   s->view_scale_x = (double)s->scaled_w / (double)s->w;
   s->view_scale_y = (double)s->scaled_h / (double)s->h;
   s->mouse_scale_x = (double)s->scaled_w / (double)real_w;
   s->mouse_scale_y = (double)s->scaled_h / (double)real_h;
   return 0;
}

int gl_parseVersion(const char* version, int* major, int* minor) {
   static const char* prefixes[] = {"OpenGL ES-CM ", "OpenGL ES-CL ", "OpenGL ES "};
   if (version == nullptr)
      return -1;
   for (const char* p : prefixes)
      if (strncmp(version, p, strlen(p)) == 0) {
         version += strlen(p);
         break;
      }
   if (sscanf(version, "%d.%d", major, minor) != 2)
      return -1;
   return 0;
}

/*
 * Window and context.
 */
// Steps of gl_init that make the window and the context with the settings of
// conf; -1 with SDL's error (and nothing left open) when either cannot be made.
static int gl_createWindow(void) {
   Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
   if (conf.resizable)
      flags |= SDL_WINDOW_RESIZABLE;
   if (conf.fullscreen)
      flags |= conf.modesetting ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
   if (conf.borderless)
      flags |= SDL_WINDOW_BORDERLESS;

   // Context attributes must be set before the window exists for the
   // framebuffer format (sRGB, multisampling) to be chosen by it.
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
   // Profiles only exist from 3.2 on; for a 3.1 request the forward-compatible
   // flag is what keeps the deprecated functions out (drivers such as Mesa
   // otherwise hand out a compatibility context).
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
   SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   if (conf.fsaa > 1) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, conf.fsaa);
   } else {  // a second try must not keep the first one's multisampling
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
   }
   SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);

   gl_screen.window = SDL_CreateWindow("Corvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, conf.width,
                                       conf.height, flags);
   if (gl_screen.window == nullptr) {
      gl_windowError = std::string(_("Unable to create window! ")) + SDL_GetError();
      return -1;
   }

   SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", conf.minimize ? "1" : "0");

   gl_screen.context = SDL_GL_CreateContext(gl_screen.window);
   if (gl_screen.context == nullptr) {
      gl_windowError = std::string(_("Unable to create OpenGL context! ")) + SDL_GetError();
      SDL_DestroyWindow(gl_screen.window);
      gl_screen.window = nullptr;
      return -1;
   }

   if (conf.vsync) {
      if (SDL_GL_SetSwapInterval(1) == 0)
         gl_screen.flags |= SCREEN_VSYNC;
   } else
      SDL_GL_SetSwapInterval(0);
   return 0;
}

// The window settings of conf that differ from those of d, as "name = value, ...".
static std::string gl_windowSettingsDiffer(const Config& d) {
   struct Setting {
      const char* name;
      int Config::* field;
   };
   static const Setting settings[] = {
      {"width", &Config::width},           {"height", &Config::height},   {"fsaa", &Config::fsaa},
      {"fullscreen", &Config::fullscreen}, {"modesetting", &Config::modesetting},
      {"borderless", &Config::borderless}, {"resizable", &Config::resizable},
   };
   std::string out;
   for (const Setting& s : settings) {
      if (conf.*s.field == d.*s.field)
         continue;
      if (!out.empty())
         out += ", ";
      out += std::string(s.name) + " = " + std::to_string(conf.*s.field);
   }
   return out;
}

// Reads the capabilities of the context into gl_screen and logs them.
static void gl_getGLInfo(void) {
   int v = 0;
   SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &gl_screen.red_bits);
   SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &gl_screen.green_bits);
   SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &gl_screen.blue_bits);
   SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &gl_screen.alpha_bits);
   SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &gl_screen.fsaa_samples);
   if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &v) == 0 && v)
      gl_screen.flags |= SCREEN_DOUBLE_BUFFER;
   if (GLAD_GL_ARB_shader_subroutine && glGetSubroutineIndex != nullptr &&
       glGetSubroutineUniformLocation != nullptr && glUniformSubroutinesuiv != nullptr)
      gl_screen.flags |= SCREEN_SUBROUTINES;
   gl_screen.colour_bits = gl_screen.red_bits + gl_screen.green_bits + gl_screen.blue_bits + gl_screen.alpha_bits;
   glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_screen.max_texture_size);
   glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &gl_screen.texture_units);

   if (gl_screen.texture_units < 2)
      WARN(_("Missing texture units (%d required, %d found)"), 2, gl_screen.texture_units);
   if (conf.fsaa > 1 && gl_screen.fsaa_samples != conf.fsaa)
      WARN(_("Unable to get requested FSAA level (%d requested, got %d)"), conf.fsaa, gl_screen.fsaa_samples);

   LOG(_("OpenGL: %s"), (const char*)glGetString(GL_VERSION));
   LOG(_("Renderer: %s (%s)"), (const char*)glGetString(GL_RENDERER), (const char*)glGetString(GL_VENDOR));
   LOG(_("GLSL: %s"), (const char*)glGetString(GL_SHADING_LANGUAGE_VERSION));
   LOG(_("Drawable: %dx%d (scaled %dx%d), %d-bit colour, FSAA %d, vsync %s, shader subroutines %s"),
       gl_screen.real_w, gl_screen.real_h, gl_screen.scaled_w, gl_screen.scaled_h, gl_screen.colour_bits,
       gl_screen.fsaa_samples, (gl_screen.flags & SCREEN_VSYNC) ? _("on") : _("off"),
       (gl_screen.flags & SCREEN_SUBROUTINES) ? _("yes") : _("no"));
}

int gl_init(void) {
   memset(&gl_screen, 0, sizeof(gl_screen));

   if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
      WARN(_("Unable to initialize SDL Video: %s"), SDL_GetError());
      return -1;
   }

   // A size or FSAA the system cannot make a window with would otherwise stop
   // every start until conf.lua is edited by hand: one more try with the
   // default window settings, which are then also what is saved at exit.
   if (gl_createWindow() != 0) {
      Config d = conf;
      conf_setWindowDefaults(&d);
      std::string differ = gl_windowSettingsDiffer(d);
      if (differ.empty())
         ERR("%s", gl_windowError.c_str());
      WARN(_("%s; trying again with the default window settings instead of %s."), gl_windowError.c_str(),
           differ.c_str());
      conf.width = d.width;
      conf.height = d.height;
      conf.explicit_size = d.explicit_size;
      conf.fsaa = d.fsaa;
      conf.fullscreen = d.fullscreen;
      conf.modesetting = d.modesetting;
      conf.borderless = d.borderless;
      conf.resizable = d.resizable;
      if (gl_createWindow() != 0)
         ERR("%s", gl_windowError.c_str());
   }

   gl_screen.current_fbo = 0;
   for (int i = 0; i < 2; i++) {
      gl_screen.screen_fbo[i] = GL_INVALID_VALUE;
      gl_screen.screen_fbo_tex[i] = GL_INVALID_VALUE;
   }

   gl_setupFullscreen();

   // The loader resolves every entry point through SDL; the version it
   // reports must also be readable from GL_VERSION.
   int major = 0, minor = 0;
   if (gladLoadGL((GLADloadfunc)SDL_GL_GetProcAddress) == 0 || glGetString == nullptr ||
       gl_parseVersion((const char*)glGetString(GL_VERSION), &major, &minor) != 0)
      ERR("Unable to load OpenGL using GLAD");
   if (major < 3 || (major == 3 && minor < 1))
      WARN("Velk requires OpenGL 3.1, but got OpenGL %d.%d!", major, minor);

   glClearColor(0.f, 0.f, 0.f, 1.f);
   glDisable(GL_DEPTH_TEST);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

   gl_resize();
   glClear(GL_COLOR_BUFFER_BIT);

   gl_initVBO();

   gl_getGLInfo();

   glGenVertexArrays(1, &gl_vao);
   glBindVertexArray(gl_vao);

   shaders_load();

   gl_colorblind(conf.colorblind, conf.colorblind_mode);

   // Blending and every write to the window and to sRGB textures happen in
   // linear light from here on.
   glEnable(GL_FRAMEBUFFER_SRGB);
   return 0;
}

int gl_setupFullscreen(void) {
   SDL_Window* win = gl_screen.window;
   int ret;
   int display = SDL_GetWindowDisplayIndex(win);
   if (display < 0)
      display = 0;
   if (!conf.fullscreen)
      ret = SDL_SetWindowFullscreen(win, 0);
   else if (!conf.modesetting)
      ret = SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
   else {
      SDL_DisplayMode target, closest;
      if (conf.explicit_size) {
         SDL_GetWindowDisplayMode(win, &target);
         target.w = conf.width;
         target.h = conf.height;
      } else
         SDL_GetDesktopDisplayMode(display, &target);
      if (SDL_GetClosestDisplayMode(display, &target, &closest) == nullptr)
         SDL_GetDisplayMode(display, 0, &closest);
      SDL_SetWindowDisplayMode(win, &closest);
      ret = SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN);
   }
   // Let the window manager catch up before anything measures the window.
   SDL_PumpEvents();
   SDL_GL_SwapWindow(win);
   SDL_GL_SwapWindow(win);
   return ret;
}

void gl_viewport(int x, int y, int w, int h) {
   gl_screen.x = x;
   gl_screen.y = y;
   gl_screen.w = w;
   gl_screen.h = h;
   gl_Matrix4 m = gl_Matrix4_Ortho(0., gl_screen.scaled_w, 0., gl_screen.scaled_h, -1., 1.);
   gl_Matrix4_Translate(&m, x, y, 0.);
   gl_view_matrix = m;
}

void gl_resize(void) {
   int w, h, rw, rh;
   SDL_GetWindowSize(gl_screen.window, &w, &h);
   SDL_GL_GetDrawableSize(gl_screen.window, &rw, &rh);
   if (gl_screenCompute(&gl_screen, w, h, rw, rh, conf.scalefactor) != 0)
      return;

   glViewport(0, 0, gl_screen.real_w, gl_screen.real_h);

   gl_view_x = 0;
   gl_view_y = 0;
   gl_view_w = gl_screen.scaled_w;
   gl_view_h = gl_screen.scaled_h;
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);

   for (int i = 0; i < 2; i++) {
      if (gl_screen.screen_fbo[i] != GL_INVALID_VALUE) {
         glDeleteFramebuffers(1, &gl_screen.screen_fbo[i]);
         glDeleteTextures(1, &gl_screen.screen_fbo_tex[i]);
      }
      gl_fboCreate(&gl_screen.screen_fbo[i], &gl_screen.screen_fbo_tex[i], gl_screen.real_w, gl_screen.real_h);
   }
}

int gl_fboCreate(GLuint* fbo, GLuint* tex, GLsizei width, GLsizei height) {
   glGenTextures(1, tex);
   glBindTexture(GL_TEXTURE_2D, *tex);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB_ALPHA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   glBindTexture(GL_TEXTURE_2D, 0);

   glGenFramebuffers(1, fbo);
   glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
   glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *tex, 0);
   if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      WARN(_("Error setting up framebuffer!"));

   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   return 0;
}

void gl_colorblind(int enable, int mode) {
   if (colorblind_pp != 0) {
      render_postprocessRm(colorblind_pp);
      colorblind_pp = 0;
   }
   if (!enable)
      return;

   glUseProgram(shaders.colorblind.program);
   glUniform1i(shaders.colorblind.mode, mode);
   glUseProgram(0);

   // Locations the program does not have are -1 (absent), never 0, which
   // would name a real attribute or uniform.
   LuaShaderProgram shd;
   memset(&shd, 0, sizeof(shd));
   shd.ViewSpaceFromLocal = shd.ClipSpaceFromView = shd.ViewNormalFromLocal = -1;
   shd.love_ScreenSize = shd.VertexTexCoord = shd.VertexColor = shd.ConstantColor = -1;
   shd.program = shaders.colorblind.program;
   shd.VertexPosition = shaders.colorblind.VertexPosition;
   shd.ClipSpaceFromLocal = shaders.colorblind.ClipSpaceFromLocal;
   shd.MainTex = shaders.colorblind.MainTex;
   colorblind_pp = (int)render_postprocessAdd(&shd, PP_LAYER_FINAL, 99);
}

#ifdef __SANITIZE_ADDRESS__
// The leak checker names the library of a leak only while it is still loaded:
// the GL driver, unloaded with the context, would show as an unknown module
// that tests/lsan.supp cannot name. The sanitized build keeps it to the end.
static int gl_pinDriverModule(struct dl_phdr_info* info, size_t, void*) {
   const char* name = info->dlpi_name;
   if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
      dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
   return 0;
}
static void gl_pinDriver(void) {
   dl_iterate_phdr(gl_pinDriverModule, nullptr);
}
#endif

void gl_exit(void) {
   for (int i = 0; i < 2; i++) {
      if (gl_screen.screen_fbo[i] != GL_INVALID_VALUE) {
         glDeleteFramebuffers(1, &gl_screen.screen_fbo[i]);
         glDeleteTextures(1, &gl_screen.screen_fbo_tex[i]);
         gl_screen.screen_fbo[i] = GL_INVALID_VALUE;
         gl_screen.screen_fbo_tex[i] = GL_INVALID_VALUE;
      }
   }
   gl_exitVBO();
   shaders_unload();
   if (gl_vao != 0) {
      glBindVertexArray(0);
      glDeleteVertexArrays(1, &gl_vao);
      gl_vao = 0;
   }
   if (gl_screen.context != nullptr) {
#ifdef __SANITIZE_ADDRESS__
      gl_pinDriver();
#endif
      SDL_GL_DeleteContext(gl_screen.context);
      gl_screen.context = nullptr;
   }
   if (gl_screen.window != nullptr) {
      SDL_DestroyWindow(gl_screen.window);
      gl_screen.window = nullptr;
   }
   SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
