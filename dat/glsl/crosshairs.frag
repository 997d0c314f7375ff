// Centred cross with an open middle; paramf is the stroke width in pixels.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float t = max(paramf, 1.0) * 0.5;
   float d = min(sdf_box(p, vec2(r - 0.5, t)), sdf_box(p, vec2(t, r - 0.5)));
   d = max(d, -sdf_circle(p, r * 0.35));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
