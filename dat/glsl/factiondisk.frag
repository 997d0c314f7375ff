// Faction presence disk on the map (centred): a soft disk with a brighter core out
// to paramf (the system's radius relative to the disk).
#include "lib/shape.glsl"

void main(void)
{
   float d = length(shape_px()) / max(shape_radius(), 1.0);
   float disk = 1.0 - smoothstep(0.5, 1.0, d);
   float core = 1.0 - smoothstep(paramf * 0.8, max(paramf, 1e-3), d);
   colour_out = vec4(color.rgb, color.a * clamp(0.35 * disk + 0.35 * core, 0.0, 1.0));
}
