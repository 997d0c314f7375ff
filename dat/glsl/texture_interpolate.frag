// Two sprite sheets blended: inter 1 shows only the first (sampler1), 0 only the second.
uniform vec4 color;
uniform sampler2D sampler1;
uniform sampler2D sampler2;
uniform float inter;
in vec2 tex_coord;
out vec4 colour_out;

void main(void)
{
   vec4 a = texture(sampler1, tex_coord);
   vec4 b = texture(sampler2, tex_coord);
   colour_out = color * mix(b, a, inter);
}
