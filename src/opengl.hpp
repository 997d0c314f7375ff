// OpenGL context, window and screen: the screen record every drawing module reads.
#pragma once
#include <SDL2/SDL.h>
#include <glad/gl.h>

#define SCREEN_DOUBLE_BUFFER 2
#define SCREEN_VSYNC 4
#define SCREEN_SUBROUTINES 8

struct ScreenInfo {
   int x, y, w, h;
   int scaled_w, scaled_h;
   int real_w, real_h;
   double scale;
   double view_scale_x, view_scale_y;
   double window_scale_x, window_scale_y;
   double mouse_scale_x, mouse_scale_y;
   int colour_bits;
   int red_bits, green_bits, blue_bits, alpha_bits;
   int flags;
   int max_texture_size;
   int texture_units;
   int fsaa_samples;
   SDL_Window* window;
   SDL_GLContext context;
   GLuint current_fbo;
   GLuint screen_fbo[2];
   GLuint screen_fbo_tex[2];
};

extern ScreenInfo gl_screen;
