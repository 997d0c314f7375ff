// OpenGL context, window and screen: opens the one window with its GL 3.1
// core context, keeps the screen record every layout reads its sizes from,
// the projection of the current view and the two screen framebuffers.
#pragma once
#include <SDL.h>
#include <glad/gl.h>

// gl_screen.flags
#define SCREEN_DOUBLE_BUFFER (1 << 1)
#define SCREEN_VSYNC (1 << 2)
#define SCREEN_SUBROUTINES (1 << 3)

struct ScreenInfo {
   int x, y;                 // origin of the current view, scaled pixels
   int w, h;                 // size of the current view: the screen size layouts read
   int scaled_w, scaled_h;   // the scaled screen all drawing coordinates are in
   int real_w, real_h;       // drawable size in real pixels
   double scale;             // scaled pixels per real pixel
   double view_scale_x, view_scale_y;
   double window_scale_x, window_scale_y; // window size / drawable size
   double mouse_scale_x, mouse_scale_y;   // scaled size / drawable size
   int colour_bits;
   int red_bits, green_bits, blue_bits, alpha_bits;
   int flags;
   int max_texture_size;
   int texture_units;
   int fsaa_samples;
   SDL_Window* window;
   SDL_GLContext context;
   GLuint current_fbo;       // framebuffer drawing targets; 0 is the window
   GLuint screen_fbo[2];     // GL_INVALID_VALUE when absent
   GLuint screen_fbo_tex[2];
};

extern ScreenInfo gl_screen;

// 4 x 4 matrix, column-major: row r, column c is m[4 * c + r].
struct gl_Matrix4 {
   GLfloat m[16];
};

// Projection of the current view; every draw starts from a copy of it.
extern gl_Matrix4 gl_view_matrix;
// Default game view (scaled pixels); the flight GUI narrows it.
extern int gl_view_x, gl_view_y, gl_view_w, gl_view_h;
// Id of the colour-blind post-processing pass, 0 when none.
extern int colorblind_pp;

int gl_init(void);
void gl_exit(void);
int gl_setupFullscreen(void);
void gl_resize(void);
void gl_viewport(int x, int y, int w, int h);
void gl_colorblind(int enable, int mode);
int gl_fboCreate(GLuint* fbo, GLuint* tex, GLsizei width, GLsizei height);

// The size computations of gl_resize without any GL or window call: fills
// every size and scale of s from the window size, the drawable size and the
// scale factor. Returns -1 and leaves s unchanged for an empty drawable.
int gl_screenCompute(ScreenInfo* s, int win_w, int win_h, int real_w, int real_h, double scalefactor);
// Reads "major.minor" from a GL_VERSION string (an "OpenGL ES" prefix is
// skipped); 0 on success, -1 when there is no version.
int gl_parseVersion(const char* version, int* major, int* minor);

// Matrix operations (in double precision, stored as float). M <- M * X:
// X applies to vertices first.
gl_Matrix4 gl_Matrix4_Identity(void);
gl_Matrix4 gl_Matrix4_Ortho(double left, double right, double bottom, double top, double nearz, double farz);
gl_Matrix4 gl_Matrix4_Mult(const gl_Matrix4* a, const gl_Matrix4* b);
void gl_Matrix4_Translate(gl_Matrix4* m, double x, double y, double z);
void gl_Matrix4_Scale(gl_Matrix4* m, double x, double y, double z);
void gl_Matrix4_Rotate2d(gl_Matrix4* m, double angle);
void gl_Matrix4_Uniform(GLint location, const gl_Matrix4* m);
