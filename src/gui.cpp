// Flight GUI. Stand-in: see gui.hpp.
#include "gui.hpp"

double gui_xoff = 0.;
double gui_yoff = 0.;
