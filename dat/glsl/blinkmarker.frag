// Blinking target marker (centred): a ring broken at four places.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float d = sdf_ring(p, r - 1.5, 0.75);
   float a = atan(p.y, p.x);
   float gap = abs(fract(a / (M_PI * 0.5) + 0.5) - 0.5);
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d) * smoothstep(0.08, 0.12, gap));
}
