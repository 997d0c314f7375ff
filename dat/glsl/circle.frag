// Disc (parami 1) or ring (parami 0) filling the centred quad; dimensions.x is
// the radius in pixels. Edges are smoothed over about one pixel.
uniform vec4 color;
uniform vec2 dimensions;
uniform int parami;
in vec2 pos;
out vec4 colour_out;

void main(void) {
   float r = dimensions.x;
   float d = length(pos) * r - r; // signed distance to the rim, negative inside
   float a;
   if (parami != 0)
      a = clamp(0.5 - d, 0.0, 1.0);
   else
      a = clamp(1.5 - abs(d + 1.0), 0.0, 1.0); // a ring about two pixels wide inside the rim
   colour_out = vec4(color.rgb, color.a * a);
}
