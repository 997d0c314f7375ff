// Glyph quads in raster units; tex_coord addresses the glyph in its atlas.
uniform mat4 projection;
in vec2 vertex;
in vec2 tex_coord;
out vec2 uv;

void main(void)
{
   uv = tex_coord;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
