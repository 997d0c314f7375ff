// Claims (the least the missions need until claims are built: nothing collides).
#include "claim.hpp"

Claim* (*claim_misnGet)(int i) = nullptr;

Claim* claim_create(void) {
   return new Claim();
}
int claim_test(const Claim* claim) {
   (void)claim;
   return 0;
}
int claim_testSys(const Claim* claim, int sysid) {
   if (claim == nullptr)
      return 0;
   for (int s : claim->systems)
      if (s == sysid)
         return 1;
   return 0;
}
int claim_addStr(Claim* claim, const char* str) {
   claim->strings.emplace_back(str);
   return 0;
}
int claim_addSys(Claim* claim, int sysid) {
   claim->systems.push_back(sysid);
   return 0;
}
void claim_activate(Claim* claim) {
   claim->active = 1;
}
void claim_destroy(Claim* claim) {
   delete claim;
}
