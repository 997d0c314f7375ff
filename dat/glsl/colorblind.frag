// Colour-blindness simulation in linear light. mode: 0 rod monochromacy,
// 1 cone monochromacy, 2 protanopia, 3 deuteranopia, 4 tritanopia,
// 5 protanomaly, 6 deuteranomaly, 7 tritanomaly. The dichromat matrices are
// the full-severity ones of Machado, Oliveira and Fernandes (2009); the
// anomalies apply them at 60 % strength.
uniform sampler2D MainTex;
uniform int mode;
in vec2 tex_coord;
out vec4 colour_out;

const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);

vec3 apply(vec3 r0, vec3 r1, vec3 r2, vec3 c) {
   return vec3(dot(r0, c), dot(r1, c), dot(r2, c));
}

vec3 protan(vec3 c) {
   return apply(vec3(0.152286, 1.052583, -0.204868), vec3(0.114503, 0.786281, 0.099216),
                vec3(-0.003882, -0.048116, 1.051998), c);
}
vec3 deutan(vec3 c) {
   return apply(vec3(0.367322, 0.860646, -0.227968), vec3(0.280085, 0.672501, 0.047413),
                vec3(-0.011820, 0.042940, 0.968881), c);
}
vec3 tritan(vec3 c) {
   return apply(vec3(1.255528, -0.076749, -0.178779), vec3(-0.078411, 0.930809, 0.147602),
                vec3(0.004733, 0.691367, 0.303900), c);
}

void main(void) {
   vec4 src = texture(MainTex, tex_coord);
   vec3 c = src.rgb;
   vec3 grey = vec3(dot(c, LUMA));
   vec3 o;
   if (mode == 0)
      o = grey;
   else if (mode == 1)
      o = mix(c, grey, 0.85); // a trace of colour survives with a single cone type
   else if (mode == 2)
      o = protan(c);
   else if (mode == 3)
      o = deutan(c);
   else if (mode == 4)
      o = tritan(c);
   else if (mode == 5)
      o = mix(c, protan(c), 0.6);
   else if (mode == 6)
      o = mix(c, deutan(c), 0.6);
   else if (mode == 7)
      o = mix(c, tritan(c), 0.6);
   else
      o = c;
   colour_out = vec4(clamp(o, 0.0, 1.0), src.a);
}
