// The built-in shader table: builds the 36 programs of "glsl/" in table order and
// resolves their locations once.
#include "shaders.hpp"

#include <cstdio>
#include <cstring>

#include "opengl.hpp"
#include "opengl_shader.hpp"
#include "velk.hpp"

// The one table that shaders_load fills and shaders_unload deletes and zeroes. A non-zero program
// member is what unload takes as "built".
Shaders shaders;

// Must equal the number of programs shaders_load builds: 17 written out plus 19 through
// shaders_loadShape, which is 36. It must also match the rows of shaders_programs. More
// initializers than this fails to compile.
#define SHADERS_COUNT 36

// The program member of every row, in table order.
static void shaders_programs(GLuint* out[SHADERS_COUNT]) {
   Shaders& s = shaders;
   // Each entry must point at a program member, because shaders_unload dereferences every one. A
   // program added to shaders_load needs a row here and a larger SHADERS_COUNT.
   GLuint* list[SHADERS_COUNT] = {
      &s.circle_partial.program, &s.solid.program,          &s.trail.program,
      &s.smooth.program,         &s.texture.program,        &s.texture_interpolate.program,
      &s.nebula_overlay.program, &s.nebula_background.program, &s.nebula_map.program,
      &s.stars.program,          &s.font.program,           &s.beam.program,
      &s.jump.program,           &s.material.program,       &s.colorblind.program,
      &s.shake.program,          &s.gamma_correction.program, &s.status.program,
      &s.factiondisk.program,    &s.planetmarker.program,   &s.jumpmarker.program,
      &s.jumppath.program,       &s.pilotmarker.program,    &s.playermarker.program,
      &s.blinkmarker.program,    &s.sysmarker.program,      &s.asteroidmarker.program,
      &s.targetship.program,     &s.targetplanet.program,   &s.sdfsolid.program,
      &s.circle.program,         &s.crosshairs.program,     &s.hilight.program,
      &s.hilight_pos.program,    &s.hilight_circle.program, &s.progressbar.program,
   };
   // Copies SHADERS_COUNT pointers, so the caller's array must hold that many, as the one in
   // shaders_unload does.
   memcpy(out, list, sizeof(list));
}

static GLint shaders_attrib(GLuint program, const char* name) {
   // glGetAttribLocation gives -1 for a name the linked program has no active attribute for. That
   // -1 is stored as it is.
   return glGetAttribLocation(program, name);
}

// The font program reads atlas k from texture unit k.
void shaders_fontAtlases(GLuint program) {
   // glUniform1i sets uniforms of the current program only, so the font program is bound first.
   glUseProgram(program);
   // With k counting up, "atlas0" is told unit 0, "atlas1" unit 1, and so on up to
   // FONT_DRAW_ATLASES - 1. A name the shader lacks gives location -1, and GL ignores glUniform1i
   // on -1. Sixteen bytes hold "atlas" plus any int.
   for (int k = 0; k < FONT_DRAW_ATLASES; k++) {
      char name[16];
      snprintf(name, sizeof(name), "atlas%d", k);
      glUniform1i(glGetUniformLocation(program, name), k);
   }
   // Unbinds, so the font program does not stay current after loading.
   glUseProgram(0);
}

static GLint shaders_uniform(GLuint program, const char* name) {
   // -1 when the program has no active uniform of that name. Callers store it without a check.
   return glGetUniformLocation(program, name);
}

static GLint shaders_subroutineUniform(GLuint program, const char* name) {
   // Looks in the fragment stage only, so every subroutine uniform used with this table must live
   // in a fragment shader.
   return glGetSubroutineUniformLocation(program, GL_FRAGMENT_SHADER, name);
}

static GLuint shaders_subroutine(GLuint program, const char* name) {
   // Gives GL_INVALID_INDEX when the fragment stage has no subroutine of that name.
   return glGetSubroutineIndex(program, GL_FRAGMENT_SHADER, name);
}

// Each shape program pairs project_pos.vert with one fragment shader and looks up the same eight
// names. A fragment shader that leaves one out gets -1 for that field.
static void shaders_loadShape(ShapeShader* s, const char* frag) {
   s->program = gl_program_vert_frag("project_pos.vert", frag);
   s->vertex = shaders_attrib(s->program, "vertex");
   s->projection = shaders_uniform(s->program, "projection");
   s->color = shaders_uniform(s->program, "color");
   s->dimensions = shaders_uniform(s->program, "dimensions");
   s->dt = shaders_uniform(s->program, "dt");
   s->parami = shaders_uniform(s->program, "parami");
   s->paramf = shaders_uniform(s->program, "paramf");
   s->paramv = shaders_uniform(s->program, "paramv");
}

// Builds the 36 programs in the order of shaders_programs and records each one's attribute,
// uniform and subroutine locations right after linking. Like every GL call, it needs a current
// context.
void shaders_load(void) {
   velk_step("shader programs");
   // Subroutine locations are looked up only when the screen reports subroutine support. Without
   // it, the trail, beam and jump subroutine fields are never written and keep whatever they held
   // before.
   const bool sub = (gl_screen.flags & SCREEN_SUBROUTINES) != 0;
   GLuint p;
   // Every program below is built between this call and gl_shaderShareEnd at the end of the
   // function. A program added later belongs inside the pair.
   gl_shaderShareBegin();

   // p keeps the program just built, so the lookups that follow read that program and no other.
   p = shaders.circle_partial.program = gl_program_vert_frag("circle.vert", "circle_partial.frag");
   shaders.circle_partial.vertex = shaders_attrib(p, "vertex");
   shaders.circle_partial.projection = shaders_uniform(p, "projection");
   shaders.circle_partial.color = shaders_uniform(p, "color");
   shaders.circle_partial.radius = shaders_uniform(p, "radius");
   shaders.circle_partial.angle1 = shaders_uniform(p, "angle1");
   shaders.circle_partial.angle2 = shaders_uniform(p, "angle2");

   p = shaders.solid.program = gl_program_vert_frag("project.vert", "solid.frag");
   shaders.solid.vertex = shaders_attrib(p, "vertex");
   shaders.solid.projection = shaders_uniform(p, "projection");
   shaders.solid.color = shaders_uniform(p, "color");

   // The trail uses two colours, c1 and c2, two times and two positions. Its subroutine uniform
   // trail_func picks one of seven trail styles.
   p = shaders.trail.program = gl_program_vert_frag("project_pos.vert", "trail.frag");
   shaders.trail.vertex = shaders_attrib(p, "vertex");
   shaders.trail.projection = shaders_uniform(p, "projection");
   shaders.trail.c1 = shaders_uniform(p, "c1");
   shaders.trail.c2 = shaders_uniform(p, "c2");
   shaders.trail.t1 = shaders_uniform(p, "t1");
   shaders.trail.t2 = shaders_uniform(p, "t2");
   shaders.trail.dt = shaders_uniform(p, "dt");
   shaders.trail.pos1 = shaders_uniform(p, "pos1");
   shaders.trail.pos2 = shaders_uniform(p, "pos2");
   shaders.trail.r = shaders_uniform(p, "r");
   shaders.trail.nebu_col = shaders_uniform(p, "nebu_col");
   // The seven subroutine indices are only meaningful with trail_func, and only on screens with
   // subroutines.
   if (sub) {
      shaders.trail.trail_func = shaders_subroutineUniform(p, "trail_func");
      shaders.trail.trail_default = shaders_subroutine(p, "trail_default");
      shaders.trail.trail_pulse = shaders_subroutine(p, "trail_pulse");
      shaders.trail.trail_wave = shaders_subroutine(p, "trail_wave");
      shaders.trail.trail_flame = shaders_subroutine(p, "trail_flame");
      shaders.trail.trail_nebula = shaders_subroutine(p, "trail_nebula");
      shaders.trail.trail_arc = shaders_subroutine(p, "trail_arc");
      shaders.trail.trail_bubbles = shaders_subroutine(p, "trail_bubbles");
   }

   p = shaders.smooth.program = gl_program_vert_frag("smooth.vert", "smooth.frag");
   shaders.smooth.vertex = shaders_attrib(p, "vertex");
   shaders.smooth.vertex_color = shaders_attrib(p, "vertex_color");
   shaders.smooth.projection = shaders_uniform(p, "projection");

   p = shaders.texture.program = gl_program_vert_frag("texture.vert", "texture.frag");
   shaders.texture.vertex = shaders_attrib(p, "vertex");
   shaders.texture.projection = shaders_uniform(p, "projection");
   shaders.texture.color = shaders_uniform(p, "color");
   shaders.texture.tex_mat = shaders_uniform(p, "tex_mat");

   // Same vertex shader as texture, plus two samplers and an inter value that the fragment shader
   // blends between.
   p = shaders.texture_interpolate.program = gl_program_vert_frag("texture.vert", "texture_interpolate.frag");
   shaders.texture_interpolate.vertex = shaders_attrib(p, "vertex");
   shaders.texture_interpolate.projection = shaders_uniform(p, "projection");
   shaders.texture_interpolate.color = shaders_uniform(p, "color");
   shaders.texture_interpolate.tex_mat = shaders_uniform(p, "tex_mat");
   shaders.texture_interpolate.sampler1 = shaders_uniform(p, "sampler1");
   shaders.texture_interpolate.sampler2 = shaders_uniform(p, "sampler2");
   shaders.texture_interpolate.inter = shaders_uniform(p, "inter");

   p = shaders.nebula_overlay.program = gl_program_vert_frag("nebula.vert", "nebula_overlay.frag");
   shaders.nebula_overlay.vertex = shaders_attrib(p, "vertex");
   shaders.nebula_overlay.projection = shaders_uniform(p, "projection");
   shaders.nebula_overlay.hue = shaders_uniform(p, "hue");
   shaders.nebula_overlay.brightness = shaders_uniform(p, "brightness");
   shaders.nebula_overlay.horizon = shaders_uniform(p, "horizon");
   shaders.nebula_overlay.eddy_scale = shaders_uniform(p, "eddy_scale");
   shaders.nebula_overlay.time = shaders_uniform(p, "time");

   // Unlike nebula_overlay, the background program has no horizon uniform.
   p = shaders.nebula_background.program = gl_program_vert_frag("nebula.vert", "nebula_background.frag");
   shaders.nebula_background.vertex = shaders_attrib(p, "vertex");
   shaders.nebula_background.projection = shaders_uniform(p, "projection");
   shaders.nebula_background.hue = shaders_uniform(p, "hue");
   shaders.nebula_background.brightness = shaders_uniform(p, "brightness");
   shaders.nebula_background.eddy_scale = shaders_uniform(p, "eddy_scale");
   shaders.nebula_background.time = shaders_uniform(p, "time");

   p = shaders.nebula_map.program = gl_program_vert_frag("nebula_map.vert", "nebula_map.frag");
   shaders.nebula_map.vertex = shaders_attrib(p, "vertex");
   shaders.nebula_map.projection = shaders_uniform(p, "projection");
   shaders.nebula_map.hue = shaders_uniform(p, "hue");
   shaders.nebula_map.eddy_scale = shaders_uniform(p, "eddy_scale");
   shaders.nebula_map.time = shaders_uniform(p, "time");
   shaders.nebula_map.globalpos = shaders_uniform(p, "globalpos");
   shaders.nebula_map.alpha = shaders_uniform(p, "alpha");

   p = shaders.stars.program = gl_program_vert_frag("stars.vert", "stars.frag");
   shaders.stars.vertex = shaders_attrib(p, "vertex");
   // In this program brightness, relspeed and color are per-vertex attributes, not uniforms as in
   // the other programs.
   shaders.stars.brightness = shaders_attrib(p, "brightness");
   shaders.stars.relspeed = shaders_attrib(p, "relspeed");
   shaders.stars.color = shaders_attrib(p, "color");
   shaders.stars.projection = shaders_uniform(p, "projection");
   shaders.stars.star_xy = shaders_uniform(p, "star_xy");
   shaders.stars.wh = shaders_uniform(p, "wh");
   shaders.stars.xy = shaders_uniform(p, "xy");
   shaders.stars.scale = shaders_uniform(p, "scale");

   p = shaders.font.program = gl_program_vert_frag("font.vert", "font.frag");
   shaders.font.vertex = shaders_attrib(p, "vertex");
   shaders.font.tex_coord = shaders_attrib(p, "tex_coord");
   shaders.font.pen = shaders_attrib(p, "pen");
   // Field and shader names differ here: color reads "glyph_color", m reads "glyph_m", atlas reads
   // "glyph_atlas".
   shaders.font.color = shaders_attrib(p, "glyph_color");
   shaders.font.m = shaders_attrib(p, "glyph_m");
   shaders.font.atlas = shaders_attrib(p, "glyph_atlas");
   // The atlas samplers get their units now, while p is the font program. The call leaves no
   // program bound, and the uniform lookups after it still use p.
   shaders_fontAtlases(p);
   shaders.font.projection = shaders_uniform(p, "projection");
   shaders.font.outline_color = shaders_uniform(p, "outline_color");

   p = shaders.beam.program = gl_program_vert_frag("project_pos.vert", "beam.frag");
   shaders.beam.vertex = shaders_attrib(p, "vertex");
   shaders.beam.projection = shaders_uniform(p, "projection");
   shaders.beam.color = shaders_uniform(p, "color");
   shaders.beam.dt = shaders_uniform(p, "dt");
   shaders.beam.r = shaders_uniform(p, "r");
   shaders.beam.dimensions = shaders_uniform(p, "dimensions");
   // As with the trail, beam_func picks one of seven styles, and these are looked up only when sub
   // is true.
   if (sub) {
      shaders.beam.beam_func = shaders_subroutineUniform(p, "beam_func");
      shaders.beam.beam_default = shaders_subroutine(p, "beam_default");
      shaders.beam.beam_wave = shaders_subroutine(p, "beam_wave");
      shaders.beam.beam_arc = shaders_subroutine(p, "beam_arc");
      shaders.beam.beam_helix = shaders_subroutine(p, "beam_helix");
      shaders.beam.beam_organic = shaders_subroutine(p, "beam_organic");
      shaders.beam.beam_unstable = shaders_subroutine(p, "beam_unstable");
      shaders.beam.beam_fuzzy = shaders_subroutine(p, "beam_fuzzy");
   }

   p = shaders.jump.program = gl_program_vert_frag("project_pos.vert", "jump.frag");
   shaders.jump.vertex = shaders_attrib(p, "vertex");
   shaders.jump.projection = shaders_uniform(p, "projection");
   shaders.jump.progress = shaders_uniform(p, "progress");
   shaders.jump.direction = shaders_uniform(p, "direction");
   shaders.jump.dimensions = shaders_uniform(p, "dimensions");
   // The jump program has five styles behind jump_func, again only with subroutine support.
   if (sub) {
      shaders.jump.jump_func = shaders_subroutineUniform(p, "jump_func");
      shaders.jump.jump_default = shaders_subroutine(p, "jump_default");
      shaders.jump.jump_nebula = shaders_subroutine(p, "jump_nebula");
      shaders.jump.jump_organic = shaders_subroutine(p, "jump_organic");
      shaders.jump.jump_circular = shaders_subroutine(p, "jump_circular");
      shaders.jump.jump_wind = shaders_subroutine(p, "jump_wind");
   }

   // The mesh program reads position, normal and texture coordinate per vertex. Its four texture
   // maps and its material constants are uniforms.
   p = shaders.material.program = gl_program_vert_frag("material.vert", "material.frag");
   shaders.material.vertex = shaders_attrib(p, "vertex");
   shaders.material.vertex_normal = shaders_attrib(p, "vertex_normal");
   shaders.material.vertex_tex = shaders_attrib(p, "vertex_tex");
   shaders.material.projection = shaders_uniform(p, "projection");
   shaders.material.model = shaders_uniform(p, "model");
   shaders.material.map_Kd = shaders_uniform(p, "map_Kd");
   shaders.material.map_Ks = shaders_uniform(p, "map_Ks");
   shaders.material.map_Ke = shaders_uniform(p, "map_Ke");
   shaders.material.map_Bump = shaders_uniform(p, "map_Bump");
   shaders.material.Ns = shaders_uniform(p, "Ns");
   shaders.material.Ka = shaders_uniform(p, "Ka");
   shaders.material.Kd = shaders_uniform(p, "Kd");
   shaders.material.Ks = shaders_uniform(p, "Ks");
   shaders.material.Ke = shaders_uniform(p, "Ke");
   shaders.material.Ni = shaders_uniform(p, "Ni");
   shaders.material.d = shaders_uniform(p, "d");
   shaders.material.bm = shaders_uniform(p, "bm");

   // The three post-process programs share postprocess.vert and its VertexPosition,
   // ClipSpaceFromLocal and MainTex names. Each adds its own parameters.
   p = shaders.colorblind.program = gl_program_vert_frag("postprocess.vert", "colorblind.frag");
   shaders.colorblind.VertexPosition = shaders_attrib(p, "VertexPosition");
   shaders.colorblind.ClipSpaceFromLocal = shaders_uniform(p, "ClipSpaceFromLocal");
   shaders.colorblind.MainTex = shaders_uniform(p, "MainTex");
   shaders.colorblind.mode = shaders_uniform(p, "mode");

   p = shaders.shake.program = gl_program_vert_frag("postprocess.vert", "shake.frag");
   shaders.shake.VertexPosition = shaders_attrib(p, "VertexPosition");
   shaders.shake.ClipSpaceFromLocal = shaders_uniform(p, "ClipSpaceFromLocal");
   shaders.shake.MainTex = shaders_uniform(p, "MainTex");
   shaders.shake.shake_pos = shaders_uniform(p, "shake_pos");
   shaders.shake.shake_vel = shaders_uniform(p, "shake_vel");
   shaders.shake.shake_force = shaders_uniform(p, "shake_force");

   p = shaders.gamma_correction.program = gl_program_vert_frag("postprocess.vert", "gamma_correction.frag");
   shaders.gamma_correction.VertexPosition = shaders_attrib(p, "VertexPosition");
   shaders.gamma_correction.ClipSpaceFromLocal = shaders_uniform(p, "ClipSpaceFromLocal");
   shaders.gamma_correction.MainTex = shaders_uniform(p, "MainTex");
   shaders.gamma_correction.gamma = shaders_uniform(p, "gamma");

   // These 19 shape programs complete the 36. Each one gets the same eight fields from
   // shaders_loadShape.
   shaders_loadShape(&shaders.status, "status.frag");
   shaders_loadShape(&shaders.factiondisk, "factiondisk.frag");
   shaders_loadShape(&shaders.planetmarker, "planetmarker.frag");
   shaders_loadShape(&shaders.jumpmarker, "jumpmarker.frag");
   shaders_loadShape(&shaders.jumppath, "jumppath.frag");
   shaders_loadShape(&shaders.pilotmarker, "pilotmarker.frag");
   shaders_loadShape(&shaders.playermarker, "playermarker.frag");
   shaders_loadShape(&shaders.blinkmarker, "blinkmarker.frag");
   shaders_loadShape(&shaders.sysmarker, "sysmarker.frag");
   shaders_loadShape(&shaders.asteroidmarker, "asteroidmarker.frag");
   shaders_loadShape(&shaders.targetship, "targetship.frag");
   shaders_loadShape(&shaders.targetplanet, "targetplanet.frag");
   shaders_loadShape(&shaders.sdfsolid, "sdfsolid.frag");
   shaders_loadShape(&shaders.circle, "circle.frag");
   shaders_loadShape(&shaders.crosshairs, "crosshairs.frag");
   shaders_loadShape(&shaders.hilight, "hilight.frag");
   shaders_loadShape(&shaders.hilight_pos, "hilight_pos.frag");
   shaders_loadShape(&shaders.hilight_circle, "hilight_circle.frag");
   shaders_loadShape(&shaders.progressbar, "progressbar.frag");
   gl_shaderShareEnd();
}

void shaders_unload(void) {
   // Room for exactly SHADERS_COUNT pointers, as shaders_programs copies that many.
   GLuint* programs[SHADERS_COUNT];
   shaders_programs(programs);
   // A zero member was never built or was already deleted, and is skipped.
   for (GLuint* p : programs)
      if (*p != 0)
         glDeleteProgram(*p);
   // Zeroes every program and location. A second unload then deletes nothing, and the locations
   // read 0, not -1, until the next shaders_load.
   memset(&shaders, 0, sizeof(shaders));
}
