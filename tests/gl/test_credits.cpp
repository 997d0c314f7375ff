// The credits scroller stepped by hand, without its frame loop or drawing:
// commands, the ring of screen lines, wrapping, the text column, picture fades
// and cross-fades measured in scrolled pixels, and the keys.
#include <gtest/gtest.h>

#include <string>

#include "credits.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "opengl_tex.hpp"

namespace {

class Credits : public GLTest {
 protected:
   static glFont font;
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&font, FONT_DEFAULT_PATH, 18, FONT_PATH_PREFIX, 0), 0);
   }
   IntroScroll s;
   void start(const std::string& text) {
      intro_parse(&s, text.data(), text.size());
      intro_start(&s, &font, 1280, 720);
   }
   void TearDown() override {
      intro_release(&s);
      GLTest::TearDown();
   }
   // The lines shown, oldest first ("-" for an empty slot).
   std::string lines() {
      std::string out;
      int n = (int)s.ring.size();
      for (int k = 0; k < n; k++) {
         int i = (s.ring_idx + k) % n;
         if (s.ring_used[i])
            out += (out.empty() ? "" : "|") + s.ring[i];
      }
      return out;
   }
};
glFont Credits::font;

}  // namespace

TEST_F(Credits, ThreeLinesScrollInAndEndWhenTheLastHasLeft) {
   start("One\r\nTwo\nThree\n");
   ASSERT_EQ(s.cmds.size(), 3u);
   EXPECT_EQ(s.cmds[0].text, "One"); // "\r" dropped
   EXPECT_DOUBLE_EQ(s.speed, 16.);
   int n = (int)s.ring.size();
   EXPECT_EQ(n, (int)(720 / s.lh + 1.5));
   intro_advance(&s, 0.); // the first step takes the first line at once
   EXPECT_EQ(lines(), "One");
   intro_advance(&s, s.lh / 2);
   EXPECT_EQ(lines(), "One");
   intro_advance(&s, s.lh / 2);
   EXPECT_EQ(lines(), "One|Two");
   int steps = 2;
   while (intro_shown(&s) > 0 && steps < 1000) {
      intro_advance(&s, s.lh);
      steps++;
   }
   // "Three" was the third line made and leaves when its slot comes round again.
   EXPECT_EQ(steps, n + 3);
}

TEST_F(Credits, EmptyLineIsBlankAndLongLineWraps) {
   std::string longline;
   for (int i = 0; i < 60; i++)
      longline += "wordy ";
   start("a\n\nb\n" + longline + "\nend\n");
   intro_advance(&s, 0.);
   intro_advance(&s, 2 * s.lh);
   EXPECT_EQ(intro_shown(&s), 3);
   EXPECT_EQ(lines(), "a||b");
   int before = intro_shown(&s);
   for (int i = 0; i < 8; i++)
      intro_advance(&s, s.lh);
   // The long line took several steps, each line at most 720 pixels wide.
   int wrapped = 0;
   for (size_t i = 0; i < s.ring.size(); i++) {
      if (!s.ring_used[i])
         continue;
      EXPECT_LE(gl_printWidthRaw(&font, s.ring[i].c_str()), 720);
      if (s.ring[i].find("wordy") != std::string::npos)
         wrapped++;
   }
   EXPECT_GE(wrapped, 3);
   // One screen line per step: the wrapped lines, "end", then nothing more.
   EXPECT_EQ(intro_shown(&s), before + wrapped + 1);
   EXPECT_EQ(lines().substr(lines().size() - 4), "|end");

   // Nothing at all: one blank frame, then the end.
   IntroScroll empty;
   intro_parse(&empty, "", 0);
   intro_start(&empty, &font, 1280, 720);
   intro_advance(&empty, 0.);
   EXPECT_EQ(intro_shown(&empty), 0);
}

TEST_F(Credits, ColumnAndPictureCrossFadeAndFadeOut) {
   IntroScroll plain;
   intro_parse(&plain, "x\n", 2);
   intro_start(&plain, &font, 1280, 720);
   EXPECT_EQ(intro_textX(&plain), 640 - 360);

   start("[fadein gfx/credits/drift.png]\nl1\nl2\n[fadein gfx/credits/station.png]\nl3\nl4\nl5\n[fadeout]\nl6\n");
   EXPECT_EQ(intro_textX(&s), 640 - 200);
   intro_advance(&s, 0.);
   ASSERT_NE(s.img[0].tex, nullptr);
   EXPECT_EQ(s.img[0].tex->name, "gfx/credits/drift.png");
   EXPECT_DOUBLE_EQ(s.img[0].x, 640 - 520);
   EXPECT_LE(s.img[0].w, 300.);
   EXPECT_DOUBLE_EQ(s.img[0].y, (720 - s.img[0].h) / 2);
   EXPECT_FLOAT_EQ(s.img[0].c.a, 0.f);
   intro_advance(&s, 5.); // half faded in after 5 pixels
   EXPECT_NEAR(s.img[0].c.a, 0.5, 1e-5);
   intro_advance(&s, 6.);
   EXPECT_FLOAT_EQ(s.img[0].c.a, 1.f);
   EXPECT_DOUBLE_EQ(s.img[0].fade_rate, 0.);

   // Two lines later b comes: a fades out while b fades in.
   while (s.img[1].tex == nullptr && s.next_cmd < 4)
      intro_advance(&s, 1.);
   ASSERT_NE(s.img[1].tex, nullptr);
   EXPECT_EQ(s.img[1].tex->name, "gfx/credits/station.png");
   EXPECT_LT(s.img[0].fade_rate, 0.);
   EXPECT_GT(s.img[1].fade_rate, 0.);
   for (int i = 0; i < 12; i++)
      intro_advance(&s, 1.);
   ASSERT_NE(s.img[0].tex, nullptr);
   EXPECT_EQ(s.img[0].tex->name, "gfx/credits/station.png");
   EXPECT_EQ(s.img[1].tex, nullptr);

   // "[fadeout]" fades b out over 10 pixels.
   while (s.next_cmd < 8)
      intro_advance(&s, 1.);
   EXPECT_LT(s.img[0].fade_rate, 0.);
   for (int i = 0; i < 12; i++)
      intro_advance(&s, 1.);
   EXPECT_EQ(s.img[0].tex, nullptr);
}

TEST_F(Credits, BadPictureLinesAreSkippedWithAWarning) {
   ::testing::internal::CaptureStderr();
   start("[fadein \n[fadein ]\n[fadein gfx/no/such.png]\n[fadeout]\nafter\n");
   intro_advance(&s, 0.);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(s.img[0].tex, nullptr);
   EXPECT_EQ(lines(), "after");
   EXPECT_NE(err.find("Credits picture line without a path, skipped."), std::string::npos) << err;
   EXPECT_NE(err.find("Credits picture 'gfx/no/such.png' could not be loaded, skipped."), std::string::npos);
   EXPECT_NE(err.find("Tried to fade out without an image."), std::string::npos);
}

TEST_F(Credits, Keys) {
   start("x\n");
   for (int i = 0; i < 13; i++)
      EXPECT_EQ(intro_key(&s, SDLK_DOWN), 0);
   EXPECT_DOUBLE_EQ(s.speed, 100.);
   double want[] = {92., 84.};
   for (double w : want) {
      intro_key(&s, SDLK_UP);
      EXPECT_DOUBLE_EQ(s.speed, w);
   }
   s.speed = 12.;
   intro_key(&s, SDLK_UP);
   EXPECT_DOUBLE_EQ(s.speed, 4.);
   intro_key(&s, SDLK_UP);
   EXPECT_DOUBLE_EQ(s.speed, 0.);
   intro_key(&s, SDLK_UP);
   EXPECT_DOUBLE_EQ(s.speed, 0.); // stopped
   intro_key(&s, SDLK_a);
   EXPECT_DOUBLE_EQ(s.speed, 16.);
   double off = s.offset;
   intro_key(&s, SDLK_SPACE);
   EXPECT_DOUBLE_EQ(s.offset, off + 100.);
   intro_key(&s, SDLK_BACKSPACE);
   EXPECT_DOUBLE_EQ(s.offset, off);
   EXPECT_EQ(intro_key(&s, SDLK_ESCAPE), 1);
}
