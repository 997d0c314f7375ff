ping
#include "inc_pong.glsl"
