// Glyphs from signed distance fields: the atlas holds 0.5 on the outline, more
// inside; m turns field units into screen pixels (m and the body colour come
// with the glyph's vertices). The outline is a one-pixel band around the body
// in outline_color (alpha 0 switches it off).
// Depth testing is on while glyphs are drawn: the body is written nearer than the
// outline, so that the outline of the next glyph never covers the body of the last.
uniform sampler2D atlas;
uniform vec4 outline_color;
in vec2 uv;
flat in vec4 color;
flat in float m;
out vec4 colour_out;

void main(void)
{
   float v = texture(atlas, uv).r;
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
