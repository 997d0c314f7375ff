// 3-D ship parts with their .mtl materials: ambient, diffuse and specular light from
// one fixed key light above the screen, emission, and an optional bump map that tilts
// the normal by its screen-space slope (bm scales it; the zero map leaves it flat).
uniform sampler2D map_Kd;
uniform sampler2D map_Ks;
uniform sampler2D map_Ke;
uniform sampler2D map_Bump;
uniform float Ns;
uniform vec3 Ka;
uniform vec3 Kd;
uniform vec3 Ks;
uniform vec3 Ke;
uniform float Ni;
uniform float d;
uniform float bm;
in vec2 uv;
in vec3 normal;
in vec3 view_pos;
out vec4 colour_out;

const vec3 LIGHT_DIR = vec3(0.4, 0.5, 0.77);
const vec3 AMBIENT = vec3(0.25);

void main(void)
{
   vec3 n = normalize(normal);
   float h = texture(map_Bump, uv).r;
   n = normalize(n - bm * vec3(dFdx(h), dFdy(h), 0.0) * 4.0);

   vec4 kd = texture(map_Kd, uv);
   vec3 diffuse = Kd * kd.rgb;
   vec3 l = normalize(LIGHT_DIR);
   float lambert = max(dot(n, l), 0.0);

   vec3 v = vec3(0.0, 0.0, 1.0);
   vec3 hv = normalize(l + v);
   float spec = (lambert > 0.0) ? pow(max(dot(n, hv), 0.0), max(Ns, 1.0)) : 0.0;
   // A rough Fresnel term from the optical density brightens grazing highlights.
   float f0 = pow((Ni - 1.0) / (Ni + 1.0), 2.0);
   float fresnel = f0 + (1.0 - f0) * pow(1.0 - max(n.z, 0.0), 5.0);

   vec3 rgb = diffuse * (Ka + AMBIENT + lambert)
            + Ks * texture(map_Ks, uv).rgb * spec * (0.5 + fresnel)
            + Ke * texture(map_Ke, uv).rgb;
   colour_out = vec4(rgb, d * kd.a);
}
