// Faction tests: the factions of a fixture folder loaded into the program's Lua
// state, a stand-in player pilot, the recorded "standing" hook runs and the
// warnings logged meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <physfs.h>

#include "faction.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vlua.hpp"

struct FactionFixture : ::testing::Test {
   Pilot pilot;

   // Loads faction.xml of tests/data/faction/<dir>; returns factions_load's result.
   int load(const char* dir) {
      std::string path = std::string(VELK_TEST_DATA "/faction/") + dir;
      EXPECT_NE(PHYSFS_mount(path.c_str(), nullptr, 1), 0) << path;
      mounted = path;
      return factions_load();
   }
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      hook_recording = 1;
      hook_runs.clear();
      space_fchg = 0;
      player.p = &pilot;
   }
   void TearDown() override {
      player.p = nullptr;
      hook_recording = 0;
      hook_runs.clear();
      factions_free();
      log_copy(0);
      PHYSFS_deinit();
   }
   // Warnings logged since the last call.
   std::string warnings() {
      std::string all = log_copyText(stderr);
      std::string fresh = all.substr(seen < all.size() ? seen : all.size());
      seen = all.size();
      return fresh;
   }
   int id(const char* name) { return faction_exists(name); }

 private:
   std::string mounted;
   size_t seen = 0;
};
