// Backgrounds: stars, dust and the background scripts.
#pragma once

int background_create(const char* name);
void background_initStars(int n);
void background_initDust(int n);
void background_renderStars(double dt);
void background_free(void);
