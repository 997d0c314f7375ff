// Circle highlight (centred): a dashed ring whose dashes run round with dt.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float d = sdf_ring(p, r - 1.5, 0.75);
   float a = atan(p.y, p.x) + dt;
   float dash = step(0.4, fract(a * 12.0 / M_TAU));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d) * dash);
}
