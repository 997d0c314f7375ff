pong
#include "inc_ping.glsl"
