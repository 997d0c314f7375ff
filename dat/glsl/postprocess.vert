// Full-screen pass: the unit square, its position doubling as texture coordinate.
uniform mat4 ClipSpaceFromLocal;
in vec4 VertexPosition;
out vec2 tex_coord;

void main(void) {
   tex_coord = VertexPosition.xy;
   gl_Position = ClipSpaceFromLocal * VertexPosition;
}
