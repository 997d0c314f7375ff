// Target reticle around a planet or jump point (centred): a ring in four arcs that
// turns slowly with dt.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = rotate2d(shape_px(), dt * 0.5);
   float r = shape_radius();
   float d = sdf_ring(p, r - 2.0, 1.0);
   float a = atan(p.y, p.x);
   float gap = abs(fract(a / (M_PI * 0.5)) - 0.5);
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d) * smoothstep(0.05, 0.1, gap));
}
