// Star and dust field. Every point is stored twice; drawn as lines, the second copy
// is pulled back along the streak vector xy. The field scrolls by star_xy weighted
// with each point's relspeed and wraps around a field of wh pixels.
uniform mat4 projection;
uniform vec2 star_xy;
uniform vec2 wh;
uniform vec2 xy;
uniform float scale;
in vec2 vertex;
in float brightness;
in float relspeed;
in vec3 color;
out vec4 col;

void main(void)
{
   vec2 p = vertex + star_xy * relspeed;
   p = mod(p + 0.5 * wh, wh) - 0.5 * wh;
   float b = brightness;
   if (gl_VertexID % 2 == 1) {
      p -= xy * relspeed;
      b *= 0.3;
   }
   // Points thinner than a real pixel would flicker: fade them instead.
   col = vec4(color, b * clamp(1.0 / max(scale, 1e-3), 0.5, 1.0));
   gl_Position = projection * vec4(p, 0.0, 1.0);
}
