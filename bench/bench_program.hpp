// The real program on dat/ for the benchmarks that measure a running game: it
// starts on first use with a scratch home under $TMPDIR, its log in a file of
// that folder, and shuts down (the folder removed) at exit. Needs a display
// (./velk.sh bench runs the benchmarks under Xvfb).
#pragma once

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialogue.hpp"
#include "land.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

struct BenchProgram {
   std::filesystem::path scratch;
   int out = -1, err = -1;
   bool ok = false;

   // name: the program name it is started under; ready: the benchmark's own
   // set-up once the pack is loaded (false: the program counts as not started).
   BenchProgram(const char* name, bool (*ready)(void)) {
      namespace fs = std::filesystem;
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk_bench_XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr)
         return;
      scratch = pattern;
      fs::path home = scratch / "home";
      for (const char* d : {".config", ".cache", ".local/share"})
         fs::create_directories(home / d);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
      toLog(O_WRONLY | O_CREAT | O_TRUNC);
      std::string arg0 = name, arg1 = VELK_SOURCE_DAT;
      char* argv[] = {arg0.data(), arg1.data(), nullptr};
      ok = velk_startup(2, argv) == 0 && (ready == nullptr || ready());
      restoreOutput();
   }
   ~BenchProgram() {
      if (ok) {
         toLog(O_WRONLY | O_APPEND);
         velk_shutdown();
         restoreOutput();
      }
      if (!scratch.empty())
         std::filesystem::remove_all(scratch);
   }
   // Standard output and error go to the log until restoreOutput.
   void toLog(int flags) {
      fflush(stdout);
      fflush(stderr);
      out = dup(1);
      err = dup(2);
      int fd = open((scratch / "log.txt").c_str(), flags, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
   }
   void restoreOutput() {
      fflush(stdout);
      fflush(stderr);
      dup2(out, 1);
      dup2(err, 2);
      close(out);
      close(err);
   }
};

// While it lives, the program's standard output goes to its log (messages of
// the game would land amid the table).
struct BenchQuiet {
   int out;
   explicit BenchQuiet(const BenchProgram& program) {
      fflush(stdout);
      out = dup(1);
      int fd = open((program.scratch / "log.txt").c_str(), O_WRONLY | O_APPEND);
      dup2(fd, 1);
      close(fd);
   }
   ~BenchQuiet() {
      fflush(stdout);
      dup2(out, 1);
      close(out);
   }
};

// A key press or release pushed to the program's window.
inline void bench_pushKey(SDL_Keycode k, int down) {
   SDL_Event e;
   std::memset(&e, 0, sizeof(e));
   e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
   e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.key.keysym.sym = k;
   e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
   e.key.windowID = SDL_GetWindowID(gl_screen.window);
   SDL_PushEvent(&e);
}

// Answers the New Game's name prompt with "Bench" (and yes to replacing a pilot
// of that name) from inside the dialogues' modal frames: set it as
// dialogue_frameHook.
inline void bench_answerPrompts(void) {
   static unsigned int answered = 0;
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == answered)
      return;
   if (t->name == "dlgInput" && SDL_EventState(SDL_TEXTINPUT, SDL_QUERY) != SDL_DISABLE) {
      answered = t->id;
      SDL_Event e;
      std::memset(&e, 0, sizeof(e));
      e.type = SDL_TEXTINPUT;
      std::snprintf(e.text.text, sizeof(e.text.text), "%s", "Bench");
      e.text.windowID = SDL_GetWindowID(gl_screen.window);
      SDL_PushEvent(&e);
      bench_pushKey(SDLK_RETURN, 1);
      bench_pushKey(SDLK_RETURN, 0);
   } else if (t->name == "dlgYesNo") {
      answered = t->id;
      bench_pushKey(SDLK_y, 1);
      bench_pushKey(SDLK_y, 0);
   }
}

// Milliseconds of wall time since t0.
inline double bench_msSince(std::chrono::steady_clock::time_point t0) {
   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The calling thread's CPU time in milliseconds (the machine may be shared).
inline double bench_cpuMs(void) {
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return 1e3 * (double)ts.tv_sec + 1e-6 * (double)ts.tv_nsec;
}

// Runs code in an environment of its own with the standard libraries; false
// when it raised.
inline bool bench_lua(const std::string& code) {
   lua_State* L = velkL;
   int top = lua_gettop(L);
   vlua_env e = vlua_newEnv(1);
   vlua_loadStandard(e);
   bool ok = vlua_dobufenv(e, code.data(), code.size(), "=bench") == 0;
   lua_settop(L, top);
   vlua_freeEnv(e);
   return ok;
}

// The main menu's "New Game", its prompts answered; false when no game began.
inline bool bench_newGame(void) {
   toolkit_destroyAll();
   menu_open = 0;
   pause_game();
   dialogue_frameHook = bench_answerPrompts;
   player_new();
   dialogue_frameHook = nullptr;
   return player.p != nullptr;
}

// A new game landed at the planet named; false when it could not land there.
inline bool bench_landedAt(const char* planet) {
   if (!bench_newGame() || !bench_lua(std::string("player.teleport(planet.get('") + planet + "'))"))
      return false;
   for (int i = 0; i < 3; i++)
      update_routine(1. / 30.);
   land(planet_get(planet), 0);
   return landed != 0;
}
