// A texture tinted by a colour.
uniform vec4 color;
uniform sampler2D tex;
in vec2 tex_coord;
out vec4 colour_out;

void main(void)
{
   colour_out = color * texture(tex, tex_coord);
}
