// Configuration record. Stand-in for the configuration module (see conf.hpp).
#include "conf.hpp"

Config conf;
