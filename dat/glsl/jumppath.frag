// Route segment (centred, along +x): a dashed line marching forward with dt;
// paramf is its thickness in pixels.
#include "lib/shape.glsl"

void main(void)
{
   vec2 p = shape_px();
   float t = max(paramf, 1.0) * 0.5;
   float d = max(abs(p.y) - t, abs(p.x) - dimensions.x);
   float dash = step(0.35, fract(p.x / 12.0 - dt * 0.5));
   colour_out = vec4(color.rgb, color.a * sdf_alpha(d) * dash);
}
