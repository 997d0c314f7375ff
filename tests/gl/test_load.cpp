// The loading sequence: its steps, messages and progress in order, the rule for
// a quit request during loading, and the unloading order.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "font.hpp"
#include "gettext.hpp"
#include "gl_fixture.hpp"
#include "load.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

// One record per event: a loading-screen frame ("frame <16ths> <text>") or a step.
std::vector<std::string> trace;
const char* quit_at = nullptr;  // the frame after which a window-close request arrives

void recordFrame(double done, const char* shown) {
   trace.push_back("frame " + std::to_string((int)(done * 16. + 0.5)) + " " + (shown ? shown : ""));
   if (quit_at != nullptr && shown != nullptr && strcmp(shown, quit_at) == 0) {
      SDL_Event e;
      memset(&e, 0, sizeof(e));
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
   }
}

void recordStep(const char* step) {
   trace.push_back(step);
}

class Load : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 16, FONT_PATH_PREFIX, 0);
      // Loaders run the data pack's scripts, as in the program.
      if (velkL == nullptr)
         vlua_init();
   }
   void SetUp() override {
      GLTest::SetUp();
      trace.clear();
      quit_at = nullptr;
      quit = 0;
      loadscreen_hook = recordFrame;
      load_stepHook = recordStep;
   }
   void TearDown() override {
      loadscreen_hook = nullptr;
      load_stepHook = nullptr;
      quit = 0;
      GLTest::TearDown();
   }
};

const std::vector<std::string> loading_order = {
   "slots",
   "frame 1 Loading Commodities…", "commodities",
   "frame 2 Loading Special Effects…", "spfx",
   "frame 3 Loading Damage Types…", "damagetypes",
   "frame 4 Loading Outfits…", "outfits",
   "frame 5 Loading Ships…", "ships",
   "frame 6 Loading Factions…", "factions",
   "frame 7 Loading Events…", "events",
   "frame 8 Loading Missions…", "missions",
   "frame 9 Loading AI…", "ai",
   "frame 11 Loading Techs…", "techs",
   "frame 12 Loading the Universe…", "universe",
   "frame 13 Loading the UniDiffs…", "unidiffs",
   "frame 14 Populating Maps…", "maps",
   "frame 15 Initializing Details…", "details",
   "frame 16 Loading Completed!",
};

TEST_F(Load, StepsRunInOrderWithTheirFrames) {
   EXPECT_EQ(load_all(), 0);
   EXPECT_EQ(trace, loading_order);
   EXPECT_FALSE(quit);
   unload_all();  // the next test loads again
}

TEST_F(Load, QuitDuringLoadingRunsEveryLaterStep) {
   // The window is closed while the ships load: the next frame handles the request.
   quit_at = "Loading Ships…";
   EXPECT_EQ(load_all(), 0);
   EXPECT_TRUE(quit);
   std::vector<std::string> expected;
   bool quitting = false;
   for (const std::string& s : loading_order) {
      if (quitting && s.rfind("frame ", 0) == 0)
         expected.push_back(s.substr(0, s.find(' ', 6) + 1) + "Quitting load sequence…");
      else
         expected.push_back(s);
      if (s == "ships")
         quitting = true;
   }
   EXPECT_EQ(trace, expected);
}

TEST_F(Load, UnloadReleasesGameStateThenCatalogues) {
   unload_all();
   const std::vector<std::string> expected = {
      "player", "gui", "weapons", "pilots", "conditions", "land", "npcs",
      "backgrounds", "unidiffs", "space", "techs", "ships", "outfits", "spfx",
      "damagetypes", "missions", "events", "factions", "commodities", "vars", "slots",
   };
   EXPECT_EQ(trace, expected);
}

TEST(LoadScreen, OnlyWebpFilesOfTheFolderItselfArePictures) {
   const struct {
      const char* path;
      int expected;
   } cases[] = {
      {"gfx/loading/b.webp", 1},     {"gfx/loading/nebula.v2.webp", 1}, {"gfx/loading/a.webp.bak", 0},
      {"gfx/loading/b.webp.txt", 0}, {"gfx/loading/.webp", 0},          {"gfx/loading/c.WEBP", 0},
      {"gfx/loading/old/d.webp", 0}, {"gfx/other/e.webp", 0},
   };
   for (const auto& c : cases)
      EXPECT_EQ(loadscreen_isPicture(c.path), c.expected) << c.path;
}

}  // namespace
