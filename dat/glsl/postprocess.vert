// Post-processing passes: the unit square over the whole target. ClipSpaceFromLocal
// flips the vertical axis, so the texture coordinate flips back.
uniform mat4 ClipSpaceFromLocal;
in vec4 VertexPosition;
out vec2 tex_coord;

void main(void)
{
   tex_coord = vec2(VertexPosition.x, 1.0 - VertexPosition.y);
   gl_Position = ClipSpaceFromLocal * vec4(VertexPosition.xy, 0.0, 1.0);
}
