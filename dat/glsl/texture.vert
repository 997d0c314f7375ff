// Textured unit quad; tex_mat maps the quad onto the texture's coordinates.
uniform mat4 projection;
uniform mat4 tex_mat;
in vec2 vertex;
out vec2 tex_coord;

void main(void)
{
   tex_coord = (tex_mat * vec4(vertex, 0.0, 1.0)).st;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
