// End-to-end harness: see harness.hpp.
#include "harness.hpp"

#include "menu.hpp"
#include "player.hpp"
#include "dialogue.hpp"
#include "toolkit.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <physfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "array.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "scratch.hpp"
#include "xerror.hpp"

namespace {

struct HarnessState {
   int started = 0;
   int shut = 0;
   int shutdown_result = -1;
   uint32_t now = 1000;
   std::string dir;
   std::unique_ptr<ScratchDir> scratch;
};
HarnessState H;

// Output capture: a pipe in place of the descriptor and a thread that copies
// everything to the original descriptor (so test logs still show it) and keeps it.
// To read the capture up to date, the reader writes a sync byte (0x1e, which no
// log line contains) and waits until the thread has seen it: everything written
// before the byte has then been kept. The thread drops sync bytes.
struct Capture {
   int fd = -1;        // the captured descriptor (1 or 2)
   int original = -1;  // where the output goes on to
   std::mutex lock;
   std::string text;
   int syncs_seen = 0;
   int syncs_sent = 0;
};
// Never destroyed: the copying threads run until the process ends and may still be
// keeping output written at exit (a sanitizer's report).
Capture& cap_out = *new Capture;
Capture& cap_err = *new Capture;

void capture(Capture& c, int fd) {
   int p[2];
   if (pipe(p) != 0)
      return;
   fflush(fd == 1 ? stdout : stderr);
   c.fd = fd;
   c.original = dup(fd);
   dup2(p[1], fd);
   close(p[1]);
   std::thread([&c, rd = p[0]] {
      char buf[4096];
      ssize_t n;
      while ((n = read(rd, buf, sizeof(buf))) > 0) {
         std::string chunk;
         int syncs = 0;
         for (ssize_t i = 0; i < n; i++) {
            if (buf[i] == '\x1e')
               syncs++;
            else
               chunk.push_back(buf[i]);
         }
         if (!chunk.empty() && write(c.original, chunk.data(), chunk.size()) < 0) {
            // The original output is gone; keep capturing anyway.
         }
         std::lock_guard<std::mutex> g(c.lock);
         c.text += chunk;
         c.syncs_seen += syncs;
      }
   }).detach();
}

std::string captured(Capture& c, FILE* stream) {
   fflush(stream);
   if (c.fd < 0)
      return "";
   int want;
   {
      std::lock_guard<std::mutex> g(c.lock);
      want = ++c.syncs_sent;
   }
   if (write(c.fd, "\x1e", 1) != 1) {
      ADD_FAILURE() << "cannot write the sync byte to captured descriptor " << c.fd;
      return "";
   }
   // The copying thread may be slow to run on a busy machine, but it always comes:
   // a generous deadline only stops a wait that would never end.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   for (;;) {
      {
         std::lock_guard<std::mutex> g(c.lock);
         if (c.syncs_seen >= want)
            return c.text;
      }
      if (std::chrono::steady_clock::now() >= deadline)
         break;
      usleep(1000);
   }
   std::lock_guard<std::mutex> g(c.lock);
   ADD_FAILURE() << "the captured output of descriptor " << c.fd
                 << " did not catch up within 60 s; what it holds may be incomplete";
   return c.text;
}

uint32_t harnessTicks(void) {
   return H.now;
}
void harnessDelay(uint32_t ms) {
   H.now += ms;
}

std::string makeDir(const std::string& path) {
   std::string cmd = "mkdir -p '" + path + "'";
   if (system(cmd.c_str()) != 0)
      ADD_FAILURE() << "cannot make " << path;
   return path;
}

}  // namespace

int harness_start(const HarnessOptions& opt) {
   if (H.started)
      return 0;
   H.started = 1;

   // Removed when the environment tears down, or at the latest when the program ends.
   H.scratch = std::make_unique<ScratchDir>("harness");
   H.dir = H.scratch->str();
   std::string home = makeDir(H.dir + "/home");
   setenv("HOME", home.c_str(), 1);
   setenv("XDG_CONFIG_HOME", makeDir(home + "/.config").c_str(), 1);
   setenv("XDG_CACHE_HOME", makeDir(home + "/.cache").c_str(), 1);
   setenv("XDG_DATA_HOME", makeDir(home + "/.local/share").c_str(), 1);
   unsetenv("APPDATA");
   if (!opt.conf_lua.empty()) {
      std::string path = makeDir(home + "/.config/corvane") + "/conf.lua";
      FILE* f = fopen(path.c_str(), "w");
      if (f == nullptr || fputs(opt.conf_lua.c_str(), f) < 0)
         ADD_FAILURE() << "cannot write " << path;
      if (f != nullptr)
         fclose(f);
   }
   // No "datapath.lua" of the caller's working directory is read.
   if (chdir(H.dir.c_str()) != 0)
      ADD_FAILURE() << "cannot enter " << H.dir;

   velk_ticks = harnessTicks;
   velk_delay = harnessDelay;
   capture(cap_out, 1);
   capture(cap_err, 2);
   // Before SDL's video starts, so that SDL's own handler chains to it.
   xerror_catch();

   std::vector<std::string> args = {"corvane"};
   args.insert(args.end(), opt.args.begin(), opt.args.end());
   // tests/extended_pack.sh runs the tests on a copy of dat/ with content added.
   const char* pack = getenv("VELK_TEST_DAT");
   args.push_back(!opt.data.empty() ? opt.data : (pack != nullptr && *pack != '\0') ? pack : VELK_SOURCE_DAT);
   static std::vector<std::string> keep;
   keep = args;
   static std::vector<char*> argv;
   argv.clear();
   for (std::string& a : keep)
      argv.push_back(a.data());
   argv.push_back(nullptr);
   int r = velk_startup((int)keep.size(), argv.data());
   // The engine's start-up made SIGTERM and SIGINT ask the game to quit; a test
   // program stopped from outside ends at once instead, without its scratch folders.
   scratch_catchSignals();
   if (r != 0)
      H.shut = 1;  // nothing to shut down
   return r;
}

int harness_shutdown(void) {
   if (!H.started)
      return -1;
   if (!H.shut) {
      H.shut = 1;
      H.shutdown_result = velk_shutdown();
   }
   return H.shutdown_result;
}

int harness_running(void) {
   return H.started && !H.shut;
}

const std::string& harness_dir(void) {
   return H.dir;
}

uint32_t harness_now(void) {
   return H.now;
}

void harness_advance(uint32_t ms) {
   H.now += ms;
}

void harness_frame(uint32_t ms) {
   H.now += ms;
   if (harness_running() && !quit)
      velk_frame();
}

namespace {
void drawNothing(void) {
}
}  // namespace

void harness_step(uint32_t ms) {
   void (*draw)(void) = velk_draw;
   velk_draw = drawNothing;
   harness_frame(ms);
   velk_draw = draw;
}

void harness_pushQuit(void) {
   SDL_Event e;
   memset(&e, 0, sizeof(e));
   e.type = SDL_QUIT;
   SDL_PushEvent(&e);
}

void harness_pushKey(int keycode, int down, uint16_t mod) {
   SDL_Event e;
   memset(&e, 0, sizeof(e));
   e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
   e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.key.keysym.sym = keycode;
   e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
   e.key.keysym.mod = mod;
   e.key.windowID = gl_screen.window ? SDL_GetWindowID(gl_screen.window) : 0;
   SDL_PushEvent(&e);
}

void harness_pushMouseButton(int button, int down, int x, int y) {
   SDL_Event e;
   memset(&e, 0, sizeof(e));
   e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
   e.button.button = (uint8_t)button;
   e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.button.clicks = 1;
   e.button.x = x;
   e.button.y = y;
   e.button.windowID = gl_screen.window ? SDL_GetWindowID(gl_screen.window) : 0;
   SDL_PushEvent(&e);
}

void harness_pushMouseMotion(int x, int y) {
   SDL_Event e;
   memset(&e, 0, sizeof(e));
   e.type = SDL_MOUSEMOTION;
   e.motion.x = x;
   e.motion.y = y;
   e.motion.windowID = gl_screen.window ? SDL_GetWindowID(gl_screen.window) : 0;
   SDL_PushEvent(&e);
}

bool harness_pushText(const char* text) {
   // A keyboard makes no text events while text input is off, and SDL flushes
   // queued ones when it stops: a text event pushed then would reach a widget
   // that no player could type into.
   if (SDL_EventState(SDL_TEXTINPUT, SDL_QUERY) == SDL_DISABLE)
      return false;
   // An event holds at most 31 bytes: longer text goes in several events cut
   // between characters, as SDL delivers what a keyboard or input method typed.
   const size_t room = sizeof(SDL_Event{}.text.text) - 1;
   size_t len = strlen(text), at = 0;
   do {
      size_t n = len - at < room ? len - at : room;
      while (n > 0 && at + n < len && ((unsigned char)text[at + n] & 0xC0) == 0x80)
         n--;
      if (n == 0) // not UTF-8: cut anywhere
         n = len - at < room ? len - at : room;
      SDL_Event e;
      memset(&e, 0, sizeof(e));
      e.type = SDL_TEXTINPUT;
      memcpy(e.text.text, text + at, n);
      e.text.windowID = gl_screen.window ? SDL_GetWindowID(gl_screen.window) : 0;
      if (SDL_PushEvent(&e) != 1)
         return false;
      at += n;
   } while (at < len);
   return true;
}

bool harness_pushWheel(int x, int y, int dy) {
   if (gl_screen.window != nullptr) {
      // Only an X server has a pointer the program can put over its window:
      // without a display SDL runs on its offscreen driver, where the pointer
      // never enters the window, and no wait would change that.
      const char* driver = SDL_GetCurrentVideoDriver();
      if (driver == nullptr || strcmp(driver, "x11") != 0) {
         ADD_FAILURE() << "a wheel turn needs the pointer over the window, which SDL's \""
                       << (driver != nullptr ? driver : "no") << "\" video driver cannot do: run under an X server "
                       << "(xvfb-run when there is no display)";
         return false;
      }
      // SDL learns the new position only when the X server reports the warp
      // back, and only while the pointer is over this window: tests running
      // side by side share one X server, whose pointer and stacking another
      // program may have moved. Raise the window, warp, and wait for the report
      // (warping again now and then), so the wheel is read at the new point; a
      // wheel turned anywhere else fails the test here, not in a later check.
      auto start = std::chrono::steady_clock::now();
      auto deadline = start + std::chrono::seconds(20);
      bool there = false;
      for (int i = 0; !there; i++) {
         if (i % 10 == 0) {
            SDL_RaiseWindow(gl_screen.window);
            SDL_WarpMouseInWindow(gl_screen.window, x, y);
         }
         SDL_PumpEvents();
         int mx, my;
         SDL_GetMouseState(&mx, &my);
         there = mx == x && my == y && SDL_GetMouseFocus() == gl_screen.window;
         if (!there && std::chrono::steady_clock::now() >= deadline)
            break;
         if (!there)
            SDL_Delay(5);
      }
      if (!there) {
         ADD_FAILURE() << "the pointer did not reach (" << x << ", " << y << ") of the window within 20 s";
         return false;
      }
   }
   SDL_Event e;
   memset(&e, 0, sizeof(e));
   e.type = SDL_MOUSEWHEEL;
   e.wheel.y = dy;
   e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
   e.wheel.windowID = gl_screen.window ? SDL_GetWindowID(gl_screen.window) : 0;
   return SDL_PushEvent(&e) == 1;
}

bool harness_lua(const std::string& code, std::string* result) {
   lua_State* L = velkL;
   int top = lua_gettop(L);
   vlua_env e = vlua_newEnv(1);
   vlua_loadStandard(e);
   bool ok = vlua_dobufenv(e, code.data(), code.size(), "=harness") == 0;
   if (result != nullptr) {
      result->clear();
      if (lua_gettop(L) > top) {
         lua_getglobal(L, "tostring");
         lua_pushvalue(L, top + 1);
         lua_call(L, 1, 1);
         const char* s = lua_tostring(L, -1);
         *result = s ? s : "";
      }
   }
   lua_settop(L, top);
   vlua_freeEnv(e);
   return ok;
}

std::string harness_stdout(void) {
   return captured(cap_out, stdout);
}

std::string harness_stderr(void) {
   return captured(cap_err, stderr);
}

std::string harness_readWriteFile(const char* path) {
   PHYSFS_File* f = PHYSFS_openRead(path);
   if (f == nullptr)
      return "";
   std::string text;
   char buf[4096];
   PHYSFS_sint64 n;
   while ((n = PHYSFS_readBytes(f, buf, sizeof(buf))) > 0)
      text.append(buf, (size_t)n);
   PHYSFS_close(f);
   return text;
}

std::vector<uint8_t> harness_readPixels(int x, int y, int w, int h) {
   std::vector<uint8_t> px((size_t)w * h * 4);
   glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
   glReadBuffer(GL_BACK);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
   return px;
}

// Read before any test runs, so before the harness enters its scratch directory.
static const std::string harness_start_dir = [] {
   char cwd[4096];
   return getcwd(cwd, sizeof(cwd)) != nullptr ? std::string(cwd) + "/" : std::string();
}();

const std::string& harness_startDir(void) {
   return harness_start_dir;
}

void harness_screenshot(const std::string& name) {
   std::string file = name;
   for (char& ch : file)
      if (ch == ' ')
         ch = '_';
   file = harness_start_dir + file;
   EXPECT_TRUE(harness_savePNG(file)) << file;
}

bool harness_savePNG(const std::string& path) {
   int w = gl_screen.real_w, h = gl_screen.real_h;
   std::vector<uint8_t> px = harness_readPixels(0, 0, w, h);
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
   if (s == nullptr)
      return false;
   // The window's rows come bottom first; the picture's top first.
   for (int y = 0; y < h; y++)
      memcpy((uint8_t*)s->pixels + (size_t)y * s->pitch, &px[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
   bool ok = IMG_SavePNG(s, path.c_str()) == 0;
   SDL_FreeSurface(s);
   return ok;
}

namespace {

// The tests of a program share one running game. A test that leaves no system
// current (as tests that entered one of the pack's systems do to leave it) takes
// that system's pilots away as well: a later test's frame would otherwise fly
// them with no system around them, and a pilot that ends its jump then reads
// the system it leaves. Checked after every test: the test that left them so
// fails, not the ones after it.
class HarnessSystemLeft : public ::testing::EmptyTestEventListener {
   // Pilots other than the player's on the stack while no system is current
   // (up to five named).
   static int left(std::string* names) {
      if (!harness_running() || cur_system != nullptr)
         return 0;
      int n = 0;
      for (int i = 0; i < array_size(pilot_stack); i++) {
         const Pilot* p = pilot_stack[i];
         if (p == player.p || pilot_isFlag(p, PILOT_DELETE))
            continue;
         if (n++ < 5 && names != nullptr)
            *names += (names->empty() ? "" : ", ") + p->name;
      }
      return n;
   }
   void OnTestStart(const ::testing::TestInfo&) override { before_ = left(nullptr); }
   void OnTestEnd(const ::testing::TestInfo&) override {
      std::string names;
      int n = left(&names);
      if (n > 0 && before_ == 0)
         ADD_FAILURE() << "the test left no system current with " << n << " pilots of the one it left on the stack ("
                       << names << (n > 5 ? ", ..." : "")
                       << "): a later frame would fly them without a system; pilots_clean() before leaving";
   }
   int before_ = 0;
};

}  // namespace

void HarnessEnvironment::SetUp() {
   static bool checking = false;
   if (!checking) {
      checking = true;
      ::testing::UnitTest::GetInstance()->listeners().Append(new HarnessSystemLeft);
   }
   ASSERT_EQ(harness_start(opt_), 0);
}

void HarnessEnvironment::TearDown() {
   harness_shutdown();
   H.scratch.reset();
}

::testing::Environment* harness_sharedEnvironment(void) {
   static ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());
   return env;
}

namespace {
const char* newgame_name = nullptr;
unsigned int newgame_answered = 0; // the window last answered
int newgame_frames = 0;

// Answers the new game's prompts: the pilot's name, and yes to replacing a
// pilot of that name.
void harness_newGameHook(void) {
   if (++newgame_frames > 2000) {
      ADD_FAILURE() << "the new game's prompts were never answered";
      quit = 1;
      return;
   }
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == newgame_answered)
      return;
   if (t->name == "dlgInput") {
      newgame_answered = t->id;
      harness_pushText(newgame_name);
      harness_pushKey(SDLK_RETURN, 1);
      harness_pushKey(SDLK_RETURN, 0);
   } else if (t->name == "dlgYesNo") {
      newgame_answered = t->id;
      harness_pushKey(SDLK_y, 1);
      harness_pushKey(SDLK_y, 0);
   }
}
} // namespace

bool harness_newGame(const char* name) {
   harness_closeMenus();
   newgame_name = name;
   newgame_answered = 0;
   newgame_frames = 0;
   void (*before)(void) = dialogue_frameHook;
   dialogue_frameHook = harness_newGameHook;
   player_new();
   dialogue_frameHook = before;
   return player.p != nullptr;
}

void harness_closeMenus(void) {
   toolkit_destroyAll();
   menu_open = 0;
   for (int i = 0; i < 4 && toolkit_isOpen(); i++)
      harness_frame(16);
}
