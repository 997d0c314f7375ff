// Hash-based value noise and its fractal sums; cheap and good enough for haze.

float hash12(vec2 p)
{
   vec3 q = fract(vec3(p.xyx) * 0.1031);
   q += dot(q, q.yzx + 33.33);
   return fract((q.x + q.y) * q.z);
}

float hash13(vec3 p)
{
   p = fract(p * 0.1031);
   p += dot(p, p.zyx + 31.32);
   return fract((p.x + p.y) * p.z);
}

// Value noise in [0, 1].
float noise2(vec2 p)
{
   vec2 i = floor(p);
   vec2 f = fract(p);
   vec2 u = f * f * (3.0 - 2.0 * f);
   float a = hash12(i);
   float b = hash12(i + vec2(1.0, 0.0));
   float c = hash12(i + vec2(0.0, 1.0));
   float d = hash12(i + vec2(1.0, 1.0));
   return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float noise3(vec3 p)
{
   vec3 i = floor(p);
   vec3 f = fract(p);
   vec3 u = f * f * (3.0 - 2.0 * f);
   float n000 = hash13(i);
   float n100 = hash13(i + vec3(1.0, 0.0, 0.0));
   float n010 = hash13(i + vec3(0.0, 1.0, 0.0));
   float n110 = hash13(i + vec3(1.0, 1.0, 0.0));
   float n001 = hash13(i + vec3(0.0, 0.0, 1.0));
   float n101 = hash13(i + vec3(1.0, 0.0, 1.0));
   float n011 = hash13(i + vec3(0.0, 1.0, 1.0));
   float n111 = hash13(i + vec3(1.0, 1.0, 1.0));
   return mix(mix(mix(n000, n100, u.x), mix(n010, n110, u.x), u.y),
              mix(mix(n001, n101, u.x), mix(n011, n111, u.x), u.y), u.z);
}

// Fractal sum of four octaves, in [0, 1].
float fbm3(vec3 p)
{
   float sum = 0.0;
   float amp = 0.5;
   for (int i = 0; i < 4; i++) {
      sum += amp * noise3(p);
      p = p * 2.03 + vec3(1.7, 9.2, 0.0);
      amp *= 0.5;
   }
   return sum / 0.9375;
}

float fbm2(vec2 p)
{
   float sum = 0.0;
   float amp = 0.5;
   for (int i = 0; i < 4; i++) {
      sum += amp * noise2(p);
      p = p * 2.03 + vec2(1.7, 9.2);
      amp *= 0.5;
   }
   return sum / 0.9375;
}
