// Configuration record. Stand-in: see conf.hpp.
#include "conf.hpp"

Config conf;
