// End-to-end harness: runs the real program's start-up in this process (the same
// velk_startup / velk_frame / velk_shutdown that SDL_main runs) on a data pack, on
// a clock the test steps by hand, and reads back what the program did: state, log
// lines, files of the write directory and pixels.
//
// One start-up per process: PhysicsFS, SDL and the Lua state are process globals,
// so a test binary starts the program once (HarnessEnvironment) and its tests share
// that run. A failing start-up aborts the process; test those as child processes
// (proc.hpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct HarnessOptions {
   std::string data;               // data pack to run on (default: $VELK_TEST_DAT, else the source tree's dat/)
   std::vector<std::string> args;  // further command-line arguments, before the data pack
   std::string conf_lua;           // the player's conf.lua before start-up (none when empty)
};

// Makes a scratch HOME and XDG directories and the working directory, installs the
// stepped clock and output capture, then runs velk_startup. Returns its result.
int harness_start(const HarnessOptions& opt = {});
// Runs velk_shutdown once (later calls return its first result); -1 if never started.
int harness_shutdown(void);
int harness_running(void);  // started and not yet shut down
const std::string& harness_dir(void);  // the scratch folder (home/ below it)

// The clock: velk_ticks reads it, velk_delay advances it by the sleep. It moves
// only through these and sleeps, so frame times are exact.
uint32_t harness_now(void);
void harness_advance(uint32_t ms);
// Advances the clock by ms, then runs one top-level frame (unless `quit` is set).
void harness_frame(uint32_t ms);
// The same frame without drawing it: events, input, the game's update, hooks and
// the toolkit run, but nothing is rendered or swapped (nor in modal loops the frame
// opens). Steps that check no pixels use it: software GL makes drawing the slow part.
// What only drawing does (the GUI's render callback, dropping a target out of range)
// needs harness_frame.
void harness_step(uint32_t ms);

// Queues input as SDL events; the next frame handles them.
void harness_pushQuit(void);
void harness_pushKey(int keycode, int down, uint16_t mod = 0);
void harness_pushMouseButton(int button, int down, int x, int y);
void harness_pushMouseMotion(int x, int y);
// Typed text for the focused input field. Text input is off until a field takes
// focus, and SDL flushes text events when it goes off: nothing is pushed then
// (false), so push only once the field has focus. True when queued. Text longer
// than one event holds (31 bytes) goes in several, cut between characters.
bool harness_pushText(const char* text);
// A wheel turn (dy > 0 away from the player) over window pixel (x, y): wheel
// events carry no position, so the pointer is warped there first. False, with a
// test failure that says why, when the pointer cannot get there (no X server:
// at once; the pointer held elsewhere: after 20 s); nothing is pushed then.
bool harness_pushWheel(int x, int y, int dy);

// The program reaches the main menu with its windows up: tests of other windows
// close every window and clear the menu bits first, then run frames until the
// toolkit is closed and the game no longer paused.
void harness_closeMenus(void);
// Closes the menus and starts a new game, answering its prompts (the pilot's
// name; yes to replacing a pilot of that name); true when the player flies.
bool harness_newGame(const char* name);

// Runs code in a fresh read-write environment with the standard libraries.
// Returns true on success; *result gets the first result as text (tostring) or the
// error message.
bool harness_lua(const std::string& code, std::string* result = nullptr);

// Everything the program wrote to standard output / standard error so far.
std::string harness_stdout(void);
std::string harness_stderr(void);
// Contents of a file of the write directory, or "" when missing.
std::string harness_readWriteFile(const char* path);

// Pixels of the window's back buffer (real pixels, bottom-left origin), RGBA.
std::vector<uint8_t> harness_readPixels(int x, int y, int w, int h);
// Saves the whole window's back buffer, upright, as a PNG at path; false on failure.
bool harness_savePNG(const std::string& path);
// The working directory the test program started in, ending in "/" (the
// harness runs the game in a scratch directory of its own): where screenshots
// meant to be looked at are kept.
const std::string& harness_startDir(void);
// Saves the window as the PNG `name` (blanks become "_") in the start
// directory, and fails the test when it cannot.
void harness_screenshot(const std::string& name);

// Starts the program once before the binary's first test and shuts it down after
// the last one, unless a test did that already.
class HarnessEnvironment : public ::testing::Environment {
 public:
   explicit HarnessEnvironment(HarnessOptions opt = {}) : opt_(std::move(opt)) {}
   void SetUp() override;
   void TearDown() override;

 private:
   HarnessOptions opt_;
};

// Registers the program's one HarnessEnvironment on the default options, once: the
// files of a test program made of several (tests/CMakeLists.txt's groups) each ask
// for it and share its start-up. A file of its own may use it as well.
::testing::Environment* harness_sharedEnvironment(void);
