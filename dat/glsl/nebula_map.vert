// Nebula patch on the star map: projection places the unit square; pos runs -1..1
// across the patch so that its edge can fade.
uniform mat4 projection;
in vec2 vertex;
out vec2 pos;

void main(void)
{
   pos = vertex * 2.0 - 1.0;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
