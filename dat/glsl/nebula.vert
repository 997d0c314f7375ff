// Full-screen nebula haze: the unit square covers the render target, and projection
// maps it to pixels relative to the target's centre (rel).
uniform mat4 projection;
in vec2 vertex;
out vec2 rel;

void main(void)
{
   rel = (projection * vec4(vertex, 0.0, 1.0)).xy;
   gl_Position = vec4(vertex * 2.0 - 1.0, 0.0, 1.0);
}
