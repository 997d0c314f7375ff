// Start-up and shutdown: brings every subsystem up in one fixed order, runs the
// frame loop until a quit is requested, and tears everything down again. Also the
// frame loop itself: real time into frames, game time into fixed steps.
#pragma once
#include <cstdint>

#include "semver.hpp"

// The program: velk_startup, then velk_frame until `quit` is set, then velk_shutdown.
extern "C" int SDL_main(int argc, char* argv[]);
// Brings every subsystem up in order and reaches the main menu. Returns 0, or -1
// when SDL video cannot start (then nothing is to be shut down). Other start-up
// failures are fatal. Runs once per process.
int velk_startup(int argc, char* argv[]);
// Saves the configuration and tears every subsystem down; returns 0.
int velk_shutdown(void);

// Where the program runs from; filled once at the very start.
struct VelkEnv {
   int isAppImage = 0;
   const char* appimage = nullptr;
   const char* appdir = nullptr;
   const char* argv0 = nullptr;
};
extern VelkEnv env;

extern semver_t version_binary;

// Frame globals.
extern int quit;           // set when the program is to end
extern uint32_t time_ms;   // tick count at the start of the previous frame
extern double real_dt;     // real seconds of this frame
extern double game_dt;     // game seconds of this frame (dt_mod × real_dt)
extern double dt_mod;      // speed of game time relative to real time
extern double fps_dt;      // time accumulated for the frame-rate display
extern int fps_skipped;    // the previous frame's update was skipped

// One frame of the top-level loop; SDL_main runs it until `quit` is set.
void velk_frame(void);
// One frame in the modal form (no event polling, no game update): dialogues call it.
void main_loop(void);
int update_all(void);
void update_routine(double dt);
// The step update_all runs: update_routine, unless a test counts steps instead.
extern void (*update_step)(double dt);
// Draws and shows a frame of the top-level and modal loops (render_all, then the
// buffer swap); tests that only step the game put a function doing nothing here.
extern void (*velk_draw)(void);
void velk_resize(void);
// What velk_resize does once the drawable size changed: the screen, stars and
// dust, the frame-rate text, the GUI, the overlay map, windows, the main menu's
// layout and the nebula follow the new size (and the current scale factor).
void velk_resizeSteps(void);

// Frame timing: measures real_dt and game_dt and sleeps out the frame-rate limit.
void velk_frameTiming(void);
// The clock the frame loop reads (SDL ticks); tests may replace it to step time by hand.
extern uint32_t (*velk_ticks)(void);
extern void (*velk_delay)(uint32_t ms);

// Observation point for benchmarks and tests, null unless set: called with a short
// name as each start-up step begins ("window and GL", "shader programs", "fonts",
// "loading screen", ...) and with "main menu" once it is reached. The loading steps
// themselves are reported through load_stepHook (load.hpp).
extern void (*velk_stepHook)(const char* step);
void velk_step(const char* step);

// Handles a SIGTERM/SIGINT received since the last call: the program quits normally.
int velk_signalQuit(void);
