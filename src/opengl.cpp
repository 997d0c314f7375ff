// OpenGL context, window and screen.
#include "opengl.hpp"

ScreenInfo gl_screen;
