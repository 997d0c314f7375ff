// Textured quad: the texture matrix picks the sampled rectangle.
uniform mat4 projection;
uniform mat4 tex_mat;
in vec4 vertex;
out vec2 tex_coord;

void main(void) {
   tex_coord = (tex_mat * vertex).st;
   gl_Position = projection * vertex;
}
