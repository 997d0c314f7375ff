// Plain projected vertex: the unit square placed by the projection matrix.
uniform mat4 projection;
in vec4 vertex;

void main(void) {
   gl_Position = projection * vertex;
}
