// Toolkit drawing read back from the framebuffer: window frames and titles,
// focus frames, button captions with hotkeys, fitted images and tooltips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "font.hpp"
#include "gl_fixture.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "toolkit.hpp"

namespace {

void noop(unsigned int, const char*) {}

class ToolkitDraw : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
   }
   void TearDown() override {
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      toolkit_init();
      GLTest::TearDown();
   }
   static int grey(int x, int y) { return gl_fixturePixel(x, y).r; }
   static bool near(int v, int want) { return std::abs(v - want) <= 2; }
   // Pixels of the box brighter than a level: their count and x extent.
   struct Bright {
      int n = 0, minx = 1 << 30, maxx = -1;
   };
   static Bright bright(int x0, int y0, int w, int h, int level) {
      Bright b;
      for (int y = y0; y < y0 + h; y++)
         for (int x = x0; x < x0 + w; x++)
            if (grey(x, y) >= level) {
               b.n++;
               b.minx = std::min(b.minx, x);
               b.maxx = std::max(b.maxx, x);
            }
      return b;
   }
};

}  // namespace

TEST_F(ToolkitDraw, WindowBackgroundBorderAndTitle) {
   window_create("wdwFrame", "Frame Title", 100, 100, 400, 300);
   toolkit_render(0.);
   EXPECT_TRUE(near(grey(300, 200), 51)) << grey(300, 200); // cGrey20
   EXPECT_TRUE(near(grey(99, 250), 26)) << grey(99, 250);   // dark outer frame, cGrey10
   EXPECT_TRUE(near(grey(250, 400), 26)) << grey(250, 400);
   EXPECT_EQ(grey(97, 250), 0);
   EXPECT_GT(bright(200, 375, 200, 25, 200).n, 20); // the white title, centred at the top
   EXPECT_EQ(bright(100, 100, 100, 360, 200).n, 0);
}

TEST_F(ToolkitDraw, BorderlessShowsOnlyWidgets) {
   unsigned int w = window_create("wdwBare", "Bare Title", 100, 100, 400, 300);
   window_setBorder(w, 0);
   window_addRect(w, 50, 50, 40, 40, "rct", &cRed, 0);
   toolkit_render(0.);
   EXPECT_EQ(grey(300, 200), 0);
   EXPECT_EQ(grey(99, 250), 0);
   EXPECT_EQ(bright(200, 375, 200, 25, 100).n, 0);
   EXPECT_EQ(gl_fixturePixel(170, 170).r, 204); // the rectangle, cRed
}

TEST_F(ToolkitDraw, FullScreenHasTitleButNoBorder) {
   window_create("wdwFull", "Full Title", 0, 0, -1, -1);
   toolkit_render(0.);
   EXPECT_TRUE(near(grey(0, 0), 51)) << grey(0, 0);
   EXPECT_TRUE(near(grey(640, 5), 51));
   EXPECT_TRUE(near(grey(1279, 719), 51));
   EXPECT_GT(bright(540, 695, 200, 25, 200).n, 20);
}

TEST_F(ToolkitDraw, FocusFrames) {
   unsigned int w = window_create("wdwFocus", "F", 100, 100, 400, 300);
   window_addButton(w, 20, 20, 100, 30, "btn", "Go", noop);
   window_addRect(w, 200, 20, 100, 30, "rct", &cBlack, 0);
   toolkit_render(0.);
   EXPECT_TRUE(near(grey(120, 135), 179)) << grey(120, 135); // cGrey70 on the focused button
   EXPECT_TRUE(near(grey(300, 135), 0));

   // Any other focusable kind gets the darker frame.
   Widget* r = window_getwgt(w, "rct");
   wgt_setFlag(r, WGT_FLAG_CANFOCUS);
   window_setFocus(w, "rct");
   gl_fixtureClear();
   toolkit_render(0.);
   EXPECT_TRUE(near(grey(300, 135), 77)) << grey(300, 135); // cGrey30
   EXPECT_FALSE(near(grey(120, 135), 179));
}

TEST_F(ToolkitDraw, HotkeyLetterDrawnWhite) {
   unsigned int w = window_create("wdwCaption", "", 100, 100, 400, 300);
   window_addButton(w, 50, 50, 300, 40, "btnCancel", "&Cancel", noop);
   EXPECT_EQ(window_getwgt(w, "btnCancel")->dat.btn.key, SDLK_c);
   toolkit_render(0.);
   Bright text = bright(160, 155, 180, 30, 120);  // every caption pixel (cFontGrey and white)
   Bright white = bright(160, 155, 180, 30, 225); // only the white letter
   ASSERT_GT(text.n, 20);
   ASSERT_GT(white.n, 5);
   EXPECT_LE(white.minx, text.minx + 1);              // the white part starts the word
   EXPECT_LT(white.maxx - white.minx, (text.maxx - text.minx) / 3); // and is one letter of six
}

TEST_F(ToolkitDraw, ImageFittedAndCentred) {
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
   SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
   glTexture* tex = gl_loadImagePad("toolkit-red", s, 0, 64, 32, 1, 1, 1);
   ASSERT_NE(tex, nullptr);
   unsigned int w = window_create("wdwImage", "", 100, 100, 400, 300);
   window_setBorder(w, 0);
   window_addImage(w, 0, 0, 0, 0, "imgNatural", tex, 0);
   window_addImage(w, 200, 100, 100, 100, "imgBox", tex, 0);
   toolkit_render(0.);
   // 64 x 32 at (100, 100).
   EXPECT_EQ(gl_fixturePixel(163, 131).r, 255);
   EXPECT_EQ(gl_fixturePixel(164, 131).r, 0);
   EXPECT_EQ(gl_fixturePixel(163, 132).r, 0);
   // 100 x 50 centred in the 100 x 100 box at (300, 200): rows 225 to 274.
   EXPECT_EQ(gl_fixturePixel(301, 226).r, 255);
   EXPECT_EQ(gl_fixturePixel(398, 273).r, 255);
   EXPECT_EQ(gl_fixturePixel(350, 222).r, 0);
   EXPECT_EQ(gl_fixturePixel(350, 277).r, 0);
   toolkit_exit();
   gl_freeTexture(tex);
}

TEST_F(ToolkitDraw, TooltipStaysOnScreen) {
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);
   int textw = gl_printWidthRaw(&gl_defFont, "Tip");
   // Near the right edge it opens to the left of the point.
   toolkit_drawAltText(1270, 400, "Tip");
   int t = 400 - (gl_defFont.h + 1) - gl_defFont.h;
   EXPECT_GT(grey(1270 + 10 - textw + 2, t - 5), 30);
   EXPECT_EQ(grey(1270 + 10 - textw - 3, t - 5), 0);

   // Near the bottom its box starts 10 pixels above it.
   gl_fixtureClear();
   toolkit_drawAltText(400, 5, "Tip");
   EXPECT_GT(grey(415, 10), 30);
   EXPECT_EQ(grey(415, 9), 0);

   // Wider than 400 pixels: wrapped in a box 418 wide, several lines high.
   gl_fixtureClear();
   std::string longText;
   while (gl_printWidthRaw(&gl_defFont, longText.c_str()) < 1000)
      longText += "wrapped words ";
   toolkit_drawAltText(100, 700, longText.c_str());
   int row = -1;
   for (int y = 690; y > 0 && row < 0; y--)
      if (grey(111, y) > 30)
         row = y - 3;
   ASSERT_GT(row, 0);
   EXPECT_GT(grey(110 + 417, row), 0);
   EXPECT_EQ(grey(110 + 420, row), 0);
   int bottom = row;
   while (bottom > 0 && grey(111, bottom) > 0)
      bottom--;
   EXPECT_GT(row - bottom, 3 * gl_defFont.h);
}
