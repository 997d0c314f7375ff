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
   runOnce(dir);
   std::string text = proc_readFile(confPath(dir));
   replaceOnce(text, "\nfsaa = 1\n", "\nfsaa = 4\n");
   text = "-- my own notes\n" + text + "-- more notes\n";
   std::ofstream(confPath(dir), std::ios::binary) << text;

   runOnce(dir);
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
   runOnce(dir);
   EXPECT_EQ(proc_readFile(confPath(dir)), broken);
}
