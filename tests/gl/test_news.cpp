// News: the date-ordered store and the news text of a planet, the Lua module, the
// saved "news" section, and the bar's ticker drawn into the framebuffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>

#include "font.hpp"
#include "news.hpp"
#include "universe_test.hpp"
#include "velk.hpp"
#include "vtime.hpp"
#include "xml_section.hpp"

static uint32_t news_clock = 0;
static uint32_t news_fakeTicks(void) {
   return news_clock;
}

class NewsTest : public UniverseTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // The pack's font, while dat/ is still mounted.
      if (gl_defFont.h == 0) {
         ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      }
      UniverseTest::SetUpTestSuite();
   }

 protected:
   uint32_t (*kept_ticks)(void) = nullptr;
   vtime_t kept_time = 0;
   void SetUp() override {
      UniverseTest::SetUp();
      kept_ticks = velk_ticks;
      velk_ticks = news_fakeTicks;
      kept_time = velk_time;
      velk_time = 1000;
      news_init();
   }
   void TearDown() override {
      news_exit();
      velk_ticks = kept_ticks;
      velk_time = kept_time;
      UniverseTest::TearDown();
   }
   // The titles of the list, newest first.
   static std::vector<std::string> titles() {
      std::vector<std::string> t;
      for (NewsArticle* a = news_list; a != nullptr && a->next != nullptr; a = a->next)
         t.push_back(a->title);
      return t;
   }
};

/*
 * The store and the news text.
 */

TEST_F(NewsTest, DateOrderRemovalAndText) {
   new_article("Mid", "m", "Generic", 200, NEWS_FOREVER);
   new_article("Old", "o", "Generic", 100, NEWS_FOREVER);
   new_article("New", "n", "Generic", 300, NEWS_FOREVER);
   new_article("Mid Later", "m2", "Generic", 200, NEWS_FOREVER);
   new_article("Undated", "u", "Generic", 0, NEWS_FOREVER);
   new_article("Before Epoch", "b", "Generic", -5, NEWS_FOREVER);
   EXPECT_EQ(titles(), (std::vector<std::string>{"New", "Mid Later", "Mid", "Old", "Undated", "Before Epoch"}));
   // The sentinel stays last.
   NewsArticle* last = news_list;
   while (last->next != nullptr)
      last = last->next;
   EXPECT_EQ(last->id, 0);
   EXPECT_TRUE(last->faction.empty());

   // Removal: at the removal date the article goes, one unit later it stays.
   news_init();
   new_article("Due", "gone", "Generic", 0, 1000);
   new_article("Tomorrow", "kept", "Generic", 0, 1001);
   generate_news(-1);
   EXPECT_EQ(titles(), std::vector<std::string>{"Tomorrow"});
   EXPECT_STREQ(news_getText(), " Tomorrow \nkept#0\n\n");

   // Date lines: none for date 0 and for dates beyond the calendar's range.
   news_init();
   new_article("Far", "far", "Generic", 40000000000000LL, NEWS_FOREVER);
   new_article("Edge", "edge", "Generic", 39999999999999LL, NEWS_FOREVER);
   char date[64];
   vtime_prettyBuf(date, sizeof(date), 39999999999999LL, 1);
   generate_news(-1);
   EXPECT_EQ(std::string(news_getText()), std::string(" Far \nfar#0\n\n Edge \n") + date + ": edge#0\n\n");

   // Faction filter: id 1 reads "Escort"; no faction shows only the generic ones.
   news_init();
   new_article("Escort News", "e", "Escort", 0, NEWS_FOREVER);
   new_article("Red News", "r", "Red", 0, NEWS_FOREVER);
   new_article("For All", "g", "Generic", 0, NEWS_FOREVER);
   const struct {
      int faction;
      const char* text;
   } rows[] = {
      {1, " For All \ng#0\n\n Escort News \ne#0\n\n"},
      {faction("Red"), " For All \ng#0\n\n Red News \nr#0\n\n"},
      {-1, " For All \ng#0\n\n"},
      {faction("Blue"), " For All \ng#0\n\n"},
   };
   for (const auto& r : rows) {
      generate_news(r.faction);
      EXPECT_STREQ(news_getText(), r.text) << r.faction;
   }
   news_init();
   generate_news(faction("Red"));
   EXPECT_STREQ(news_getText(), "\n\nSorry, no news today\n\n\n");

   // Removing: the last article stays, an unknown id warns.
   warnings();
   free_article(0);
   EXPECT_NE(warnings().find("Last article, do not remove"), std::string::npos);
   NewsArticle* a = new_article("Only", "o", "Generic", 0, NEWS_FOREVER);
   free_article(a->id + 100);
   EXPECT_NE(warnings().find("Article to remove not found"), std::string::npos);
   free_article(a->id);
   EXPECT_EQ(titles(), std::vector<std::string>{});
}

/*
 * The Lua module.
 */

TEST_F(NewsTest, LuaModule) {
   velk_time = 5000;
   // Positional form: no date, one date (removal), two dates (removal, publication).
   EXPECT_EQ(run("a = news.add('Generic', 'Plain', 'Text')\n"
                 "b = news.add('Red', 'One Date', 'Text', 7000)\n"
                 "c = news.add('Red', 'Two Dates', 'Body', 9000, time.fromnumber(4000))\n"),
             "");
   EXPECT_EQ(eval("news.date(a)"), "5000");
   EXPECT_EQ(eval("a:title() .. '|' .. a:desc() .. '|' .. a:faction()"), "Plain|Text|Generic");
   const struct {
      const char* title;
      vtime_t date, rm;
   } rows[] = {{"Plain", 5000, NEWS_FOREVER}, {"One Date", 5000, 7000}, {"Two Dates", 4000, 9000}};
   for (const auto& r : rows) {
      NewsArticle* art = nullptr;
      for (NewsArticle* x = news_list; x != nullptr && x->next != nullptr; x = x->next)
         if (x->title == r.title)
            art = x;
      ASSERT_NE(art, nullptr) << r.title;
      EXPECT_EQ(art->date, r.date) << r.title;
      EXPECT_EQ(art->date_to_rm, r.rm) << r.title;
   }

   // Table form: sub-tables of strings and dates; a short one is refused.
   warnings();
   EXPECT_EQ(run("news.add({ {'Blue', 'Table One', 'T1'}, {'Blue', 'Table Two', 'T2', 8000}, 'skipped',"
                 " {'Blue', 'Short'} })"),
             "");
   EXPECT_NE(warnings().find("Bad arguments"), std::string::npos);
   EXPECT_EQ(eval("#news.get('Blue')"), "2");
   EXPECT_NE(run("news.add({ {'Blue', 'Bad', 'x', system.get('Alpha')} })").find("time expected"), std::string::npos);

   // get: all, by date, by string (title, text, faction, tag).
   EXPECT_EQ(run("news.bind({a, c}, 'lantern')"), "");
   EXPECT_EQ(eval("#news.get()"), "5");
   EXPECT_EQ(eval("#news.get(4000)"), "1");
   EXPECT_EQ(eval("#news.get(4000.5)"), "0");
   EXPECT_EQ(eval("#news.get('lantern')"), "2");
   EXPECT_EQ(eval("#news.get('Body')"), "1");
   EXPECT_EQ(eval("#news.get('One Date')"), "1");
   EXPECT_EQ(eval("#news.get('Red')"), "2");
   EXPECT_EQ(eval("#news.get('')"), "0"); // an article without a tag has none, not ""
   EXPECT_EQ(eval("news.get('lantern')[1] == a"), "true");
   EXPECT_EQ(eval("news.get('lantern')[1] == c"), "false");
   EXPECT_NE(run("news.get(true)").find("Invalid parameter for newsL_get."), std::string::npos);
   // bind with a wrong tag changes nothing.
   EXPECT_EQ(run("news.bind(b, 5)"), "");
   EXPECT_NE(warnings().find("2nd argument is invalid, use a string"), std::string::npos);
   EXPECT_EQ(eval("#news.get('lantern')"), "2");

   // A removed article is old.
   EXPECT_EQ(run("news.rm(b) news.rm({c})"), "");
   EXPECT_NE(run("return b:title()").find("Article is old"), std::string::npos);
   EXPECT_NE(run("news.bind(c, 'x')").find("Article is old"), std::string::npos);
   EXPECT_NE(run("return news.title(5)").find("news expected"), std::string::npos);

   // Read-only environments read but never change the news.
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_EQ(ro.eval("#news.get()"), "3");
   EXPECT_NE(ro.run("news.add('Generic', 'x', 'y')").find("Cannot call newsL_add in read-only environment."),
             std::string::npos);
   EXPECT_NE(ro.run("news.rm(news.get()[1])").find("Cannot call newsL_rm in read-only environment."),
             std::string::npos);
   EXPECT_NE(ro.run("news.bind(news.get()[1], 'x')").find("Cannot call newsL_bind in read-only environment."),
             std::string::npos);
}

// Number dates are cut toward zero and saturate past the 64-bit range, as
// time.fromnumber does: read with a cast, 1e300 was the earliest date there is
// (an article removed at once). NaN is no date and adds nothing.
TEST_F(NewsTest, NumberDatesPastTheRangeSaturate) {
   struct Case {
      const char* date;
      vtime_t units;
   } cases[] = {
      {"1e300", INT64_MAX}, {"1/0", INT64_MAX},  {"2^63", INT64_MAX},
      {"-1e300", INT64_MIN}, {"-1/0", INT64_MIN}, {"7000.9", 7000},
   };
   for (const Case& c : cases) {
      news_exit();
      news_init();
      const std::string d = c.date;
      ASSERT_EQ(run("news.add('Red', 'Positional', 'x', " + d + ", " + d + ")"), "") << d;
      ASSERT_EQ(run("news.add({ {'Blue', 'Table', 'x', " + d + "} })"), "") << d;
      for (NewsArticle* a = news_list; a != nullptr && a->next != nullptr; a = a->next) {
         EXPECT_EQ(a->date_to_rm, c.units) << d << " " << a->title;
         if (a->title == "Positional") {
            EXPECT_EQ(a->date, c.units) << d;
         }
      }
      EXPECT_EQ(titles().size(), 2u) << d;
   }
   news_exit();
   news_init();
   for (const char* code : {"news.add('Red', 'NaN', 'x', 0/0)", "news.add('Red', 'NaN', 'x', 1, 0/0)",
                            "news.add({ {'Blue', 'NaN', 'x', 0/0} })"})
      EXPECT_NE(run(code).find("Invalid parameter for newsL_add."), std::string::npos) << code;
   EXPECT_EQ(titles().size(), 0u);
}

/*
 * The saved game.
 */

TEST_F(NewsTest, SavedSectionRoundTrip) {
   const std::string esc = std::string("Signal ") + char(27) + " lost";
   const std::string literal = "Path C:\\027\\logs and \\092 too";
   NewsArticle* a = new_article(esc.c_str(), literal.c_str(), "Red", 300, 900);
   a->tag = "relay";
   new_article("Plain <b>&", "Text \"q\"", "Generic", 0, NEWS_FOREVER);
   for (int i = 0; i < 39; i++)
      free_article(new_article("x", "x", "Generic", 1, 2)->id);
   NewsArticle* high = new_article("High", "h", "Generic", 5, 6);
   high->id = 41;

   std::string xml = xml_writeSection("save", [](xmlTextWriterPtr w) { EXPECT_EQ(news_saveArticles(w), 0); });
   EXPECT_EQ(xml.find(char(27)), std::string::npos) << xml;
   EXPECT_NE(xml.find("title=\"Signal \\027 lost\""), std::string::npos) << xml;
   EXPECT_NE(xml.find("date=\"300\" date_to_rm=\"900\""), std::string::npos) << xml;

   news_init();
   next_id = 7;
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) { news_loadArticles(root); }));
   EXPECT_EQ(titles(), (std::vector<std::string>{esc, "High", "Plain <b>&"}));
   NewsArticle* back = news_list;
   EXPECT_EQ(back->desc, literal);
   EXPECT_EQ(back->faction, "Red");
   EXPECT_EQ(back->tag, "relay");
   EXPECT_EQ(back->date, 300);
   EXPECT_EQ(back->date_to_rm, 900);
   EXPECT_EQ(news_list->next->next->desc, "Text \"q\"");
   EXPECT_EQ(news_list->next->next->tag, "");
   EXPECT_EQ(next_id, 42);
   EXPECT_EQ(new_article("Next", "n", "Generic", 0, 1)->id, 42);

   // The old form of the escape still reads; an article with a missing attribute is
   // skipped with its warning; a save without articles starts the ids at 1.
   warnings();
   ASSERT_TRUE(xml_readSection("<save><news>"
                               "<article title=\"a\\027b\" desc=\"c\\d\" faction=\"Generic\" date=\"1\" "
                               "date_to_rm=\"2\" id=\"3\"/>"
                               "<article title=\"t\" faction=\"Generic\" date=\"1\" date_to_rm=\"2\" id=\"4\"/>"
                               "</news></save>",
                               [](xmlNodePtr root) { news_loadArticles(root); }));
   EXPECT_NE(warnings().find("Event is missing 'desc', skipping."), std::string::npos);
   EXPECT_EQ(titles(), std::vector<std::string>{std::string("a") + char(27) + "b"});
   EXPECT_EQ(news_list->desc, "c\\d");
   ASSERT_TRUE(xml_readSection("<save><news/></save>", [](xmlNodePtr root) { news_loadArticles(root); }));
   EXPECT_EQ(next_id, 1);

   // A writer that fails gives -1 to the saved-game writer.
   // (A full disk: every write of the output fails once its buffer is flushed.)
   xmlOutputBufferPtr out = xmlOutputBufferCreateIO([](void*, const char*, int) { return -1; }, nullptr, nullptr,
                                                    nullptr);
   xmlTextWriterPtr wr = xmlNewTextWriter(out);
   xmlTextWriterStartDocument(wr, nullptr, "UTF-8", nullptr);
   const std::string longtext(500, 'n');
   for (int i = 0; i < 40; i++)
      new_article("After", longtext.c_str(), "Generic", 0, 1);
   EXPECT_EQ(news_saveArticles(wr), -1);
   xmlFreeTextWriter(wr);
}

// A tag is the key news.get finds articles by, after a load too: one the
// writer could not keep whole is refused at the call and leaves the tag as it
// was; one it keeps finds the same article after a save and a load.
TEST_F(NewsTest, TagsASavedGameCannotKeepAreRefused) {
   ASSERT_EQ(run("a = news.add('Generic', 'Plain', 'Text') news.bind(a, 'kept')"), "");
   for (const char* tag : {"'lan\\1tern'", "'lan\\255'", "'lan\\0tern'"}) {
      const std::string e = run(std::string("news.bind(a, ") + tag + ")");
      EXPECT_NE(e.find("bad argument #2 to 'bind' (the text holds"), std::string::npos) << tag << ": " << e;
      EXPECT_EQ(news_list->tag, "kept") << tag;
   }
   ASSERT_EQ(run("news.bind(a, 'two\\twords')"), "");
   std::string xml = xml_writeSection("save", [](xmlTextWriterPtr w) { EXPECT_EQ(news_saveArticles(w), 0); });
   news_init();
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) { news_loadArticles(root); }));
   EXPECT_EQ(eval("news.get('two\\twords')[1]:title()"), "Plain");
}

/*
 * The ticker.
 */

class NewsTicker : public NewsTest {
 protected:
   static constexpr double bx = 200., by = 100., w = 476., h = 300.;
   // The highest and lowest rows of the widget's area with a lit pixel, -1 when none.
   static void litRows(int* top, int* bottom) {
      *top = *bottom = -1;
      for (int y = (int)(by + h) - 1; y >= (int)by; y--)
         for (int x = (int)bx; x < (int)(bx + w); x += 2) {
            GLPixel p = gl_fixturePixel(x, y);
            if (p.r > 60 || p.g > 60 || p.b > 60) {
               if (*top < 0)
                  *top = y;
               *bottom = y;
               break;
            }
         }
   }
   // The reddest lit pixel of a band of rows: red minus green.
   static int redness(int y0, int y1) {
      int best = -255;
      for (int y = y0; y <= y1; y++)
         for (int x = (int)bx; x < (int)(bx + w); x++) {
            GLPixel p = gl_fixturePixel(x, y);
            if (p.r > 100 && p.r - p.g > best)
               best = p.r - p.g;
         }
      return best;
   }
   void draw() {
      gl_fixtureClear();
      news_render(bx, by, w, h, nullptr);
   }
};

TEST_F(NewsTicker, RisesRestartsAndCarriesColours) {
   new_article("Relay Lights Up", "#rA red warning\nthat goes on#0", "Generic", 0, NEWS_FOREVER);
   generate_news(-1);
   news_clock = 10000;
   news_tickerReset(h);
   EXPECT_EQ(news_pos, 100.);
   ASSERT_GE(array_size(news_lines), 3);

   // The first line sits a third of the way up.
   draw();
   int top0, bottom0;
   litRows(&top0, &bottom0);
   ASSERT_GE(top0, 0);
   EXPECT_NEAR(top0, by + h / 3 + gl_defFont.h, 6);
   const double l = gl_defFont.h + 5.;
   // The third line ("that goes on") starts red: the colour of the line before it.
   const int line2 = (int)(by + h / 3 - 2 * l);
   EXPECT_GT(redness(line2, line2 + gl_defFont.h), 80);
   // The first line is white.
   EXPECT_LT(redness((int)(by + h / 3), (int)(by + h / 3) + gl_defFont.h), 40);

   // 25 pixels a second.
   news_clock += 1000;
   draw();
   int top1, bottom1;
   litRows(&top1, &bottom1);
   EXPECT_NEAR(news_pos, 125., 1e-9);
   EXPECT_EQ(top1, top0 + 25);

   // After every line and one widget height: start over from the bottom.
   const int n = array_size(news_lines);
   const int v = (int)std::ceil(h / l);
   news_pos = (n + v + 1) * l + 1.;
   news_clock += 0;
   draw();
   EXPECT_EQ(news_pos, 0.);
   int top2, bottom2;
   litRows(&top2, &bottom2);
   EXPECT_EQ(top2, -1); // the frame of the restart draws no line
}

TEST_F(NewsTicker, DragAndWheel) {
   new_article("Dock Notice", "Berths open", "Generic", 0, NEWS_FOREVER);
   generate_news(-1);
   news_clock = 500;
   news_tickerReset(h);
   SDL_Event e{};
   // A press outside is not the ticker's.
   e.type = SDL_MOUSEBUTTONDOWN;
   EXPECT_EQ(news_mouse(0, &e, -5., 10., w, h, 0., 0., nullptr), 0);
   EXPECT_EQ(news_drag, 0);
   // Press inside, drag down 30 pixels: the text follows; time stands still meanwhile.
   EXPECT_EQ(news_mouse(0, &e, 10., 10., w, h, 0., 0., nullptr), 1);
   e.type = SDL_MOUSEMOTION;
   news_mouse(0, &e, 10., -20., w, h, 0., -30., nullptr);
   EXPECT_EQ(news_pos, 130.);
   news_clock += 2000;
   draw();
   EXPECT_EQ(news_pos, 130.);
   e.type = SDL_MOUSEBUTTONUP;
   news_mouse(0, &e, 10., -20., w, h, 0., 0., nullptr);
   EXPECT_EQ(news_drag, 0);
   // The wheel: up a third of the height back, down a third on; the offset never
   // goes below 0.
   e = SDL_Event{};
   e.type = SDL_MOUSEWHEEL;
   e.wheel.y = 1;
   EXPECT_EQ(news_mouse(0, &e, 10., 10., w, h, 0., 0., nullptr), 1);
   EXPECT_EQ(news_pos, 30.);
   e.wheel.y = -1;
   news_mouse(0, &e, 10., 10., w, h, 0., 0., nullptr);
   EXPECT_EQ(news_pos, 130.);
   e.wheel.y = 1;
   news_mouse(0, &e, 10., 10., w, h, 0., 0., nullptr);
   news_mouse(0, &e, 10., 10., w, h, 0., 0., nullptr);
   draw();
   EXPECT_EQ(news_pos, 0.);
}
