// Keeps systems free of faction traffic while a test runs: the factions'
// spawn scripts are put aside on construction and given back on destruction.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "array.hpp"
#include "faction.hpp"
#include "vlua.hpp"

struct QuietSystems {
   std::vector<vlua_env> spawn_envs;
   QuietSystems() {
      for (int i = 0; i < array_size(faction_stack); i++) {
         spawn_envs.push_back(faction_stack[i]->spawn_env);
         faction_stack[i]->spawn_env = VLUA_NOENV;
      }
   }
   ~QuietSystems() {
      for (int i = 0; i < array_size(faction_stack) && i < (int)spawn_envs.size(); i++)
         faction_stack[i]->spawn_env = spawn_envs[i];
   }
   QuietSystems(const QuietSystems&) = delete;
   QuietSystems& operator=(const QuietSystems&) = delete;
};

// A test suite whose systems stay quiet from its set-up to its tear-down. A
// suite with a set-up of its own calls quietBegin() in it.
class QuietSuite : public ::testing::Test {
 protected:
   static inline QuietSystems* quiet = nullptr;
   static void quietBegin() { quiet = new QuietSystems(); }
   static void SetUpTestSuite() { quietBegin(); }
   static void TearDownTestSuite() {
      delete quiet;
      quiet = nullptr;
   }
};
