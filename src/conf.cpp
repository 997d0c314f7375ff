// User settings: defaults, reading conf.lua (a Lua chunk of global assignments
// run in an empty read-only environment), writing its generated section back at
// exit without disturbing the user's own text, and the command line.
#include "conf.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <physfs.h>

#include "input.hpp"
#include "log.hpp"
#include "velk.hpp"
#include "vfile.hpp"
#include "vlua.hpp"

// The one settings record the program reads. conf_setDefaults resets it whole, while
// conf_loadConfig and conf_parseCLI overwrite only the fields they are given and leave the rest as
// they were.
Config conf;

// conf.lua of this run when it failed to load: it is never overwritten, so a
// typo does not cost the user the whole file.
static std::string conf_failedPath;

// These two lines bound the part of conf.lua that this code owns. conf_saveConfig keeps the text
// before the start line and after the end line exactly as the user wrote it, and replaces only
// what lies between them.
#define CONF_START_MARKER "-- START GENERATED SECTION"
#define CONF_END_MARKER "-- END GENERATED SECTION"

// A folder at the path also counts as existing. A link to nowhere does not, because stat follows
// links.
static int file_exists(const char* path) {
   struct stat st;
   return stat(path, &st) == 0;
}

/*
 * Defaults.
 */

void conf_setDefaults(void) {
   // Starting from a value-initialised record also clears the fields not listed below (data,
   // language, language_off, joystick_name, datapath), so a second call drops whatever an earlier
   // conf.lua set.
   conf = Config{};

   conf.doubletap_afterburn = 0;
   conf.rightclick_follow = 1;
   conf.vsync = 0;
   conf.scalefactor = 1.;
   conf.nebu_scale = 4.;
   conf.minimize = 1;
   conf.colorblind = 0;
   conf.colorblind_mode = 0;
   conf.bg_brightness = 1.;
   conf.gamma_correction = 1.;
   conf.showfps = 0;
   conf.maxfps = 60;
   conf.showpause = 1;
   conf.al_efx = 1;
   conf.nosound = 0;
   conf.volume = 1.;
   conf.sound = 0.6;
   conf.music = 0.8;
   // -1 means no joystick chosen by index; conf_generatedSection writes it back as nil.
   conf.joystick_index = -1;
   conf.map_overlay_opacity = 0.55;
   conf.dt_mod = 1.;
   conf.repeat_delay = 500;
   conf.repeat_freq = 30;
   conf.zoom_manual = 0;
   conf.zoom_far = 0.5;
   conf.zoom_near = 1.;
   conf.zoom_speed = 0.25;
   conf.zoom_stars = 1.;
   conf.font_size_console = 10;
   conf.font_size_intro = 18;
   conf.font_size_def = 14;
   conf.font_size_small = 11;
   conf.compression_velocity = 2500.;
   conf.compression_mult = 201.;
   conf.redirect_file = 1;
   conf.save_compress = 1;
   conf.mouse_doubleclick = 0.5;
   conf.autonav_abort = 1.;
   conf.autonav_ignore_passive = 1;
   conf.devmode = 0;
   conf.devautosave = 0;
   conf.conf_nosave = 0;
   conf.fpu_except = 0;
   conf.dev_save_sys = "../dat/ssys/";
   conf.dev_save_map = "../dat/outfits/maps/";
   conf.dev_save_asset = "../dat/assets/";
   // The window fields have their own helper so that they can be reset without touching the other
   // settings.
   conf_setWindowDefaults(&conf);

   // The bindings are reset too, because conf_loadConfig changes only the commands that conf.lua
   // names and leaves every other binding as it finds it.
   input_setDefault(1);
}

void conf_setWindowDefaults(Config* c) {
   c->fsaa = 1;
   c->fullscreen = 0;
   c->modesetting = 0;
   c->resizable = 1;
   c->borderless = 0;
   // The desktop size when it is small, else 1280 x 720.
   SDL_DisplayMode mode;
   // The fallback applies when SDL cannot report display 0, or when the desktop is larger in both
   // dimensions. A 1920 x 1080 or 1366 x 768 desktop gets 1280 x 720. A 1280 x 800 desktop keeps
   // 1280 x 800, because its width is not above 1280.
   if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || (mode.w > 1280 && mode.h > 720)) {
      c->width = 1280;
      c->height = 720;
   } else {
      c->width = mode.w;
      c->height = mode.h;
   }
   // A size taken from the desktop is not explicit, so conf_generatedSection writes 0 x 0 and the
   // next run measures the desktop again.
   c->explicit_size = 0;
}

void conf_cleanup(void) {
   conf = Config{};
}

const char* conf_language(void) {
   // Three results: the chosen code; an empty string when conf.lua set language to "" (translation
   // turned off); or null when nothing was chosen, so the caller can detect the language.
   if (conf.language.empty())
      return conf.language_off ? "" : nullptr;
   return conf.language.c_str();
}

/*
 * Checks of settings that are later divided by or scale the screen: a bad value
 * keeps the previous one. `what` names the setting, `given` the value as read.
 */

static int conf_checkPositive(const char* what, double v, double prev) {
   // Zero, negatives, not-a-number and the infinities are all refused. For example, scalefactor =
   // 0 would leave the resolution divided by zero.
   if (std::isfinite(v) && v > 0.)
      return 1;
   WARN(_("Invalid value %g for '%s': keeping %g"), v, what, prev);
   return 0;
}

static int conf_checkSize(const char* what, long v, long prev) {
   // Zero passes this check. conf_readKey skips 0 before calling it, but the -W and -H options do
   // not, so "-W 0" is stored and marked explicit.
   if (v >= 0 && v <= INT_MAX)
      return 1;
   WARN(_("Invalid value %ld for '%s': keeping %ld"), v, what, prev);
   return 0;
}

// Lua numbers become ints by truncation toward zero, saturated to the int range.
static int conf_toInt(double d) {
   // NaN has no int value, and a cast of any value outside the int range is undefined in C++, so
   // those cases are settled before the cast. 3.9 gives 3, -3.9 gives -3, and 1e300 gives INT_MAX.
   if (std::isnan(d))
      return 0;
   if (d >= (double)INT_MAX)
      return INT_MAX;
   if (d <= (double)INT_MIN)
      return INT_MIN;
   return (int)d;
}

/*
 * Reading conf.lua.
 */

enum ConfKind { CK_INT, CK_REAL, CK_FLAG, CK_STRING, CK_SIZE, CK_POSREAL, CK_POSINT };

// Exactly one of the three member pointers is set, and the kind chooses which. The int pointer
// serves CK_INT, CK_POSINT, CK_FLAG and CK_SIZE; the double pointer serves CK_REAL and CK_POSREAL;
// the string pointer serves CK_STRING. conf_readKey dereferences only the pointer its kind
// implies.
struct ConfKey {
   const char* key;
   ConfKind kind;
   int Config::* i;
   double Config::* d;
   std::string Config::* s;
};

// #name makes the Lua global's name equal to the Config field's name, so renaming one means
// renaming the other. A macro whose pointer type does not match the field's type fails to compile.
#define KI(name) {#name, CK_INT, &Config::name, nullptr, nullptr}
#define KPI(name) {#name, CK_POSINT, &Config::name, nullptr, nullptr}
#define KF(name) {#name, CK_FLAG, &Config::name, nullptr, nullptr}
#define KZ(name) {#name, CK_SIZE, &Config::name, nullptr, nullptr}
#define KR(name) {#name, CK_REAL, nullptr, &Config::name, nullptr}
#define KPR(name) {#name, CK_POSREAL, nullptr, &Config::name, nullptr}
#define KS(name) {#name, CK_STRING, nullptr, nullptr, &Config::name}

// Every key but "joystick", in the order of the file.
static const ConfKey conf_keys[] = {
   KS(data),
   KS(language),
   KI(doubletap_afterburn),
   KI(rightclick_follow),
   KI(fsaa),
   KF(vsync),
   KZ(width),
   KZ(height),
   KPR(scalefactor),
   KPR(nebu_scale),
   KF(fullscreen),
   KF(modesetting),
   KF(resizable),
   KF(borderless),
   KF(minimize),
   KF(colorblind),
   KI(colorblind_mode),
   KR(bg_brightness),
   KR(gamma_correction),
   KF(showfps),
   KI(maxfps),
   KF(showpause),
   KF(al_efx),
   KF(nosound),
   KR(volume),
   KR(sound),
   KR(music),
   KR(map_overlay_opacity),
   KR(dt_mod),
   KI(repeat_delay),
   KI(repeat_freq),
   KF(zoom_manual),
   KPR(zoom_far),
   KPR(zoom_near),
   KR(zoom_speed),
   KR(zoom_stars),
   KPI(font_size_console),
   KPI(font_size_intro),
   KPI(font_size_def),
   KPI(font_size_small),
   KR(compression_velocity),
   KR(compression_mult),
   KF(redirect_file),
   KF(save_compress),
   KR(mouse_doubleclick),
   KR(autonav_abort),
   KF(autonav_ignore_passive),
   KF(devmode),
   KF(devautosave),
   KF(conf_nosave),
   KF(fpu_except),
   KS(dev_save_sys),
   KS(dev_save_map),
   KS(dev_save_asset),
};

// Takes the value on top of the stack for one key (the value stays on the stack).
static void conf_readKey(lua_State* L, const ConfKey& k) {
   // A value of the wrong Lua type, nil included, leaves the setting unchanged without a warning.
   // A key missing from the file therefore keeps its default.
   int t = lua_type(L, -1);
   switch (k.kind) {
   case CK_STRING:
      // Numbers are taken as their Lua text, so data = 5 becomes "5". The length is used so that
      // the whole Lua string is copied, embedded zero bytes included.
      if (t == LUA_TSTRING || t == LUA_TNUMBER) {
         size_t len;
         const char* s = lua_tolstring(L, -1, &len);
         conf.*k.s = std::string(s, len);
         // An empty language is a choice (no translation), unlike no language.
         if (k.s == &Config::language)
            conf.language_off = (len == 0);
      }
      break;
   case CK_INT:
      if (t == LUA_TNUMBER)
         conf.*k.i = conf_toInt(lua_tonumber(L, -1));
      break;
   case CK_POSINT:
      if (t == LUA_TNUMBER) {
         double v = lua_tonumber(L, -1);
         // The value is checked after truncation, so 0.5 is refused while 1.9 gives 1.
         if (std::isfinite(v) && conf_toInt(v) >= 1)
            conf.*k.i = conf_toInt(v);
         else
            WARN(_("Invalid value %g for '%s': keeping %d"), v, k.key, conf.*k.i);
      }
      break;
   case CK_REAL:
      if (t == LUA_TNUMBER)
         conf.*k.d = lua_tonumber(L, -1);
      break;
   case CK_POSREAL:
      if (t == LUA_TNUMBER) {
         double v = lua_tonumber(L, -1);
         if (conf_checkPositive(k.key, v, conf.*k.d))
            conf.*k.d = v;
      }
      break;
   case CK_FLAG:
      if (t == LUA_TNUMBER)
         conf.*k.i = (lua_tonumber(L, -1) != 0.);
      else if (t != LUA_TNIL)
         conf.*k.i = lua_toboolean(L, -1);
      break;
   case CK_SIZE:
      if (t == LUA_TNUMBER) {
         double v = lua_tonumber(L, -1);
         // Not-a-number and the infinities become -1, which conf_checkSize refuses. Other values
         // are clamped to ±1e12 before the conversion. A 0 is skipped silently, so width = 0 keeps
         // the desktop-derived size and leaves explicit_size alone, while width = 1920.7 stores
         // 1920 and marks the size explicit.
         long n = std::isfinite(v) ? (long)std::clamp(v, -1e12, 1e12) : -1;
         if (n != 0 && conf_checkSize(k.key, n, conf.*k.i)) {
            conf.*k.i = (int)n;
            conf.explicit_size = 1;
         }
      }
      break;
   }
}

// A real setting clamped to [lo, hi]; not-a-number keeps the previous value.
static void conf_clamp(const char* what, double* v, double prev, double lo, double hi) {
   // Only not-a-number falls back to prev; the infinities are clamped like any other value. With
   // dt_mod, 5 gives 1 and 0.1 gives 0.25.
   if (std::isnan(*v)) {
      WARN(_("Invalid value %g for '%s': keeping %g"), *v, what, prev);
      *v = prev;
   }
   *v = std::clamp(*v, lo, hi);
}

struct ConfWord {
   const char* word;
   unsigned int value;
};
// conf_writeBinding indexes this table by KeybindType, so the entries must stay in the enum's
// order, starting with KEYBIND_NULL at index 0.
static const ConfWord conf_types[] = {
   {"null", KEYBIND_NULL},           {"keyboard", KEYBIND_KEYBOARD},   {"jaxispos", KEYBIND_JAXISPOS},
   {"jaxisneg", KEYBIND_JAXISNEG},   {"jbutton", KEYBIND_JBUTTON},     {"jhat_up", KEYBIND_JHAT_UP},
   {"jhat_down", KEYBIND_JHAT_DOWN}, {"jhat_left", KEYBIND_JHAT_LEFT}, {"jhat_right", KEYBIND_JHAT_RIGHT},
};
// Looked up by word when reading; conf_modWord maps the values back to the same words when
// writing.
static const ConfWord conf_mods[] = {
   {"none", MOD_NONE}, {"shift", MOD_SHIFT}, {"ctrl", MOD_CTRL},
   {"alt", MOD_ALT},   {"meta", MOD_META},   {"any", MOD_ANY},
};

static const ConfWord* conf_findWord(const ConfWord* table, size_t n, const char* word) {
   for (size_t i = 0; i < n; i++)
      if (strcmp(table[i].word, word) == 0)
         return &table[i];
   return nullptr;
}

// Reads the binding table on top of the stack for one command.
static void conf_readKeybind(lua_State* L, const char* command) {
   // The type defaults to "null", which is in conf_types, so a table without a usable type clears
   // the binding after its warning.
   std::string type = "null";
   lua_getfield(L, -1, "type");
   if (lua_isnil(L, -1))
      WARN_IN("conf_loadConfig", _("Found keybind with no type field!"));
   else if (lua_type(L, -1) != LUA_TSTRING)
      WARN_IN("conf_loadConfig", _("Found keybind with invalid type field!"));
   else
      type = lua_tostring(L, -1);
   lua_pop(L, 1);

   // A number is taken as the key code itself, and a string goes through input_keyConv. A missing
   // key stays 0, which is refused below for keyboard bindings only.
   int key = 0;
   lua_getfield(L, -1, "key");
   if (lua_type(L, -1) == LUA_TNUMBER)
      key = conf_toInt(lua_tonumber(L, -1));
   else if (lua_type(L, -1) == LUA_TSTRING)
      key = input_keyConv(lua_tostring(L, -1));
   else if (lua_isnil(L, -1))
      WARN_IN("conf_loadConfig", _("Found keybind with no key field!"));
   else
      WARN_IN("conf_loadConfig", _("Found keybind with invalid key field!"));
   lua_pop(L, 1);

   // A mod that is not a string is ignored without a warning and ends up as MOD_NONE.
   std::string mod;
   lua_getfield(L, -1, "mod");
   if (lua_type(L, -1) == LUA_TSTRING)
      mod = lua_tostring(L, -1);
   lua_pop(L, 1);

   // An unknown type or a keyboard key of 0 returns before input_setKeybind, so the binding from
   // the defaults stays.
   const ConfWord* t = conf_findWord(conf_types, sizeof(conf_types) / sizeof(conf_types[0]), type.c_str());
   if (t == nullptr) {
      WARN_IN("conf_loadConfig", _("Unknown keybinding of type %s"), type.c_str());
      return;
   }
   if (t->value == KEYBIND_KEYBOARD && key == 0) {
      WARN_IN("conf_loadConfig", _("Keybind for '%s' is invalid"), command);
      return;
   }
   // An unknown mod word warns, but the binding is still made, with MOD_NONE.
   unsigned int mask = MOD_NONE;
   if (!mod.empty()) {
      const ConfWord* m = conf_findWord(conf_mods, sizeof(conf_mods) / sizeof(conf_mods[0]), mod.c_str());
      if (m == nullptr)
         WARN_IN("conf_loadConfig", _("Unknown keybinding mod of type %s"), mod.c_str());
      else
         mask = m->value;
   }
   input_setKeybind(command, static_cast<KeybindType>(t->value), key, mask);
}

void conf_loadConfig(const char* path) {
   size_t len;
   // An unreadable file is recorded in conf_failedPath, so conf_saveConfig will not overwrite it
   // at exit.
   char* buf = vfile_readFile(&len, path);
   if (buf == nullptr) {
      conf_failedPath = path;
      return;
   }
   lua_State* L = velkL;
   // The chunk's result or its error message is left on the stack. Going back to this height
   // clears it on both paths.
   int top = lua_gettop(L);
   // Each file gets a new environment, so globals from one read cannot appear in the next.
   vlua_env env = vlua_newEnv(0);
   int err = vlua_dobufenv(env, buf, len, path);
   free(buf);
   if (err != 0) {
      WARN(_("Config file '%s' has invalid syntax:"), path);
      WARN("   %s", lua_tostring(L, -1));
      conf_failedPath = path;
      lua_settop(L, top);
      vlua_freeEnv(env);
      return;
   }
   // A later successful read of the same path clears the failure mark, and saving to that path is
   // allowed again.
   lua_settop(L, top);
   conf_failedPath.clear();

   // vlua_getenv pushes exactly one value (nil when the global is absent); conf_readKey leaves it
   // on the stack and the pop balances it.
   for (const ConfKey& k : conf_keys) {
      vlua_getenv(env, k.key);
      conf_readKey(L, k);
      lua_pop(L, 1);
   }
   // A number selects by index and a string selects by name. Any other value, nil included, leaves
   // both fields as they were.
   vlua_getenv(env, "joystick");
   if (lua_type(L, -1) == LUA_TNUMBER)
      conf.joystick_index = conf_toInt(lua_tonumber(L, -1));
   else if (lua_type(L, -1) == LUA_TSTRING)
      conf.joystick_name = lua_tostring(L, -1);
   lua_pop(L, 1);

   // Not-a-number falls back to the defaults written here, not to the value held before this file
   // was read.
   conf_clamp("map_overlay_opacity", &conf.map_overlay_opacity, 0.55, 0., 1.);
   conf_clamp("dt_mod", &conf.dt_mod, 1., 0.25, 1.);

   // keybind_info ends with an entry whose name is null. The string "none" clears a command's
   // binding with MOD_ANY; any other string is ignored, and a table is parsed in full.
   for (int i = 0; keybind_info[i].name != nullptr; i++) {
      const char* command = keybind_info[i].name;
      vlua_getenv(env, command);
      if (lua_type(L, -1) == LUA_TSTRING) {
         if (strcmp(lua_tostring(L, -1), "none") == 0)
            input_setKeybind(command, KEYBIND_NULL, 0, MOD_ANY);
      } else if (lua_istable(L, -1))
         conf_readKeybind(L, command);
      lua_pop(L, 1);
   }

   lua_settop(L, top);
   vlua_freeEnv(env);
}

void conf_loadDatapath(const char* path) {
   // Only a regular file is read. A missing file or a folder leaves conf.datapath untouched, and
   // so does a chunk that fails to run, without a warning.
   struct stat st;
   if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
      return;
   FILE* f = fopen(path, "rb");
   if (f == nullptr)
      return;
   std::string text;
   char chunk[4096];
   size_t n;
   while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
      text.append(chunk, n);
   fclose(f);

   lua_State* L = velkL;
   int top = lua_gettop(L);
   vlua_env env = vlua_newEnv(0);
   if (vlua_dobufenv(env, text.data(), text.size(), path) == 0) {
      vlua_getenv(env, "datapath");
      // Only the "datapath" global is taken from this file; a number is accepted and stored as its
      // Lua text.
      if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
         conf.datapath = lua_tostring(L, -1);
   }
   lua_settop(L, top);
   vlua_freeEnv(env);
}

const char* conf_configFile(void) {
   // An empty path means there is no usable configuration directory (its path was
   // refused as too long): the configuration is then neither read nor written.
   static std::string path;
   // The string is rebuilt on each call, so the pointer returned is valid only until the next
   // call.
   const char* dir = vfile_configPath();
   path = (dir != nullptr) ? std::string(dir) + "conf.lua" : std::string();
   return path.c_str();
}

void conf_loadUserConfig(void) {
   const char* dir = vfile_configPath();
   if (dir == nullptr)
      return;
   // Failing to make the folder only warns; the touch or the read below then reports nothing more.
   if (vfile_dirMakeExist(dir) != 0)
      WARN_IN("SDL_main", _("Unable to create config directory '%s'"), dir);
   const char* file = conf_configFile();
   // On a first run the file is only created empty, and the defaults stay. conf_saveConfig fills
   // it at exit, since an existing file without markers is kept as the tail.
   if (!file_exists(file))
      vfile_touch(file);
   else
      conf_loadConfig(file);
}

/*
 * Writing conf.lua.
 */

std::string quoteLuaString(const char* text) {
   if (text == nullptr)
      return "nil";
   std::string out = "\"";
   // Reading unsigned bytes keeps those above 127 positive, so UTF-8 is not caught by the
   // control-byte test. A byte 1 followed by the digit '2' is written \0012 and reads back as two
   // bytes; \12 would read back as byte 12.
   for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
      switch (*p) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
         // Other control bytes as decimal escapes (three digits, so a digit that
         // follows cannot join them); every other byte, UTF-8 included, as is.
         if (*p < 32 || *p == 127) {
            char esc[8];
            snprintf(esc, sizeof(esc), "\\%03u", (unsigned)*p);
            out += esc;
         } else
            out += (char)*p;
      }
   }
   out += '"';
   return out;
}

// A real number that reads back exactly: six decimals when they are exact,
// otherwise the shortest form that round-trips (Lua has no literal for NaN or
// the infinities, so those are written as expressions).
static std::string conf_real(double v) {
   // Examples: 0.55 prints "0.550000", which reads back equal and is kept. 0.1234567 loses digits
   // under %f and ends as "0.1234567" under %g. 1e20 skips %f and becomes "1e+20".
   if (std::isnan(v))
      return "0/0";
   if (std::isinf(v))
      return v > 0 ? "1/0" : "-1/0";
   char b[64];
   snprintf(b, sizeof(b), "%f", v);
   // The 1e15 bound keeps the %f text well inside the 64-byte buffer; larger magnitudes go
   // straight to %g.
   if (std::fabs(v) < 1e15 && strtod(b, nullptr) == v)
      return b;
   // Seventeen significant digits always round-trip a double, so the loop finds a form by the last
   // precision.
   for (int prec = 1; prec <= 17; prec++) {
      snprintf(b, sizeof(b), "%.*g", prec, v);
      if (strtod(b, nullptr) == v)
         break;
   }
   return b;
}

namespace {
// The generated section being built.
struct ConfWriter {
   std::string out;

   // One comment line per line of the (translated) text: a translation with a
   // line break must not spill text out of the comment.
   void comment(const char* text) {
      // An empty text still produces one "-- " line, so each binding gets exactly one description
      // line even when it has no description.
      const char* p = text;
      for (;;) {
         const char* nl = strchr(p, '\n');
         out += "-- ";
         out.append(p, nl ? (size_t)(nl - p) : strlen(p));
         out += '\n';
         if (nl == nullptr)
            break;
         p = nl + 1;
      }
   }
   // `fmt` is a whole translated comment line ("-- ...\n"); its marks are taken
   // off so that comment() writes it, whatever the translation did with them.
   void commentf(const char* fmt, int a, int b = 0) {
      char buf[512];
      snprintf(buf, sizeof(buf), fmt, a, b);
      std::string line = buf;
      // "-- Console default: 10\n" becomes "Console default: 10", and comment() adds the marker
      // and the line break back.
      if (line.rfind("-- ", 0) == 0)
         line.erase(0, 3);
      if (!line.empty() && line.back() == '\n')
         line.pop_back();
      comment(line.c_str());
   }
   void blank(int n = 1) { out.append((size_t)n, '\n'); }
   // The value must already be Lua source text; the helpers below produce it.
   void raw(const char* key, const std::string& value) {
      out += key;
      out += " = ";
      out += value;
      out += '\n';
   }
   void i(const char* key, int v) { raw(key, std::to_string(v)); }
   void r(const char* key, double v) { raw(key, conf_real(v)); }
   void f(const char* key, int v) { raw(key, v ? "true" : "false"); }
   // An empty string is written as nil, which conf_readKey skips, so an empty setting reads back
   // as its default.
   void s(const char* key, const std::string& v) { raw(key, v.empty() ? "nil" : quoteLuaString(v.c_str())); }
};
} // namespace

static const char* conf_modWord(unsigned int mod) {
   // A mask that is not exactly one of these values is written as "none".
   switch (mod) {
   case MOD_SHIFT: return "shift";
   case MOD_CTRL: return "ctrl";
   case MOD_ALT: return "alt";
   case MOD_META: return "meta";
   case MOD_ANY: return "any";
   default: return "none";
   }
}

static void conf_writeBinding(ConfWriter& w, const char* command) {
   KeybindType type;
   unsigned int mod;
   int key = input_getKeybind(command, &type, &mod);
   // Out-of-range types and keyboard bindings without a key are written as "none", which
   // conf_loadConfig reads back as a cleared binding with MOD_ANY.
   if (type <= KEYBIND_NULL || type > KEYBIND_JHAT_RIGHT || (type == KEYBIND_KEYBOARD && key == 0)) {
      w.raw(command, quoteLuaString("none"));
      return;
   }
   std::string keytext;
   if (type == KEYBIND_KEYBOARD) {
      // The name only when it reads back to the same key; else the code.
      const char* name = SDL_GetKeyName(key);
      if (name != nullptr && name[0] != '\0' && SDL_GetKeyFromName(name) == key)
         keytext = quoteLuaString(name);
      else
         keytext = std::to_string(key);
   } else
      keytext = std::to_string(key);
   char buf[128];
   // The index into conf_types relies on the check above, which keeps type between 1 and
   // KEYBIND_JHAT_RIGHT.
   snprintf(buf, sizeof(buf), "{ type = \"%s\", mod = \"%s\", key = ", conf_types[type].word, conf_modWord(mod));
   w.raw(command, buf + keytext + " }");
}

static std::string conf_generatedSection(void) {
   // Every key of conf_keys and "joystick" is written, in the same order, so a saved file reads
   // back to the same settings.
   ConfWriter w;
   w.out += CONF_START_MARKER "\n";
   w.comment(_("The contents of this section will be rewritten by Corvane!"));
   w.blank();

   w.comment(_("The location of Corvane's data pack, usually called 'vdata'"));
   w.s("data", conf.data);
   w.blank();
   w.comment(_("Language to use. Set to the two character identifier to the language (e.g., \"en\" for English), "
               "and nil for autodetect."));
   // An empty language written as nil would mean autodetect on the next read. Writing "" keeps the
   // choice of no translation.
   if (conf.language.empty() && conf.language_off)
      w.raw("language", "\"\"");
   else
      w.s("language", conf.language);
   w.blank();
   w.comment(_("Whether double-tapping thrust starts afterburn"));
   w.i("doubletap_afterburn", conf.doubletap_afterburn);
   w.blank();
   w.comment(_("Whether right-clicking a pilot follows them"));
   w.i("rightclick_follow", conf.rightclick_follow);
   w.blank();
   w.comment(_("The factor to use in Full-Scene Anti-Aliasing"));
   w.comment(_("Anything lower than 2 will simply disable FSAA"));
   w.i("fsaa", conf.fsaa);
   w.blank();
   w.comment(_("Synchronize framebuffer updates with the vertical blanking interval"));
   w.f("vsync", conf.vsync);
   w.blank();
   w.comment(_("The window size or screen resolution"));
   w.comment(_("Set both of these to 0 to make Corvane try the desktop resolution"));
   // Zero unless the size came from conf.lua or the command line, so a size taken from the desktop
   // is measured again on the next run.
   w.i("width", conf.explicit_size ? conf.width : 0);
   w.i("height", conf.explicit_size ? conf.height : 0);
   w.blank();
   w.comment(_("Factor used to divide the above resolution with"));
   w.comment(_("This is used to lower the rendering resolution, and scale to the above"));
   w.r("scalefactor", conf.scalefactor);
   w.blank();
   w.comment(_("Scale factor for rendered nebula backgrounds."));
   w.comment(_("Larger values can save time but lead to a blurrier appearance."));
   w.r("nebu_scale", conf.nebu_scale);
   w.blank();
   w.comment(_("Run Corvane in full-screen mode"));
   w.f("fullscreen", conf.fullscreen);
   w.blank();
   w.comment(_("Use video modesetting when fullscreen is enabled"));
   w.f("modesetting", conf.modesetting);
   w.blank();
   w.comment(_("Allow resizing the window"));
   w.f("resizable", conf.resizable);
   w.blank();
   w.comment(_("Disable window decorations. Use with care and know the keyboard controls to quit and toggle "
               "fullscreen."));
   w.f("borderless", conf.borderless);
   w.blank();
   w.comment(_("Minimize on focus loss"));
   w.f("minimize", conf.minimize);
   w.blank();
   w.comment(_("Colorblind simulation toggle"));
   w.f("colorblind", conf.colorblind);
   w.blank();
   w.commentf(_("-- Colorblind simulation mode (%d\xE2\x80\x93%d)\n"), 0, 7);
   w.i("colorblind_mode", conf.colorblind_mode);
   w.blank();
   w.comment(_("Background brightness. 1 is normal brightness while setting it to 0 would make the backgrounds "
               "pitch black."));
   w.r("bg_brightness", conf.bg_brightness);
   w.blank();
   w.comment(_("Gamma correction parameter. A value of 1 disables it (no curve)."));
   w.r("gamma_correction", conf.gamma_correction);
   w.blank();
   w.comment(_("Display a frame rate counter"));
   w.f("showfps", conf.showfps);
   w.blank();
   w.comment(_("Limit the rendering frame rate"));
   w.i("maxfps", conf.maxfps);
   w.blank();
   w.comment(_("Show 'PAUSED' on screen while paused"));
   w.f("showpause", conf.showpause);
   w.blank();
   w.comment(_("Enables EFX extension for OpenAL backend."));
   w.f("al_efx", conf.al_efx);
   w.blank();
   w.comment(_("Disable all sound"));
   w.f("nosound", conf.nosound);
   w.blank();
   w.comment(_("Master volume, between 0.0 and 1.0"));
   w.r("volume", conf.volume);
   w.blank();
   w.comment(_("Volume of sound effects and music, between 0.0 and 1.0"));
   w.r("sound", conf.sound);
   w.r("music", conf.music);
   w.blank();
   w.comment(_("The name or numeric index of the joystick to use"));
   w.comment(_("Setting this to nil disables the joystick support"));
   // A name takes precedence over an index, and an index below 0 is written as nil.
   if (!conf.joystick_name.empty())
      w.s("joystick", conf.joystick_name);
   else if (conf.joystick_index < 0)
      w.raw("joystick", "nil");
   else
      w.i("joystick", conf.joystick_index);
   w.blank();
   w.comment(_("Opacity fraction (0-1) for the overlay map."));
   w.r("map_overlay_opacity", conf.map_overlay_opacity);
   w.blank();
   w.comment(_("Global speed modifier percentage."));
   w.r("dt_mod", conf.dt_mod);
   w.blank();
   w.comment(_("Delay in ms before starting to repeat (0 disables)"));
   w.i("repeat_delay", conf.repeat_delay);
   w.comment(_("Delay in ms between repeats once it starts to repeat"));
   w.i("repeat_freq", conf.repeat_freq);
   w.blank();
   w.comment(_("Minimum and maximum zoom factor to use in-game"));
   w.comment(_("At 1.0, no sprites are scaled"));
   w.comment(_("zoom_far should be less then zoom_near"));
   w.f("zoom_manual", conf.zoom_manual);
   w.r("zoom_far", conf.zoom_far);
   w.r("zoom_near", conf.zoom_near);
   w.blank();
   w.comment(_("Zooming speed in factor increments per second"));
   w.r("zoom_speed", conf.zoom_speed);
   w.blank();
   w.comment(_("Zooming modulation factor for the starry background"));
   w.r("zoom_stars", conf.zoom_stars);
   w.blank();
   w.comment(_("Font sizes (in pixels) for Corvane"));
   w.comment(_("Warning, setting to other than the default can cause visual glitches!"));
   // These defaults repeat the values that conf_setDefaults sets.
   w.commentf(_("-- Console default: %d\n"), 10);
   w.i("font_size_console", conf.font_size_console);
   w.commentf(_("-- Intro default: %d\n"), 18);
   w.i("font_size_intro", conf.font_size_intro);
   w.commentf(_("-- Default size: %d\n"), 14);
   w.i("font_size_def", conf.font_size_def);
   w.commentf(_("-- Small size: %d\n"), 11);
   w.i("font_size_small", conf.font_size_small);
   w.comment(_("Sets the velocity (px/s) to compress up to when time compression is enabled."));
   w.r("compression_velocity", conf.compression_velocity);
   w.blank();
   w.comment(_("Sets the multiplier to compress up to when time compression is enabled."));
   w.r("compression_mult", conf.compression_mult);
   w.blank();
   w.comment(_("Redirects log and error output to files"));
   w.f("redirect_file", conf.redirect_file);
   w.blank();
   w.comment(_("Enables compression on saved games"));
   w.f("save_compress", conf.save_compress);
   w.blank();
   w.comment(_("Maximum interval to count as a double-click (0 disables)."));
   w.r("mouse_doubleclick", conf.mouse_doubleclick);
   w.blank();
   w.comment(_("Condition under which autonav time compression stops."));
   w.r("autonav_abort", conf.autonav_abort);
   w.blank();
   w.comment(_("Whether to have autonav ignore passive enemies."));
   w.f("autonav_ignore_passive", conf.autonav_ignore_passive);
   w.blank();
   w.comment(_("Enables developer mode (universe editor and the likes)"));
   w.f("devmode", conf.devmode);
   w.blank();
   w.comment(_("Automatic saving for when using the universe editor whenever an edit is done"));
   w.f("devautosave", conf.devautosave);
   w.blank();
   w.comment(_("Save the config every time game exits (rewriting this bit)"));
   // Written as a number; conf_readKey reads it back as a flag, 0 or 1.
   w.i("conf_nosave", conf.conf_nosave);
   w.blank();
   w.comment(_("Enables FPU exceptions - only works on DEBUG builds"));
   w.f("fpu_except", conf.fpu_except);
   w.blank();
   w.comment(_("Paths for saving different files from the editor"));
   w.s("dev_save_sys", conf.dev_save_sys);
   w.s("dev_save_map", conf.dev_save_map);
   w.s("dev_save_asset", conf.dev_save_asset);
   w.blank(2);

   w.comment(_("Keybindings"));
   w.blank();
   // Each binding is preceded by its description as one comment line.
   for (int i = 0; keybind_info[i].name != nullptr; i++) {
      const char* desc = input_getKeybindDescription(keybind_info[i].name);
      w.comment(desc != nullptr ? desc : "");
      conf_writeBinding(w, keybind_info[i].name);
   }
   w.blank();
   w.out += CONF_END_MARKER "\n";
   return w.out;
}

// Position of a marker line (at the start of a line, ending in "\n" or "\r\n")
// at or after `from`; *len gets the length of the whole line.
static size_t conf_findMarker(const std::string& text, const char* marker, size_t from, size_t* len) {
   // Marker text in the middle of a line, or followed by more text on its line, is passed over. A
   // marker on the file's last line without a line break is not found.
   size_t mlen = strlen(marker);
   for (size_t pos = text.find(marker, from); pos != std::string::npos; pos = text.find(marker, pos + 1)) {
      if (pos > 0 && text[pos - 1] != '\n')
         continue;
      size_t e = pos + mlen;
      if (e < text.size() && text[e] == '\n') {
         *len = mlen + 1;
         return pos;
      }
      if (e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n') {
         *len = mlen + 2;
         return pos;
      }
   }
   return std::string::npos;
}

// The file a path names once its symbolic links are followed (the path itself
// when it is no link); for a link to nowhere, the file it would make.
static std::string conf_linkTarget(const char* path) {
   std::string p = path;
   // A relative link is resolved against the folder of the link itself. A chain longer than 40
   // hops returns where it stopped.
   for (int hops = 0; hops < 40; hops++) {  // the system's own limit on link chains
      struct stat st;
      if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
         return p;
      // The buffer is sized from the link's recorded length and is never below PATH_MAX. The extra
      // byte lets a result that fills the buffer be recognised as cut short.
      std::vector<char> buf(static_cast<size_t>(std::max<off_t>(st.st_size, PATH_MAX)) + 1);
      ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
      if (n <= 0 || static_cast<size_t>(n) >= buf.size())
         return p;
      std::string to(buf.data(), static_cast<size_t>(n));
      // n is above 0 here, so the first character exists.
      if (to[0] != '/') {
         size_t slash = p.rfind('/');
         to = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + to;
      }
      p = to;
   }
   return p;
}

// The backup holds the whole old file: it is given the file's permissions
// before the copy fills it, so a private conf.lua has no readable copy.
static void conf_prepareBackup(const char* path, const char* backup) {
   struct stat st;
   if (stat(path, &st) != 0)
      return;
   // The backup is made owner-only first and only then given the source's mode, so it is never
   // more open than the original. An existing backup file is opened as it is and has its mode
   // reset the same way.
   int fd = open(backup, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
   if (fd < 0)
      return;  // the copy reports what is wrong
   // A failed chmod only warns; the copy still goes ahead.
   if (fchmod(fd, st.st_mode & 07777) != 0)
      WARN_IN("conf_saveConfig", _("Unable to set the permissions of '%s': %s"), backup, strerror(errno));
   close(fd);
}

// Writes can be partial, so the loop continues until all of the text is out. An interrupted call
// is retried, and a zero-byte write is taken as failure.
static int conf_writeAll(int fd, const std::string& text) {
   size_t done = 0;
   while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         return -1;
      done += static_cast<size_t>(n);
   }
   return 0;
}

// Writes the new conf.lua. It goes to a temporary file beside the real file (the
// target of a link, so the link stays a link), with the real file's mode, and is
// renamed over it: the file is replaced whole or not at all. Where no file can
// be made beside it or the rename is refused (a bind-mounted file, a folder the
// user may not write to), the file is written in place: the backup is made.
static int conf_writeText(const char* path, const std::string& text) {
   std::string target = conf_linkTarget(path);
   std::string tmp = target + ".tmp";
   struct stat st;
   bool existed = stat(target.c_str(), &st) == 0;

   // O_EXCL then makes the open fail, rather than reuse a file that appeared at that name in
   // between.
   unlink(tmp.c_str());  // a leftover of a run that died while writing
   // Without an old file, the usual 0666 applies, filtered by the umask. With one, the file starts
   // owner-only and then takes the old mode.
   int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
   if (fd >= 0) {
      if (existed) {
         (void)!fchown(fd, st.st_uid, st.st_gid);  // only where allowed; the mode matters more
         fchmod(fd, st.st_mode & 07777);
      }
      // fsync runs before the rename, so the name is never moved onto contents that are not yet on
      // disk.
      if (conf_writeAll(fd, text) != 0 || fsync(fd) != 0) {
         // Nothing is written in place either: it would fail the same way.
         WARN_IN("conf_saveConfig", _("Error occurred while writing '%s': %s"), tmp.c_str(), strerror(errno));
         close(fd);
         unlink(tmp.c_str());
         return -1;
      }
      if (close(fd) != 0) {
         WARN_IN("conf_saveConfig", _("Error occurred while closing '%s': %s"), tmp.c_str(), strerror(errno));
         unlink(tmp.c_str());
         return -1;
      }
      // The temporary file is in the same folder as the target, so rename replaces the target in
      // one step.
      if (rename(tmp.c_str(), target.c_str()) == 0)
         return 0;
      int err = errno;
      unlink(tmp.c_str());
      LOG(_("'%s' cannot be replaced (%s); writing it in place."), target.c_str(), strerror(err));
   } else {
      LOG(_("No file can be made beside '%s' (%s); writing it in place."), target.c_str(), strerror(errno));
   }

   // O_TRUNC empties the old contents as soon as this open succeeds. conf_saveConfig has therefore
   // made the backup before it calls this.
   fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
   if (fd < 0) {
      WARN_IN("conf_saveConfig", _("Error occurred while opening '%s': %s"), target.c_str(), strerror(errno));
      return -1;
   }
   int ret = conf_writeAll(fd, text);
   if (ret != 0)
      WARN_IN("conf_saveConfig", _("Error occurred while writing '%s': %s"), target.c_str(), strerror(errno));
   // A failed close also counts as a failed write.
   if (close(fd) != 0)
      ret = -1;
   return ret;
}

void conf_saveConfig(const char* path) {
   // An empty path is what conf_configFile returns when there is no configuration folder.
   if (conf.conf_nosave || path == nullptr || path[0] == '\0')
      return;
   if (!conf_failedPath.empty() && conf_failedPath == path) {
      WARN(_("Not saving configuration: '%s' could not be read at start-up and is left as it is."), path);
      return;
   }

   std::string head, tail;
   std::string backup = std::string(path) + ".backup";
   if (file_exists(path)) {
      size_t len;
      char* buf = vfile_readFile(&len, path);
      if (buf == nullptr) {
         WARN(_("Not saving configuration."));
         return;
      }
      std::string old(buf, len);
      free(buf);
      size_t slen, elen;
      // Without a start marker, the whole old file becomes the tail. The new section then goes on
      // top, and the user's own assignments, run after it, still override the generated ones on
      // each read.
      size_t start = conf_findMarker(old, CONF_START_MARKER, 0, &slen);
      if (start == std::string::npos)
         tail = old;
      else {
         head = old.substr(0, start);
         // The end marker is searched for only after the start line, so an end line placed before
         // it is left in the head.
         size_t end = conf_findMarker(old, CONF_END_MARKER, start + slen, &elen);
         if (end != std::string::npos)
            tail = old.substr(end + elen);
         else {
            // Everything after the start is taken as the old section: kept, an
            // old generated setting there would override the new one on every
            // later read. The backup keeps the whole old file.
            WARN(_("'%s' has no end of the generated section; the text after its start is replaced (the old file "
                   "is kept in '%s')."),
                 path, backup.c_str());
         }
      }
      // The backup is made before any write, and saving stops if the copy fails.
      conf_prepareBackup(path, backup.c_str());
      if (vfile_copyIfExists(path, backup.c_str()) != 0) {
         WARN(_("Not saving configuration."));
         return;
      }
   } else {
      // A new file gets a short heading above the section and no tail.
      head = std::string("-- ") + _("Corvane configuration file") + "\n\n";
   }

   std::string text = head + conf_generatedSection() + tail;
   if (conf_writeText(path, text) != 0)
      WARN(_("Failed to write configuration!  You'll most likely have to restore it by copying your backup "
             "configuration over your current configuration."));
}

/*
 * Command line.
 */

void conf_printUsage(const char* argv0) {
   LOG(_("Usage: %s [OPTIONS] [DATA]"), argv0);
   LOG(_("Options are:"));
   LOG(_("   -f, --fullscreen      activate fullscreen"));
   LOG(_("   -F n, --fps n         limit frames per second to n"));
   LOG(_("   -V, --vsync           enable vsync"));
   LOG(_("   -W n                  set width to n"));
   LOG(_("   -H n                  set height to n"));
   LOG(_("   -j n, --joystick n    use joystick n"));
   LOG(_("   -J s, --Joystick s    use joystick whose name contains s"));
   LOG(_("   -M, --mute            disables sound"));
   LOG(_("   -S, --sound           forces sound"));
   LOG(_("   -m f, --mvol f        sets the music volume to f"));
   LOG(_("   -s f, --svol f        sets the sound volume to f"));
   LOG(_("   -d, --datapath        adds a new datapath to be mounted (i.e., appends it to the search path for game "
         "assets)"));
   LOG(_("   -X, --scale           defines the scale factor"));
   LOG(_("   -h, --help            display this message and exit"));
   LOG(_("   -v, --version         print the version and exit"));
}

// Whole-text number parsing: a value that is not entirely a number is refused
// with a warning and the option is skipped.
static int cli_int(const char* opt, const char* text, int* out) {
   // "60fps", an empty text and values beyond the int range (strtol sets ERANGE, or the value is
   // outside INT_MIN..INT_MAX) are all refused.
   char* end;
   errno = 0;
   long v = strtol(text, &end, 10);
   if (end == text || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) {
      WARN(_("Option '%s' needs a whole number, not '%s'; ignoring it."), opt, text);
      return 0;
   }
   *out = (int)v;
   return 1;
}

// strtod accepts "inf" and "nan"; the finiteness test refuses them here.
static int cli_real(const char* opt, const char* text, double* out) {
   char* end;
   double v = strtod(text, &end);
   if (end == text || *end != '\0' || !std::isfinite(v)) {
      WARN(_("Option '%s' needs a number, not '%s'; ignoring it."), opt, text);
      return 0;
   }
   *out = v;
   return 1;
}

void conf_parseCLI(int argc, char** argv) {
   static const struct option long_options[] = {
      {"fullscreen", no_argument, nullptr, 'f'}, {"fps", required_argument, nullptr, 'F'},
      {"vsync", no_argument, nullptr, 'V'},      {"datapath", required_argument, nullptr, 'd'},
      {"joystick", required_argument, nullptr, 'j'}, {"Joystick", required_argument, nullptr, 'J'},
      {"width", required_argument, nullptr, 'W'},    {"height", required_argument, nullptr, 'H'},
      {"mute", no_argument, nullptr, 'M'},       {"sound", no_argument, nullptr, 'S'},
      {"mvol", required_argument, nullptr, 'm'}, {"svol", required_argument, nullptr, 's'},
      {"scale", required_argument, nullptr, 'X'}, {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},    {nullptr, 0, nullptr, 0},
   };
   // With GNU getopt, 0 also resets its internal state, so a command line can be parsed more than
   // once.
   optind = 0; // restart the scan from the first argument
   int c, n;
   double d;
   while ((c = getopt_long(argc, argv, "fF:Vd:j:J:W:H:MSm:s:X:Nhv", long_options, nullptr)) != -1) {
      switch (c) {
      case 'f': conf.fullscreen = 1; break;
      case 'F':
         if (cli_int("-F", optarg, &n))
            conf.maxfps = n;
         break;
      case 'V': conf.vsync = 1; break;
      case 'd':
         // The mount happens at once. The 1 appends the path to the end of the search path, so
         // earlier -d paths are searched first.
         if (!PHYSFS_mount(optarg, nullptr, 1))
            WARN(_("Unable to mount '%s': %s"), optarg, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
         break;
      case 'j':
         if (cli_int("-j", optarg, &n))
            conf.joystick_index = n;
         break;
      case 'J': conf.joystick_name = optarg; break;
      case 'W':
      case 'H':
         // Both options go through conf_checkSize and mark the size explicit, so a size given here
         // is written to conf.lua at exit.
         if (cli_int(c == 'W' ? "-W" : "-H", optarg, &n) &&
             conf_checkSize(c == 'W' ? "width" : "height", n, c == 'W' ? conf.width : conf.height)) {
            (c == 'W' ? conf.width : conf.height) = n;
            conf.explicit_size = 1;
         }
         break;
      case 'M': conf.nosound = 1; break;
      // -M and -S are applied in order, so the last of them on the line wins.
      case 'S': conf.nosound = 0; break;
      // The volumes need only be finite numbers; no range is checked here.
      case 'm':
         if (cli_real("-m", optarg, &d))
            conf.music = d;
         break;
      case 's':
         if (cli_real("-s", optarg, &d))
            conf.sound = d;
         break;
      case 'X':
         if (cli_real("-X", optarg, &d) && conf_checkPositive("scalefactor", d, conf.scalefactor))
            conf.scalefactor = d;
         break;
      case 'N': conf.data.clear(); break;
      case 'h':
         // The program as start-up saw it (inside a packaged image, the image's ARGV0).
         conf_printUsage(env.argv0 != nullptr ? env.argv0 : (argc > 0 ? argv[0] : "corvane"));
         exit(EXIT_SUCCESS);
      case 'v': exit(EXIT_SUCCESS);
      default: break; // getopt has printed its own diagnostic
      }
   }
   // Only the first argument left after the options is used as the data path, and any others are
   // ignored.
   if (optind < argc)
      conf.data = argv[optind];
}
