// Frame rendering and post-processing. Stand-in: see render.hpp.
#include "render.hpp"

#include <algorithm>
#include <vector>

#include <glad/gl.h>

#include "log.hpp"

static unsigned int pp_shaders_id = 0;
static std::vector<unsigned int> pp_ids; // passes currently registered

unsigned int render_postprocessAdd(LuaShaderProgram* shader, int layer, int priority) {
   (void)shader;
   (void)layer;
   (void)priority;
   pp_ids.push_back(++pp_shaders_id);
   return pp_shaders_id;
}

int render_postprocessRm(unsigned int id) {
   auto it = std::find(pp_ids.begin(), pp_ids.end(), id);
   if (it == pp_ids.end()) {
      WARN(_("Trying to remove non-existant post-processing shader with id '%d'!"), (int)id);
      return -1;
   }
   pp_ids.erase(it);
   return 0;
}

void render_init(void) {}
void render_exit(void) {}
void render_setGamma(double gamma) {
   (void)gamma;
}
void render_all(double game_dt, double real_dt) {
   (void)game_dt;
   (void)real_dt;
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void fps_setPos(double x, double y) {
   (void)x;
   (void)y;
}
