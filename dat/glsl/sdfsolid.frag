// Solid centred box with anti-aliased edges (lines are drawn with it).
#include "lib/shape.glsl"

void main(void)
{
   float d = sdf_box(shape_px(), dimensions - 0.5);
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
