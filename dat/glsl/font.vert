// Glyph quads: positions in raster units, scaled to nominal size by projection.
uniform mat4 projection;

in vec2 vertex;
in vec2 tex_coord;
out vec2 tex_coord_out;

void main(void) {
   tex_coord_out = tex_coord;
   gl_Position = projection * vec4(vertex, 0.0, 1.0);
}
