// The real program from start-up to shutdown: banner and options that end it at
// once, data-pack version rules, the start-up log order, and a normal quit by signal.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "proc.hpp"
#include "scratch.hpp"

namespace {

std::string dat() {
   return VELK_SOURCE_DAT;
}

// A copy of the default pack's start data with another VERSION.
std::string makePack(const std::string& dir, const std::string& version) {
   std::string pack = dir + "/pack";
   mkdir(pack.c_str(), 0755);
   std::ofstream(pack + "/VERSION") << version;
   std::ofstream(pack + "/start.xml") << proc_readFile(dat() + "/start.xml");
   return pack;
}

}  // namespace

TEST(Startup, VersionOptionPrintsOnlyTheBanner) {
   ScratchDir scratch("version");
   std::string dir = scratch.str();
   ProcRun p = proc_start(dir, {"-v"});
   EXPECT_EQ(proc_wait(p), 0);
   EXPECT_EQ(proc_stdout(p), " Corvane v0.12.0 (linux-x86_64)\n");
}

TEST(Startup, HelpOptionPrintsUsage) {
   ScratchDir scratch("help");
   std::string dir = scratch.str();
   ProcRun p = proc_start(dir, {"-h"});
   EXPECT_EQ(proc_wait(p), 0);
   EXPECT_NE(proc_stdout(p).find("[OPTIONS] [DATA]"), std::string::npos);
}

TEST(Startup, DataPackVersionRules) {
   struct Case {
      const char* version;
      bool fatal;
      const char* message;
   };
   const Case cases[] = {
      {"1.0.0\n", true, "Please get a compatible vdata version!"},
      {"0.13.0", false, "Corvane will probably crash now as the versions are probably not compatible."},
   };
   for (const Case& c : cases) {
      ScratchDir scratch("packver");
      std::string dir = scratch.str();
      std::string pack = makePack(dir, c.version);
      ProcRun p = proc_start(dir, {pack}, {"SDL_VIDEODRIVER=dummy"});
      if (c.fatal) {
         EXPECT_NE(proc_wait(p), 0) << c.version;
      } else {
         // A minor difference only warns: start-up goes on past the version test.
         EXPECT_TRUE(proc_waitFor(p, "Loaded configuration")) << proc_stderr(p);
         proc_signal(p, SIGKILL);
         proc_wait(p);
      }
      EXPECT_NE(proc_stderr(p).find(c.message), std::string::npos) << c.version << proc_stderr(p);
      EXPECT_NE(proc_stderr(p).find("vdata version inconsistency with this version of Velk!"), std::string::npos);
   }
}

TEST(Startup, RunsToMainMenuAndQuitsOnSignal) {
   ScratchDir scratch("run");
   std::string dir = scratch.str();
   ProcRun p = proc_start(dir, {dat()});
   ASSERT_TRUE(proc_waitFor(p, "Reached main menu", 120)) << proc_stdout(p) << proc_stderr(p);
   proc_signal(p, SIGTERM);
   EXPECT_EQ(proc_wait(p), 0) << proc_stderr(p);

   // Start-up lines in their order, the write directory searched first.
   std::string out = proc_stdout(p);
   std::string write = dir + "/home/.local/share/corvane/";
   size_t banner = out.find(" Corvane v0.12.0 (linux-x86_64)");
   size_t read = out.find("Read locations, searched in order:\n    " + write + "\n");
   size_t wloc = out.find("Write location: " + write + "\n\n");
   size_t menu = out.find("Reached main menu");
   EXPECT_EQ(banner, 0u);
   EXPECT_NE(read, std::string::npos) << out;
   EXPECT_LT(read, wloc);
   EXPECT_LT(wloc, menu);
   EXPECT_NE(wloc, std::string::npos);

   // The log file starts with the banner; an empty stderr log is not kept.
   std::string log = proc_readFile(write + "logs/stdout.txt");
   EXPECT_EQ(log.rfind(" Corvane v0.12.0 (linux-x86_64)\n", 0), 0u) << log;
   struct stat st;
   if (proc_stderr(p).empty()) {
      EXPECT_NE(stat((write + "logs/stderr.txt").c_str(), &st), 0);
   }

   // The configuration was written back at exit.
   EXPECT_NE(proc_readFile(dir + "/home/.config/corvane/conf.lua").find("-- START GENERATED SECTION"), std::string::npos);
}

TEST(Startup, MissingStartDataIsFatalInTheNameOfSDLMain) {
   ScratchDir scratch("nostart");
   std::string dir = scratch.str();
   std::string pack = dir + "/pack";
   mkdir(pack.c_str(), 0755);
   std::ofstream(pack + "/VERSION") << "0.12.0";
   std::ofstream(pack + "/start.xml") << "<start> not closed";
   ProcRun p = proc_start(dir, {pack}, {"SDL_VIDEODRIVER=dummy"});
   EXPECT_NE(proc_wait(p), 0);
   EXPECT_NE(proc_stderr(p).find("[SDL_main]: Failed to load module start data."), std::string::npos)
      << proc_stderr(p);
}
