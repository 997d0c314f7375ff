// Planet marker (centred): a ring; parami bit 2 (the planet can be landed on) adds a dot.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float d = sdf_ring(p, r - 1.5, 0.75);
   if ((parami & 2) != 0)
      d = min(d, sdf_circle(p, r * 0.3));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
