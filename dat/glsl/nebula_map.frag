// Nebula patch on the star map, fading out towards the patch's edge.
// globalpos: map offset in pixels, so the clouds stay put while the map scrolls;
// eddy_scale: pixels per cloud; alpha: overall opacity.
#include "lib/noise.glsl"
#include "lib/colour.glsl"

uniform float hue;
uniform float eddy_scale;
uniform float time;
uniform vec2 globalpos;
uniform float alpha;
in vec2 pos;
out vec4 colour_out;

void main(void)
{
   vec2 p = (gl_FragCoord.xy - globalpos) / max(eddy_scale, 1.0);
   float n = fbm3(vec3(p, time));
   float edge = 1.0 - smoothstep(0.6, 1.0, length(pos));
   vec3 rgb = hsv2rgb(vec3(hue, 0.7, 0.4 + 0.6 * n));
   colour_out = vec4(rgb, alpha * edge * (0.3 + 0.7 * n));
}
