// Highlight (centred): a soft glowing ring that pulses with dt.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius();
   float ring = r * (0.8 + 0.08 * sin(dt * 3.0));
   float d = abs(length(p) - ring) / max(r * 0.15, 1.0);
   float a = exp(-d * d) * (1.0 - smoothstep(r - 2.0, r, length(p)));
   colour_out = vec4(color.rgb, color.a * a);
}
