#ifdef HAS_GL_ARB_shader_subroutine
#extension GL_ARB_shader_subroutine : require
#endif
// Beam weapons. The quad starts at the muzzle (pos.x = 0) and runs the beam's range
// (dimensions.x, game units) along its axis; pos.y = 0.5 is the axis and the quad is
// dimensions.y wide. dt is the beam's age in seconds and r a random number per beam.
#include "lib/math.glsl"
#include "lib/noise.glsl"

uniform vec4 color;
uniform float dt;
uniform float r;
uniform vec2 dimensions;
in vec2 pos;
out vec4 colour_out;

#ifdef HAS_GL_ARB_shader_subroutine
subroutine vec4 beam_func_t(vec4 col, float s, float y);
subroutine uniform beam_func_t beam_func;
#define BEAM_FUNC subroutine(beam_func_t)
#else
#define BEAM_FUNC
#endif

// Bright core and soft glow across the beam; y is -1..1 across.
float beam_profile(float y)
{
   float core = exp(-y * y * 30.0);
   float glow = clamp(1.0 - abs(y), 0.0, 1.0);
   return core + 0.5 * glow * glow;
}

vec4 beam_shade(vec4 col, float a)
{
   vec3 rgb = mix(col.rgb, vec3(1.0), clamp(a - 1.0, 0.0, 0.6));
   return vec4(rgb, col.a * clamp(a, 0.0, 1.0));
}

BEAM_FUNC vec4 beam_default(vec4 col, float s, float y)
{
   return beam_shade(col, beam_profile(y));
}

BEAM_FUNC vec4 beam_wave(vec4 col, float s, float y)
{
   float w = 0.25 * sin(s * 0.15 - dt * 20.0 + r * M_TAU);
   return beam_shade(col, beam_profile(y - w) * (0.8 + 0.2 * sin(s * 0.3 - dt * 30.0)));
}

BEAM_FUNC vec4 beam_arc(vec4 col, float s, float y)
{
   float off = (noise2(vec2(s * 0.08, dt * 15.0 + r * 23.0)) - 0.5) * 1.4;
   float bolt = exp(-pow((y - off) * 9.0, 2.0));
   return beam_shade(col, 1.5 * bolt + 0.3 * beam_profile(y));
}

BEAM_FUNC vec4 beam_helix(vec4 col, float s, float y)
{
   float ph = s * 0.2 - dt * 15.0 + r * M_TAU;
   float a = exp(-pow((y - 0.6 * sin(ph)) * 8.0, 2.0));
   float b = exp(-pow((y + 0.6 * sin(ph)) * 8.0, 2.0));
   return beam_shade(col, a + b + 0.4 * exp(-y * y * 30.0));
}

BEAM_FUNC vec4 beam_organic(vec4 col, float s, float y)
{
   float n = noise2(vec2(s * 0.05 - dt * 4.0, r * 13.0));
   return beam_shade(col, beam_profile(y / (0.6 + 0.6 * n)));
}

BEAM_FUNC vec4 beam_unstable(vec4 col, float s, float y)
{
   float flicker = 0.6 + 0.4 * noise2(vec2(dt * 25.0, r * 7.0 + s * 0.02));
   return beam_shade(col, beam_profile(y) * flicker);
}

BEAM_FUNC vec4 beam_fuzzy(vec4 col, float s, float y)
{
   float n = noise2(vec2(s * 0.5 - dt * 30.0, y * 6.0 + r * 5.0));
   return beam_shade(col, beam_profile(y) * (0.5 + 0.8 * n));
}

void main(void)
{
   float s = pos.x * dimensions.x;
   float y = (pos.y - 0.5) * 2.0;
   // Short fade at the muzzle and a longer one at the far end.
   float ends = smoothstep(0.0, 0.02, pos.x) * (1.0 - smoothstep(0.9, 1.0, pos.x));
#ifdef HAS_GL_ARB_shader_subroutine
   vec4 c = beam_func(color, s, y);
#else
   vec4 c = beam_default(color, s, y);
#endif
   colour_out = vec4(c.rgb, c.a * ends);
}
