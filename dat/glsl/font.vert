// Glyph quads in raster units; tex_coord addresses the glyph in its atlas.
// A whole string is one draw: each glyph's vertices carry the pen (the fourth
// column of the string's projection where that glyph starts), its body colour,
// its field scale and the unit of its atlas, which were set glyph by glyph.
uniform mat4 projection;
in vec2 vertex;
in vec2 tex_coord;
in vec4 pen;
in vec4 glyph_color;
in float glyph_m;
in float glyph_atlas;
out vec2 uv;
flat out vec4 color;
flat out float m;
flat out float atlas;

void main(void)
{
   uv = tex_coord;
   color = glyph_color;
   m = glyph_m;
   atlas = glyph_atlas;
   gl_Position = mat4(projection[0], projection[1], projection[2], pen) * vec4(vertex, 0.0, 1.0);
}
