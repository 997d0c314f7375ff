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
