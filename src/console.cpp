// The Lua console. Typed lines are echoed grey with their prompt ("> " for a new
// chunk, ">>" for a continuation), gathered until they compile, and run in the
// console environment; results are printed. The buffer keeps every line from
// start-up on, whether or not the window was ever opened.
#include "console.hpp"
#include "vlua_audio.hpp"
#include "vlua_music.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "array.hpp"
#include "buildinfo.hpp"
#include "colour.hpp"
#include "vlua_tk.hpp"
#include "conf.hpp"
#include "font.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "vdata.hpp"
#include "vlua_bkg.hpp"
#include "vlua_camera.hpp"
#include "vlua_time.hpp"

// Name of the console window; cli_open checks it to avoid opening a second one, and cli_close
// closes the window by it.
#define CLI_WINDOW "wdwLuaConsole"
#define CLI_INPUT "inpInput"
// Longest input the text field accepts; the echo buffer in cli_input is sized from it too.
#define CLI_MAX_INPUT 1024
// Pixels between console lines, used both by cli_page and by cli_render, so paging and drawing
// agree.
#define CLI_LINE_SPACING 5

// Stays VLUA_NOENV until cli_init finds velkL; cli_input and completion do nothing while it is
// unset.
vlua_env cli_env = VLUA_NOENV;

// Null until cli_init creates it; cli_addMessage drops anything printed before then.
static std::string* cli_buffer = nullptr; // Array of lines, in order of arrival
// Reset to the newest line by every cli_addMessage, so any new output moves history browsing back
// to the end.
static int cli_history = 0;               // buffer line history browsing stands on
static int cli_scroll_pos = -1;           // first line shown; -1 follows the end
static int cli_firstline = 1;             // the next typed line starts a new chunk
// Makes the welcome text appear once per cli_init/cli_exit cycle; cli_exit sets it again.
static int cli_firstOpen = 1;
static glFont cli_font = {0, 0};
static int cli_fontOpen = 0;
static std::string cli_chunk;             // gathered text of an incomplete chunk
// Echo lines of typed text: buffer index of the echo's first line -> the typed
// text, so history recalls a whole line even when its echo wrapped.
static std::map<int, std::string> cli_typed;

static int cli_print(lua_State* L);
static int cli_script(lua_State* L);
static int cli_warn(lua_State* L);
static int cli_debugPrint(lua_State* L);

// cli_init sets these as globals of the console environment after the standard library, so they
// replace the standard print and warn there.
const luaL_Reg cli_methods[] = {
   {"print", cli_print},
   {"script", cli_script},
   {"warn", cli_warn},
   {"debug_print", cli_debugPrint},
   {nullptr, nullptr},
};

static const luaL_Reg cli_noMethods[] = {{nullptr, nullptr}};

/*
 * The buffer.
 */

void cli_addMessage(const char* msg) {
   if (cli_buffer == nullptr)
      return;
   // A null message is stored as an empty line.
   array_push_back(&cli_buffer, std::string(msg ? msg : ""));
   cli_history = array_size(cli_buffer) - 1;
}

// Doubles every '#', e.g. "a#b" becomes "a##b", so user text is printed literally rather than read
// as the '#'-codes the echo line wraps it in.
static std::string cli_escape(const std::string& s) {
   std::string out;
   out.reserve(s.size());
   for (char c : s) {
      out += c;
      if (c == '#')
         out += '#';
   }
   return out;
}

// Same width as the console widget made in cli_open, so wrapped lines fit it.
static int cli_width(void) {
   return gl_screen.w - 140;
}

void cli_printCoreString(const char* s, int escape) {
   if (cli_buffer == nullptr)
      return;
   // Null or empty text still adds one blank line.
   if (s == nullptr || s[0] == '\0') {
      cli_addMessage("");
      return;
   }
   // The console font, else the default font (a null font) once it exists.
   if (cli_fontOpen || gl_fontGetStash(nullptr) != nullptr) {
      glPrintLineIterator iter;
      gl_printLineIteratorInit(&iter, cli_fontOpen ? &cli_font : nullptr, s, cli_width());
      while (gl_printLineIteratorNext(&iter)) {
         // Escaping happens after wrapping, so line breaks are measured on the unescaped text.
         std::string line(s + iter.line_start, iter.line_end - iter.line_start);
         cli_addMessage(escape ? cli_escape(line).c_str() : line.c_str());
      }
      return;
   }
   // Without a font (no window yet) lines break at newlines only.
   const char* p = s;
   for (;;) {
      const char* nl = strchr(p, '\n');
      std::string line = nl ? std::string(p, nl - p) : std::string(p);
      cli_addMessage(escape ? cli_escape(line).c_str() : line.c_str());
      if (nl == nullptr)
         break;
      p = nl + 1;
   }
}

int cli_lineCount(void) {
   return array_size(cli_buffer);
}

const char* cli_line(int i) {
   if (i < 0 || i >= array_size(cli_buffer))
      return nullptr;
   return cli_buffer[i].c_str();
}

/*
 * Lua functions.
 */

static int cli_print(lua_State* L) {
   // Each argument goes through the global tostring and becomes its own line or lines, so print(1,
   // 2) gives two lines; it is also written to the log.
   int n = lua_gettop(L);
   lua_getglobal(L, "tostring");
   for (int i = 1; i <= n; i++) {
      // Copies tostring, leaving the original on top for the next argument.
      lua_pushvalue(L, -1);
      lua_pushvalue(L, i);
      lua_call(L, 1, 1);
      const char* s = lua_tostring(L, -1);
      if (s == nullptr)
         return luaL_error(L, "'tostring' must return a string to 'print'");
      LOG("%s", s);
      cli_printCoreString(s, 1);
      lua_pop(L, 1);
   }
   return 0;
}

static int cli_warn(lua_State* L) {
   // Only the first argument is used; it goes to stderr with a prefix and into the buffer.
   const char* s = luaL_checkstring(L, 1);
   logprintf(stderr, 0, _("Warning: [%s] "), "cli_warn");
   logprintf(stderr, 1, "%s", s);
   cli_printCoreString(s, 1);
   return 0;
}

static int cli_debugPrint(lua_State* L) {
   (void)L;
   return 0;
}

static int cli_script(lua_State* L) {
   const char* fname = luaL_checkstring(L, 1);
   // Modules the file requires run afresh.
   lua_newtable(L);
   vlua_setenv(cli_env, "_LOADED");
   size_t len = 0;
   char* buf = vdata_read(fname, &len);
   // A file vdata_read cannot read is compiled as an empty chunk, which runs and returns no
   // results; a compile error is raised to the caller with its message.
   int err = vlua_loadbuffer(L, buf ? buf : "", buf ? len : 0, fname);
   free(buf);
   if (err != 0)
      return lua_error(L);
   lua_rawgeti(L, LUA_REGISTRYINDEX, cli_env);
   lua_setfenv(L, -2);
   // Stack index just below the chunk; after the call the chunk is replaced by its results, so top
   // minus base counts them, e.g. base 1 and two results give top 3 and a return of 2.
   int base = lua_gettop(L) - 1;
   lua_call(L, 0, LUA_MULTRET);
   return lua_gettop(L) - base;
}

/*
 * Start-up, shutdown and the window.
 */

int cli_init(void) {
   // The environment is built only once, and only when the Lua state exists; cli_open calls this
   // again while it is missing.
   if (cli_env == VLUA_NOENV && velkL != nullptr) {
      cli_env = vlua_newEnv(1);
      vlua_loadStandard(cli_env);
      // The interface libraries; "cli" is an empty library.
      vlua_loadBackground(cli_env);
      vlua_loadMusic(cli_env);
      vlua_loadAudio(cli_env);
      vlua_register(cli_env, "cli", cli_noMethods);
      vlua_loadCamera(cli_env);
      vlua_loadGFX(cli_env);
      vlua_loadTk(cli_env);
      // Marks the environment as the console's with a true global.
      lua_pushboolean(velkL, 1);
      vlua_setenv(cli_env, "__cli");
      for (const luaL_Reg* r = cli_methods; r->name != nullptr; r++) {
         lua_pushcfunction(velkL, r->func);
         vlua_setenv(cli_env, r->name);
      }
   }
   // Fonts need the GL context; without one lines wrap at newlines only.
   if (!cli_fontOpen && gl_screen.context != nullptr && conf.font_size_console > 0) {
      if (gl_fontInit(&cli_font, _(FONT_MONOSPACE_PATH), (unsigned int)conf.font_size_console,
                      FONT_PATH_PREFIX, 0) == 0)
         cli_fontOpen = 1;
   }
   if (cli_buffer == nullptr)
      cli_buffer = array_create<std::string>();
   return 0;
}

// Frees the environment, font and buffer and resets all state, so the next cli_init starts as if
// new, welcome text included.
void cli_exit(void) {
   if (cli_env != VLUA_NOENV)
      vlua_freeEnv(cli_env);
   cli_env = VLUA_NOENV;
   if (cli_fontOpen)
      gl_freeFont(&cli_font);
   cli_fontOpen = 0;
   array_free(cli_buffer);
   cli_buffer = nullptr;
   cli_typed.clear();
   cli_chunk.clear();
   cli_history = 0;
   cli_scroll_pos = -1;
   cli_firstline = 1;
   cli_firstOpen = 1;
}

static void cli_close(unsigned int wid, const char* unused) {
   (void)unused;
   window_close(wid, CLI_WINDOW);
}

void cli_open(void) {
   if (cli_env == VLUA_NOENV)
      cli_init();
   // The window is not opened while the main menu is up, nor a second time.
   if ((menu_open & MENU_MAIN) || window_exists(CLI_WINDOW))
      return;

   if (cli_firstOpen) {
      char buf[256];
      cli_addMessage(_("Welcome to the Lua console!"));
      snprintf(buf, sizeof(buf), "%s v%s", VELK_NAME, VELK_VERSION);
      // Sent through the wrapping path unescaped, so the name and version may carry markup.
      cli_printCoreString(buf, 0);
      cli_addMessage("");
      cli_firstOpen = 0;
   }

   unsigned int wid = window_create(CLI_WINDOW, _("Lua Console"), -1, -1, gl_screen.w - 100, gl_screen.h - 100);
   window_setAccept(wid, cli_input);
   window_setCancel(wid, cli_close);
   window_handleKeys(wid, cli_keyhandler);
   window_addInput(wid, 20, 20, gl_screen.w - 210, 20, CLI_INPUT, CLI_MAX_INPUT, 1,
                   cli_fontOpen ? &cli_font : nullptr);
   window_addButtonKey(wid, -20, 20, 50, 20, "btnClose", _("Close"), cli_close, SDLK_UNKNOWN);
   // Width and height match cli_width and the height cli_page divides, so wrapping and paging fit
   // this area.
   window_addCust(wid, 20, 60, gl_screen.w - 140, gl_screen.h - 200, "cstConsole", 0, cli_render, nullptr,
                  nullptr);
   // Any half-gathered chunk is dropped, since the next line is compiled on its own.
   cli_firstline = 1;
}

/*
 * Typed input.
 */

void cli_input(unsigned int wid, const char* unused) {
   (void)unused;
   lua_State* L = velkL;
   const char* in = window_getInput(wid, CLI_INPUT);
   if (in == nullptr || L == nullptr || cli_env == VLUA_NOENV)
      return;
   std::string typed = in;

   // Echo.
   char buf[CLI_MAX_INPUT + 7];
   snprintf(buf, sizeof(buf), "#C%s %s#0", cli_firstline ? "> " : ">>", cli_escape(typed).c_str());
   // Index the echo's first line will get; it is recorded in cli_typed only if the echo actually
   // added lines.
   int echo = cli_lineCount();
   cli_printCoreString(buf, 0);
   if (cli_lineCount() > echo)
      cli_typed[echo] = typed;

   // A continuation line is appended to the gathered text with a newline, and the whole chunk is
   // compiled again.
   std::string chunk = cli_firstline ? typed : cli_chunk + "\n" + typed;
   int top = lua_gettop(L);
   if (vlua_loadbuffer(L, chunk.data(), chunk.size(), "=cli") != 0) {
      size_t len;
      const char* msg = lua_tolstring(L, -1, &len);
      std::string err = msg ? msg : "";
      static const char eof[] = "'<eof>'";
      // An incomplete chunk fails with a message ending in "'<eof>'", e.g. "for i=1,3 do"; it is
      // kept and the next prompt shows ">>". Any other compile error is printed and the chunk
      // discarded.
      if (err.size() >= sizeof(eof) - 1 && err.compare(err.size() - (sizeof(eof) - 1), std::string::npos, eof) == 0) {
         cli_chunk = chunk;
         cli_firstline = 0;
      } else {
         WARN("%s", err.c_str());
         cli_printCoreString(err.c_str(), 1);
         cli_chunk.clear();
         cli_firstline = 1;
      }
   } else {
      // The compiled chunk runs with the console environment as its globals.
      lua_rawgeti(L, LUA_REGISTRYINDEX, cli_env);
      lua_setfenv(L, -2);
      if (vlua_pcall(cli_env, 0, LUA_MULTRET) != 0) {
         const char* msg = lua_tostring(L, -1);
         cli_printCoreString(msg ? msg : "", 1);
      } else if (lua_gettop(L) > top) {
         int nres = lua_gettop(L) - top;
         vlua_getenv(cli_env, "print");
         lua_insert(L, top + 1);
         if (vlua_pcall(cli_env, nres, 0) != 0)
            cli_addMessage(_("Error printing results."));
      }
      cli_chunk.clear();
      cli_firstline = 1;
   }
   // Restores the stack whatever happened, so nothing accumulates across inputs.
   lua_settop(L, top);
   window_setInput(wid, CLI_INPUT, "");
   cli_scroll_pos = -1;
}

/*
 * Keys.
 */

static int cli_page(void) {
   // Lines per page: the font height or its configured size (10 if unset) plus spacing, into the
   // area height; e.g. height 800 and size 16 give 600/21 = 28, never less than 1.
   int fh = cli_fontOpen ? cli_font.h : (conf.font_size_console > 0 ? conf.font_size_console : 10);
   int page = (gl_screen.h - 200) / (fh + CLI_LINE_SPACING);
   return page > 0 ? page : 1;
}

// Completion: runs protected, since reading fields may call __index functions.
// Argument 1: the input text. Result: the completed text, or nothing.
static int cli_completeL(lua_State* L) {
   // Walks the text: at each '.' or ':' the segment so far is looked up in the current table; a
   // value that is not a table uses its metatable's __index table, else an empty table. Any other
   // non-identifier character restarts from the environment. In "x = math.fl" the spaces and '='
   // restart, "math" is looked up, and "fl" is the prefix.
   const char* text = luaL_checkstring(L, 1);
   size_t len = strlen(text);
   lua_rawgeti(L, LUA_REGISTRYINDEX, cli_env);
   int envidx = lua_gettop(L);
   lua_pushvalue(L, envidx); // the current table
   size_t start = 0;
   for (size_t i = 0; i < len; i++) {
      unsigned char c = (unsigned char)text[i];
      if (c == '.' || c == ':') {
         lua_pushlstring(L, text + start, i - start);
         lua_gettable(L, -2);
         if (!lua_istable(L, -1)) {
            int found = 0;
            if (lua_getmetatable(L, -1)) {
               lua_getfield(L, -1, "__index");
               if (lua_istable(L, -1)) {
                  lua_remove(L, -2); // the metatable
                  lua_remove(L, -2); // the value
                  found = 1;
               } else
                  lua_pop(L, 2);
            }
            if (!found) {
               lua_pop(L, 1);
               lua_newtable(L);
            }
         }
         lua_remove(L, -2); // the previous current table
         start = i + 1;
      } else if (!isalnum(c) && c != '_') {
         lua_pop(L, 1);
         lua_pushvalue(L, envidx);
         start = i + 1;
      }
   }
   size_t plen = len - start;
   // Nothing to complete after a trailing separator, e.g. "math.".
   if (plen == 0)
      return 0;
   const char* prefix = text + start;
   vlua_rawcontent(L, -1); // a shared library's keys are in the table its view shows
   lua_pushnil(L);
   // Returns the first string key with the prefix in lua_next order, which is unspecified, so with
   // several matches any one may be chosen.
   while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING) {
         size_t klen;
         const char* k = lua_tolstring(L, -2, &klen);
         if (klen >= plen && memcmp(k, prefix, plen) == 0) {
            std::string out = std::string(text) + std::string(k + plen, klen - plen);
            lua_pushlstring(L, out.data(), out.size());
            return 1;
         }
      }
      lua_pop(L, 1);
   }
   return 0;
}

// Typed text of an echo line, or null when the line is not one.
static const std::string* cli_typedAt(int i) {
   auto it = cli_typed.find(i);
   return it == cli_typed.end() ? nullptr : &it->second;
}

// Returns 1 for keys it consumes and 0 to let the window handle the rest.
int cli_keyhandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   int n = cli_lineCount();
   switch (key) {
      case SDLK_PAGEUP: {
         // When following the end, the first shown line is n minus a page; e.g. n 100 and page 28
         // give 72, then 44, never below 0.
         int first = cli_scroll_pos >= 0 ? cli_scroll_pos : std::max(0, n - cli_page());
         cli_scroll_pos = std::max(0, first - cli_page());
         return 1;
      }
      // Does nothing while following the end; once within a page of the end it returns to
      // following.
      case SDLK_PAGEDOWN:
         if (cli_scroll_pos < 0)
            return 1;
         cli_scroll_pos += cli_page();
         if (cli_scroll_pos > n - cli_page())
            cli_scroll_pos = -1;
         return 1;
      case SDLK_UP: {
         if (cli_history < 0)
            return 1;
         const char* cur = window_getInput(wid, CLI_INPUT);
         // Searches backwards for echo lines; the one at cli_history is skipped when it equals the
         // current input, so pressing Up again moves past the line already recalled.
         for (int i = std::min(cli_history, n - 1); i >= 0; i--) {
            const std::string* t = cli_typedAt(i);
            if (t == nullptr)
               continue;
            if (i == cli_history && cur != nullptr && *t == cur)
               continue;
            window_setInput(wid, CLI_INPUT, t->c_str());
            cli_history = i;
            return 1;
         }
         return 1;
      }
      case SDLK_DOWN: {
         // At or past the last line, Down clears the input.
         if (cli_history >= n - 1) {
            window_setInput(wid, CLI_INPUT, nullptr);
            return 1;
         }
         for (int i = cli_history + 1; i < n; i++) {
            const std::string* t = cli_typedAt(i);
            if (t != nullptr) {
               window_setInput(wid, CLI_INPUT, t->c_str());
               cli_history = i;
               return 1;
            }
         }
         // No later echo exists: browsing returns to the end with an empty input.
         cli_history = n - 1;
         window_setInput(wid, CLI_INPUT, nullptr);
         return 1;
      }
      case SDLK_TAB: {
         const char* in = window_getInput(wid, CLI_INPUT);
         lua_State* L = velkL;
         if (in == nullptr || L == nullptr || cli_env == VLUA_NOENV)
            return 1;
         int top = lua_gettop(L);
         // Run through lua_pcall so that an error raised by an __index function leaves the input
         // unchanged.
         lua_pushcfunction(L, cli_completeL);
         lua_pushstring(L, in);
         if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
            std::string out = lua_tostring(L, -1);
            window_setInput(wid, CLI_INPUT, out.c_str());
         }
         lua_settop(L, top);
         return 1;
      }
      default:
         return 0;
   }
}

void cli_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   // Nothing is drawn until the console font is open.
   if (!cli_fontOpen)
      return;
   int n = cli_lineCount();
   int first = cli_scroll_pos >= 0 ? cli_scroll_pos : std::max(0, n - cli_page());
   for (int i = first, k = 1; i < n; i++, k++) {
      // Lines are placed downwards from the top of the widget, one line height plus spacing apart;
      // drawing stops at the first line lying wholly below the bottom.
      double y = by + h - k * (cli_font.h + CLI_LINE_SPACING);
      // A partly visible bottom line is drawn and cut by the widget's clipping.
      if (y + cli_font.h < by)
         break;
      gl_printMaxRaw(&cli_font, (int)w, bx, y, &cFontWhite, cli_buffer[i].c_str());
   }
}
