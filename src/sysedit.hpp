// The developer's star-system editor: planets and jump points of one system placed
// and scaled; and the editors' shared drawing of the whole galaxy.
#pragma once

struct StarSystem;

// Opens the editor on a system (called by the universe editor).
void sysedit_open(StarSystem* sys);
// Scales a system: its radius and every planet and jump point position are
// multiplied by the factor; then every system's jumps are rebuilt.
void sysedit_sysScale(StarSystem* sys, double factor);
// The whole galaxy as the editors show it (every system, lane and decorator,
// whatever the player knows) in the box at (bx, by) of size w x h, universe origin
// at (x0, y0) on screen, systems of radius r.
void sysedit_renderMap(double bx, double by, double w, double h, double x0, double y0, double r);
