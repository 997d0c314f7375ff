// Start-up and shutdown: brings every subsystem up in one fixed order, runs the
// frame loop until a quit is requested, and tears everything down again.
#pragma once
#include "semver.hpp"

extern "C" int SDL_main(int argc, char* argv[]);
