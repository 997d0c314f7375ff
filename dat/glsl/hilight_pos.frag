// Highlight of a position (centred): a dot with a ring that keeps spreading out and
// fading, once a second.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float t = fract(dt);
   float dot_a = sdf_alpha(sdf_circle(p, r * 0.2));
   float ring_a = sdf_alpha(sdf_ring(p, mix(r * 0.2, r - 1.0, t), 0.75)) * (1.0 - t);
   colour_out = vec4(color.rgb, color.a * max(dot_a, ring_a));
}
