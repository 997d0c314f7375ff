// Centred circle of radius dimensions.x: a disc when parami is 1, else a one-pixel ring.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float r = dimensions.x;
   float d = (parami != 0) ? sdf_circle(p, r - 0.5) : sdf_ring(p, r - 1.0, 0.5);
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d));
}
