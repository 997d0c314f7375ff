// Vertices with a colour each (toolkit, map and radar primitives).
uniform mat4 projection;
in vec2 vertex;
in vec4 vertex_color;
out vec4 col;

void main(void)
{
   col = vertex_color;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
