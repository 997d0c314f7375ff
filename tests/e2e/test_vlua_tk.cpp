// The Lua tk module in the running program: scripts in a mission-like
// environment open dialogues that are answered by SDL events pushed into the
// real queue from the modal frame hook; custom dialogues with their own frame
// loop, area-relative mouse input and a record and window of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogue.hpp"
#include "harness.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_tk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

vlua_env env = VLUA_NOENV;
std::function<void(Window*)> on_frame; // runs each modal frame with the top window
int frames = 0;

void frameHook(void) {
   if (++frames > 500) {
      ADD_FAILURE() << "a dialogue was never closed";
      quit = 1;
      return;
   }
   Window* t = toolkit_getActiveWindow();
   if (on_frame && t != nullptr)
      on_frame(t);
}

void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

// Window pixels of a screen point (y up).
void toWindow(int x, int y, int* px, int* py) {
   *px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   *py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
}
void click(int x, int y) {
   int px, py;
   toWindow(x, y, &px, &py);
   harness_pushMouseMotion(px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
}

// Runs a chunk in the environment; its results joined by "," (or "error: ...").
std::string run(const std::string& code) {
   lua_State* L = velkL;
   int top = lua_gettop(L);
   if (vlua_dobufenv(env, code.data(), code.size(), "test") != 0) {
      std::string e = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
      lua_settop(L, top);
      return e;
   }
   std::string out;
   for (int i = top + 1; i <= lua_gettop(L); i++) {
      if (!out.empty())
         out += ",";
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, i);
      lua_call(L, 1, 1);
      out += lua_tostring(L, -1);
      lua_pop(L, 1);
   }
   lua_settop(L, top);
   return out;
}

class Tk : public ::testing::Test {
 protected:
   static void SetUpTestSuite() {
      harness_closeMenus();
      env = vlua_newEnv(1);
      vlua_loadStandard(env);
      vlua_loadTk(env);
   }
   void SetUp() override {
      frames = 0;
      dialogue_frameHook = frameHook;
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      on_frame = nullptr;
      quit = 0;
      // Each modal loop that ran delays the purge by one frame.
      for (int i = 0; i < 12 && toolkit_isOpen(); i++)
         harness_frame(16);
      EXPECT_FALSE(toolkit_isOpen());
      EXPECT_EQ(tk_customDepth(), 0);
   }
};

}  // namespace

TEST_F(Tk, YesNoChoiceAndList) {
   on_frame = [](Window* t) {
      if (t->name == "dlgYesNo" && frames % 3 == 0)
         press(t->displayname == "A" ? SDLK_y : SDLK_n);
   };
   EXPECT_EQ(run("return tk.yesno('A', 'Sure?')"), "true");
   EXPECT_EQ(run("return tk.yesno('B', 'Sure?')"), "false");

   // The second of three buttons, clicked.
   on_frame = [](Window* t) {
      if (t->name == "dlgChoice" && frames % 3 == 0) {
         Widget* b = window_getwgt(t->id, "Beta");
         if (b != nullptr)
            click(t->x + b->x + b->w / 2, t->y + b->y + b->h / 2);
      }
   };
   EXPECT_EQ(run("return tk.choice('Pick', 'Which?', 'Alpha', 'Beta', 'Gamma')"), "2,Beta");

   // A cancelled list gives nothing; so does a list while a prompt is open.
   on_frame = [](Window* t) {
      if (t->name == "dlgListPanel" && frames % 3 == 0)
         press(SDLK_ESCAPE);
   };
   EXPECT_EQ(run("return select('#', tk.list('L', 'Which?', 'a', 'b'))"), "0");
   static std::string inner;
   on_frame = [](Window* t) {
      if (t->name == "dlgInput" && inner.empty()) {
         inner = run("return select('#', tk.list('L', 'Which?', 'a', 'b'))");
         press(SDLK_ESCAPE);
      }
   };
   EXPECT_EQ(run("return tk.input('Name', 1, 10, 'Type')"), "nil");
   EXPECT_EQ(inner, "0");

   // A message with a missing picture shows nothing and returns.
   on_frame = [](Window*) { ADD_FAILURE() << "a window opened"; };
   EXPECT_EQ(run("return select('#', tk.msg('T', 'M', 'no/such.png'))"), "0");
}

TEST_F(Tk, ArgumentErrors) {
   struct {
      const char* code;
      const char* want;
   } cases[] = {
      {"tk.msg('x')", "Too few arguments for tk_msg."},
      {"tk.yesno('x')", "Too few arguments for tk_yesno."},
      {"tk.input('x', 1, 2)", "Too few arguments for tk_input."},
      {"tk.choice('x', 'y')", "Too few arguments for tk_choice."},
      {"tk.list('x', 'y')", "Too few arguments for tk_list."},
      {"tk.merchantOutfit('x', 1)", "Invalid parameter for tk_merchantOutfit."},
      {"tk.customSize()", "custom dialogue not open"},
      {"tk.customDone()", "custom dialogue not open"},
      {"tk.customResize()", "custom dialogue not open"},
      {"tk.choice('x', 'y', 'a', {})", "bad argument #4"},
      {"tk.custom('x', 10, 10, print, print, print)", "bad argument #7"},
   };
   on_frame = [](Window*) { ADD_FAILURE() << "a window opened"; };
   for (const auto& c : cases) {
      std::string r = run(c.code);
      EXPECT_NE(r.find(c.want), std::string::npos) << c.code << " -> " << r;
   }
}

TEST_F(Tk, CustomFullScreenSizeAndClosing) {
   // Full screen, borderless; the size is the screen's; customDone closes it
   // after the same update.
   static Window* seen;
   seen = nullptr;
   on_frame = [](Window* t) {
      if (t->name == "dlgCustom")
         seen = t;
   };
   std::string r = run(R"(
      local n, size = 0
      tk.custom('Full', -1, -1,
         function(dt) n = n + 1; local w, h = tk.customSize(); size = w .. 'x' .. h; tk.customDone() end,
         function() end, function() end, function() end)
      return n, size)");
   EXPECT_EQ(r, "1," + std::to_string(gl_screen.w) + "x" + std::to_string(gl_screen.h));
   ASSERT_NE(seen, nullptr);
   EXPECT_TRUE(window_isFlag(seen, WINDOW_NOBORDER));

   // An update error closes it after that frame.
   r = run(R"(
      local n = 0
      tk.custom('Err', 100, 50, function(dt) n = n + 1; error('boom') end,
         function() end, function() end, function() end)
      return n)");
   EXPECT_EQ(r, "1");
}

// Sizes past the int's range no longer wrap: a message's picture is held to the
// screen (read with a cast, 2^32 + 10 pixels were 10 and 1e300 none), and a
// custom dialogue's window stays within it, as tk.customResize keeps it (2^32 - 1
// was a width of -1, 1e9 a window a billion pixels wide). NaN is refused.
TEST_F(Tk, SizesPastTheIntsRangeAreHeldToTheScreen) {
   static int pw, ph;
   on_frame = [](Window* t) {
      if (t->name == "dlgMsgImg" && frames % 3 == 0) {
         window_dimWidget(t->id, "ImgGFX", &pw, &ph);
         press(SDLK_RETURN);
      }
   };
   pw = ph = -9;
   ASSERT_EQ(run("tk.msg('T', 'M', 'icon.png')"), "");
   const int iw = pw, ih = ph;
   ASSERT_GT(iw, 0);
   const int sw = gl_screen.w, sh = gl_screen.h;
   struct Case {
      const char* size;
      int w, h;
   } pictures[] = {
      {"2^32 + 10, 2^32 + 20", sw, sh}, {"1e300, -1e300", sw, ih}, {"-2^32 + 10, -1", iw, ih}, {"10.9, 20", 10, 20},
   };
   for (const Case& c : pictures) {
      pw = ph = -9;
      EXPECT_EQ(run(std::string("tk.msg('T', 'M', 'icon.png', ") + c.size + ")"), "") << c.size;
      EXPECT_EQ(pw, c.w) << c.size;
      EXPECT_EQ(ph, c.h) << c.size;
   }

   on_frame = nullptr;
   const std::string full = std::to_string(sw) + "x" + std::to_string(sh);
   struct Custom {
      const char* size;
      std::string window;
   } customs[] = {
      {"2^32 - 1, 50", std::to_string(sw) + "x110"},
      {"2^32 + 100, 50", std::to_string(sw) + "x110"},
      {"1e9, 1e9", full},
      {"100, -5", "140x60"},
      {"-1e300, -1", full},
      {"100.9, 50", "140x110"},
   };
   for (const Custom& c : customs)
      EXPECT_EQ(run(std::string("local size tk.custom('Sized', ") + c.size +
                    ", function() local w, h = tk.customSize() size = w .. 'x' .. h tk.customDone() end,"
                    " function() end, function() return false end, function() return false end) return size"),
                c.window)
         << c.size;

   on_frame = [](Window*) { ADD_FAILURE() << "a window opened"; };
   EXPECT_NE(run("tk.msg('T', 'M', 'icon.png', 0/0)").find("Invalid parameter for tk_msg."), std::string::npos);
   EXPECT_NE(run("tk.custom('x', 10, 0/0, print, print, print, print)").find("Invalid parameter for tk_custom."),
             std::string::npos);
}

TEST_F(Tk, CustomMouseIsAreaRelativeAndMarginClicksAreNotPassedOn) {
   static int stage;
   stage = 0;
   on_frame = [](Window* t) {
      if (t->name != "dlgCustom" || stage > 0)
         return;
      stage = 1;
      click(t->x + 5, t->y + 5);    // the window's margin
      click(t->x + 30, t->y + 25);  // the area: (10, 5) from its lower-left corner
   };
   std::string r = run(R"(
      local got, ticks = {}, 0
      tk.custom('Mouse', 200, 100,
         function(dt) ticks = ticks + 1; if ticks > 6 then tk.customDone() end end,
         function(x, y, w, h) end,
         function(pressed, key, mod) return false end,
         function(x, y, kind, button)
            if kind == 1 then got[#got + 1] = x .. ',' .. y .. ',' .. button end
            return true
         end)
      return table.concat(got, ';'))");
   EXPECT_EQ(r, "10,5,1");
}

TEST_F(Tk, MessageOverCustomAndNestedCustomKeepTheirOwnRecords) {
   static std::string size_under_msg;
   size_under_msg.clear();
   on_frame = [](Window* t) {
      if (t->name == "dlgMsg" && size_under_msg.empty()) {
         size_under_msg = run("local w, h = tk.customSize(); return w .. 'x' .. h");
         press(SDLK_RETURN);
      }
   };
   std::string r = run(R"(
      local n = 0
      tk.custom('Outer', 200, 100, function(dt)
            n = n + 1
            if n == 1 then tk.msg('Hi', 'A message over the custom dialogue') end
            if n == 3 then tk.customDone() end
         end, function() end, function() end, function() end)
      return n)");
   EXPECT_EQ(r, "3");
   EXPECT_EQ(size_under_msg, "240x160");

   on_frame = nullptr;
   r = run(R"(
      local outer, inner, innersize = 0, 0
      tk.custom('Outer', 200, 100, function(dt)
            outer = outer + 1
            if outer == 1 then
               tk.custom('Inner', 50, 50, function(dt)
                     inner = inner + 1
                     local w, h = tk.customSize(); innersize = w .. 'x' .. h
                     if inner == 2 then tk.customDone() end
                  end, function() end, function() end, function() end)
            elseif outer == 4 then
               tk.customDone()
            end
         end, function() end, function() end, function() end)
      return outer, inner, innersize)");
   EXPECT_EQ(r, "4,2,90x110");
}
