// Claims: a mission or event reserves star systems and named resources.
#pragma once
#include <string>
#include <vector>

struct Claim {
   int active = 0;
   std::vector<int> systems;
   std::vector<std::string> strings;
};
Claim* claim_create(void);
int claim_test(const Claim* claim);
int claim_testSys(const Claim* claim, int sysid);
int claim_addStr(Claim* claim, const char* str);
int claim_addSys(Claim* claim, int sysid);
void claim_activate(Claim* claim);
void claim_destroy(Claim* claim);
extern Claim* (*claim_misnGet)(int i);
