// Test effect: a flat colour chosen by preset uniforms.
uniform vec3 u_colour;
uniform int u_mode;
uniform float u_time;
uniform float u_r;
uniform float u_size;
in vec2 pos;
out vec4 colour_out;

void main(void)
{
   colour_out = vec4(u_colour * float(u_mode) * 0.5, 1.0) + 0.0 * vec4(u_time + u_r + u_size + pos.x);
}
