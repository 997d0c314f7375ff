// Escorts: pilots that follow a leader, launched from its fighter bays or
// re-created for the player, and the leader's orders relayed to them.
#pragma once

struct Pilot;
struct vec2;

// Creates an escort of a leader; its pilot id, 0 when the class is unknown or
// the pilot could not be made (nothing is recorded then).
unsigned int escort_create(Pilot* leader, const char* ship, const vec2* pos, const vec2* vel, double dir, int type,
                           int add, int dockslot);
// Sends a message to every live escort; 1 when the leader has none.
int escort_command(const Pilot* leader, const char* cmd, int idx);
