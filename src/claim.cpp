// Claims: collision tests against the active claims, the claimed marks of the
// star systems, the rebuild from the owners and the saved-game form.
#include "claim.hpp"

#include <algorithm>
#include <cstring>

#include "array.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "space.hpp"

// Tracks what active claims hold in two places: a claimed mark on each star system, and the
// claimed_strs list of names. Activating a claim adds its entries to both; destroying an active
// claim removes them. claim_activateAll wipes both and reapplies every event's and mission's claim
// through the claim_eventGet and claim_misnGet hooks, which restores marks lost when overlapping
// claims are released. Saving writes systems by name, and loading resolves the names back to ids
// and activates the result.
std::vector<std::string> claimed_strs;
// Null until set; claim_activateAll skips the source whose hook is unset.
Claim* (*claim_eventGet)(int i) = nullptr;
Claim* (*claim_misnGet)(int i) = nullptr;
int claim_rebuilds = 0;

// By name without system_get's own warning: the claim has its own.
static StarSystem* claim_sysByName(const char* name) {
   // The first system in stack order whose name matches exactly wins.
   for (int i = 0; i < array_size(systems_stack); i++)
      if (systems_stack[i].name == name)
         return &systems_stack[i];
   return nullptr;
}

// Out-of-range ids give none, so test, activate, destroy and save skip a claim's stale ids.
static StarSystem* claim_sys(int sysid) {
   if (sysid < 0 || sysid >= array_size(systems_stack))
      return nullptr;
   return &systems_stack[sysid];
}

Claim* claim_create(void) {
   return new Claim;
}

int claim_test(const Claim* claim) {
   if (claim == nullptr)
      return 0;
   // An active claim tested against the marks collides with itself, since its own systems and
   // strings are among them.
   for (int id : claim->systems) {
      const StarSystem* s = claim_sys(id);
      if (s != nullptr && sys_isFlag(s, SYSTEM_CLAIMED))
         return 1;
   }
   for (const std::string& str : claim->strings)
      if (std::find(claimed_strs.begin(), claimed_strs.end(), str) != claimed_strs.end())
         return 1;
   return 0;
}

int claim_testSys(const Claim* claim, int sysid) {
   if (claim == nullptr)
      return 0;
   // Looks only at the claim's own list, active or not, and ignores the system marks.
   return std::find(claim->systems.begin(), claim->systems.end(), sysid) != claim->systems.end();
}

int claim_addStr(Claim* claim, const char* str) {
   if (claim == nullptr || str == nullptr)
      return -1;
   if (claim->active) {
      WARN(_("Trying to add to an active claim."));
      return -1;
   }
   // Duplicates are not checked: a string added twice is pushed twice on activation, and
   // destruction removes one copy per entry.
   claim->strings.emplace_back(str);
   return 0;
}

int claim_addSys(Claim* claim, int sysid) {
   if (claim == nullptr)
      return -1;
   if (claim->active) {
      WARN(_("Trying to add to an active claim."));
      return -1;
   }
   claim->systems.push_back(sysid);
   return 0;
}

void claim_activate(Claim* claim) {
   if (claim == nullptr)
      return;
   // Activating a second time leaves the marks as they are but pushes the strings again.
   for (int id : claim->systems) {
      StarSystem* s = claim_sys(id);
      if (s != nullptr)
         sys_setFlag(s, SYSTEM_CLAIMED);
   }
   for (const std::string& str : claim->strings)
      claimed_strs.push_back(str);
   claim->active = 1;
}

void claim_destroy(Claim* claim) {
   if (claim == nullptr)
      return;
   if (claim->active) {
      // A system another claim also holds loses its mark until the next rebuild.
      for (int id : claim->systems) {
         StarSystem* s = claim_sys(id);
         if (s != nullptr)
            sys_rmFlag(s, SYSTEM_CLAIMED);
      }
      for (const std::string& str : claim->strings) {
         // Only one copy is erased per entry. If two claims hold "x", destroying one leaves the
         // other's copy, so claim_test still collides.
         auto it = std::find(claimed_strs.begin(), claimed_strs.end(), str);
         if (it != claimed_strs.end())
            claimed_strs.erase(it);
      }
   }
   delete claim;
}

void claim_clear(void) {
   for (int i = 0; i < array_size(systems_stack); i++)
      sys_rmFlag(&systems_stack[i], SYSTEM_CLAIMED);
   claimed_strs.clear();
}

void claim_activateAll(void) {
   // Counted before the work, so every call counts, whatever the hooks hold.
   claim_rebuilds++;
   claim_clear();
   // Null claims from the hooks pass through claim_activate harmlessly.
   if (claim_eventGet != nullptr)
      for (int i = 0; i < array_size(event_active); i++)
         claim_activate(claim_eventGet(i));
   if (claim_misnGet != nullptr)
      for (int i = 0; i < MISSION_MAX; i++)
         claim_activate(claim_misnGet(i));
}

int claim_xmlSave(xmlTextWriterPtr writer, const Claim* claim) {
   if (claim == nullptr)
      return 0;
   for (int id : claim->systems) {
      const StarSystem* s = claim_sys(id);
      if (s == nullptr)
         continue;
      // The first write failure stops the loop; the elements already written stay in the output.
      if (xmlTextWriterWriteElement(writer, BAD_CAST "sys", BAD_CAST s->name.c_str()) < 0)
         goto fail;
   }
   for (const std::string& str : claim->strings)
      if (xmlTextWriterWriteElement(writer, BAD_CAST "str", BAD_CAST str.c_str()) < 0)
         goto fail;
   return 0;
fail:
   WARN(_("xmlw: unable to write format element"));
   return -1;
}

Claim* claim_xmlLoad(xmlNodePtr parent) {
   Claim* claim = claim_create();
   // A null parent yields an empty claim, which is still activated and returned.
   for (xmlNodePtr n = (parent != nullptr) ? parent->children : nullptr; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      const char* name = (const char*)n->name;
      xmlChar* text = xmlNodeGetContent(n);
      const char* t = (text != nullptr) ? (const char*)text : "";
      if (strcmp(name, "sys") == 0) {
         // An unknown name is warned about and dropped; the other entries still load.
         StarSystem* s = claim_sysByName(t);
         if (s != nullptr)
            claim->systems.push_back(s->id);
         else
            WARN(_("System Claim trying to load system '%s' which doesn't exist"), t);
      } else if (strcmp(name, "str") == 0)
         claim->strings.emplace_back(t);
      xmlFree(text);
   }
   // The loaded claim is active at once, so its marks exist before any rebuild.
   claim_activate(claim);
   return claim;
}
