// Common interface of the shape programs drawn by gl_renderShader.
// pos: the quad's local position, -1..1 when drawn centred (dimensions are then the
// half sizes in pixels) and 0..1 otherwise (dimensions are the full size).
#include "lib/math.glsl"
#include "lib/sdf.glsl"

uniform vec4 color;
uniform vec2 dimensions;
uniform float dt;
uniform int parami;
uniform float paramf;
uniform vec2 paramv;

in vec2 pos;
out vec4 colour_out;

// Pixel position from the centre of a centred shape.
vec2 shape_px(void)
{
   return pos * dimensions;
}

// Radius in pixels of the largest circle that fits a centred shape.
float shape_radius(void)
{
   return min(dimensions.x, dimensions.y);
}
