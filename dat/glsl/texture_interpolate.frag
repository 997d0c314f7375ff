// Blend of two textures: inter 1 is all of the first, 0 all of the second.
uniform vec4 color;
uniform sampler2D sampler1;
uniform sampler2D sampler2;
uniform float inter;
in vec2 tex_coord;
out vec4 colour_out;

void main(void) {
   vec4 a = texture(sampler1, tex_coord);
   vec4 b = texture(sampler2, tex_coord);
   colour_out = color * mix(b, a, inter);
}
