// Backgrounds: stars, dust and the background scripts (not built yet: the least its callers need).
#include "background.hpp"

int background_create(const char* name) {
   (void)name;
   return 0;
}
void background_initStars(int n) {
   (void)n;
}
void background_initDust(int n) {
   (void)n;
}
void background_renderStars(double dt) {
   (void)dt;
}
void background_free(void) {
}
