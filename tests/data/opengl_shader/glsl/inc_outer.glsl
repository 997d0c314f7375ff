A
#include "inc_inner.glsl"
B