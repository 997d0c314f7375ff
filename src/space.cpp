// Star systems, planets, jump points and asteroid fields (not built yet: the least its callers need).
#include "space.hpp"

#include "log.hpp"

StarSystem* cur_system = nullptr;
Planet* space_landQueuePlanet = nullptr;
Gatherable* gatherable_stack = nullptr;
int planets_load(void) {
   return 0;
}
int asteroidTypes_load(void) {
   return 0;
}
int systems_load(void) {
   return 0;
}
int space_load(void) {
   return 0;
}
void space_exit(void) {
}
void space_update(double dt) {
   (void)dt;
}
void space_render(double dt) {
   (void)dt;
}
void space_renderOverlay(double dt) {
   (void)dt;
}

int space_starCount(const StarSystem* sys) {
   (void)sys;
   return 1000;
}

StarSystem* system_get(const char* sysname) {
   if (sysname == nullptr)
      return nullptr;
   WARN(_("System '%s' not found in stack"), sysname);
   return nullptr;
}

Planet* planet_get(const char* planetname) {
   if (planetname == nullptr) {
      WARN(_("Trying to find NULL planet..."));
      return nullptr;
   }
   WARN(_("Planet '%s' not found in the universe"), planetname);
   return nullptr;
}

JumpPoint* jump_get(const char* jumpname, const StarSystem* sys) {
   (void)sys;
   if (jumpname == nullptr) {
      WARN(_("Trying to find NULL jump point..."));
      return nullptr;
   }
   WARN(_("Jump point '%s' not found in %s"), jumpname, "");
   return nullptr;
}

int space_fchg = 0;

double system_getPresence(const StarSystem* sys, int faction) {
   (void)sys;
   (void)faction;
   return 0.;
}
