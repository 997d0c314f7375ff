// Nebula haze behind everything: slowly churning clouds in the system's hue.
// rel: pixels from the centre of the render target; eddy_scale: pixels per cloud.
#include "lib/noise.glsl"
#include "lib/colour.glsl"

uniform float hue;
uniform float brightness;
uniform float eddy_scale;
uniform float time;
in vec2 rel;
out vec4 colour_out;

void main(void)
{
   vec2 p = rel / max(eddy_scale, 1.0);
   float n = fbm3(vec3(p * 2.0, time));
   float wisps = fbm3(vec3(p * 5.0 + 7.3, time * 1.7));
   float v = 0.08 + 0.45 * n * n + 0.12 * wisps;
   vec3 rgb = hsv2rgb(vec3(hue + 0.04 * (wisps - 0.5), 0.7, v)) * brightness;
   colour_out = vec4(rgb, 1.0);
}
