#ifdef HAS_GL_ARB_shader_subroutine
#extension GL_ARB_shader_subroutine : require
#endif
// One segment of an engine or missile trail. The quad runs from the newer point
// (pos.x = 0, colour c1, life t1) to the older one (pos.x = 1, c2, t2) and is as wide
// as both points' widths together; pos2.y and pos1.y are the two widths, pos2.x and
// pos1.x the distance of the two points from the trail's head in pixels. dt is the
// trail's age and r a random number per trail; nebu_col is the nebula's colour.
#include "lib/math.glsl"
#include "lib/noise.glsl"

uniform vec4 c1;
uniform vec4 c2;
uniform float t1;
uniform float t2;
uniform float dt;
uniform vec2 pos1;
uniform vec2 pos2;
uniform float r;
uniform vec3 nebu_col;
in vec2 pos;
out vec4 colour_out;

#ifdef HAS_GL_ARB_shader_subroutine
subroutine vec4 trail_func_t(vec4 col, float t, float s, float yy);
subroutine uniform trail_func_t trail_func;
#define TRAIL_FUNC subroutine(trail_func_t)
#else
#define TRAIL_FUNC
#endif

// Soft profile across the trail: 1 on the axis, 0 at its edge (yy = 1).
float trail_profile(float yy)
{
   return clamp(1.0 - yy * yy, 0.0, 1.0);
}

TRAIL_FUNC vec4 trail_default(vec4 col, float t, float s, float yy)
{
   return vec4(col.rgb, col.a * t * trail_profile(yy));
}

TRAIL_FUNC vec4 trail_pulse(vec4 col, float t, float s, float yy)
{
   float pulse = 0.65 + 0.35 * sin(s * 0.08 - dt * 9.0 + r * M_TAU);
   return vec4(col.rgb, col.a * t * pulse * trail_profile(yy));
}

TRAIL_FUNC vec4 trail_wave(vec4 col, float t, float s, float yy)
{
   float shift = 0.35 * sin(s * 0.06 - dt * 6.0 + r * M_TAU) * (1.0 - t);
   float y = abs(yy - shift);
   return vec4(col.rgb, col.a * t * trail_profile(y * 1.3));
}

TRAIL_FUNC vec4 trail_flame(vec4 col, float t, float s, float yy)
{
   float n = noise2(vec2(s * 0.06 - dt * 12.0, yy * 3.0 + r * 17.0));
   float core = trail_profile(yy * (1.2 - 0.5 * n));
   vec3 hot = mix(col.rgb, vec3(1.0, 0.95, 0.8), core * core * t);
   return vec4(hot, col.a * t * core * (0.6 + 0.6 * n));
}

TRAIL_FUNC vec4 trail_nebula(vec4 col, float t, float s, float yy)
{
   float n = noise2(vec2(s * 0.03 - dt * 2.0, yy * 2.0 + r * 11.0));
   vec3 rgb = mix(col.rgb, nebu_col, 0.6);
   return vec4(rgb, col.a * t * trail_profile(yy) * (0.4 + 0.6 * n));
}

TRAIL_FUNC vec4 trail_arc(vec4 col, float t, float s, float yy)
{
   float off = (noise2(vec2(s * 0.1, dt * 20.0 + r * 31.0)) - 0.5) * 1.2;
   float line = clamp(1.0 - abs(yy - abs(off)) * 5.0, 0.0, 1.0);
   return vec4(mix(col.rgb, vec3(1.0), line * 0.5), col.a * t * max(line, 0.2 * trail_profile(yy)));
}

TRAIL_FUNC vec4 trail_bubbles(vec4 col, float t, float s, float yy)
{
   float cell = fract(s * 0.08 + r);
   float b = 1.0 - smoothstep(0.25, 0.4, length(vec2(cell - 0.5, yy * 0.5)));
   return vec4(col.rgb, col.a * t * max(b, 0.3 * trail_profile(yy)));
}

void main(void)
{
   float x = pos.x;
   vec4 col = mix(c1, c2, x);
   float t = clamp(mix(t1, t2, x), 0.0, 1.0);
   float s = mix(pos2.x, pos1.x, x);
   float total = max(pos1.y + pos2.y, 1e-4);
   float f = 2.0 * mix(pos2.y, pos1.y, x) / total;
   float yy = abs(pos.y - 0.5) * 2.0 / max(f, 1e-4);
#ifdef HAS_GL_ARB_shader_subroutine
   colour_out = trail_func(col, t, s, yy);
#else
   colour_out = trail_default(col, t, s, yy);
#endif
}
