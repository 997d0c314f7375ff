// The built-in shader table.
#include "shaders.hpp"

Shaders shaders;
