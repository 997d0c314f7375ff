// conf.lua across real runs of the program: a setting edited by hand survives the
// next run's rewrite, and a conf.lua that does not load is left exactly as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "proc.hpp"
#include "scratch.hpp"

namespace {

// Runs the program on the default pack until the main menu, then quits it.
void runOnce(const std::string& dir) {
   ProcRun p = proc_start(dir, {VELK_SOURCE_DAT});
   ASSERT_TRUE(proc_waitFor(p, "Reached main menu", 120)) << proc_stderr(p);
   proc_signal(p, SIGTERM);
   ASSERT_EQ(proc_wait(p), 0) << proc_stderr(p);
}

std::string confPath(const std::string& dir) {
   return dir + "/home/.config/corvane/conf.lua";
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
   size_t at = text.find(from);
   ASSERT_NE(at, std::string::npos) << from;
   text.replace(at, from.size(), to);
}

}  // namespace

TEST(ConfRuns, HandEditedSettingSurvivesTheNextRun) {
   ScratchDir scratch("confedit");
   std::string dir = scratch.str();
   ASSERT_NO_FATAL_FAILURE(runOnce(dir));
   std::string text = proc_readFile(confPath(dir));
   ASSERT_NO_FATAL_FAILURE(replaceOnce(text, "\nfsaa = 1\n", "\nfsaa = 4\n"));
   text = "-- my own notes\n" + text + "-- more notes\n";
   std::ofstream(confPath(dir), std::ios::binary) << text;

   ASSERT_NO_FATAL_FAILURE(runOnce(dir));
   std::string after = proc_readFile(confPath(dir));
   EXPECT_NE(after.find("\nfsaa = 4\n"), std::string::npos) << after;
   EXPECT_EQ(after.rfind("-- my own notes\n", 0), 0u);
   EXPECT_NE(after.find("-- more notes\n"), std::string::npos);
}

TEST(ConfRuns, BrokenFileIsLeftUnchanged) {
   ScratchDir scratch("confbroken");
   std::string dir = scratch.str();
   std::string cfg = dir + "/home/.config/corvane";
   ASSERT_EQ(system(("mkdir -p '" + cfg + "'").c_str()), 0);
   const std::string broken = "width = 1600\nheight = = 900\n";
   std::ofstream(confPath(dir), std::ios::binary) << broken;
   ASSERT_NO_FATAL_FAILURE(runOnce(dir));
   EXPECT_EQ(proc_readFile(confPath(dir)), broken);
}

TEST(ConfRuns, WindowSettingsThatCannotBeMadeAreRetriedWithTheDefaults) {
   struct Case {
      const char* file;
      const char* named;  // how the warning names the setting
      const char* saved;  // what the next conf.lua holds instead
   };
   const Case cases[] = {
      {"fsaa = 1e9\n", "fsaa = 1000000000", "\nfsaa = 1\n"},
      {"width = 2147483647\nheight = 600\n", "width = 2147483647", "\nwidth = 0\nheight = 0\n"},
   };
   for (const Case& c : cases) {
      ScratchDir scratch("confwindow");
      std::string dir = scratch.str();
      ASSERT_EQ(system(("mkdir -p '" + dir + "/home/.config/corvane'").c_str()), 0);
      std::ofstream(confPath(dir), std::ios::binary) << c.file;
      ProcRun p = proc_start(dir, {VELK_SOURCE_DAT});
      ASSERT_TRUE(proc_waitFor(p, "Reached main menu", 120)) << c.file << proc_stderr(p);
      proc_signal(p, SIGTERM);
      ASSERT_EQ(proc_wait(p), 0) << proc_stderr(p);
      std::string err = proc_stderr(p);
      EXPECT_NE(err.find(std::string("trying again with the default window settings instead of ") + c.named),
                std::string::npos)
         << err;
      EXPECT_NE(proc_readFile(confPath(dir)).find(c.saved), std::string::npos) << c.file;
   }
}

TEST(ConfRuns, WindowThatCannotBeMadeAtAllIsFatalAfterOneRetry) {
   // No GL at all (SDL's dummy video): the defaults fail too, and that ends it.
   ScratchDir scratch("confnowindow");
   std::string dir = scratch.str();
   ASSERT_EQ(system(("mkdir -p '" + dir + "/home/.config/corvane'").c_str()), 0);
   std::ofstream(confPath(dir), std::ios::binary) << "fsaa = 8\n";
   ProcRun p = proc_start(dir, {VELK_SOURCE_DAT}, {"SDL_VIDEODRIVER=dummy"});
   EXPECT_NE(proc_wait(p), 0);
   std::string err = proc_stderr(p);
   size_t warn = err.find("trying again with the default window settings instead of fsaa = 8");
   EXPECT_NE(warn, std::string::npos) << err;
   EXPECT_EQ(err.find("trying again", warn + 1), std::string::npos) << err;
   EXPECT_NE(err.find("Unable to create window!", warn + 20), std::string::npos) << err;
   // Nothing was saved: the settings are as the user left them.
   EXPECT_EQ(proc_readFile(confPath(dir)), "fsaa = 8\n");
}
