// Keeps systems free of faction traffic while a test runs: the factions'
// spawn scripts are put aside on construction and given back on destruction.
#pragma once

#include <vector>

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
