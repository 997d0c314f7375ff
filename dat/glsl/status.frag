// Status box over a rectangle (drawn uncentred): paramf 1 marks it as usable with a
// gently pulsing fill, 0 as unusable with diagonal hatching. Both get a border.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = pos * dimensions;
   vec2 half_size = 0.5 * dimensions;
   float d = sdf_box(p - half_size, half_size - 1.0);
   float border = sdf_alpha(abs(d) - 0.5);
   float fill;
   if (paramf > 0.5)
      fill = 0.25 + 0.1 * sin(dt * 4.0);
   else
      fill = 0.35 * step(0.5, fract((p.x + p.y) / 8.0));
   float a = max(border, fill * sdf_alpha(d));
   colour_out = vec4(color.rgb, color.a * a);
}
