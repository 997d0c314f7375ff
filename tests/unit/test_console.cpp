// The Lua console driven without a screen: multi-line input with its prompts,
// errors shown and logged, returned values printed, history recall, completion
// of globals and fields, paging and the print redirect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <physfs.h>
#include <unistd.h>

#include "console.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "vlua.hpp"
#include "scratch.hpp"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test a newly initialised and opened console window, keeps its id in wid,
// and turns on log copying so tests can search what was written to stdout and stderr.
struct Console : ::testing::Test {
   unsigned int wid = 0;
   void SetUp() override {
      // The Lua state is created only when none exists yet, so every test after the first reuses
      // the same state.
      if (velkL == nullptr)
         vlua_init();
      gl_screen.w = 1280;
      gl_screen.h = 720;
      menu_open = 0;
      cli_init();
      cli_open();
      wid = window_get("wdwLuaConsole");
      ASSERT_NE(wid, 0u);
      // Copying must be on before the test types anything, or log_copyText would miss the output;
      // TearDown switches it off again.
      log_copy(1);
   }
   void TearDown() override {
      log_copy(0);
      window_close(wid, "wdwLuaConsole");
      cli_exit();
   }
   // Simulates pressing Enter on a line: the text goes into the input field, then the console's
   // input callback runs as it would for the real widget.
   void type(const char* text) {
      window_setInput(wid, "inpInput", text);
      cli_input(wid, nullptr);
   }
   std::string input() { return window_getInput(wid, "inpInput"); }
   // Counts back from the newest console line: last() is the newest line and last(1) the one
   // before it.
   std::string last(int back = 0) { return cli_line(cli_lineCount() - 1 - back); }
};

} // namespace

TEST_F(Console, OpenAddsWelcomeOnce) {
   EXPECT_STREQ(cli_line(0), "Welcome to the Lua console!");
   EXPECT_STREQ(cli_line(1), "Corvane v0.12.0");
   int n = cli_lineCount();
   window_close(wid, "wdwLuaConsole");
   cli_open();
   wid = window_get("wdwLuaConsole");
   EXPECT_EQ(cli_lineCount(), n);
   cli_open(); // already open: nothing
   EXPECT_EQ(cli_lineCount(), n);
}

TEST_F(Console, MultiLineChunk) {
   type("for i=1,3 do");
   // An unfinished chunk is echoed with the first-line prompt "> " inside the #C…#0 colour markup.
   EXPECT_EQ(last(), "#C>  for i=1,3 do#0");
   type("print(i) end");
   // The continuation line gets the ">>" prompt, and the three printed values follow it, so the
   // echo sits three lines back.
   EXPECT_EQ(last(3), "#C>> print(i) end#0");
   EXPECT_EQ(last(2), "1");
   EXPECT_EQ(last(0), "3");
   // The input field is emptied after every entered line.
   EXPECT_EQ(input(), "");
   type("x = 1");
   // Once the chunk has run, the next line starts a new chunk with the single prompt again.
   EXPECT_EQ(last(), "#C>  x = 1#0");
}

TEST_F(Console, ErrorsAndResults) {
   type("1+1");
   EXPECT_EQ(last(1), "#C>  1+1#0");
   // "1+1" alone is not a valid statement, so the error names the chunk "cli" and is also logged
   // to stderr.
   EXPECT_NE(last().find("cli:1:"), std::string::npos);
   EXPECT_NE(std::string(log_copyText(stderr)).find("cli:1:"), std::string::npos);
   type("return 1+1, 'a#b'");
   EXPECT_EQ(last(1), "2");
   // Each returned value gets its own line, and '#' is doubled so it is not read as colour markup.
   EXPECT_EQ(last(), "a##b");
   type("error('boom')");
   EXPECT_NE(last().find("boom"), std::string::npos);
   type("return setmetatable({}, {__tostring=function() return {} end})");
   // A __tostring that returns a non-string makes the console print this message instead of the
   // values.
   EXPECT_EQ(last(), "Error printing results.");
}

TEST_F(Console, HistoryRecall) {
   type("x = '#a'");
   // The echo escapes '#', but history keeps the raw text, as the recall below shows.
   EXPECT_EQ(last(), "#C>  x = '##a'#0");
   type("y = 2");
   // Up steps back from the newest entry, and Down past the newest leaves an empty field.
   cli_keyhandler(wid, SDLK_UP, KMOD_NONE);
   EXPECT_EQ(input(), "y = 2");
   cli_keyhandler(wid, SDLK_UP, KMOD_NONE);
   EXPECT_EQ(input(), "x = '#a'");
   cli_keyhandler(wid, SDLK_DOWN, KMOD_NONE);
   EXPECT_EQ(input(), "y = 2");
   cli_keyhandler(wid, SDLK_DOWN, KMOD_NONE);
   EXPECT_EQ(input(), "");
   // Keys the console has no use for return 0.
   EXPECT_EQ(cli_keyhandler(wid, SDLK_a, KMOD_NONE), 0);
}

TEST_F(Console, Completion) {
   struct Case {
      const char* typed;
      const char* want;
   };
   // Sets up a global to complete by prefix, a number with no fields, and a vec2 for method
   // completion after ':'.
   type("plankton = 1; xnum = 5; v = vec2.new(1, 2)");
   const Case cases[] = {
      {"plankt", "plankton"},
      {"string.su", "string.sub"},
      {"x = string.su", "x = string.sub"},
      {"xnum.y", "xnum.y"},
      {"v:ad", "v:add"},
      {"pri", "print"}, // set in the console environment itself
      {"", ""},
   };
   for (const Case& c : cases) {
      window_setInput(wid, "inpInput", c.typed);
      // Tab returns 1 even when nothing is completed, as with the empty input or "xnum.y". Only
      // the last word is completed, and any text before it is kept.
      EXPECT_EQ(cli_keyhandler(wid, SDLK_TAB, KMOD_NONE), 1);
      EXPECT_EQ(input(), c.want) << c.typed;
   }
   // Names reachable only through the globals are not offered at the top level.
   window_setInput(wid, "inpInput", "ipai");
   cli_keyhandler(wid, SDLK_TAB, KMOD_NONE);
   EXPECT_EQ(input(), "ipai");
}

TEST_F(Console, Paging) {
   // 200 lines give more than one page to scroll through.
   for (int i = 0; i < 200; i++)
      cli_addMessage("line");
   // Page Up twice then Page Down twice: back to following the end (no error).
   EXPECT_EQ(cli_keyhandler(wid, SDLK_PAGEUP, KMOD_NONE), 1);
   EXPECT_EQ(cli_keyhandler(wid, SDLK_PAGEUP, KMOD_NONE), 1);
   EXPECT_EQ(cli_keyhandler(wid, SDLK_PAGEDOWN, KMOD_NONE), 1);
   EXPECT_EQ(cli_keyhandler(wid, SDLK_PAGEDOWN, KMOD_NONE), 1);
   // A third Page Down, already at the end, still returns 1.
   EXPECT_EQ(cli_keyhandler(wid, SDLK_PAGEDOWN, KMOD_NONE), 1);
}

TEST_F(Console, PrintRedirectFromOtherEnvironments) {
   vlua_env env = vlua_newEnv(1);
   const char code[] = "print('from a script', 2); warn('careful'); debug_print('x')";
   // A separate environment's print goes to the console too; sizeof minus one leaves out the
   // terminating NUL.
   ASSERT_EQ(vlua_dobufenv(env, code, sizeof(code) - 1, "=misn"), 0);
   // Clears whatever the chunk left on the shared stack.
   lua_settop(velkL, 0);
   // Each print argument becomes its own line, warn adds one line, and debug_print adds none, so
   // "careful" is the newest.
   EXPECT_EQ(last(2), "from a script");
   EXPECT_EQ(last(1), "2");
   EXPECT_EQ(last(), "careful");
   // print also goes to stdout, and warn goes to stderr with the "[cli_warn]" prefix.
   EXPECT_NE(std::string(log_copyText(stdout)).find("from a script"), std::string::npos);
   EXPECT_NE(std::string(log_copyText(stderr)).find("[cli_warn] careful"), std::string::npos);
   vlua_freeEnv(env);
}

TEST_F(Console, ScriptRunsFileInConsole) {
   ScratchDir scratch("console");
   fs::path dir = scratch.path();
   std::ofstream(dir / "s.lua") << "from_script = 7\nreturn 'done', 2";
   ASSERT_NE(PHYSFS_init(nullptr), 0);
   // script() finds its file through PhysFS, so the scratch directory is mounted at the root.
   ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0);

   type("return script('s.lua')");
   EXPECT_EQ(last(1), "done");
   EXPECT_EQ(last(), "2");
   // The script ran in the console environment: its global is visible there, and so is __cli,
   // which is true.
   type("return from_script, __cli");
   EXPECT_EQ(last(1), "7");
   EXPECT_EQ(last(), "true");
   int n = cli_lineCount();
   type("return script('no/such/file.lua')");
   // A missing file adds no error line and no results.
   EXPECT_EQ(cli_lineCount(), n + 1); // only the echo: nothing returned

   PHYSFS_deinit();
}

TEST_F(Console, EnvironmentHasTheInterfaceLibraries) {
   type("return type(camera), type(bkg), type(gfx), type(colour), type(tex), type(cli), type(var)");
   for (int back = 0; back < 7; back++)
      EXPECT_EQ(last(back), "table") << back;
}
