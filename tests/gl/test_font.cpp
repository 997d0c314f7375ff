// Font stashes, the glyph cache, measuring, line breaking and drawing, on the
// data pack's own fonts in a hidden GL window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array.hpp"
#include "font.hpp"
#include "font_gl.hpp"
#include "log.hpp"
#include "threadpool.hpp"

namespace {

FontGL gl;

class FontEnv : public ::testing::Environment {
 public:
   void SetUp() override {
      ASSERT_TRUE(font_gl_open(&gl)) << SDL_GetError();
      ASSERT_EQ(gl_fontInit(&gl_defFont, _(FONT_DEFAULT_PATH), 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, _(FONT_DEFAULT_PATH), 11, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_defFontMono, _(FONT_MONOSPACE_PATH), 14, FONT_PATH_PREFIX, 0), 0);
   }
   void TearDown() override {
      gl_freeFont(&gl_defFontMono);
      gl_freeFont(&gl_smallFont);
      gl_freeFont(&gl_defFont);
      font_gl_close(&gl);
   }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new FontEnv);

// Occurrences of a text in the warnings logged since the copy was restarted.
int warnings(const char* what) {
   int n = 0;
   std::string s = log_copyText(stderr);
   for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
      n++;
   return n;
}
void restartLogCopy() {
   log_copy(0);
   log_copy(1);
}

}  // namespace

TEST(FontStash, SameListAndSizeShareOneStash) {
   glFont a, b, c, d;
   ASSERT_EQ(gl_fontInit(&a, nullptr, 20, FONT_PATH_PREFIX, 0), 0);
   ASSERT_EQ(gl_fontInit(&b, _(FONT_DEFAULT_PATH), 20, FONT_PATH_PREFIX, 0), 0);
   EXPECT_EQ(a.id, b.id);
   EXPECT_EQ(b.h, 20);
   EXPECT_EQ(avail_fonts[a.id].refcount, 2);
   ASSERT_EQ(avail_fonts[a.id].ft != nullptr, true);
   EXPECT_EQ(array_size(avail_fonts[a.id].ft), 3);

   // Another size: a new stash sharing the file buffers.
   ASSERT_EQ(gl_fontInit(&c, nullptr, 21, FONT_PATH_PREFIX, 0), 0);
   EXPECT_NE(c.id, a.id);
   EXPECT_EQ(avail_fonts[c.id].ft[0].file, avail_fonts[a.id].ft[0].file);
   // Flag 2 never shares.
   ASSERT_EQ(gl_fontInit(&d, nullptr, 20, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   EXPECT_NE(d.id, a.id);

   gl_freeFont(&a);
   EXPECT_NE(avail_fonts[b.id].fname, nullptr);  // still held by b
   gl_freeFont(&b);
   EXPECT_EQ(avail_fonts[b.id].fname, nullptr);  // a free slot now
   glFont e;
   ASSERT_EQ(gl_fontInit(&e, "D2CodingBold.ttf", 30, FONT_PATH_PREFIX, 0), 0);
   EXPECT_EQ(e.id, b.id);  // the freed slot is reused
   gl_freeFont(&e);
   gl_freeFont(&c);
   gl_freeFont(&d);
}

TEST(FontStash, MissingFilesAreSkipped) {
   restartLogCopy();
   glFont f;
   ASSERT_EQ(gl_fontInit(&f, "NoSuchFont.ttf,Cabin-SemiBold.otf, Cabin-SemiBold.otf", 15, FONT_PATH_PREFIX, 0), 0);
   glFontStash* s = gl_fontGetStash(&f);
   EXPECT_EQ(array_size(s->ft), 1);  // the blank is part of the third file name
   EXPECT_EQ(warnings("Unable to read font: fonts/NoSuchFont.ttf"), 1);
   EXPECT_EQ(warnings("Unable to read font: fonts/ Cabin-SemiBold.otf"), 1);
   EXPECT_EQ(gl_fontAddFallback(&f, "NanumBarunGothicBold.ttf,Nothing.ttf", FONT_PATH_PREFIX), -1);
   EXPECT_EQ(array_size(s->ft), 2);  // the entry before the failed one was added
   gl_freeFont(&f);

   // No face at all: the stash exists, every glyph fails.
   ASSERT_EQ(gl_fontInit(&f, "Nothing.ttf", 15, FONT_PATH_PREFIX, 0), 0);
   EXPECT_EQ(gl_fontGetGlyph(gl_fontGetStash(&f), 'a'), nullptr);
   EXPECT_EQ(warnings("Unable to load character '0x61'!"), 1);
   gl_freeFont(&f);
}

TEST(FontStash, FallbackFacesAndMissingGlyphs) {
   glFontStash* s = gl_fontGetStash(nullptr);
   glGlyph* a = gl_fontGetGlyph(s, 'a');
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(a->ft_index, 0);
   EXPECT_GT(a->adv, 0.f);
   glGlyph* ga = gl_fontGetGlyph(s, 0xAC00);  // Hangul: only in the second face
   ASSERT_NE(ga, nullptr);
   EXPECT_EQ(ga->ft_index, 1);

   // A space has an advance and an empty quad on a shelf that stays unopened.
   glGlyph* sp = gl_fontGetGlyph(s, ' ');
   ASSERT_NE(sp, nullptr);
   EXPECT_GT(sp->adv, 0.f);
   EXPECT_FLOAT_EQ(sp->m, static_cast<float>(27.5 / 14.));

   restartLogCopy();
   glGlyph* none = gl_fontGetGlyph(s, 0x10FFFD);
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(none->ft_index, array_size(s->ft) - 1);
   EXPECT_EQ(warnings("unicode character '0x10fffd' not found in font! Using missing glyph."), 1);
   EXPECT_EQ(gl_fontGetGlyph(s, 0x10FFFD), none);
   EXPECT_EQ(warnings("not found in font!"), 1);  // cached: warned once
}

// Files read ahead on the thread pool: one that cannot be read warns once, when it
// is opened, as without reading ahead; what is never opened is dropped at the end.
TEST(FontStash, FilesReadAheadWarnWhenOpened) {
   if (!threadpool_running())
      threadpool_init();
   restartLogCopy();
   gl_fontPrefetchFiles("NoSuchFont.ttf,Cabin-SemiBold.otf,NeverOpened.ttf", FONT_PATH_PREFIX);
   EXPECT_EQ(warnings("NoSuchFont"), 0);
   glFont f;
   ASSERT_EQ(gl_fontInit(&f, "NoSuchFont.ttf,Cabin-SemiBold.otf", 17, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   EXPECT_EQ(array_size(gl_fontGetStash(&f)->ft), 1);
   EXPECT_NE(gl_fontGetGlyph(gl_fontGetStash(&f), 'a'), nullptr);
   gl_fontPrefetchFilesEnd();
   EXPECT_EQ(warnings("Unable to read font: fonts/NoSuchFont.ttf"), 1);
   EXPECT_EQ(warnings("NeverOpened"), 0);
   gl_freeFont(&f);
}

TEST(FontStash, AtlasesGrowAndOverflow) {
   // Size 2 has a 138-pixel glyph border: a few glyphs fill an atlas.
   glFont f;
   ASSERT_EQ(gl_fontInit(&f, "Cabin-SemiBold.otf", 2, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   glFontStash* s = gl_fontGetStash(&f);
   uint32_t ch = 'A';
   for (; ch <= 'z' && array_size(s->tex) < 2; ch++)
      ASSERT_NE(gl_fontGetGlyph(s, ch), nullptr);
   ASSERT_EQ(array_size(s->tex), 2);
   glGlyph* last = gl_fontGetGlyph(s, ch - 1);
   EXPECT_EQ(last->tex_index, 1);
   // Every shelf of the first atlas lies inside it.
   for (const glGlyphShelf& sh : s->tex[0].shelves) {
      EXPECT_LE(sh.y + sh.h, 1024);
      EXPECT_LE(sh.x, 1024);
   }
   gl_freeFont(&f);

   // Past 256 glyphs the buffers double.
   ASSERT_EQ(gl_fontInit(&f, nullptr, 8, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   s = gl_fontGetStash(&f);
   for (uint32_t c = 0xAC00; c < 0xAC00 + 300; c++)
      ASSERT_NE(gl_fontGetGlyph(s, c), nullptr);
   EXPECT_EQ(s->nvbo, 300);
   EXPECT_EQ(s->mvbo, 512);
   EXPECT_EQ(gl_fontGetGlyph(s, 0xAC00 + 299)->vbo_id, 4 * 299);
   gl_freeFont(&f);
}

TEST(FontMeasure, WidthsIgnoreEscapesAndTakeTheWidestLine) {
   const int w = gl_printWidthRaw(nullptr, "Red plain");
   EXPECT_GT(w, 0);
   EXPECT_EQ(gl_printWidthRaw(nullptr, "#rRed#0 plain"), w);
   EXPECT_EQ(gl_printWidthRaw(nullptr, "100##"), gl_printWidthRaw(nullptr, "100"));
   EXPECT_EQ(gl_printWidthRaw(nullptr, "#r"), 0);
   EXPECT_EQ(gl_printWidthRaw(nullptr, "ab\nabc"), gl_printWidthRaw(nullptr, "abc"));
   EXPECT_EQ(gl_printWidthRaw(nullptr, "abcdef\nabc"), gl_printWidthRaw(nullptr, "abcdef"));
   EXPECT_EQ(gl_printWidth(nullptr, "%d plain", 100), gl_printWidthRaw(nullptr, "100 plain"));
}

TEST(FontMeasure, TruncationAgainstTheRawWidth) {
   glFontStash* s = gl_fontGetStash(nullptr);
   const char* text = "The quick brown fox";
   const int full = gl_printWidthRaw(nullptr, text);
   int wout = -1;
   EXPECT_EQ(font_limitSize(s, &wout, text, full + 10), static_cast<int>(strlen(text)));
   // Cutting with an ellipsis: the beginning that fits beside "...".
   const int ell = gl_printWidthRaw(nullptr, "...");
   for (int max : {ell + 20, ell + 40, full / 2}) {
      int n = font_limitSize(s, &wout, text, max - ell);
      ASSERT_GT(n, 0);
      EXPECT_LE(wout, max - ell);
      std::string cut = std::string(text, n) + "...";
      EXPECT_LE(gl_printWidthRaw(nullptr, cut.c_str()), max + n) << cut;  // whole pixels per character
      // One more character would not fit.
      int w2;
      font_limitSize(s, &w2, std::string(text, n + 1).c_str(), 100000);
      EXPECT_GT(w2, max - ell) << cut;
   }
   EXPECT_EQ(gl_printMaxRaw(nullptr, 0, 10., 10., nullptr, "abc"), 0);
   EXPECT_EQ(gl_printMaxRaw(nullptr, 0, 10., 10., nullptr, "#rabc"), 2);  // escape bytes count
   EXPECT_EQ(gl_printMaxRaw(nullptr, 100, 10., 10., nullptr, ""), 0);
   EXPECT_EQ(gl_printMidRaw(nullptr, 100, 10., 10., nullptr, nullptr), 0);
   EXPECT_EQ(gl_printMid(nullptr, 100, 10., 10., nullptr, nullptr), -1);
}

namespace {
struct LineCase {
   const char* name;
   const char* text;
   int box_chars;  // box width in monospace advances (0 = 1 pixel)
   bool hard_only;
   std::vector<std::string> lines;
};

std::vector<std::string> breakLines(const char* text, int width, bool hard_only) {
   glPrintLineIterator it;
   gl_printLineIteratorInit(&it, &gl_defFontMono, text, width);
   it.hard_breaks_only = hard_only;
   std::vector<std::string> out;
   while (gl_printLineIteratorNext(&it)) {
      out.emplace_back(text + it.line_start, it.line_end - it.line_start);
      if (out.size() > 50)
         break;
   }
   return out;
}
}  // namespace

TEST(FontLines, IteratorTable) {
   glFontStash* s = gl_fontGetStash(&gl_defFontMono);
   const float adv = gl_fontGetGlyph(s, 'a')->adv;
   ASSERT_FLOAT_EQ(gl_fontGetGlyph(s, 'w')->adv, adv);  // a monospace face
   const LineCase cases[] = {
      {"ordinary break", "hello world", 7, false, {"hello", "world"}},
      {"fits whole", "hello world", 11, false, {"hello world"}},
      {"word wider than the box", "abcdefgh", 3, false, {"abc", "def", "gh"}},
      {"first character wider than the box", "ab", 0, false, {"a", "b"}},
      {"explicit line break", "a\nb", 10, false, {"a", "b"}},
      {"trailing line break", "a\n", 10, false, {"a", ""}},
      {"empty lines", "\n\na\n\nb c\n", 2, false, {"", "", "a", "", "b", "c", ""}},
      {"empty text", "", 10, false, {""}},
      {"two blanks", "aa  bb", 4, false, {"aa ", "bb"}},
      {"hard breaks only", "hello world", 7, true, {"hello w", "orld"}},
      {"hard breaks keep newlines", "ab cd\nef", 20, true, {"ab cd", "ef"}},
      {"escape moves with its character", "ab#rcd", 2, false, {"ab", "#rcd"}},
      {"escape before a soft break", "#rab cd#0 ef", 5, false, {"#rab cd#0", "ef"}},
   };
   for (const LineCase& c : cases) {
      int width = c.box_chars > 0 ? static_cast<int>(lround(c.box_chars * adv)) : 1;
      EXPECT_EQ(breakLines(c.text, width, c.hard_only), c.lines) << c.name;
   }
}

TEST(FontLines, LineWidthsAndHeights) {
   glPrintLineIterator it;
   gl_printLineIteratorInit(&it, &gl_defFont, "hello world", gl_printWidthRaw(&gl_defFont, "hello w"));
   ASSERT_EQ(gl_printLineIteratorNext(&it), 1);
   EXPECT_EQ(it.line_width, gl_printWidthRaw(&gl_defFont, "hello"));
   EXPECT_EQ(it.next_start, 6);
   ASSERT_EQ(gl_printLineIteratorNext(&it), 1);
   EXPECT_EQ(it.line_width, gl_printWidthRaw(&gl_defFont, "world"));
   EXPECT_EQ(gl_printLineIteratorNext(&it), 0);

   const int h = gl_defFont.h, L = static_cast<int>(1.5 * h);
   EXPECT_EQ(gl_printHeightRaw(nullptr, 500, ""), 0);
   EXPECT_EQ(gl_printHeightRaw(nullptr, 500, "one line"), h + 1);
   EXPECT_EQ(gl_printHeightRaw(nullptr, 500, "a\nb\nc"), 2 * L + h + 1);
}

namespace {
// n copies of "abcd" joined by blanks.
std::string words(int n) {
   std::string s;
   for (int i = 0; i < n; i++)
      s += (i > 0) ? " abcd" : "abcd";
   return s;
}
}  // namespace

TEST(FontLines, LinesLongerThanTheAnalysedPartOfTheText) {
   // Lines of thousands of characters: the breaker's view of the text has to
   // grow past its first guess, and the breaks must not move where it grew.
   const float adv = gl_fontGetGlyph(gl_fontGetStash(&gl_defFontMono), 'a')->adv;
   const std::string line = words(1000);  // 4999 characters
   ASSERT_EQ(line.size(), 4999u);
   const std::string text = line + " " + line + " " + line;
   std::vector<std::string> want(3, line);
   EXPECT_EQ(breakLines(text.c_str(), static_cast<int>(lround(5000 * adv)), false), want);

   // One box wide enough for everything, newlines alone ending the lines.
   const std::string para = words(2000) + "\n" + words(1500) + "\n";
   std::vector<std::string> paras = {words(2000), words(1500), ""};
   EXPECT_EQ(breakLines(para.c_str(), 1 << 30, true), paras);
   EXPECT_EQ(breakLines(para.c_str(), 1 << 30, false), paras);
}

TEST(FontLines, WrappingCostGrowsWithTheTextNotWithItsLines) {
   // About 100 KB wrapped into some 2000 lines: each line used to run the line
   // breaker over the whole rest of the text.
   std::string text;
   for (int i = 0; text.size() < 100000; i++)
      text += (i % 7 == 6) ? "#rred#0 words,\n" : "wrapping some words ";
   const int width = 300;
   uint64_t before = font_lineBreakChars;
   int height = gl_printHeightRaw(&gl_defFont, width, text.c_str());
   uint64_t analysed = font_lineBreakChars - before;
   EXPECT_GT(height, 1000 * static_cast<int>(1.5 * gl_defFont.h));  // over a thousand lines
   EXPECT_LT(analysed, 4 * text.size());

   // Short lines ended by newlines (titles, empty lines) in a wide box: each
   // costs its own few characters, not a box's worth.
   std::string shortLines;
   for (int i = 0; i < 2000; i++)
      shortLines += (i % 2 == 0) ? " Quay \n" : "\n";
   before = font_lineBreakChars;
   EXPECT_EQ(gl_printHeightRaw(&gl_defFont, 436, shortLines.c_str()),
             2000 * static_cast<int>(1.5 * gl_defFont.h) + gl_defFont.h + 1);
   EXPECT_LT(font_lineBreakChars - before, 2 * shortLines.size());
}

namespace {
// Pixels of the window, bottom row first, 4 bytes each.
std::vector<unsigned char> readPixels() {
   std::vector<unsigned char> px(static_cast<size_t>(gl.w) * gl.h * 4);
   glReadPixels(0, 0, gl.w, gl.h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
   return px;
}
struct Counts {
   int red = 0, white = 0, dark = 0;
};
Counts probe(const std::vector<unsigned char>& px, int x0, int y0, int x1, int y1) {
   Counts c;
   for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
         const unsigned char* p = &px[(static_cast<size_t>(y) * gl.w + x) * 4];
         if (p[0] > 200 && p[1] < 90 && p[2] < 90)
            c.red++;
         else if (p[0] > 200 && p[1] > 200 && p[2] > 200)
            c.white++;
         else if (p[0] < 20 && p[1] < 20 && p[2] < 40)
            c.dark++;
      }
   return c;
}
void saveScreenshot(const std::vector<unsigned char>& px, const char* file) {
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, gl.w, gl.h, 32, SDL_PIXELFORMAT_ABGR8888);
   for (int y = 0; y < gl.h; y++)
      memcpy(static_cast<unsigned char*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
             &px[static_cast<size_t>(gl.h - 1 - y) * gl.w * 4], static_cast<size_t>(gl.w) * 4);
   SDL_SaveBMP(s, file);
   SDL_FreeSurface(s);
}
}  // namespace

TEST(FontDraw, WrappedColouredOutlinedText) {
   glFont big;
   ASSERT_EQ(gl_fontInit(&big, nullptr, 32, FONT_PATH_PREFIX, 0), 0);
   glClearColor(0.f, 0.f, 0.5f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

   // Line 1 "MMMM MMMM" red; line 2 starts red (carried) and turns white at "#0".
   const char* text = "#rMMMM MMMM MMMM#0 HHHH";
   const int box = gl_printWidthRaw(&big, "MMMM MMMM");
   const int x = 40, y = 300, height = 200;
   restartLogCopy();
   gl_printTextRaw(&big, box, height, x, y, 0, nullptr, text);
   const int L = static_cast<int>(1.5 * big.h);
   const int base1 = y + height - big.h, base2 = base1 - L;
   const int mmmm = gl_printWidthRaw(&big, "MMMM ");

   auto px = readPixels();
   Counts line1 = probe(px, x, base1, x + box, base1 + big.h);
   Counts line2red = probe(px, x, base2, x + mmmm - 4, base2 + big.h);
   Counts line2white = probe(px, x + mmmm + 2, base2, x + box + 10, base2 + big.h);
   Counts below = probe(px, x, y - 40, x + box, base2 - L + big.h);
   bool ok = line1.red > 100 && line1.white == 0 && line2red.red > 50 && line2red.white == 0 &&
             line2white.white > 50 && line2white.red == 0 && line1.dark > 20 && below.red + below.white == 0;
   if (!ok || getenv("FONT_SCREENSHOT"))
      saveScreenshot(px, "font_wrapped.bmp");
   EXPECT_GT(line1.red, 100);
   EXPECT_EQ(line1.white, 0);
   EXPECT_GT(line2red.red, 50) << "the red escape carries to the next line";
   EXPECT_EQ(line2red.white, 0);
   EXPECT_GT(line2white.white, 50);
   EXPECT_EQ(line2white.red, 0);
   EXPECT_GT(line1.dark, 20) << "the outline darkens the background";
   EXPECT_EQ(below.red + below.white, 0);
   EXPECT_EQ(warnings("Unknown font escape"), 0);

   // An unknown escape warns each time it is drawn and falls back to the base colour.
   gl_printRaw(&big, 40, 100, nullptr, -1, "#qab#qcd");
   EXPECT_EQ(warnings("Unknown font escape code 'q'"), 2);
   gl_freeFont(&big);
}

// Glyphs made ahead, their fields on the thread pool, are those made while drawing:
// the same records and the same pixels; escapes make no glyph, and a second call
// makes nothing.
TEST(FontDraw, PrefetchedGlyphsDrawAsGlyphsMadeOnDemand) {
   if (!threadpool_running())
      threadpool_init();
   glFont lazy, ahead;
   ASSERT_EQ(gl_fontInit(&lazy, nullptr, 24, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   ASSERT_EQ(gl_fontInit(&ahead, nullptr, 24, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   const char* text = "#rQuitting load sequence\xe2\x80\xa6 ## Wave";
   gl_fontPrefetch(&ahead, text);
   const glFontStash* a = &avail_fonts[ahead.id];
   auto has = [](const glFontStash* st, uint32_t ch) {
      for (int i = 0; i < array_size(st->glyphs); i++)
         if (st->glyphs[i].codepoint == ch)
            return true;
      return false;
   };
   EXPECT_FALSE(has(a, 'r')) << "a colour escape is not drawn";
   EXPECT_TRUE(has(a, '#'));
   EXPECT_TRUE(has(a, 0x2026));
   const int made = array_size(a->glyphs);
   EXPECT_EQ(made, 19);  // Q u i t n g l o a d s e q c … space # W v
   gl_fontPrefetch(&ahead, text);
   EXPECT_EQ(array_size(avail_fonts[ahead.id].glyphs), made);

   std::vector<std::vector<unsigned char>> shots;
   for (const glFont* f : {&lazy, &ahead}) {
      glClearColor(0.f, 0.f, 0.f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gl_printRaw(f, 30, 200, &cFontWhite, 1., text);
      shots.push_back(readPixels());
   }
   const glFontStash* l = &avail_fonts[lazy.id];
   a = &avail_fonts[ahead.id];
   ASSERT_EQ(array_size(l->glyphs), made);
   for (int i = 0; i < made; i++) {
      const glGlyph& ga = a->glyphs[i];
      for (int k = 0; k < made; k++)
         if (l->glyphs[k].codepoint == ga.codepoint) {
            EXPECT_EQ(l->glyphs[k].adv, ga.adv) << ga.codepoint;
            EXPECT_EQ(l->glyphs[k].m, ga.m) << ga.codepoint;
         }
   }
   if (shots[0] != shots[1])
      saveScreenshot(shots[1], "font_prefetched.bmp");
   EXPECT_TRUE(shots[0] == shots[1]) << "the prefetched glyphs draw differently";
   gl_freeFont(&ahead);
   gl_freeFont(&lazy);
}

// A script's source ahead: what the font has is made (non-ASCII included),
// what no face has is left out without a warning.
TEST(FontDraw, PrefetchOfASourceSkipsWhatNoFaceHas) {
   glFont f;
   ASSERT_EQ(gl_fontInit(&f, nullptr, 12, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   restartLogCopy();
   gl_fontPrefetchKnown(&f, "-- \xf4\x8f\xbf\xbd\nprint(\"a \xc2\xb7 b\")");
   const glFontStash* s = gl_fontGetStash(&f);
   auto has = [s](uint32_t ch) {
      for (int i = 0; i < array_size(s->glyphs); i++)
         if (s->glyphs[i].codepoint == ch)
            return true;
      return false;
   };
   EXPECT_TRUE(has(0xB7));
   EXPECT_TRUE(has('p'));
   EXPECT_FALSE(has(0x10FFFD));
   EXPECT_EQ(warnings("not found in font!"), 0);
   gl_freeFont(&f);
}

// Begun and finished apart, with drawing and other fonts made in between: a glyph
// drawing made meanwhile keeps its record and is not added again, the rest join in
// the text's order, and fonts made meanwhile (the stash list may move) do no harm.
TEST(FontDraw, PrefetchFinishedLaterKeepsGlyphsMadeMeanwhile) {
   if (!threadpool_running())
      threadpool_init();
   glFont f;
   ASSERT_EQ(gl_fontInit(&f, nullptr, 20, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   glFontPrefetchBatch* batch = gl_fontPrefetchBegin(&f, "Wave xW");
   ASSERT_NE(batch, nullptr);
   EXPECT_EQ(array_size(gl_fontGetStash(&f)->glyphs), 0) << "nothing joins before Finish";
   gl_printRaw(&f, 30, 200, &cFontWhite, 1., "v");  // made by drawing meanwhile
   std::vector<glFont> others(4);
   for (glFont& o : others)
      ASSERT_EQ(gl_fontInit(&o, nullptr, 11, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   gl_fontPrefetchFinish(batch);
   gl_fontPrefetchFinish(nullptr);

   const glFontStash* s = gl_fontGetStash(&f);
   std::vector<uint32_t> order;
   for (int i = 0; i < array_size(s->glyphs); i++)
      order.push_back(s->glyphs[i].codepoint);
   EXPECT_EQ(order, (std::vector<uint32_t>{'v', 'W', 'a', 'e', ' ', 'x'}));
   for (glFont& o : others)
      gl_freeFont(&o);
   gl_freeFont(&f);
}

// A print is one draw over up to four atlases at once: a text whose glyphs lie
// in more atlases than that, in another order in each of two stashes, draws the
// same pixels from both (colour escapes included).
TEST(FontDraw, TextOverManyAtlasesDrawsAlikeWhereverItsGlyphsLie) {
   // Size 2 has a 138-pixel glyph border: a few glyphs fill an atlas.
   glFont fwd, rev;
   ASSERT_EQ(gl_fontInit(&fwd, nullptr, 2, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   ASSERT_EQ(gl_fontInit(&rev, nullptr, 2, FONT_PATH_PREFIX, FONT_FLAG_DONTREUSE), 0);
   const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
   gl_fontPrefetch(&fwd, letters.c_str());
   gl_fontPrefetch(&rev, std::string(letters.rbegin(), letters.rend()).c_str());
   const glFontStash* a = gl_fontGetStash(&fwd);
   const glFontStash* b = gl_fontGetStash(&rev);
   ASSERT_GT(array_size(a->tex), 4);
   ASSERT_EQ(array_size(b->tex), array_size(a->tex));
   auto atlasOf = [](const glFontStash* st, uint32_t ch) {
      for (int i = 0; i < array_size(st->glyphs); i++)
         if (st->glyphs[i].codepoint == ch)
            return st->glyphs[i].tex_index;
      return -1;
   };
   EXPECT_NE(atlasOf(a, 'A'), atlasOf(b, 'A')) << "the glyphs should lie in other atlases";

   const std::string text = "#r" + letters.substr(0, 20) + "#0" + letters.substr(20) + " #gAzYb";
   std::vector<std::vector<unsigned char>> shots;
   for (const glFont* f : {&fwd, &rev}) {
      glClearColor(0.f, 0.f, 0.f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Seven times the nominal size, as a script's transformed print draws it.
      gl_Matrix4 H = gl_view_matrix;
      gl_Matrix4_Translate(&H, 5., 300., 0.);
      gl_Matrix4_Scale(&H, 7., 7., 1.);
      gl_fontRenderStartH(gl_fontGetStash(f), &H, &cFontWhite, -1.);
      int state = 0;
      for (char ch : text) {
         if (ch == '#' && state == 0)
            state = 1;
         else
            state = gl_fontRenderGlyph(gl_fontGetStash(f), static_cast<uint32_t>(ch), &cFontWhite, state);
      }
      gl_fontRenderEnd();
      shots.push_back(readPixels());
   }
   int lit = 0;
   for (size_t i = 0; i < shots[0].size(); i += 4)
      lit += shots[0][i] > 128;
   EXPECT_GT(lit, 200) << "the text is drawn";
   if (shots[0] != shots[1]) {
      saveScreenshot(shots[0], "font_atlases_fwd.bmp");
      saveScreenshot(shots[1], "font_atlases_rev.bmp");
   }
   EXPECT_TRUE(shots[0] == shots[1]) << "the text draws differently from other atlases";
   gl_freeFont(&rev);
   gl_freeFont(&fwd);
}

TEST(FontDraw, RestoreLastColourAcrossPrints) {
   gl_printRestoreClear();
   gl_printRaw(nullptr, 10, 10, nullptr, -1, "#gok");
   EXPECT_EQ(font_lastCol, &cFontGreen);
   gl_printRestoreLast();
   EXPECT_EQ(font_restoreLast, 1);
   gl_printRaw(nullptr, 10, 10, &cWhite, -1, "x#0y");
   EXPECT_EQ(font_restoreLast, 0);
   EXPECT_EQ(font_lastCol, nullptr);
   gl_printRestoreLast();  // nothing remembered: not armed
   EXPECT_EQ(font_restoreLast, 0);
}
