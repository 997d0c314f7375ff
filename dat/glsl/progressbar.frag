// Loading progress bar (drawn uncentred): the part left of `progress` (0..1) is lit,
// the rest is a dim track; paramf (a random number per loading screen) tints it.
#include "lib/shape.glsl"
#include "lib/colour.glsl"

uniform float progress;

void main(void)
{
   vec2 p = pos * dimensions;
   vec2 half_size = 0.5 * dimensions;
   float d = sdf_box(p - half_size, half_size - 1.0);
   float inside = sdf_alpha(d);
   float border = sdf_alpha(abs(d) - 0.5);
   float lit = sdf_alpha(p.x - progress * dimensions.x);
   vec3 tint = hsv2rgb(vec3(0.52 + 0.12 * paramf, 0.55, 1.0));
   float shine = 0.75 + 0.25 * (1.0 - abs(pos.y - 0.5) * 2.0);
   vec3 rgb = mix(vec3(0.02), tint * shine, lit);
   float a = max(border, inside * mix(0.5, 1.0, lit));
   colour_out = vec4(max(rgb, vec3(border * 0.5)), a);
}
