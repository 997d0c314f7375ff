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
#include <physfs.h>

#include <vector>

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
#include "npc.hpp"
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
#include "vxml.hpp"
#include "weapon.hpp"

#define LOADING_DIR "gfx/loading/"

static glTexture* loading = nullptr;  // the loading picture, or none
static double loading_r = 0.;         // varies the progress bar's look
static std::string loading_txt;       // the text shipped with the picture
static glFont loading_font;
static int loading_font_open = 0;

int loadscreen_isPicture(const char* path) {
   // Only files of the folder itself count, not those of folders below it.
   size_t dl = strlen(LOADING_DIR);
   if (strncmp(path, LOADING_DIR, dl) != 0)
      return 0;
   const char* name = path + dl;
   if (strchr(name, '/') != nullptr)
      return 0;
   const char* dot = strrchr(name, '.');
   return dot != nullptr && dot != name && strcmp(dot + 1, "webp") == 0;
}

static std::string loading_pic;  // the chosen picture, empty when there is none
static int loading_chosen = 0;    // loadscreen_prefetch ran and loadscreen_load has not

// One loading picture of the pack at random, or empty (none there).
static std::string loadscreen_choose(void) {
   char** files = vdata_listRecursive(LOADING_DIR);
   const char** pics = array_create<const char*>();
   for (int i = 0; i < array_size(files); i++)
      if (loadscreen_isPicture(files[i]))
         array_push_back(&pics, files[i]);
   std::string pic;
   if (array_size(pics) > 0)
      pic = pics[rng_int(0, array_size(pics) - 1)];
   array_free(pics);
   vdata_freeList(files);
   return pic;
}

void loadscreen_prefetch(void) {
   loading_pic = loadscreen_choose();
   loading_chosen = 1;
   if (!loading_pic.empty())
      gl_texPrefetch(loading_pic.c_str());
}

static void loadscreen_prefetchGlyphs(void);

void loadscreen_load(void) {
   // The same draws in the same order whether or not the picture was chosen ahead.
   if (!loading_chosen)
      loading_pic = loadscreen_choose();
   loading_chosen = 0;

   loadscreen_prefetchGlyphs();
   if (loading_pic.empty()) {
      WARN(_("No loading screens found!"));
      return;
   }
   gl_fontInit(&loading_font, _(FONT_DEFAULT_PATH), 24, FONT_PATH_PREFIX, 0);
   loading_font_open = 1;
   // The loading screen shows the stars at the farthest zoom.
   cam_setZoom(std::min(conf.zoom_near, conf.zoom_far));
   loading = gl_newImage(loading_pic.c_str(), 0);
   loading_r = randfp();
   std::string txtpath = loading_pic + ".txt";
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
   gl_fontPrefetch(&loading_font, loading_txt.c_str());
   background_initStars(1000);
   background_initDust();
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
   background_renderStars(1);

   double px = (W - 512.) / 2.;
   double py = (H - 512.) / 2.;
   if (loading != nullptr)
      gl_blitTexture(loading, px, py, 512., 512., 0., 0., 1., 1., nullptr, 0.);
   if (loading != nullptr && !loading_txt.empty() && loading_font_open) {
      // Right-aligned on the picture; a tip wider than the picture wraps
      // within it, its last line where a one-line tip sits.
      std::vector<std::string> lines;
      glPrintLineIterator it;
      gl_printLineIteratorInit(&it, &loading_font, loading_txt.c_str(), 512 - 20);
      while (gl_printLineIteratorNext(&it))
         lines.emplace_back(loading_txt, it.line_start, it.line_end - it.line_start);
      double lh = 1.5 * loading_font.h;
      for (size_t i = 0; i < lines.size(); i++) {
         int w = gl_printWidthRaw(&loading_font, lines[i].c_str());
         gl_printRaw(&loading_font, px + 512. - w, py + 20. + (double)(lines.size() - 1 - i) * lh, &cFontWhite, 1.,
                     lines[i].c_str());
      }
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
   const char* shown = quit ? _("Quitting load sequence…") : msg;
   if (shown != nullptr)
      gl_printRaw(&gl_defFont, bx, ty, &cFontWhite, -1., shown);

   if (loadscreen_hook != nullptr)
      loadscreen_hook(done, shown);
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

void (*loadscreen_hook)(double done, const char* shown) = nullptr;
void (*load_stepHook)(const char* step) = nullptr;
void (*load_stepEndHook)(const char* step) = nullptr;

// Step 12: the universe. Systems name asteroid kinds and linking needs the
// systems: without the kinds no system is read and nothing is linked.
static void load_universe(void) {
   planets_load();
   if (asteroidTypes_load() < 0)
      return;
   if (systems_load() < 0)
      return;
   space_load();
}

// Step 15: what a game needs beyond the catalogues.
// The printable ASCII glyphs of the game's own fonts, made here with their
// distance fields on the thread pool: made one by one as flight first shows
// each text, every new glyph's upload into an atlas in use cost the driver a
// copy of the atlas, and the first seconds of flight stuttered.
static void load_prefetchFlightGlyphs(void) {
   std::string ascii;
   for (char c = ' '; c <= '~'; c++) {
      ascii += c;
      if (c == '#') // "##" is the escape for the sign itself
         ascii += c;
   }
   for (const glFont* f : {&gl_defFont, &gl_smallFont, &gl_defFontMono})
      gl_fontPrefetch(f, ascii.c_str());
}

static void load_details(void) {
   load_prefetchFlightGlyphs();
   player_guiInit();
   background_init();
   map_load();
   pilots_init();
   weapon_init();
   player_init();
}

struct LoadStep {
   const char* name;     // what the step is, for tests and traces
   const char* message;  // loading-screen text before the step (untranslated), or none
   double done;          // progress shown with it, in sixteenths
   void (*load)(void);
};

// The loading order: a loader may look up by name what an earlier one loaded.
// Progress 10/16 is never shown.
static const LoadStep load_steps[] = {
   {"slots", nullptr, 0., [] { sp_load(); }},
   {"commodities", N_("Loading Commodities…"), 1., [] { commodity_load(); }},
   {"spfx", N_("Loading Special Effects…"), 2., [] { spfx_load(); }},
   {"damagetypes", N_("Loading Damage Types…"), 3., [] { dtype_load(); }},
   {"outfits", N_("Loading Outfits…"), 4., [] { outfit_load(); }},
   {"ships", N_("Loading Ships…"), 5., [] { ships_load(); }},
   {"factions", N_("Loading Factions…"), 6., [] { factions_load(); }},
   {"events", N_("Loading Events…"), 7., [] { events_load(); }},
   {"missions", N_("Loading Missions…"), 8., [] { missions_load(); }},
   {"ai", N_("Loading AI…"), 9., [] { ai_load(); }},
   {"techs", N_("Loading Techs…"), 11., [] { tech_load(); }},
   {"universe", N_("Loading the Universe…"), 12., load_universe},
   {"unidiffs", N_("Loading the UniDiffs…"), 13., [] { diff_loadAvailable(); }},
   {"maps", N_("Populating Maps…"), 14., [] { outfit_mapParse(); }},
   {"details", N_("Initializing Details…"), 15., load_details},
};

// The glyphs of every text the loading screen shows, made at once with their
// distance fields on the thread pool rather than one by one as each text appears.
static void loadscreen_prefetchGlyphs(void) {
   std::string all = _("Initializing subsystems...");
   for (const LoadStep& st : load_steps)
      if (st.message != nullptr)
         all = all + " " + _(st.message);
   all = all + " " + _("Loading Completed!") + " " + _("Quitting load sequence…");
   gl_fontPrefetch(&gl_defFont, all.c_str());
}

int load_all(void) {
   // Runs every step even after a quit request: the loaders themselves stop
   // reading once they find `quit` set, so the rest passes almost at once.
   for (const LoadStep& st : load_steps) {
      if (st.message != nullptr)
         loadscreen_render(st.done / 16., _(st.message));
      if (load_stepHook != nullptr)
         load_stepHook(st.name);
      st.load();
      if (load_stepEndHook != nullptr)
         load_stepEndHook(st.name);
   }
   loadscreen_render(1., _("Loading Completed!"));
   return 0;
}

struct UnloadStep {
   const char* name;
   void (*unload)(void);
};

static void load_playerCleanup(void) {
   player_cleanup();
}

// Per-game state first, then the catalogues in reverse dependency order.
static const UnloadStep unload_steps[] = {
   {"player", load_playerCleanup},
   {"gui", gui_free},
   {"weapons", weapon_exit},
   {"pilots", pilots_free},
   {"conditions", cond_exit},
   {"land", land_cleanup},
   {"npcs", npc_clear},
   {"backgrounds", background_free},
   {"unidiffs", diff_freeAll},
   {"space", space_exit},
   {"techs", tech_freeAll},
   {"ships", ships_free},
   {"outfits", outfit_free},
   {"spfx", spfx_free},
   {"damagetypes", dtype_free},
   {"missions", missions_free},
   {"events", events_exit},
   {"factions", factions_free},
   {"commodities", commodity_free},
   {"vars", var_cleanup},
   {"slots", sp_cleanup},
};

void unload_all(void) {
   for (const UnloadStep& st : unload_steps) {
      if (load_stepHook != nullptr)
         load_stepHook(st.name);
      st.unload();
   }
}

// Stand-in until the saved games are built: the list reads only each file's
// landing planet and orders by file time; there is no load window.
static SaveSummary* load_saves = nullptr;

void load_refresh(void) {
   array_free(load_saves);
   load_saves = array_create<SaveSummary>();
   struct Entry {
      SaveSummary s;
      PHYSFS_sint64 mtime;
   };
   std::vector<Entry> found;
   char** files = PHYSFS_enumerateFiles("saves");
   for (char** f = files; f != nullptr && *f != nullptr; f++) {
      size_t len = std::strlen(*f);
      if (len < 4 || std::strcmp(*f + len - 3, ".vs") != 0)
         continue;
      Entry e;
      e.s.path = std::string("saves/") + *f;
      e.s.name = std::string(*f, len - 3);
      PHYSFS_Stat st;
      e.mtime = PHYSFS_stat(e.s.path.c_str(), &st) ? st.modtime : 0;
      xmlDocPtr doc = xml_parsePhysFS(e.s.path.c_str());
      xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
      for (xmlNodePtr n = root != nullptr ? root->children : nullptr; n != nullptr; n = n->next) {
         if (n->type != XML_ELEMENT_NODE || !xml_isNode(n, "player"))
            continue;
         for (xmlNodePtr c = n->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xml_isNode(c, "location")) {
               xmlChar* t = xmlNodeGetContent(c);
               if (t != nullptr)
                  e.s.planet = (const char*)t;
               xmlFree(t);
            }
      }
      if (doc != nullptr)
         xmlFreeDoc(doc);
      found.push_back(std::move(e));
   }
   PHYSFS_freeList(files);
   std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
      return a.mtime != b.mtime ? a.mtime > b.mtime : a.s.name < b.s.name;
   });
   for (Entry& e : found)
      array_push_back(&load_saves, std::move(e.s));
}

const SaveSummary* load_getList(void) {
   return load_saves;
}

void load_loadGameMenu(void) {
   LOG(_("Loading saved games is not available yet."));
}

int load_gameDiff(const char* path) {
   xmlDocPtr doc = xml_parsePhysFS(path);
   xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
   if (root == nullptr) {
      WARN_IN("load_gameDiff", _("Saved game '%s' invalid!"), path);
      if (doc != nullptr)
         xmlFreeDoc(doc);
      return -1;
   }
   diff_load(root);
   xmlFreeDoc(doc);
   return 0;
}
