// Solid box filling the centred quad (dimensions are its half-sizes in
// pixels); paramf is the width in pixels over which the edges fade.
uniform vec4 color;
uniform vec2 dimensions;
uniform float paramf;
in vec2 pos;
out vec4 colour_out;

void main(void) {
   vec2 e = dimensions - abs(pos * dimensions); // distance to the nearest edge per axis
   float d = min(e.x, e.y);
   float a = clamp(d / max(paramf, 1e-3) + 0.5, 0.0, 1.0);
   colour_out = vec4(color.rgb, color.a * a);
}
