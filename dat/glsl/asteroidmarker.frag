// Asteroid marker (centred): a small diamond outline.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius() - 1.0;
   float d = abs((abs(p.x) + abs(p.y) - r) * 0.7071) - 0.6;
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
