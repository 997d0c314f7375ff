// The console wraps its output with the default font when its own font is not open.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(ConsoleWrap, LongPrintIsAnalysedOnce) {
   // 200 KB printed at once: the breaker sees each character a few times, not
   // once for every line before it.
   ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
   if (velkL == nullptr)
      vlua_init();
   conf.font_size_console = 0;
   cli_init();
   std::string text;
   for (int i = 0; text.size() < 200000; i++)
      text += (i % 50 == 49) ? "line #" + std::to_string(i) + "\n" : std::string("console words ");
   int before = cli_lineCount();
   uint64_t analysed = font_lineBreakChars;
   cli_printCoreString(text.c_str(), 1);
   analysed = font_lineBreakChars - analysed;
   EXPECT_GT(cli_lineCount() - before, 1000);
   EXPECT_LT(analysed, 4 * text.size());
   // Escaped: each '#' of the text is printed as it is.
   int escaped = 0;
   for (int i = before; i < cli_lineCount(); i++) {
      std::string l = cli_line(i);
      for (size_t p = l.find("##"); p != std::string::npos; p = l.find("##", p + 2))
         escaped++;
   }
   EXPECT_EQ(escaped, static_cast<int>(std::count(text.begin(), text.end(), '#')));
   cli_exit();
   gl_freeFont(&gl_defFont);
}
