// Mission marker of a system on the map (centred): a hollow diamond for offered
// missions (parami 1), a solid one for missions under way.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = shape_radius() - 1.0;
   float d = (abs(p.x) + abs(p.y) - r) * 0.7071;
   if (parami == 1)
      d = abs(d + 1.0) - 0.75;
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
