// The system map "System Info": its window, the background preview of the
// shown system, and closing it. The rows, images and texts inside are a
// stand-in until the system map is built (a black area and the name).
#include "map_system.hpp"

#include <SDL.h>

#include "array.hpp"
#include "background.hpp"
#include "colour.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "map.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "space.hpp"
#include "toolkit.hpp"

StarSystem* cur_sys_sel = nullptr;
int cur_planet_sel = 0;
glTexture** bgImages = nullptr;
int starCnt = 1;
static char infobuf[4096];
static int pitch = 0, nameWidth = 0, nshow = 0;
static const Planet* cur_planetObj_sel = nullptr;

#define SYSMAP_WDWNAME "wdwSystemMap"

// Stand-in: the inside of the system map is drawn black.
void map_system_render(double x, double y, double w, double h, void* data) {
   (void)data;
   gl_renderRect(x, y, w, h, &cBlack);
}

// Stand-in: the area takes no clicks yet.
static int map_system_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h,
                            double rx, double ry, void* data) {
   (void)wid, (void)event, (void)mx, (void)my, (void)w, (void)h, (void)rx, (void)ry, (void)data;
   return 0;
}

// Stand-in: only "m" (close) is handled yet.
int map_system_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)wid;
   (void)mod;
   if (key == SDLK_m) {
      map_system_close();
      return 1;
   }
   return 0;
}

// Stand-in: no rows are computed yet.
void map_system_updateSelected(unsigned int wid) {
   (void)wid;
}

void map_system_window_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   map_system_close();
}

void map_system_close(void) {
   // The planet images loaded for another system are given back.
   if (cur_sys_sel != nullptr && cur_sys_sel != cur_system) {
      for (int i = 0; i < array_size(cur_sys_sel->planets); i++) {
         Planet* p = cur_sys_sel->planets[i];
         gl_freeTexture(p->space_image);
         p->space_image = nullptr;
      }
   }
   cur_sys_sel = nullptr;
   for (int i = 0; i < array_size(bgImages); i++)
      gl_freeTexture(bgImages[i]);
   array_free(bgImages);
   bgImages = nullptr;
   unsigned int wid = window_get(SYSMAP_WDWNAME);
   if (wid != 0)
      window_destroy(wid);
}

void map_system_exit(void) {
   map_system_close();
}

// The shown system's background images, by running its background script
// for a moment as if it were the current system.
static void map_system_loadBackground(StarSystem* sys) {
   StarSystem* real = cur_system;
   cur_system = sys;
   background_clear();
   background_load(sys->background.empty() ? nullptr : sys->background.c_str());
   glTexture** tex = background_getTextures();
   if (tex != nullptr)
      bgImages = tex;
   if (array_size(bgImages) <= 1)
      starCnt = 0;
   background_clear();
   cur_system = real;
   if (real != nullptr)
      background_load(real->background.empty() ? nullptr : real->background.c_str());
}

void map_system_open(StarSystem* sys, int w, int h) {
   infobuf[0] = '\0';
   cur_planetObj_sel = nullptr;
   pitch = nameWidth = nshow = 0;
   starCnt = 1;
   cur_sys_sel = sys;
   cur_planet_sel = 0;
   unsigned int wid = window_create(SYSMAP_WDWNAME, _("System Info"), -1, -1, w, h);
   window_onClose(wid, map_system_window_close);
   window_handleKeys(wid, map_system_keyHandler);
   window_addText(wid, 40, -10, 160, 20, 1, "txtSysname", &gl_defFont, &cFontWhite, _(sys->name.c_str()));
   window_addButton(wid, -20, 20, 200, 30, "btnClose", _("Close"), map_system_window_close);
   if (sys != cur_system)
      space_gfxLoad(sys);
   map_system_loadBackground(sys);
   window_addCust(wid, 20, 60, w - 40, h - 100, "cstMapSys", 1, map_system_render, map_system_mouse, nullptr);
   window_custSetClipping(wid, "cstMapSys", 1);
   map_system_updateSelected(wid);
}
