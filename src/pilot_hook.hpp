// Pilot hooks: turns a pilot event into runs of the hooks bound to that pilot and
// of the global pilot hooks of the same type.
#pragma once

struct Pilot;
struct HookParam;

// Runs the pilot's own hooks of the type, then the global ones, each with the
// pilot first and then the n given parameters; rebuilds the claims when any ran.
void pilot_runHookParam(Pilot* p, int type, const HookParam* param, int nparam);
// The same without parameters.
void pilot_runHook(Pilot* p, int type);
