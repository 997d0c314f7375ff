// The player's share of a saved game.
#pragma once

// Stand-in until player_save is built: the finished unique missions and events
// (Arrays of mission_stack and event_data indices, none while empty).
extern int* missions_done;
extern int* events_done;
