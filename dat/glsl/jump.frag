#ifdef HAS_GL_ARB_shader_subroutine
#extension GL_ARB_shader_subroutine : require
#endif
// Hyperspace effect over the whole screen (dimensions, pixels). progress runs from 0
// to 1 as the jump builds up; direction is the angle of travel in radians.
#include "lib/math.glsl"
#include "lib/noise.glsl"

uniform float progress;
uniform float direction;
uniform vec2 dimensions;
in vec2 pos;
out vec4 colour_out;

#ifdef HAS_GL_ARB_shader_subroutine
subroutine vec4 jump_func_t(vec2 q, float p);
subroutine uniform jump_func_t jump_func;
#define JUMP_FUNC subroutine(jump_func_t)
#else
#define JUMP_FUNC
#endif

const vec3 JUMP_COL = vec3(0.75, 0.85, 1.0);

// Streaks along the direction of travel; q is in pixels, x along the travel.
float jump_streaks(vec2 q, float p, float density)
{
   float lane = floor(q.y / 3.0);
   float n = noise2(vec2(lane * 0.37, floor((q.x + p * p * 4000.0) / 400.0)));
   return smoothstep(1.0 - density, 1.0, n);
}

JUMP_FUNC vec4 jump_default(vec2 q, float p)
{
   float s = jump_streaks(q, p, 0.15 + 0.5 * p);
   float flash = pow(p, 4.0);
   return vec4(JUMP_COL, clamp(s * p + flash, 0.0, 1.0));
}

JUMP_FUNC vec4 jump_nebula(vec2 q, float p)
{
   float n = fbm2(q / 300.0 + vec2(p * 6.0, 0.0));
   float s = jump_streaks(q, p, 0.1 + 0.3 * p);
   vec3 rgb = mix(vec3(0.5, 0.6, 0.9), vec3(1.0), n);
   return vec4(rgb, clamp(p * (0.5 * n + 0.5 * s) + pow(p, 4.0), 0.0, 1.0));
}

JUMP_FUNC vec4 jump_organic(vec2 q, float p)
{
   float w = sin(q.y * 0.02 + q.x * 0.005 + p * 20.0) * 0.5 + 0.5;
   float n = fbm2(vec2(q.x / 500.0 - p * 5.0, q.y / 120.0));
   return vec4(mix(JUMP_COL, vec3(0.7, 1.0, 0.8), w), clamp(p * n * (0.6 + 0.4 * w) + pow(p, 4.0), 0.0, 1.0));
}

JUMP_FUNC vec4 jump_circular(vec2 q, float p)
{
   float d = length(q) / max(length(dimensions), 1.0);
   float rings = 0.5 + 0.5 * sin(d * 60.0 - p * 40.0);
   return vec4(JUMP_COL, clamp(p * rings * d * 1.5 + pow(p, 4.0), 0.0, 1.0));
}

JUMP_FUNC vec4 jump_wind(vec2 q, float p)
{
   float s = jump_streaks(q, p, 0.05 + 0.6 * p);
   float edge = smoothstep(0.0, 0.5, length(q) / max(length(dimensions), 1.0));
   return vec4(vec3(1.0), clamp(s * p * (0.4 + edge) + pow(p, 5.0), 0.0, 1.0));
}

void main(void)
{
   vec2 q = rotate2d((pos - 0.5) * dimensions, -direction);
   float p = clamp(progress, 0.0, 1.0);
#ifdef HAS_GL_ARB_shader_subroutine
   colour_out = jump_func(q, p);
#else
   colour_out = jump_default(q, p);
#endif
}
