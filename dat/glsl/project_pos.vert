// Projected 2-D vertices that also hand their local position to the fragment stage
// (shape programs, beams, trails, the jump effect).
uniform mat4 projection;
in vec2 vertex;
out vec2 pos;

void main(void)
{
   pos = vertex;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
