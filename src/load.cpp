// Ordered loading and unloading. Each loader may look up by name what an earlier
// one loaded, so the order is fixed; unloading frees per-game state first, then
// the catalogues. A quit request during loading does not stop the sequence: every
// later loader finds `quit` set and reads nothing more.
#include "load.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "array.hpp"
#include "background.hpp"
#include "camera.hpp"
#include "commodity.hpp"
#include "cond.hpp"
#include "conf.hpp"
#include "damagetype.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "ai.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "ship.hpp"
#include "slots.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "tech.hpp"
#include "unidiff.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_var.hpp"
#include "weapon.hpp"

#define LOADING_DIR "gfx/loading/"

static glTexture* loading = nullptr;  // the loading picture, or none
static double loading_r = 0.;         // varies the progress bar's look
static std::string loading_txt;       // the text shipped with the picture
static glFont loading_font;
static int loading_font_open = 0;

// A loading picture is a file whose extension, after the last "." that is not the
// name's first character, is exactly "webp".
static int loadscreen_qualifies(const char* path) {
   const char* name = strrchr(path, '/');
   name = name ? name + 1 : path;
   const char* dot = strrchr(name, '.');
   return dot != nullptr && dot != name && strcmp(dot + 1, "webp") == 0;
}

void loadscreen_load(void) {
   char** files = vdata_listRecursive(LOADING_DIR);
   const char** pics = array_create<const char*>();
   for (int i = 0; i < array_size(files); i++)
      if (loadscreen_qualifies(files[i]))
         array_push_back(&pics, files[i]);

   if (array_size(pics) == 0) {
      WARN(_("No loading screens found!"));
   } else {
      gl_fontInit(&loading_font, _(FONT_DEFAULT_PATH), 24, FONT_PATH_PREFIX, 0);
      loading_font_open = 1;
      cam_setZoom(1. / std::min(conf.zoom_near, conf.zoom_far));
      int n = array_size(pics);
      int idx = std::min((int)(n * randfp()), n - 1);
      const char* pic = pics[idx];
      loading = gl_newImage(pic, 0);
      loading_r = randfp();
      std::string txtpath = std::string(pic) + ".txt";
      size_t size;
      loading_txt.clear();
      if (PHYSFS_exists(txtpath.c_str())) {
         char* txt = vdata_read(txtpath.c_str(), &size);
         if (txt != nullptr) {
            loading_txt.assign(txt, size);
            while (!loading_txt.empty() && (loading_txt.back() == '\n' || loading_txt.back() == '\r'))
               loading_txt.pop_back();
            free(txt);
         }
      }
      background_initStars(1000);
      background_initDust(1000);
   }
   array_free(pics);
   vdata_freeList(files);
}

void load_pollEvents(void) {
   SDL_Event event;
   while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
         quit = 1;
         break;
      }
   }
   velk_signalQuit();
}

void loadscreen_render(double done, const char* msg) {
   double W = gl_screen.w;
   double H = gl_screen.h;
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   background_renderStars(0.);

   double px = (W - 512.) / 2.;
   double py = (H - 512.) / 2.;
   if (loading != nullptr)
      gl_blitTexture(loading, px, py, 512., 512., 0., 0., 1., 1., nullptr, 0.);
   if (loading != nullptr && !loading_txt.empty() && loading_font_open) {
      int w = gl_printWidthRaw(&loading_font, loading_txt.c_str());
      gl_printRaw(&loading_font, px + 512. - w, py + 20., &cFontWhite, 1., loading_txt.c_str());
   }

   double bx = 0.3 * W;
   double bh = 0.025 * H;
   double by = py - 9. - gl_defFont.h - bh;
   glUseProgram(shaders.progressbar.program);
   glUniform1f(shaders.progressbar.paramf, loading_r);
   glUniform1f(glGetUniformLocation(shaders.progressbar.program, "progress"), done);
   gl_renderShader(bx, by, 0.4 * W, bh, 0., &shaders.progressbar, nullptr, 0);

   load_pollEvents();

   double ty = py - 6. - gl_defFont.h;
   gl_printRaw(&gl_defFont, bx, ty, &cFontWhite, -1., quit ? _("Quitting load sequence…") : msg);

   SDL_GL_SwapWindow(gl_screen.window);
   velk_resize();
}

void loadscreen_unload(void) {
   gl_freeTexture(loading);
   loading = nullptr;
   if (loading_font_open)
      gl_freeFont(&loading_font);
   loading_font_open = 0;
   loading_txt.clear();
}

int load_all(void) {
   const double stage = 1. / 16.;
   sp_load();
   loadscreen_render(1. * stage, _("Loading Commodities…"));
   commodity_load();
   loadscreen_render(2. * stage, _("Loading Special Effects…"));
   spfx_load();
   loadscreen_render(3. * stage, _("Loading Damage Types…"));
   dtype_load();
   loadscreen_render(4. * stage, _("Loading Outfits…"));
   outfit_load();
   loadscreen_render(5. * stage, _("Loading Ships…"));
   ships_load();
   loadscreen_render(6. * stage, _("Loading Factions…"));
   factions_load();
   loadscreen_render(7. * stage, _("Loading Events…"));
   events_load();
   loadscreen_render(8. * stage, _("Loading Missions…"));
   missions_load();
   loadscreen_render(9. * stage, _("Loading AI…"));
   ai_load();
   loadscreen_render(11. * stage, _("Loading Techs…"));
   tech_load();
   loadscreen_render(12. * stage, _("Loading the Universe…"));
   planets_load();
   int ra = asteroidTypes_load();
   int rs = systems_load();
   if (ra >= 0 && rs >= 0)
      space_load();
   loadscreen_render(13. * stage, _("Loading the UniDiffs…"));
   diff_loadAvailable();
   loadscreen_render(14. * stage, _("Populating Maps…"));
   outfit_mapParse();
   loadscreen_render(15. * stage, _("Initializing Details…"));
   player_guiInit();
   background_create("default");
   map_load();
   pilots_init();
   weapon_init();
   player_init();
   loadscreen_render(1., _("Loading Completed!"));
   return 0;
}

void unload_all(void) {
   player_cleanup();
   gui_cleanup();
   weapon_exit();
   pilots_free();
   cond_exit();
   land_cleanup();
   npc_clear();
   background_free();
   diff_free();
   space_exit();
   tech_free();
   ships_free();
   outfit_free();
   spfx_free();
   dtype_free();
   missions_free();
   events_exit();
   factions_free();
   commodity_free();
   var_cleanup();
   sp_cleanup();
}
