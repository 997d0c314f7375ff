// Pilot hooks: a pilot keeps (type, hook id) pairs and pilot_globalHooks those
// for every pilot; this is the one place where such pairs become hook runs.
#include "pilot_hook.hpp"

#include <string>
#include <vector>

#include "array.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "pilot.hpp"

// Walks one list of pairs. The list is read again through its owner after each
// run, since a hook may add, remove or free it; a list gone ends the walk.
static int pilot_runHookList(Pilot* p, PilotHook* const* list, int type, const HookParam* hparam) {
   int run = 0;
   for (int i = 0; *list != nullptr && i < array_size(*list); i++) {
      PilotHook h = (*list)[i];
      if (h.type != type)
         continue;
      if (hook_runIDparam(h.id, hparam) != 0) {
         WARN(_("Pilot '%s' failed to run hook type %d"), p->name.c_str(), type);
         continue;
      }
      run++;
   }
   return run;
}

void pilot_runHookParam(Pilot* p, int type, const HookParam* param, int nparam) {
   // The pilot itself, the event's parameters, the end marker; on the stack
   // for the usual few parameters (events come per hit, every step).
   HookParam local[8];
   std::vector<HookParam> more;
   HookParam* hparam = local;
   if (nparam + 2 > 8) {
      more.resize((size_t)nparam + 2);
      hparam = more.data();
   }
   hparam[0].type = HOOK_PARAM_PILOT;
   hparam[0].u.lp = p->id;
   for (int i = 0; i < nparam; i++)
      hparam[i + 1] = param[i];
   hparam[nparam + 1].type = HOOK_PARAM_SENTINEL;

   // While the hook layer records (tests), each pilot event is kept as
   // "pilot:<type>" with its parameters, bound hooks or not.
   if (hook_recording) {
      HookRun rec;
      rec.stack = "pilot:" + std::to_string(type);
      for (int i = 0; i <= nparam; i++) {
         rec.params.push_back(hparam[i]);
         rec.strs.emplace_back();
      }
      hook_runs.push_back(std::move(rec));
   }

   int run = pilot_runHookList(p, &p->hooks, type, hparam);
   run += pilot_runHookList(p, &pilot_globalHooks, type, hparam);
   if (run > 0)
      claim_activateAll();
}

void pilot_runHook(Pilot* p, int type) {
   pilot_runHookParam(p, type, nullptr, 0);
}
