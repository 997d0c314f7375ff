// Centred unit quad (-1..1) for partial circles; pos is the position in radii.
uniform mat4 projection;
in vec2 vertex;
out vec2 pos;

void main(void)
{
   pos = vertex;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
