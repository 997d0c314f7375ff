// Glyph quads in raster units; tex_coord addresses the glyph in its atlas.
// A whole string is one draw: each glyph's vertices carry the pen (the fourth
// column of the string's projection where that glyph starts), its body colour and
// its field scale, which were uniforms set glyph by glyph.
uniform mat4 projection;
in vec2 vertex;
in vec2 tex_coord;
in vec4 pen;
in vec4 glyph_color;
in float glyph_m;
out vec2 uv;
flat out vec4 color;
flat out float m;

void main(void)
{
   uv = tex_coord;
   color = glyph_color;
   m = glyph_m;
   gl_Position = mat4(projection[0], projection[1], projection[2], pen) * vec4(vertex, 0.0, 1.0);
}
