// Target reticle around a ship (centred, turned with it): four corner brackets that
// breathe slowly with dt.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = abs(shape_px());
   float r = shape_radius() * (0.92 + 0.04 * sin(dt * 3.0)) - 1.0;
   float len = 0.35 * r;
   float d = min(sdf_segment(p, vec2(r, r), vec2(r - len, r)), sdf_segment(p, vec2(r, r), vec2(r, r - len)));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d - 1.0));
}
