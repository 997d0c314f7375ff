// Screen shake: the picture moves by shake_pos (fractions of the screen) and is
// smeared along shake_vel, more so the stronger the shaking force.
uniform sampler2D MainTex;
uniform vec2 shake_pos;
uniform vec2 shake_vel;
uniform float shake_force;
in vec2 tex_coord;
out vec4 colour_out;

void main(void)
{
   vec2 base = tex_coord - shake_pos;
   vec2 smear = shake_vel * clamp(shake_force, 0.0, 1.0) * 0.02;
   vec4 c = texture(MainTex, base) * 0.4
          + texture(MainTex, base - smear) * 0.3
          + texture(MainTex, base - 2.0 * smear) * 0.2
          + texture(MainTex, base - 3.0 * smear) * 0.1;
   colour_out = c;
}
