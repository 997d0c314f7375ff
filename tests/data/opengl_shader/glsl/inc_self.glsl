S
#include "inc_self.glsl"
E