// Ordered loading and unloading. Each loader may look up by name what an earlier
// one loaded, so the order is fixed; unloading frees per-game state first, then
// the catalogues. A quit request during loading does not stop the sequence: every
// later loader finds `quit` set and reads nothing more.
#include "load.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <SDL.h>
#include <physfs.h>
#include <zlib.h>

#include <vector>

#include "array.hpp"
#include "background.hpp"
#include "dialogue.hpp"
#include "economy.hpp"
#include "hook.hpp"
#include "menu.hpp"
#include "mission_save.hpp"
#include "news.hpp"
#include "pilot_outfit.hpp"
#include "player_save.hpp"
#include "save.hpp"
#include "buildinfo.hpp"
#include "semver.hpp"
#include "shiplog.hpp"
#include "toolkit.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "colour.hpp"
#include "commodity.hpp"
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
#include "vstring.hpp"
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

static glFontPrefetchBatch* loadscreen_beginGlyphs(void);
static void load_flightGlyphsBegin(void);
static void load_flightGlyphsFinish(void);

// The glyphs of the screen's texts, begun by loadscreen_prefetchText before the
// window is made; null when they were not.
static glFontPrefetchBatch* loading_stepGlyphs = nullptr;
static glFontPrefetchBatch* loading_tipGlyphs = nullptr;
static int loading_textRead = 0;  // loading_font and loading_txt are set for loading_pic

// Opens the tip's font and reads the tip shipped with the chosen picture.
static void loadscreen_readText(void) {
   loading_textRead = 1;
   loading_txt.clear();
   if (loading_pic.empty())
      return;
   gl_fontInit(&loading_font, _(FONT_DEFAULT_PATH), 24, FONT_PATH_PREFIX, 0);
   loading_font_open = 1;
   std::string txtpath = loading_pic + ".txt";
   size_t size;
   if (PHYSFS_exists(txtpath.c_str())) {
      char* txt = vdata_read(txtpath.c_str(), &size);
      if (txt != nullptr) {
         loading_txt.assign(txt, size);
         while (!loading_txt.empty() && (loading_txt.back() == '\n' || loading_txt.back() == '\r'))
            loading_txt.pop_back();
         free(txt);
      }
   }
}

void loadscreen_prefetchText(void) {
   if (!loading_chosen || loading_textRead)
      return;
   // The screen's own glyphs first, so that they are not queued behind flight's.
   loading_stepGlyphs = loadscreen_beginGlyphs();
   loadscreen_readText();
   if (loading_font_open)
      loading_tipGlyphs = gl_fontPrefetchBegin(&loading_font, loading_txt.c_str());
   load_flightGlyphsBegin();
}

void loadscreen_load(void) {
   // The same draws in the same order whether or not the picture was chosen ahead.
   if (!loading_chosen)
      loading_pic = loadscreen_choose();
   loading_chosen = 0;

   if (loading_stepGlyphs == nullptr)
      loading_stepGlyphs = loadscreen_beginGlyphs();
   gl_fontPrefetchFinish(loading_stepGlyphs);
   loading_stepGlyphs = nullptr;
   if (!loading_textRead)
      loadscreen_readText();
   if (loading_pic.empty()) {
      WARN(_("No loading screens found!"));
      load_flightGlyphsBegin();
      return;
   }
   // The loading screen shows the stars at the farthest zoom.
   cam_setZoom(std::min(conf.zoom_near, conf.zoom_far));
   loading = gl_newImage(loading_pic.c_str(), 0);
   loading_r = randfp();
   if (loading_tipGlyphs == nullptr)
      loading_tipGlyphs = gl_fontPrefetchBegin(&loading_font, loading_txt.c_str());
   gl_fontPrefetchFinish(loading_tipGlyphs);
   loading_tipGlyphs = nullptr;
   background_initStars(1000);
   background_initDust();
   // Last, so that the screen's own glyphs above are not queued behind them.
   load_flightGlyphsBegin();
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
   load_flightGlyphsFinish();  // begun with the screen; nothing when loading ran
   gl_fontPrefetchFinish(loading_stepGlyphs);  // begun, and the screen never loaded
   gl_fontPrefetchFinish(loading_tipGlyphs);
   loading_stepGlyphs = loading_tipGlyphs = nullptr;
   loading_textRead = 0;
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
static glFontPrefetchBatch* load_flightGlyphs[3] = {nullptr, nullptr, nullptr};

// Begun with the loading screen, so that the fields are made while the pool has
// nothing else to do (sound, the subsystems); the glyphs join their fonts in the
// "details" step, as before.
static void load_flightGlyphsBegin(void) {
   std::string ascii;
   for (char c = ' '; c <= '~'; c++) {
      ascii += c;
      if (c == '#') // "##" is the escape for the sign itself
         ascii += c;
   }
   const glFont* fonts[3] = {&gl_defFont, &gl_smallFont, &gl_defFontMono};
   for (int i = 0; i < 3; i++)
      if (load_flightGlyphs[i] == nullptr)
         load_flightGlyphs[i] = gl_fontPrefetchBegin(fonts[i], ascii.c_str());
}

static void load_flightGlyphsFinish(void) {
   for (glFontPrefetchBatch*& b : load_flightGlyphs) {
      gl_fontPrefetchFinish(b);
      b = nullptr;
   }
}

static void load_prefetchFlightGlyphs(void) {
   load_flightGlyphsBegin();  // nothing when the loading screen began them
   load_flightGlyphsFinish();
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
static glFontPrefetchBatch* loadscreen_beginGlyphs(void) {
   std::string all = _("Initializing subsystems...");
   for (const LoadStep& st : load_steps)
      if (st.message != nullptr)
         all = all + " " + _(st.message);
   all = all + " " + _("Loading Completed!") + " " + _("Quitting load sequence…");
   return gl_fontPrefetchBegin(&gl_defFont, all.c_str());
}

void load_readAhead(void) {
   commodity_readAhead();
   spfx_readAhead();
   outfit_readAhead();
   ships_readAhead();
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
   xml_readAheadEnd();  // what was read ahead and never taken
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

/*
 * Saved games: opening one, the list of them and the load window.
 *
 * Every saved game is outside input (players pass them around). Every reader
 * of one (the list, the main menu's backdrop, the load, the death menu's
 * reload) opens it through load_xml_parsePhysFS: read and inflated up to a cap,
 * checked in one linear pass, then parsed from memory without network, DTD or
 * entities. Every name in it is looked up, never used as an index.
 */

size_t load_maxDocument = (size_t)64 << 20;
size_t load_maxNodes = 1000000;

// The bytes of a file of the write directory as they are stored (plain or
// gzip), read no further than the cap; 0, or -1.
static int load_readFile(const std::string& path, const char* name, std::string* out) {
   SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
   if (rw == nullptr)
      return -1;
   out->clear();
   char buf[65536];
   size_t n;
   while ((n = SDL_RWread(rw, buf, 1, sizeof(buf))) > 0) {
      out->append(buf, n);
      if (out->size() > load_maxDocument) {
         SDL_RWclose(rw);
         WARN(_("Saved game '%s' is larger than %zu bytes."), name, load_maxDocument);
         return -1;
      }
   }
   SDL_RWclose(rw);
   return 0;
}

// Every "<" opens markup, and a text never holds one raw (the writer escapes
// it): a document of at most load_maxNodes nodes has at most about twice as
// many (start and end tags). Counted as the bytes come, so that a small gzip
// file of nothing but empty elements is refused after a few megabytes inflated
// rather than after the whole cap.
static size_t load_maxMarkup(void) {
   return 2 * load_maxNodes + 16;
}

static int load_tooManyNodes(const char* name) {
   WARN(_("Saved game '%s' holds more than %zu elements, attributes and texts."), name, load_maxNodes);
   return -1;
}

// Inflates a gzip document, never past the size cap nor the markup bound (a
// small bomb can fill neither memory nor the parser); 0, or -1.
static int load_inflate(const char* data, size_t len, const char* name, std::string* out) {
   z_stream zs;
   memset(&zs, 0, sizeof(zs));
   if (inflateInit2(&zs, 15 + 16) != Z_OK)
      return -1;
   zs.next_in = (Bytef*)data;
   zs.avail_in = (uInt)len;
   out->clear();
   size_t marks = 0;
   char buf[65536];
   int r = Z_OK;
   while (r == Z_OK) {
      zs.next_out = (Bytef*)buf;
      zs.avail_out = sizeof(buf);
      r = inflate(&zs, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END)
         break;
      const size_t got = sizeof(buf) - zs.avail_out;
      out->append(buf, got);
      marks += (size_t)std::count(buf, buf + got, '<');
      if (out->size() > load_maxDocument) {
         WARN(_("Saved game '%s' is larger than %zu bytes."), name, load_maxDocument);
         r = Z_MEM_ERROR;
         break;
      }
      if (marks > load_maxMarkup()) {
         load_tooManyNodes(name);
         r = Z_MEM_ERROR;
         break;
      }
      if (r == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
         r = Z_DATA_ERROR; // truncated
   }
   inflateEnd(&zs);
   return r == Z_STREAM_END ? 0 : -1;
}

/*
 * The pass before the parser. libxml2 spends time quadratic in the attributes
 * of one element (its duplicate check, and appending each to the element's
 * list), so a 1 MB file with 100,000 attributes on one element held the main
 * menu for half a minute, and one of 10 MB for ever. This pass walks the bytes
 * once, cutting them into markup the way the parser does, and refuses what only
 * a crafted file holds: more attributes on one element than any saved game
 * writes, names past any the layout uses, namespaces (a prefix or an "xmlns"
 * declaration: their lookups cost time with every declaration in scope), the
 * parser's own nesting limit, a document type, bytes that are no UTF-8 text,
 * and more nodes than load_maxNodes (a 67 KB gzip file of empty elements
 * inflated to 16 million of them, and the parser took 2.5 GB and half a minute
 * over it). What passes costs the parser time linear in the file and memory
 * bounded by the node count (about 130 bytes a node); everything else about XML
 * is left to the parser itself.
 */

// Most attributes of one element: a saved game writes at most 7 (a news article).
#define LOAD_MAX_ATTRIBUTES 32
// Longest element or attribute name: a saved game's are words of the layout.
#define LOAD_MAX_NAME 64
// libxml2's own nesting limit (script tables are saved at most 128 levels deep).
#define LOAD_MAX_DEPTH 256

namespace {

// Checks the character or entity reference at s (just after "&") and advances
// s past ";". 0, or -1 when it is not one XML knows without a document type.
int check_reference(const char** s, const char* end) {
   const char* semi = static_cast<const char*>(memchr(*s, ';', (size_t)std::min<ptrdiff_t>(end - *s, 32)));
   if (semi == nullptr)
      return -1;
   const std::string ref(*s, semi);
   *s = semi + 1;
   for (const char* named : {"lt", "gt", "amp", "quot", "apos"})
      if (ref == named)
         return 0;
   if (ref.size() < 2 || ref[0] != '#')
      return -1;
   const bool hex = (ref[1] == 'x');
   const char* digits = ref.c_str() + (hex ? 2 : 1);
   if (*digits == '\0' || strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != strlen(digits))
      return -1;
   const unsigned long cp = strtoul(digits, nullptr, hex ? 16 : 10);
   if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF ||
       (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r'))
      return -1;
   return 0;
}

// Checks the references of a text or attribute value (where "<" may not stand). 0 or -1.
int check_text(const char* s, const char* end, int attr) {
   if (attr && memchr(s, '<', (size_t)(end - s)) != nullptr)
      return -1;
   while (s < end) {
      const char* at = static_cast<const char*>(memchr(s, '&', (size_t)(end - s)));
      if (at == nullptr)
         return 0;
      s = at + 1;
      if (check_reference(&s, end) < 0)
         return -1;
   }
   return 0;
}

bool check_isBlank(char c) {
   return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a name in a tag.
bool check_endsName(char c) {
   return check_isBlank(c) || c == '>' || c == '/' || c == '=' || c == '<';
}

// A name of a tag: not empty, not past the length, no namespace prefix.
bool check_name(const char* s, const char* e) {
   return e > s && e - s <= LOAD_MAX_NAME && memchr(s, ':', (size_t)(e - s)) == nullptr;
}

} // namespace

// The pass itself over a document's bytes; 0 when the parser may have them.
// Nodes are counted as the parser builds them: an element, a text inside the
// root, a comment, a processing instruction (not the XML declaration) or a
// CDATA section is one, an attribute two (it holds its value as a text).
static int load_checkDocument(const char* p, const char* end, const char* name) {
   if (!vxml_canWriteString(p, (size_t)(end - p)))
      return -1;
   if (end - p >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0)
      p += 3;
   const char* const first = p;
   auto find = [&](const char* from, const char* what) {
      return static_cast<const char*>(memmem(from, (size_t)(end - from), what, strlen(what)));
   };
   size_t depth = 0;
   size_t nodes = 0;
   while (p < end) {
      // What p starts is one node, except an end tag, the declaration and a
      // blank outside the root.
      const bool declaration = (p == first && end - p >= 6 && memcmp(p, "<?xml", 5) == 0 && check_isBlank(p[5]));
      if (!declaration && (depth > 0 || *p == '<') && !(end - p >= 2 && p[0] == '<' && p[1] == '/') &&
          ++nodes > load_maxNodes)
         return load_tooManyNodes(name);
      if (*p != '<') {
         const char* lt = static_cast<const char*>(memchr(p, '<', (size_t)(end - p)));
         const char* stop = (lt != nullptr) ? lt : end;
         if (check_text(p, stop, 0) < 0)
            return -1;
         p = stop;
         continue;
      }
      const size_t left = (size_t)(end - p);
      if (left >= 2 && p[1] == '?') {
         const char* q = find(p + 2, "?>");
         if (q == nullptr)
            return -1;
         p = q + 2;
      } else if (left >= 4 && memcmp(p, "<!--", 4) == 0) {
         const char* q = find(p + 4, "-->");
         if (q == nullptr)
            return -1;
         p = q + 3;
      } else if (left >= 9 && memcmp(p, "<![CDATA[", 9) == 0) {
         const char* q = find(p + 9, "]]>");
         if (q == nullptr)
            return -1;
         p = q + 3;
      } else if (left >= 2 && p[1] == '!') {
         return -1; // a document type, or worse: not a saved game
      } else if (left >= 2 && p[1] == '/') {
         const char* q = static_cast<const char*>(memchr(p, '>', left));
         if (q == nullptr || depth == 0)
            return -1;
         depth--;
         p = q + 1;
      } else {
         // A start tag: its name, then its attributes, each looked at once.
         const char* ne = p + 1;
         while (ne < end && !check_endsName(*ne))
            ne++;
         if (!check_name(p + 1, ne) || ++depth > LOAD_MAX_DEPTH)
            return -1;
         const char* q = ne;
         int attributes = 0;
         for (;;) {
            while (q < end && check_isBlank(*q))
               q++;
            if (q >= end)
               return -1;
            if (*q == '>') {
               q++;
               break;
            }
            if (end - q >= 2 && q[0] == '/' && q[1] == '>') {
               q += 2;
               depth--;
               break;
            }
            const char* an = q;
            while (q < end && !check_endsName(*q))
               q++;
            if (!check_name(an, q) || ++attributes > LOAD_MAX_ATTRIBUTES ||
                std::string_view(an, (size_t)(q - an)) == "xmlns")
               return -1;
            nodes += 2;
            if (nodes > load_maxNodes)
               return load_tooManyNodes(name);
            while (q < end && check_isBlank(*q))
               q++;
            if (q >= end || *q != '=')
               return -1;
            q++;
            while (q < end && check_isBlank(*q))
               q++;
            if (q >= end || (*q != '"' && *q != '\''))
               return -1;
            const char* ve = static_cast<const char*>(memchr(q + 1, *q, (size_t)(end - q - 1)));
            if (ve == nullptr || check_text(q + 1, ve, 1) < 0)
               return -1;
            q = ve + 1;
         }
         p = q;
      }
   }
   return 0;
}

int load_parseSaveCalls = 0;

xmlDocPtr load_parseSave(const char* data, size_t len, const char* name) {
   load_parseSaveCalls++;
   if (len > load_maxDocument) {
      WARN(_("Saved game '%s' is larger than %zu bytes."), name, load_maxDocument);
      return nullptr;
   }
   std::string inflated;
   if (len >= 2 && (unsigned char)data[0] == 0x1f && (unsigned char)data[1] == 0x8b) {
      if (load_inflate(data, len, name, &inflated) < 0)
         return nullptr;
      data = inflated.data();
      len = inflated.size();
   } else if ((size_t)std::count(data, data + len, '<') > load_maxMarkup()) {
      load_tooManyNodes(name);
      return nullptr;
   }
   if (len > (size_t)INT_MAX || load_checkDocument(data, data + len, name) < 0)
      return nullptr;
   // No network, no DTD, entities left alone (never substituted), the parser's
   // own size and depth limits kept; errors are not printed.
   xmlDocPtr d = xmlReadMemory(data, (int)len, name, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
   // A saved game has no document type: one with declarations is not ours, and
   // its entities could expand without bound when texts are read.
   if (d != nullptr && (d->intSubset != nullptr || d->extSubset != nullptr)) {
      xmlFreeDoc(d);
      return nullptr;
   }
   return d;
}

// load_xml_parsePhysFS, which leaves the file's bytes as stored in *raw.
static xmlDocPtr load_parseFile(const char* file, std::string* raw) {
   const char* wd = PHYSFS_getWriteDir();
   if (wd == nullptr || file == nullptr)
      return nullptr;
   xmlDocPtr d = nullptr;
   if (load_readFile(std::string(wd) + "/" + file, file, raw) == 0)
      d = load_parseSave(raw->data(), raw->size(), file);
   if (d == nullptr)
      WARN_IN("load_load", _("Unable to parse save path '%s'."), file);
   return d;
}

xmlDocPtr load_xml_parsePhysFS(const char* file) {
   std::string raw;
   return load_parseFile(file, &raw);
}

// The ship refit after a save of a newer minor or major version: every outfit
// goes to the store, default outfits back in their slots.
static void load_refitShip(Pilot* p) {
   if (p == nullptr)
      return;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit != nullptr) {
         player_addOutfit(s->outfit, 1);
         pilot_rmOutfitRaw(p, s);
      }
      if (s->sslot != nullptr && s->sslot->data != nullptr)
         pilot_addOutfitRaw(p, s->sslot->data, s);
   }
   pilot_calcStats(p);
}

static void load_refitAll(void) {
   WARN_IN("load_gameInternal", _("New save data detected. Sanitizing ships for slots"));
   load_refitShip(player.p);
   if (array_size(player_stack) > 1)
      qsort(player_stack, array_size(player_stack), sizeof(PlayerShip), player_shipsCompare);
   for (int i = 0; i < array_size(player_stack); i++)
      load_refitShip(player_stack[i].p);
}

// The flight GUI of the loaded game.
static void load_gui(void) {
   const char* name = player_guiChoice();
   int ok = (name != nullptr && gui_load(name) == 0);
   if (!ok && player.p != nullptr && !player.p->ship->gui.empty())
      ok = (gui_load(player.p->ship->gui.c_str()) == 0);
   if (ok) {
      gui_setCargo();
      gui_setShip();
   }
}

int load_gameInternal(const char* file, const char* version) {
   // 1.
   int diff = (version != nullptr) ? velk_versionCompare(version) : 0;
   // 2.
   if (file == nullptr || !PHYSFS_exists(file)) {
      dialogue_alert("%s", _("Saved game file seems to have been deleted."));
      return -1;
   }
   // 3. Nothing of the game in memory changes before the document parsed.
   std::string raw;
   xmlDocPtr doc = load_parseFile(file, &raw);
   xmlNodePtr root = (doc != nullptr) ? xmlDocGetRootElement(doc) : nullptr;
   if (root == nullptr) {
      WARN(_("Saved game '%s' invalid!"), file);
      dialogue_alert(_("The saved game '%s' cannot be read: it is damaged or not a saved game."), file);
      if (doc != nullptr)
         xmlFreeDoc(doc);
      return -1;
   }
   // These bytes read back: a save that makes this file its backup need not
   // parse them again.
   save_knownGood(file, std::move(raw));
   // 4.-5.
   player_cleanup();
   player_message(_("Welcome to %s!"), VELK_NAME);
   player_message("v%s", VELK_VERSION);
   // 6.-8.
   diff_load(root);
   missions_loadCommodity(root);
   pfaction_load(root);
   // 9. Without a usable player the game cannot go on: back to the main menu.
   Planet* pnt = player_load(root);
   if (pnt == nullptr || player.p == nullptr) {
      xmlFreeDoc(doc);
      WARN(_("Saved game '%s' holds no usable player."), file);
      player_cleanup();
      dialogue_alert(_("The saved game '%s' is damaged: it holds no usable player or planet."), file);
      menu_main();
      return -1;
   }
   // 10.-11.
   player.loaded_version = (version != nullptr) ? version : VELK_VERSION;
   if (diff < -1)
      load_refitAll();
   // 12.-19.
   var_load(root);
   missions_parseActive(root);
   events_parseActive(root);
   news_loadArticles(root);
   hook_load(root);
   space_sysLoad(root);
   if (!econ_initialized)
      economy_initialiseCommodityPrices();
   shiplog_load(root);
   // 20.-23.
   event_checkValidity();
   events_trigger(EVENT_TRIGGER_LOAD);
   player_addEscorts();
   if (!landed)
      land(pnt, 1);
   // 24.-25.
   load_gui();
   xmlFreeDoc(doc);
   save_loaded = 1;
   return 0;
}

int load_gameDiff(const char* path) {
   xmlDocPtr doc = load_xml_parsePhysFS(path);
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

/*
 * The list.
 */

static SaveSummary* load_saves = nullptr;

static int load_endsWith(const std::string& s, const char* end) {
   size_t l = strlen(end);
   return s.size() > l && s.compare(s.size() - l, l, end) == 0;
}

// A listed file: ".vs", ".vs.backup" or ".vs.snapshot" after at least one character.
int load_isSaveName(const char* name) {
   std::string s = name;
   return load_endsWith(s, ".vs") || load_endsWith(s, ".vs.backup") || load_endsWith(s, ".vs.snapshot");
}

// "Already loaded" warnings of one file: the first few are shown, the rest
// counted, so a field repeated by the hundred thousand gives a few lines, not
// megabytes of log at every start.
#define LOAD_REPEAT_WARNINGS 3

namespace {

struct SummaryReader {
   SaveSummary* ns;
   int repeats = 0;  // fields met a second time
   int s_name = 0, s_pname = 0, s_version = 0, s_data = 0, s_planet = 0, s_system = 0, s_credits = 0, s_time = 0,
       s_ship = 0;
   std::string credits;

   void repeated(const char* what, const std::string& from, const std::string& to) {
      if (++repeats <= LOAD_REPEAT_WARNINGS)
         WARN_IN("load_load", _("Node '%s' already loaded and being replaced from '%s' to '%s'"), what, from.c_str(),
                 to.c_str());
   }
   void set(std::string* field, int* seen, const char* what, const std::string& value) {
      if (*seen)
         repeated(what, *field, value);
      *seen = 1;
      *field = value;
   }
   void time(xmlNodePtr node);
   void version(xmlNodePtr node);
   void player(xmlNodePtr node);
};

// "time": the newer fields, else the legacy ones of old saves.
void SummaryReader::time(xmlNodePtr node) {
   long long years = 0, days = 0, seconds = 0, scu = 0, stp = 0, stu = 0;
   int has_y = 0, has_d = 0, has_s = 0;
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE)
         continue;
      const long long v = strtoll(vxml_nodeText(c).c_str(), nullptr, 10);
      if (xml_isNode(c, "years")) {
         years = v;
         has_y = 1;
      } else if (xml_isNode(c, "days")) {
         days = v;
         has_d = 1;
      } else if (xml_isNode(c, "seconds")) {
         seconds = v;
         has_s = 1;
      } else if (xml_isNode(c, "SCU"))
         scu = v;
      else if (xml_isNode(c, "STP"))
         stp = v;
      else if (xml_isNode(c, "STU"))
         stu = v;
   }
   const long long cycles = has_y ? years : scu;
   const long long periods = has_d ? days : stp / 10;
   const long long secs = has_s ? seconds : stu;
   if (s_time)
      repeated("time", "", "");
   s_time = 1;
   ns->date = vtime_addSat(vtime_addSat(vtime_mulSat(cycles, 36000000000LL), vtime_mulSat(periods, 100000000LL)),
                           vtime_mulSat(secs, 1000));
}

void SummaryReader::version(xmlNodePtr node) {
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(c, "velk"))
         set(&ns->version, &s_version, "velk", vxml_nodeText(c));
      else if (xml_isNode(c, "data"))
         set(&ns->data, &s_data, "data", vxml_nodeText(c));
      else if (xml_isNode(c, "annotation"))
         set(&ns->name, &s_name, "annotation", vxml_nodeText(c));
      else if (xml_isNode(c, "player_name"))
         set(&ns->player_name, &s_pname, "player_name", vxml_nodeText(c));
   }
}

void SummaryReader::player(xmlNodePtr node) {
   if (!s_name) {
      XmlStr name = xml_getProp(node, "name");
      if (name.get() != nullptr)
         set(&ns->name, &s_name, "name", name.get());
   }
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(c, "location"))
         set(&ns->planet, &s_planet, "location", vxml_nodeText(c));
      else if (xml_isNode(c, "location_system")) {
         set(&ns->system, &s_system, "location_system", vxml_nodeText(c));
         ns->has_system = 1;
      } else if (xml_isNode(c, "credits"))
         set(&credits, &s_credits, "credits", vxml_nodeText(c));
      else if (xml_isNode(c, "time"))
         time(c);
      else if (xml_isNode(c, "ship")) {
         XmlStr name = xml_getProp(c, "name");
         XmlStr model = xml_getProp(c, "model");
         const std::string sname = name.get() != nullptr ? name.get() : "";
         if (s_ship)
            repeated("ship", ns->ship_name, sname);
         s_ship = 1;
         ns->ship_name = sname;
         ns->ship_model = model.get() != nullptr ? model.get() : "";
      }
   }
}

} // namespace

// The summary of one saved game, opened as the loader opens it: a file the
// loader would refuse is not listed. 0, or -1 (left out, with a warning).
static int load_summary(SaveSummary* ns) {
   xmlDocPtr doc = load_xml_parsePhysFS(ns->path.c_str());
   if (doc == nullptr)
      return -1;
   xmlNodePtr root = xmlDocGetRootElement(doc); // a parsed document has one
   SummaryReader r;
   r.ns = ns;
   for (xmlNodePtr c = root->children; c != nullptr; c = c->next) {
      if (xml_isNode(c, "version"))
         r.version(c);
      else if (xml_isNode(c, "player"))
         r.player(c);
   }
   xmlFreeDoc(doc);
   if (r.repeats > LOAD_REPEAT_WARNINGS)
      WARN_IN("load_load", n_("%d more field of '%s' already loaded and replaced, not shown.",
                              "%d more fields of '%s' already loaded and replaced, not shown.",
                              r.repeats - LOAD_REPEAT_WARNINGS),
              r.repeats - LOAD_REPEAT_WARNINGS, ns->path.c_str());
   ns->credits = strtoull(r.credits.c_str(), nullptr, 10);
   if (!r.s_pname)
      ns->player_name = ns->name;
   return 0;
}

void load_free(void) {
   array_free(load_saves);
   load_saves = nullptr;
}

void load_refresh(void) {
   load_free();
   load_saves = array_create<SaveSummary>();
   struct Entry {
      std::string name;
      PHYSFS_sint64 mtime;
   };
   std::vector<Entry> found;
   char** files = PHYSFS_enumerateFiles("saves");
   for (char** f = files; f != nullptr && *f != nullptr; f++) {
      if (!load_isSaveName(*f))
         continue;
      std::string path = std::string("saves/") + *f;
      PHYSFS_Stat st;
      if (!PHYSFS_stat(path.c_str(), &st)) {
         WARN_IN("load_enumerateCallback", _("PhysicsFS: Cannot stat %s: %s"), path.c_str(),
                 PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
         continue;
      }
      if (st.filetype != PHYSFS_FILETYPE_REGULAR)
         continue;
      found.push_back(Entry{*f, st.modtime});
   }
   PHYSFS_freeList(files);
   // Newest first, equal times in byte order of the names.
   std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
      return a.mtime != b.mtime ? a.mtime > b.mtime : strcmp(a.name.c_str(), b.name.c_str()) < 0;
   });
   // A backup goes right after its save: it moves behind every following entry
   // whose name begins with its own save's name.
   for (size_t i = 0; i + 1 < found.size(); i++) {
      const std::string& n = found[i].name;
      if (n.size() <= 10 || !load_endsWith(n, ".vs.backup"))
         continue;
      std::string stem = n.substr(0, n.size() - strlen(".vs.backup"));
      if (found[i + 1].name.compare(0, stem.size(), stem) == 0)
         std::swap(found[i], found[i + 1]);
   }
   for (const Entry& e : found) {
      SaveSummary ns;
      ns.path = "saves/" + e.name;
      if (load_summary(&ns) == 0)
         array_push_back(&load_saves, std::move(ns));
   }
}

const SaveSummary* load_getList(void) {
   return load_saves;
}

/*
 * The load window.
 */

#define LOAD_WIDTH 720
#define LOAD_HEIGHT 600
#define LOAD_BUTTON_WIDTH 213
#define LOAD_BUTTON_HEIGHT 30

// The selected summary; none on the placeholder row (known by its place: the
// list was empty), so a player named "None" is a save like any other.
static const SaveSummary* load_selected(unsigned int wid) {
   if (array_size(load_saves) == 0)
      return nullptr;
   int pos = toolkit_getListPos(wid, "lstSaves");
   if (pos < 0 || pos >= array_size(load_saves))
      return nullptr;
   return &load_saves[pos];
}

void load_menu_update(unsigned int wid, const char* str) {
   (void)str;
   const SaveSummary* ns = load_selected(wid);
   if (ns == nullptr)
      return;
   char date[64];
   vtime_prettyBuf(date, sizeof(date), ns->date, 3);
   char credits[ECON_CRED_STRLEN];
   credits2str(credits, (credits_t)std::min<uint64_t>(ns->credits, (uint64_t)INT64_MAX), 2);
   std::string txt;
   char line[512];
   auto add = [&](const char* fmt, const std::string& v) {
      snprintf(line, sizeof(line), fmt, v.c_str());
      if (!txt.empty())
         txt += "\n\n";
      txt += line;
   };
   add(p_("save_name", "#nName:#0 %s"), ns->player_name);
   add(p_("save_version", "#nVersion:#0 %s"), ns->version);
   add(p_("save_date", "#nDate:#0 %s"), date);
   add(p_("save_planet", "#nPlanet:#0 %s"), ns->planet);
   if (ns->has_system)
      add(p_("save_system", "#nSystem:#0 %s"), ns->system);
   add(p_("save_credits", "#nCredits:#0 %s"), credits);
   add(p_("save_ship_name", "#nShip Name:#0 %s"), ns->ship_name);
   add(p_("save_ship_model", "#nShip Model:#0 %s"), ns->ship_model);
   if (txt.size() > 1023)
      txt.resize(1023);
   window_modifyText(wid, "txtPilot", txt.c_str());
}

void load_menu_close(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   menu_open &= ~MENU_LOAD;
}

void load_menu_load(unsigned int wid, const char* str) {
   (void)str;
   // 1.
   wid = window_get("wdwLoadGameMenu");
   if (wid == 0)
      return;
   const SaveSummary* sel = load_selected(wid);
   if (sel == nullptr)
      return;
   // The summary outlives the window only as a copy: saving below refreshes nothing,
   // but the list is rebuilt when the window opens again.
   const SaveSummary ns = *sel;
   const char* entry = toolkit_getList(wid, "lstSaves");
   const std::string shown = entry != nullptr ? entry : ns.name;
   // 2.
   if (ns.name != ns.player_name &&
       !dialogue_YesNo(_("Load Snapshot"),
                       _("Warning: After loading a snapshot, automatic saving will continue, which will erase any "
                         "progress which is not saved to a snapshot.\n\nAre you sure you want to load '%s'?"),
                       shown.c_str()))
      return;
   // 3.
   if (velk_versionCompare(ns.version.c_str()) < -1 &&
       !dialogue_YesNo(_("Save game version mismatch"),
                       _("Save game '%s' version is newer than Corvane version:\n   Save version: #r%s#0\n   "
                         "Corvane version: %s\nAre you sure you want to load this game? It may lose data."),
                       shown.c_str(), ns.version.c_str(), VELK_VERSION))
      return;
   // 4. The game left behind is kept; should that fail, the player decides.
   if (landed && !player_isFlag(PF_NO_SAVE) && save_all() != 0 &&
       !dialogue_YesNo(_("Load Game"), _("Your current game could not be saved. Load '%s' anyway?"), shown.c_str()))
      return;
   // 5.
   load_menu_close(wid, nullptr);
   // 6.
   int was_death = 0, was_small = 0;
   if (menu_open & MENU_DEATH) {
      menu_death_close();
      was_death = 1;
   }
   if (menu_open & MENU_SMALL) {
      menu_small_close();
      was_small = 1;
   }
   // 7.
   if (menu_open & MENU_MAIN) {
      menu_main_close();
      if (load_gameInternal(ns.path.c_str(), ns.version.c_str()) != 0) {
         if (!(menu_open & MENU_MAIN))
            menu_main();
         load_loadGameMenu();
      }
      return;
   }
   if (load_gameInternal(ns.path.c_str(), ns.version.c_str()) != 0) {
      // A load that failed before touching the game brings back the menu it came from.
      if (player.p != nullptr && !(menu_open & MENU_MAIN)) {
         if (was_small)
            menu_small();
         else if (was_death)
            menu_death();
      }
      load_loadGameMenu();
   }
}

void load_menu_delete(unsigned int wid, const char* str) {
   (void)str;
   const SaveSummary* ns = load_selected(wid);
   if (ns == nullptr)
      return;
   const char* entry = toolkit_getList(wid, "lstSaves");
   const std::string shown = entry != nullptr ? entry : ns->name;
   if (!dialogue_YesNo(_("Permanently Delete?"), _("Are you sure you want to permanently delete '%s'?"),
                       shown.c_str()))
      return;
   if (!PHYSFS_delete(ns->path.c_str())) {
      const char* why = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
      WARN(_("Failed to delete '%s': %s"), ns->path.c_str(), why);
      dialogue_alert(_("Failed to delete '%s': %s"), shown.c_str(), why);
   }
   load_menu_close(wid, nullptr);
   load_loadGameMenu();
}

void load_loadGameMenu(void) {
   if (window_exists("wdwLoadGameMenu"))
      return;
   unsigned int wid = window_create("wdwLoadGameMenu", _("Load Game"), -1, -1, LOAD_WIDTH, LOAD_HEIGHT);
   window_setAccept(wid, load_menu_load);
   window_setCancel(wid, load_menu_close);
   load_refresh();
   window_addText(wid, -20, -40, 330, 490, 0, "txtPilot", nullptr, &cFontWhite, nullptr);
   int n = array_size(load_saves);
   char** names = (char**)calloc(n > 0 ? n : 1, sizeof(char*));
   if (n == 0)
      names[0] = strdup(_("None"));
   for (int i = 0; i < n; i++) {
      const SaveSummary& ns = load_saves[i];
      if (load_endsWith(ns.path, ".vs.backup")) {
         char buf[1024];
         snprintf(buf, sizeof(buf), _("%s #r(Backup)#0"), ns.name.c_str());
         names[i] = strdup(buf);
      } else
         names[i] = strdup(ns.name.c_str());
   }
   window_addList(wid, 20, -40, 330, 490, "lstSaves", names, n > 0 ? n : 1, 0, load_menu_update, load_menu_load);
   window_addButtonKey(wid, 20, 20, LOAD_BUTTON_WIDTH, LOAD_BUTTON_HEIGHT, "btnLoad", _("&Load"), load_menu_load,
                       SDLK_l);
   window_addButton(wid, 253, 20, LOAD_BUTTON_WIDTH, LOAD_BUTTON_HEIGHT, "btnDelete", _("Delete"), load_menu_delete);
   window_addButtonKey(wid, -20, 20, LOAD_BUTTON_WIDTH, LOAD_BUTTON_HEIGHT, "btnBack", _("&Back"), load_menu_close,
                       SDLK_b);
   load_menu_update(wid, nullptr);
   menu_open |= MENU_LOAD;
}
