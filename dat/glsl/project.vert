// Plain projected 2-D vertices.
uniform mat4 projection;
in vec2 vertex;

void main(void)
{
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
