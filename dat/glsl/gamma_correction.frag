// Display gamma: values above 1 brighten the picture, below 1 darken it.
uniform sampler2D MainTex;
uniform float gamma;
in vec2 tex_coord;
out vec4 colour_out;

void main(void)
{
   vec4 c = texture(MainTex, tex_coord);
   colour_out = vec4(pow(max(c.rgb, 0.0), vec3(1.0 / gamma)), c.a);
}
