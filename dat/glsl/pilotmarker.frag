// Pilot marker (centred, turned with the pilot): a filled arrowhead pointing along +x.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius() - 0.5;
   float d = sdf_triangle(p, vec2(r, 0.0), vec2(-0.7 * r, 0.65 * r), vec2(-0.7 * r, -0.65 * r));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
