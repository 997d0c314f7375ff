// Arc of a one-pixel ring from angle1 to angle2 (radians, counter-clockwise from +x).
#include "lib/math.glsl"
#include "lib/sdf.glsl"

uniform vec4 color;
uniform float radius;
uniform float angle1;
uniform float angle2;
in vec2 pos;
out vec4 colour_out;

void main(void)
{
   vec2 p = pos * radius;
   float a = mod(atan(p.y, p.x) - angle1, M_TAU);
   float span = mod(angle2 - angle1, M_TAU);
   if (span == 0.0 && angle2 != angle1)
      span = M_TAU;
   if (a > span)
      discard;
   float alpha = sdf_alpha(sdf_ring(p, radius - 1.0, 0.5));
   colour_out = vec4(color.rgb, color.a * alpha);
}
