// The console wraps its output with the default font when its own font is not open.
#include <gtest/gtest.h>

#include <string>

#include "conf.hpp"
#include "console.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "vlua.hpp"

class ConsoleWrap : public GLTest {};

TEST_F(ConsoleWrap, DefaultFontWrapsLongLines) {
   ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
   if (velkL == nullptr)
      vlua_init();
   conf.font_size_console = 0;  // the console font stays closed
   cli_init();
   int before = cli_lineCount();
   std::string text;
   for (int i = 0; i < 300; i++)
      text += "word ";
   cli_printCoreString(text.c_str(), 0);
   EXPECT_GT(cli_lineCount() - before, 1);
   for (int i = before; i < cli_lineCount(); i++)
      EXPECT_LE(gl_printWidthRaw(nullptr, cli_line(i)), gl_screen.w - 140) << i;
   cli_exit();
   gl_freeFont(&gl_defFont);
}
