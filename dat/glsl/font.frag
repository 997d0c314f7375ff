// Distance-field glyphs: the field is 0.5 on the outline and grows inside;
// m turns field units into screen pixels. A one-pixel band outside the glyph
// takes outline_color (alpha 0 when the outline is off).
uniform vec4 color;
uniform vec4 outline_color;
uniform float m;
uniform sampler2D sampler;

in vec2 tex_coord_out;
out vec4 color_out;

void main(void) {
   float d = (0.5 - texture(sampler, tex_coord_out).r) / m; /* pixels outside the outline */
   float inner = clamp(0.5 - d, 0.0, 1.0);
   float outer = clamp(1.5 - d, 0.0, 1.0) * outline_color.a;
   color_out = vec4(mix(outline_color.rgb, color.rgb, inner), mix(outer, color.a, inner));
   if (color_out.a <= 0.0)
      discard;
}
