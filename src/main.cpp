// The platform's entry point: a thin shim that hands the command line to SDL_main.
#include "velk.hpp"

int main(int argc, char** argv) {
   return SDL_main(argc, argv);
}
