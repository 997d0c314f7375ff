// Loads a small universe from a fixture folder of tests/data in place of the data
// pack (factions, commodities, tech groups, planets, asteroid types, systems), and
// gives the pack back afterwards. Used by the suites' SetUpTestSuite/TearDownTestSuite.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <physfs.h>

#include "commodity.hpp"
#include "faction.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "vlua.hpp"

// `dir` is the folder below tests/data ("map", "universe", ...).
inline void fixtureUniverse_load(const char* dir) {
   // Only the fixture: the pack's own files must not mix in.
   PHYSFS_unmount(VELK_SOURCE_DAT);
   ASSERT_NE(PHYSFS_mount((std::string(VELK_TEST_DATA "/") + dir).c_str(), nullptr, 0), 0);
   if (velkL == nullptr)
      vlua_init();
   commodity_load();
   factions_load();
   factions_reset(); // the standings of a new game
   tech_load();
   planets_load();
   ASSERT_EQ(asteroidTypes_load(), 0);
   systems_load();
   space_load();
}

inline void fixtureUniverse_free(const char* dir) {
   space_exit();
   tech_freeAll();
   factions_free();
   commodity_free();
   PHYSFS_unmount((std::string(VELK_TEST_DATA "/") + dir).c_str());
   PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
}
