// Glyphs from signed distance fields: the atlas holds 0.5 on the outline, more
// inside; m turns field units into screen pixels (m and the body colour come
// with the glyph's vertices). The outline is a one-pixel band around the body
// in outline_color (alpha 0 switches it off).
// Depth testing is on while glyphs are drawn: the body is written nearer than the
// outline, so that the outline of the next glyph never covers the body of the last.
// A draw reads up to four atlases; the glyph names its own. The atlases have
// one level and filter linearly both ways, so reading level 0 is what texture()
// reads, without derivatives across glyphs of different atlases.
uniform sampler2D atlas0;
uniform sampler2D atlas1;
uniform sampler2D atlas2;
uniform sampler2D atlas3;
uniform vec4 outline_color;
in vec2 uv;
flat in vec4 color;
flat in float m;
flat in float atlas;
out vec4 colour_out;

float field(void)
{
   if (atlas < 0.5)
      return textureLod(atlas0, uv, 0.0).r;
   if (atlas < 1.5)
      return textureLod(atlas1, uv, 0.0).r;
   if (atlas < 2.5)
      return textureLod(atlas2, uv, 0.0).r;
   return textureLod(atlas3, uv, 0.0).r;
}

void main(void)
{
   float v = field();
   float d = (0.5 - v) / m;                 // distance outside the outline, in pixels
   float body = clamp(0.5 - d, 0.0, 1.0);
   float band = clamp(1.5 - d, 0.0, 1.0) * outline_color.a;
   float alpha = max(body * color.a, band);
   if (alpha <= 1.0 / 255.0)
      discard;
   vec3 rgb = mix(outline_color.rgb, color.rgb, body);
   colour_out = vec4(rgb, alpha);
   gl_FragDepth = (body > 0.5) ? 0.0 : 0.25;
}
