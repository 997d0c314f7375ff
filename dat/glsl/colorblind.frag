// Colour-blindness simulation. mode: 0 rod monochromacy, 1 cone monochromacy,
// 2 protanopia, 3 deuteranopia, 4 tritanopia, 5 protanomaly, 6 deuteranomaly,
// 7 tritanomaly. Dichromacy removes one cone response in LMS space and rebuilds it
// from the other two; the anomalies go half way.
uniform sampler2D MainTex;
uniform int mode;
in vec2 tex_coord;
out vec4 colour_out;

const mat3 RGB2LMS = mat3(17.8824, 3.45565, 0.0299566,
                          43.5161, 27.1554, 0.184309,
                          4.11935, 3.86714, 1.46709);
const mat3 LMS2RGB = mat3(0.0809444479, -0.0102485335, -0.000365296938,
                          -0.130504409, 0.0540193266, -0.00412161469,
                          0.116721066, -0.113614708, 0.693511405);

vec3 dichromat(vec3 rgb, int kind)
{
   vec3 lms = RGB2LMS * rgb;
   if (kind == 0)
      lms.x = 2.02344 * lms.y - 2.52581 * lms.z;
   else if (kind == 1)
      lms.y = 0.494207 * lms.x + 1.24827 * lms.z;
   else
      lms.z = -0.395913 * lms.x + 0.801109 * lms.y;
   return clamp(LMS2RGB * lms, 0.0, 1.0);
}

void main(void)
{
   vec4 c = texture(MainTex, tex_coord);
   vec3 rgb = c.rgb;
   float lum = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
   if (mode == 0)
      rgb = vec3(lum);
   else if (mode == 1)
      rgb = mix(vec3(lum), rgb, 0.1);
   else if (mode >= 2 && mode <= 4)
      rgb = dichromat(rgb, mode - 2);
   else if (mode >= 5 && mode <= 7)
      rgb = mix(rgb, dichromat(rgb, mode - 5), 0.5);
   colour_out = vec4(rgb, c.a);
}
