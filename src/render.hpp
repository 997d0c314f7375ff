// One frame: every layer from the far background to the toolkit windows in a
// fixed order, and the post-processing passes of the "game", "gui" and "final"
// layers, run by ping-ponging between the two screen framebuffers. Also the
// gamma pass and the frame-rate display.
#pragma once

struct LuaShaderProgram;

enum PPLayer {
   PP_LAYER_GAME = 0,
   PP_LAYER_GUI = 1,
   PP_LAYER_FINAL = 2,
};
#define PP_LAYER_MAX 3

unsigned int render_postprocessAdd(LuaShaderProgram* shader, int layer, int priority);
int render_postprocessRm(unsigned int id);

void render_init(void);
void render_exit(void);
void render_setGamma(double gamma);
// Draws one whole frame in its fixed order.
void render_all(double game_dt, double real_dt);
// Draws the frame once as flight would, without time passing or script hooks,
// with a pixel of each shape program beside it, then clears the window: the
// first draws of each program and state (where the software driver compiles
// its code for them) and of the interface's texts happen while the game loads
// rather than in the first frames of flight.
void render_warmup(void);
// Where the frame-rate text goes.
void fps_setPos(double x, double y);

// Number of passes a layer holds.
int render_postprocessCount(int layer);

// Test observation point: when set, every step of the frame that runs reports
// its name and the time step it receives, in order, before it draws.
extern void (*render_recorder)(const char* step, double dt);
