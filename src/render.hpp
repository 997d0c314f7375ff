// Frame rendering and post-processing. Stand-in: only the adding and removing
// of post-processing passes (ids, no drawing); the render module replaces it.
#pragma once

struct LuaShaderProgram;

enum PPLayer {
   PP_LAYER_GAME = 0,
   PP_LAYER_GUI = 1,
   PP_LAYER_FINAL = 2,
};

unsigned int render_postprocessAdd(LuaShaderProgram* shader, int layer, int priority);
int render_postprocessRm(unsigned int id);

void render_init(void);
void render_exit(void);
void render_setGamma(double gamma);
// Draws one whole frame in its fixed order.
void render_all(double game_dt, double real_dt);
// Where the frame-rate text goes.
void fps_setPos(double x, double y);
