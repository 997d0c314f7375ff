// Player marker (centred, turned with the ship): a chevron outline pointing along +x.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius() - 1.0;
   vec2 tip = vec2(r, 0.0);
   vec2 l = vec2(-0.8 * r, 0.75 * r);
   vec2 rr = vec2(-0.8 * r, -0.75 * r);
   vec2 notch = vec2(-0.35 * r, 0.0);
   float d = min(min(sdf_segment(p, tip, l), sdf_segment(p, tip, rr)),
                 min(sdf_segment(p, l, notch), sdf_segment(p, rr, notch)));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d - 0.9));
}
