// Constants and small helpers shared by the programs.
const float M_PI = 3.14159265358979;
const float M_TAU = 6.28318530717959;

// 2-D rotation of a point by an angle in radians (counter-clockwise).
vec2 rotate2d(vec2 p, float a)
{
   float c = cos(a);
   float s = sin(a);
   return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}
