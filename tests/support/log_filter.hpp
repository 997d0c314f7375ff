// Start-up logs in end-to-end tests on the default pack.
#pragma once
#include <string>

// The log without the warnings about star systems that the universe does not have:
// the lookup's own "[system_get] System '...' not found in stack" and the map step's
// "[outfit_parseSMap] Map '...' has invalid system '...'". The pack's star maps name
// the systems of the default universe, and until a system exists the map step can
// only report it (the universe's own tests check that the maps mark real systems).
// A line naming a system that system_get finds stays, and so does every other line.
std::string log_withoutMissingSystems(const std::string& log);
