// Jump point marker (centred): a triangle outline pointing along +x.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius() - 1.0;
   vec2 a = vec2(r, 0.0);
   vec2 b = vec2(-0.5 * r, 0.866 * r);
   vec2 c = vec2(-0.5 * r, -0.866 * r);
   float d = abs(sdf_triangle(p, a, b, c)) - 0.75;
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
