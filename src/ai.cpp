// AI (not built yet: no profiles are loaded, pilots get no AI).
#include "ai.hpp"

#include <lua.hpp>

#include "vlua.hpp"

Pilot* cur_pilot = nullptr;

void ai_exit(void) {}

int ai_load(void) {
   return 0;
}

AI_Profile* ai_getProfile(const char* name) {
   (void)name;
   return nullptr;
}

int ai_pinit(Pilot* p, const char* ai) {
   (void)p;
   (void)ai;
   return -1;
}

void ai_freetask(Task* t) {
   while (t != nullptr) {
      Task* next = t->next;
      ai_freetask(t->subtask);
      if (t->func != -2)
         luaL_unref(velkL, LUA_REGISTRYINDEX, t->func);
      if (t->dat != -2)
         luaL_unref(velkL, LUA_REGISTRYINDEX, t->dat);
      delete t;
      t = next;
   }
}

void ai_think(Pilot* p, double dt) {
   (void)p;
   (void)dt;
}

int ai_attackedCount = 0;
int ai_distressCount = 0;

void ai_attacked(Pilot* attacked, unsigned int attacker, double dmg) {
   (void)attacked;
   (void)attacker;
   (void)dmg;
   ai_attackedCount++;
}

void ai_getDistress(Pilot* p, const Pilot* distressed, const Pilot* attacker) {
   (void)p;
   (void)distressed;
   (void)attacker;
   ai_distressCount++;
}
