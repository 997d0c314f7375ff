// User settings: the one configuration record, its defaults, conf.lua (reading
// and writing back the generated section) and the command line.
#pragma once
#include <string>

// Every setting; flags are ints holding 0 or 1. An empty string means "none".
struct Config {
   std::string data;     // path of the data pack
   std::string datapath; // per-user directory override, set only by "datapath.lua"
   std::string language; // language list; none means the system language
   int language_off = 0; // an empty language was given ("" in conf.lua): no translation at all
   double mouse_doubleclick = 0.;
   int zoom_manual = 0;
   int doubletap_afterburn = 0;
   int rightclick_follow = 0;
   int save_compress = 0;
   double compression_velocity = 0.;
   double compression_mult = 0.;
   double dt_mod = 0.;
   double autonav_abort = 0.;
   int autonav_ignore_passive = 0;
   int width = 0;
   int height = 0;
   int explicit_size = 0; // a size came from conf.lua or the command line
   int resizable = 0;
   int borderless = 0;
   int fullscreen = 0;
   int modesetting = 0;
   int fsaa = 0;
   int vsync = 0;
   int minimize = 0;
   int colorblind = 0;
   int colorblind_mode = 0;
   int maxfps = 0;
   int showfps = 0;
   int showpause = 0;
   double scalefactor = 0.;
   double nebu_scale = 0.;
   double gamma_correction = 0.;
   double bg_brightness = 0.;
   double map_overlay_opacity = 0.;
   double zoom_far = 0.;
   double zoom_near = 0.;
   int nosound = 0;
   int al_efx = 0;
   double volume = 0.;
   double sound = 0.;
   double music = 0.;
   int joystick_index = 0;
   std::string joystick_name;
   int repeat_delay = 0;
   int repeat_freq = 0;
   double zoom_speed = 0.;
   double zoom_stars = 0.;
   int font_size_console = 0;
   int font_size_intro = 0;
   int font_size_def = 0;
   int font_size_small = 0;
   int conf_nosave = 0;
   int devmode = 0;
   int devautosave = 0;
   int redirect_file = 0;
   int fpu_except = 0;
   std::string dev_save_sys;
   std::string dev_save_asset;
   std::string dev_save_map;
};

extern Config conf;

// Built-in defaults, the default window size and the WASD key layout.
void conf_setDefaults(void);
// Reads conf.lua over the current settings and key bindings.
void conf_loadConfig(const char* path);
// Writes the settings and key bindings back into the generated section of conf.lua.
void conf_saveConfig(const char* path);
// Clears the record.
void conf_cleanup(void);
// The language list the translation is made from: null for the system language,
// "" for no translation at all.
const char* conf_language(void);
// Puts the settings a window is made with back to their defaults (size, FSAA,
// full screen, mode setting, borders, resizing) in c.
void conf_setWindowDefaults(Config* c);

// Runs the file (normally "datapath.lua" of the working directory) in an empty
// read-only environment; a string (or number) left in its global `datapath`
// becomes conf.datapath. A file that is missing or fails is ignored silently.
void conf_loadDatapath(const char* path);
// The configuration file: vfile_configPath() followed by "conf.lua".
const char* conf_configFile(void);
// Makes the configuration directory, then reads conf.lua, or creates it empty
// when it does not exist yet.
void conf_loadUserConfig(void);

// The command line: overrides settings, mounts -d directories; -h prints the
// usage text and -v nothing more, both end the program with status 0.
void conf_parseCLI(int argc, char** argv);
void conf_printUsage(const char* argv0);

// Writes text as a Lua string literal ("nil" for null) that reads back to the same bytes.
std::string quoteLuaString(const char* text);
