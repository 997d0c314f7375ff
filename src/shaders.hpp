// The built-in shader table: one member per built-in program with the locations of
// its attributes, uniforms and fragment subroutines, all resolved once at start-up
// so that drawing code never asks GL for a location.
#pragma once
#include <glad/gl.h>

// Member layout shared by the shape programs, drawn by gl_renderShader.
struct ShapeShader {
   GLuint program;
   GLint vertex;
   GLint projection, color, dimensions, dt, parami, paramf, paramv;
};

struct Shaders {
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, color, radius, angle1, angle2;
   } circle_partial;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, color;
   } solid;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, c1, c2, t1, t2, dt, pos1, pos2, r, nebu_col;
      GLint trail_func;
      GLuint trail_default, trail_pulse, trail_wave, trail_flame, trail_nebula, trail_arc, trail_bubbles;
   } trail;
   struct {
      GLuint program;
      GLint vertex, vertex_color;
      GLint projection;
   } smooth;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, color, tex_mat;
   } texture;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, color, tex_mat, sampler1, sampler2, inter;
   } texture_interpolate;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, hue, brightness, horizon, eddy_scale, time;
   } nebula_overlay;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, hue, brightness, eddy_scale, time;
   } nebula_background;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, hue, eddy_scale, time, globalpos, alpha;
   } nebula_map;
   struct {
      GLuint program;
      GLint vertex, brightness, relspeed, color;
      GLint projection, star_xy, wh, xy, scale;
   } stars;
   struct {
      GLuint program;
      GLint vertex, tex_coord, pen, color, m, atlas;  // per vertex: a string is one draw
      GLint projection, outline_color;
   } font;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, color, dt, r, dimensions;
      GLint beam_func;
      GLuint beam_default, beam_wave, beam_arc, beam_helix, beam_organic, beam_unstable, beam_fuzzy;
   } beam;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection, progress, direction, dimensions;
      GLint jump_func;
      GLuint jump_default, jump_nebula, jump_organic, jump_circular, jump_wind;
   } jump;
   struct {
      GLuint program;
      GLint vertex, vertex_normal, vertex_tex;
      GLint projection, model, map_Kd, map_Ks, map_Ke, map_Bump, Ns, Ka, Kd, Ks, Ke, Ni, d, bm;
   } material;
   struct {
      GLuint program;
      GLint VertexPosition;
      GLint ClipSpaceFromLocal, MainTex, mode;
   } colorblind;
   struct {
      GLuint program;
      GLint VertexPosition;
      GLint ClipSpaceFromLocal, MainTex, shake_pos, shake_vel, shake_force;
   } shake;
   struct {
      GLuint program;
      GLint VertexPosition;
      GLint ClipSpaceFromLocal, MainTex, gamma;
   } gamma_correction;
   ShapeShader status;
   ShapeShader factiondisk;
   ShapeShader planetmarker;
   ShapeShader jumpmarker;
   ShapeShader jumppath;
   ShapeShader pilotmarker;
   ShapeShader playermarker;
   ShapeShader blinkmarker;
   ShapeShader sysmarker;
   ShapeShader asteroidmarker;
   ShapeShader targetship;
   ShapeShader targetplanet;
   ShapeShader sdfsolid;
   ShapeShader circle;
   ShapeShader crosshairs;
   ShapeShader hilight;
   ShapeShader hilight_pos;
   ShapeShader hilight_circle;
   ShapeShader progressbar;
};

extern Shaders shaders;

// Builds every built-in program in table order and stores its locations. Needs the
// GL context and the capability flags of gl_screen (subroutines).
void shaders_load(void);
// Atlases one draw of text reads, on texture units 0 to FONT_DRAW_ATLASES - 1
// (the font program's samplers atlas0, atlas1, ...); shaders_fontAtlases
// points a linked font program's samplers at them.
#define FONT_DRAW_ATLASES 4
void shaders_fontAtlases(GLuint program);
// Deletes the built-in programs and zeroes the table.
void shaders_unload(void);
