// Nebula: the haze drawn behind and over the scene in systems with a nebula
// density above 0, and the drifting cloud sprites ("puffs") below and above
// the ships. The haze may be drawn at reduced resolution through a framebuffer.
#pragma once

extern double nebu_view;    // view distance of the current nebula (1000 - density)
extern double nebu_density;
extern double puff_x, puff_y; // parallax offsets the camera accumulates

int nebu_init(void);
void nebu_exit(void);
int nebu_resize(void);
void nebu_prep(double density, double hue);
void nebu_generatePuffs(void);
void nebu_render(double real_dt);
void nebu_renderOverlay(void);
void nebu_renderPuffs(int below);
void nebu_blitFBO(void);
void nebu_movePuffs(double x, double y);

// Read-outs for tests and tools.
int nebu_puffCount(void);
int nebu_usesFBO(void);
