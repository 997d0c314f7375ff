// Nebula haze over the scene: clear around the screen centre up to about the
// visibility horizon (pixels), thickening beyond it; eddies of eddy_scale pixels.
#include "lib/noise.glsl"
#include "lib/colour.glsl"

uniform float hue;
uniform float brightness;
uniform float horizon;
uniform float eddy_scale;
uniform float time;
in vec2 rel;
out vec4 colour_out;

void main(void)
{
   float dist = length(rel);
   vec2 p = rel / max(eddy_scale, 1.0);
   float n = fbm3(vec3(p * 3.0, time * 1.3));
   float h = max(horizon, 1.0);
   float fog = clamp((dist - 0.5 * h) / h + 0.35 * (n - 0.5), 0.0, 1.0);
   fog = fog * fog * (3.0 - 2.0 * fog);
   vec3 rgb = hsv2rgb(vec3(hue, 0.6, 0.35 + 0.4 * n)) * brightness;
   colour_out = vec4(rgb, fog);
}
