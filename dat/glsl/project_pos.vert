// Projected vertex that also hands the quad-local position to the fragment
// stage: -1..1 on the centred quad, 0..1 on the unit square.
uniform mat4 projection;
in vec4 vertex;
out vec2 pos;

void main(void) {
   pos = vertex.xy;
   gl_Position = projection * vertex;
}
