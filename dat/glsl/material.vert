// 3-D ship parts. Model space is turned by `model` about its y axis, which points
// out of the screen; model x runs along the screen's x and model z along the
// screen's -y, so a model whose nose is +z faces the heading given by the engine.
uniform mat4 projection;
uniform mat4 model;
in vec3 vertex;
in vec3 vertex_normal;
in vec2 vertex_tex;
out vec2 uv;
out vec3 normal;
out vec3 view_pos;

void main(void)
{
   vec4 w = model * vec4(vertex, 1.0);
   vec3 n = mat3(model) * vertex_normal;
   // Screen frame: x right, y up, z towards the viewer.
   view_pos = vec3(w.x, -w.z, w.y);
   normal = vec3(n.x, -n.z, n.y);
   uv = vertex_tex;
   gl_Position = projection * vec4(view_pos, 1.0);
}
