// Claims: a mission or event reserves star systems and named resources so that
// two scripts do not stage their scenes in the same place at the same time.
#pragma once
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct Claim {
   int active = 0;                   // set once activated; an active claim is never filled
   std::vector<int> systems;         // claimed system ids
   std::vector<std::string> strings; // claimed names
};

// Copies of the strings of all active claims (a string held by two claims twice).
extern std::vector<std::string> claimed_strs;

// A new empty, inactive claim.
Claim* claim_create(void);
// 1 when the claim collides with an active claim, else 0 (also for none).
int claim_test(const Claim* claim);
// 1 when the claim's systems hold the system, else 0.
int claim_testSys(const Claim* claim, int sysid);
// Adds to an inactive claim; refused (-1 with a warning) once it is active.
int claim_addStr(Claim* claim, const char* str);
int claim_addSys(Claim* claim, int sysid);
// Marks its systems claimed and holds its strings.
void claim_activate(Claim* claim);
// Releases the claim when active, and frees it.
void claim_destroy(Claim* claim);
// Clears every system's claimed mark and the claimed strings.
void claim_clear(void);
// Rebuilds every active claim: the running events' in order, then the twelve
// mission slots'.
void claim_activateAll(void);
// Writes the content of a "claims" element (nothing for none); -1 when the
// writer failed.
int claim_xmlSave(xmlTextWriterPtr writer, const Claim* claim);
// A new claim read from a "claims" element, already active.
Claim* claim_xmlLoad(xmlNodePtr parent);

// Filled by the events and missions modules: the claim of the i-th running event
// of event_active and of mission slot i (none when it holds none). Empty slots
// contribute nothing to claim_activateAll.
extern Claim* (*claim_eventGet)(int i);
extern Claim* (*claim_misnGet)(int i);
// Observation point: the number of claim rebuilds so far.
extern int claim_rebuilds;
