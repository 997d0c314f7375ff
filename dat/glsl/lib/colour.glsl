// Colour helpers. Colours handled by the programs are linear light.

// HSV (hue in turns, 0 to 1) to RGB.
vec3 hsv2rgb(vec3 c)
{
   vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
   return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// Relative luminance of a linear colour.
float luminance(vec3 c)
{
   return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
