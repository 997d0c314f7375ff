// Spaceport bar characters (not built yet: the least the missions need; no
// character is ever kept, since there is no bar to show it in).
#include "npc.hpp"

#include "opengl_tex.hpp"

Mission* npc_missions = nullptr;

unsigned int npc_add_giver(Mission* misn) {
   (void)misn;
   return 0;
}
unsigned int npc_add_mission(unsigned int mid, const char* func, const char* name, int priority,
                             glTexture* portrait, const char* desc, glTexture* background) {
   (void)mid;
   (void)func;
   (void)name;
   (void)priority;
   (void)desc;
   gl_freeTexture(portrait);
   gl_freeTexture(background);
   return 0;
}
int npc_rm_mission(unsigned int id, unsigned int mid) {
   (void)id;
   (void)mid;
   return -1;
}
int npc_rm_parentMission(unsigned int mid) {
   (void)mid;
   return 0;
}
void npc_sort(void) {}
void bar_genListIfLoaded(void) {}
