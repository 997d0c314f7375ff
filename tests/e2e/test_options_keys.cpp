// The options window's Input tab on the running program, driven by SDL events
// pushed into the real queue: the capture window (modifier keys pressed twice,
// "Set any modifier", modifiers read from the event itself, Escape, joystick
// axes, hats and buttons), the overlap alert, unsetting, the presets dialogue
// and the list keeping its selection and scroll position over every rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "conf.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "modal_script.hpp"
#include "input.hpp"
#include "joystick.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "options.hpp"
#include "options_keys.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

auto& script = modal_script;
constexpr auto frameHook = modal_frameHook;

// Returns the toolkit's active window, which may be null; topIs checks for null before reading its
// name.
Window* top() {
   return toolkit_getActiveWindow();
}
bool topIs(const char* name) {
   return top() != nullptr && top()->name == name;
}
// True the first time it sees the top window: each dialogue is answered once,
// so no spare key press reaches the window below it.
std::vector<unsigned int> answered;
// Linear search of the ids already answered; a new id is recorded and gets true, so a box that is
// still on top in the next modal frame gets false and no second key. Its caller must first make
// sure a window is on top, as topIs does with its short-circuit.
bool firstLook(void) {
   for (unsigned int id : answered)
      if (id == top()->id)
         return false;
   answered.push_back(top()->id);
   return true;
}

// Key presses and joystick pushes that went on to the game's own handling.
std::vector<std::string> game_events;
// Installed as input_gameHook in SetUp. Only key presses, axis and hat moves and joystick button
// presses are recorded, not releases, so one press and release adds exactly one entry: the key's
// SDL name, or "joystick".
void seeGameEvent(const SDL_Event* e) {
   if (e->type == SDL_KEYDOWN)
      game_events.push_back(SDL_GetKeyName(e->key.keysym.sym));
   else if (e->type == SDL_JOYAXISMOTION || e->type == SDL_JOYHATMOTION || e->type == SDL_JOYBUTTONDOWN)
      game_events.push_back("joystick");
}

// Window pixels (top-left origin) of a point (wx, wy from the widget's lower
// left) of a widget of window wid.
bool widgetPixel(unsigned int wid, const char* wgt, int wx, int wy, int* px, int* py) {
   // A destroyed window id or an unknown widget name gives a null pointer here instead of a lookup
   // on a window that is gone.
   Window* w = window_existsID(wid) ? window_wget(wid) : nullptr;
   Widget* g = w != nullptr ? window_getwgt(wid, wgt) : nullptr;
   // A non-fatal failure: the test goes on, and the false result tells the caller to push no
   // events.
   if (g == nullptr) {
      ADD_FAILURE() << "no widget " << wgt << " in window " << wid;
      return false;
   }
   // Widget offsets are measured from the lower left, so y is flipped against real_h. With every
   // scale 1 and real_h 720, a point at y 100 becomes window pixel row 620.
   int x = w->x + g->x + wx, y = w->y + g->y + wy;
   *px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   *py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
   return true;
}
// Pushes a press and a release at the same spot with no mouse motion first and runs no frame, so
// the caller must run frame() for the click to be handled.
void click(unsigned int wid, const char* wgt, int wx = 10, int wy = 10) {
   int px, py;
   if (!widgetPixel(wid, wgt, wx, wy, &px, &py))
      return;
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
}
// A key press and release with the modifiers in the event; `repeat` marks the
// press as the keyboard's auto-repeat of a held key.
void pushPress(SDL_Keycode key, uint16_t mod = 0, bool repeat = false) {
   // Only the press can be marked as a repeat; the release is always an ordinary one.
   if (!repeat) {
      harness_pushKey(key, 1, mod);
   } else {
      // Zeroed first, so that fields not set below, such as the timestamp, hold nothing left over.
      SDL_Event e;
      memset(&e, 0, sizeof(e));
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.repeat = 1;
      e.key.keysym.sym = key;
      // The scancode is derived from the keycode through the current keyboard layout, so both
      // fields describe the same key.
      e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      e.key.keysym.mod = mod;
      e.key.windowID = SDL_GetWindowID(gl_screen.window);
      SDL_PushEvent(&e);
   }
   harness_pushKey(key, 0, mod);
}

// Linear search of keybind_info; -1 for an unknown name. The list rows are taken to follow
// keybind_info's order, which item() relies on.
int row(const char* name) {
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(keybind_info[i].name, name) == 0)
         return i;
   return -1;
}

// One command's binding, compared field by field. operator<< lets gtest print both sides when
// EXPECT_EQ fails.
struct Binding {
   KeybindType type;
   int key;
   unsigned int mod;
   bool operator==(const Binding& o) const { return type == o.type && key == o.key && mod == o.mod; }
};
std::ostream& operator<<(std::ostream& os, const Binding& b) {
   return os << "{type " << b.type << ", key " << b.key << ", mod " << b.mod << "}";
}
// input_getKeybind returns the key and fills in the type and the modifier mask through the
// pointers.
Binding bindingOf(const char* name) {
   Binding b{KEYBIND_NULL, 0, 0};
   b.key = input_getKeybind(name, &b.type, &b.mod);
   return b;
}
// Built in keybind_info order, so element i belongs to list row i.
std::vector<Binding> allBindings(void) {
   std::vector<Binding> v;
   for (int i = 0; i < input_numbinds; i++)
      v.push_back(bindingOf(keybind_info[i].name));
   return v;
}

class OptionsKeys : public ::testing::Test {
 protected:
   // Runs once for the whole suite, before any SetUp, so no menu of the running program sits under
   // the tab's window.
   static void SetUpTestSuite() { harness_closeMenus(); }

   // Id of the window that holds the Input tab. SetUp sets it for each test.
   unsigned int tab = 0;

   // The tab in a plain window of its own, as the options window holds it.
   void SetUp() override {
      // Clears what an earlier test may have left: the scripted answer, the dialogues already
      // answered and the recorded game events.
      modal_frames = 0;
      script = nullptr;
      answered.clear();
      game_events.clear();
      input_gameHook = seeGameEvent;
      dialogue_frameHook = frameHook;
      // Every test starts from the default bindings, whatever the previous test bound.
      input_setDefault(1);
      // opt_wid and the MENU_OPTIONS bit are set by hand to match this window, as opening the
      // options window would set them.
      tab = window_create("wdwOptions", "Options", -1, -1, 720, 610);
      opt_wid = tab;
      menu_open |= MENU_OPTIONS;
      // Builds the tab's widgets into the window, and one frame is drawn before the test runs.
      opt_keybinds(tab);
      frame();
   }
   void TearDown() override {
      // The hooks are removed before the clean-up frames, so no scripted answer or event recording
      // runs while windows are torn down.
      dialogue_frameHook = nullptr;
      input_gameHook = nullptr;
      script = nullptr;
      quit = 0; // only a failed test or a confirmed quit request sets it
      // After the test that shuts the harness down, no frame can run and there is nothing left to
      // destroy.
      if (!harness_running())
         return;
      // Windows are destroyed over the next frames; after four frames no toolkit window may
      // remain.
      toolkit_destroyAll();
      opt_wid = 0;
      menu_open = 0;
      for (int i = 0; i < 4; i++)
         frame();
      EXPECT_FALSE(toolkit_isOpen());
      input_setDefault(1);
   }
   // One harness frame of 16 ms of game time.
   static void frame(void) { harness_frame(16); }

   Widget* list() { return window_getwgt(tab, "lstKeybinds"); }
   std::string item(const char* name) { return list()->dat.lst.options[row(name)]; }
   std::string desc() { return window_getwgt(tab, "txtDesc")->dat.txt.text; }
   // Moving the list position must update opt_selectedKeybind; the ASSERT ends only this helper,
   // not the test that called it.
   void select(const char* name) {
      toolkit_setListPos(tab, "lstKeybinds", row(name));
      ASSERT_STREQ(opt_selectedKeybind, name);
   }
   // Opens the capture window with the "&Set Key" button's hotkey.
   unsigned int openCapture(const char* name) {
      select(name);
      pushPress(SDLK_s);
      frame();
      EXPECT_TRUE(topIs("wdwSetKey"));
      return window_get("wdwSetKey");
   }
   static bool captureOpen() { return window_get("wdwSetKey") != 0; }
};

}  // namespace

TEST_F(OptionsKeys, TabLayoutAndList) {
   // 66 rows, one for each command. The fixed numbers pin the tab's layout inside the 720-wide
   // window.
   EXPECT_EQ(list()->dat.lst.noptions, 66);
   EXPECT_EQ(list()->x, 20);
   EXPECT_EQ(list()->w, 460);
   EXPECT_EQ(window_getwgt(tab, "btnSet")->x, 500);
   EXPECT_EQ(window_getwgt(tab, "btnDefaults")->y, 70);
   EXPECT_FALSE(widget_exists(tab, "btnCancel"));
   // On opening, the first row, "accel", is selected and its name is shown.
   EXPECT_STREQ(opt_selectedKeybind, "accel");
   EXPECT_EQ(window_getwgt(tab, "txtName")->dat.txt.text, "accel");

   // Every kind of row and binding text (WASD is the start-up layout).
   input_setKeybind("target_nextHostile", KEYBIND_JAXISPOS, 2, MOD_NONE);
   // Joystick bindings and a key with all four modifiers are set directly; the list only shows
   // them after genList rebuilds it.
   input_setKeybind("target_prevHostile", KEYBIND_JBUTTON, 5, MOD_NONE);
   input_setKeybind("e_targetNext", KEYBIND_JHAT_DOWN, 1, MOD_NONE);
   input_setKeybind("e_targetPrev", KEYBIND_KEYBOARD, SDLK_F5, MOD_SHIFT | MOD_CTRL | MOD_ALT | MOD_META);
   menuKeybinds_genList(tab);
   struct {
      const char* name;
      const char* item;
      const char* binding;
   } cases[] = {
      {"accel", "Accelerate <any+W>", "keyboard:   Any + W"},
      {"target_next", "Target Next <T>", "keyboard:   T"},
      {"target_prev", "Target Previous <ctrl+T>", "keyboard:   Ctrl + T"},
      {"target_nearest", "Target Nearest", "Not bound"},
      {"primary", "Fire Primary Weapon <any+Space>", "keyboard:   Any + Space"},
      {"log_up", "Log Scroll Up <PageUp>", "keyboard:   PageUp"},
      {"target_nextHostile", "Target Next Hostile <ja+2>", "joy axis pos:   <2>"},
      {"target_prevHostile", "Target Previous Hostile <jb5>", "joy button:   <5>"},
      {"e_targetNext", "Target Next Escort <jh1-down>", "joy hat down: <1>"},
      {"e_targetPrev", "Target Previous Escort <shift+ctrl+alt+meta+F5>", nullptr},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(item(c.name), c.item);
      select(c.name);
      EXPECT_EQ(window_getwgt(tab, "txtName")->dat.txt.text, c.name);
      // The row with four modifiers has only its item text checked; its description is not
      // compared.
      if (c.binding != nullptr) {
         // The description text is the command's own description, a blank line, then the binding
         // text and a newline.
         EXPECT_EQ(desc(), std::string(input_getKeybindDescription(c.name)) + "\n\n" + c.binding + "\n");
      }
   }
}

TEST_F(OptionsKeys, CaptureKeyboardModifiersFromTheEvent) {
   struct Press {
      SDL_Keycode key;
      uint16_t mod;
      bool repeat;
   };
   struct {
      const char* what;
      std::vector<Press> presses;
      // Applies the case's presses with the checkbox ticked.
      bool any;            // "Set any modifier" checked first
      bool bound;          // the window closed with a binding
      Binding expect;
      const char* item;    // row of "follow" afterwards
      const char* binding; // end of the binding text
   } cases[] = {
      {"left shift once", {{SDLK_LSHIFT, KMOD_LSHIFT, false}}, false, false, {}, nullptr, nullptr},
      {"left shift twice",
       {{SDLK_LSHIFT, KMOD_LSHIFT, false}, {SDLK_LSHIFT, KMOD_LSHIFT, false}},
       false,
       true,
       {KEYBIND_KEYBOARD, SDLK_LSHIFT, MOD_SHIFT},
       "Follow Target <shift+Left Shift>",
       "keyboard:   Shift + Left Shift"},
      {"left shift twice, any modifier",
       {{SDLK_LSHIFT, KMOD_LSHIFT, false}, {SDLK_LSHIFT, KMOD_LSHIFT, false}},
       true,
       true,
       {KEYBIND_KEYBOARD, SDLK_LSHIFT, MOD_ANY},
       "Follow Target <any+Left Shift>",
       "keyboard:   Any + Left Shift"},
      {"left then right shift",
       {{SDLK_LSHIFT, KMOD_LSHIFT, false}, {SDLK_RSHIFT, KMOD_RSHIFT, false}},
       false,
       false,
       {},
       nullptr,
       nullptr},
      {"left shift held: its repeat is no second press",
       {{SDLK_LSHIFT, KMOD_LSHIFT, false}, {SDLK_LSHIFT, KMOD_LSHIFT, true}},
       false,
       false,
       {},
       nullptr,
       nullptr},
      {"ctrl+F", {{SDLK_f, KMOD_LCTRL, false}}, false, true, {KEYBIND_KEYBOARD, SDLK_f, MOD_CTRL},
       "Follow Target <ctrl+F>", "keyboard:   Ctrl + F"},
      {"ctrl+F, any modifier", {{SDLK_f, KMOD_RCTRL, false}}, true, true, {KEYBIND_KEYBOARD, SDLK_f, MOD_ANY},
       "Follow Target <any+F>", "keyboard:   Any + F"},
      {"caps lock is no modifier", {{SDLK_g, KMOD_CAPS | KMOD_NUM, false}}, false, true,
       {KEYBIND_KEYBOARD, SDLK_g, MOD_NONE}, "Follow Target <G>", "keyboard:   G"},
      {"the unset button's hotkey", {{SDLK_u, KMOD_NONE, false}}, false, true, {KEYBIND_KEYBOARD, SDLK_u, MOD_NONE},
       "Follow Target <U>", "keyboard:   U"},
   };
   // Left Shift is "secondary"'s key with any modifier: the overlap alert is
   // answered (its cases are a test of their own).
   script = [] {
      // Return answers each alert box once; firstLook keeps a box that is still on top in the next
      // modal frame from getting a second Return.
      if (topIs("dlgMsg") && firstLook())
         pushPress(SDLK_RETURN);
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Bindings and the list are reset for each case, so "follow" starts as F with no modifier,
      // as the unbound branch below checks.
      input_setDefault(1);
      menuKeybinds_genList(tab);
      unsigned int kwid = openCapture("follow");
      ASSERT_NE(kwid, 0u);
      // On opening, no earlier key press is remembered.
      EXPECT_EQ(opt_lastKeyPress, 0);
      if (c.any) {
         click(kwid, "chkAny", 5, 10);
         frame();
         ASSERT_EQ(window_checkboxState(kwid, "chkAny"), 1);
      }
      game_events.clear();
      // All of a case's presses are queued first and then handled in one frame.
      for (const Press& p : c.presses)
         pushPress(p.key, p.mod, p.repeat);
      frame();
      // An unbound case leaves the window waiting and the binding unchanged; Cancel closes it and
      // still changes nothing.
      if (!c.bound) {
         EXPECT_TRUE(captureOpen());
         EXPECT_EQ(bindingOf("follow"), (Binding{KEYBIND_KEYBOARD, SDLK_f, MOD_NONE}));
         click(kwid, "btnCancel");
         frame();
         EXPECT_FALSE(captureOpen());
         EXPECT_EQ(bindingOf("follow"), (Binding{KEYBIND_KEYBOARD, SDLK_f, MOD_NONE}));
         continue;
      }
      EXPECT_FALSE(captureOpen());
      // The captured press is used up; a first press of a modifier is not.
      std::vector<std::string> uncaptured;
      // Each press but the last is expected to reach the game. "left shift twice" expects {"Left
      // Shift"}, and a single press expects nothing.
      for (size_t i = 0; i + 1 < c.presses.size(); i++)
         uncaptured.push_back(SDL_GetKeyName(c.presses[i].key));
      EXPECT_EQ(game_events, uncaptured);
      EXPECT_EQ(bindingOf("follow"), c.expect);
      EXPECT_EQ(item("follow"), c.item);
      std::string d = desc();
      // Compares the end of the description. For "keyboard:   G" (13 characters) it takes the last
      // 14 characters, the text plus the final newline.
      EXPECT_EQ(d.substr(d.size() - strlen(c.binding) - 1), std::string(c.binding) + "\n") << d;
      EXPECT_EQ(window_get("wdwOptions"), tab) << "the tab's window stays open";
   }
}

TEST_F(OptionsKeys, OverlapAlertNamesTheFirstOtherCommand) {
   struct {
      const char* name;
      SDL_Keycode key;
      uint16_t mod;
      const char* alert; // "" when none
   } cases[] = {
      // Escape is "menu"'s key with any modifier: bindable all the same.
      {"accel", SDLK_ESCAPE, KMOD_NONE, "Key 'menu' overlaps with key 'accel' that was just set. You may want to correct this."},
      {"board", SDLK_SPACE, KMOD_LSHIFT, "Key 'primary' overlaps with key 'board' that was just set. You may want to correct this."},
      // Its own key: the first match is itself.
      {"primary", SDLK_SPACE, KMOD_NONE, ""},
      {"follow", SDLK_f, KMOD_NONE, ""},
      // A mask neither equal nor "any": no overlap with "target_next" (T, none).
      {"hail", SDLK_t, KMOD_LALT, ""},
      {"hail", SDLK_t, KMOD_NONE, "Key 'target_next' overlaps with key 'hail' that was just set. You may want to correct this."},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // A snapshot taken before the capture, to check that only this command changes.
      std::vector<Binding> before = allBindings();
      std::string alert;
      // Records the first alert's text and checks that it comes up while the capture window is
      // open and the old binding is still stored. The empty check answers only one alert; cases
      // with no alert leave the text empty.
      script = [&] {
         if (topIs("dlgMsg") && alert.empty()) {
            alert = window_getwgt(top()->id, "txtMsg")->dat.txt.text;
            EXPECT_TRUE(window_get("wdwSetKey") != 0) << "the alert comes before the binding is stored";
            EXPECT_EQ(bindingOf(c.name), before[row(c.name)]);
            pushPress(SDLK_RETURN);
         }
      };
      openCapture(c.name);
      pushPress(c.key, c.mod);
      frame();
      EXPECT_EQ(alert, c.alert);
      EXPECT_FALSE(captureOpen());
      // The expected mask is the event's SDL modifiers run through input_translateMod, the same
      // translation the stored binding is compared against.
      EXPECT_EQ(bindingOf(c.name), (Binding{KEYBIND_KEYBOARD, (int)c.key, input_translateMod((SDL_Keymod)c.mod)}));
      // Every other command keeps its binding.
      std::vector<Binding> after = allBindings();
      // The command named in the alert keeps its binding; only the one just set changes.
      for (int i = 0; i < input_numbinds; i++)
         if (i != row(c.name)) {
            EXPECT_EQ(after[i], before[i]) << keybind_info[i].name;
         }
      EXPECT_EQ(window_get("wdwOptions"), tab);
   }
   // The first case left accel on Escape with no modifier, so its row shows no "any+" prefix.
   EXPECT_EQ(item("accel"), "Accelerate <Escape>");
}

TEST_F(OptionsKeys, UnsetAndCancelButtons) {
   unsigned int kwid = openCapture("land");
   click(kwid, "btnCancel");
   frame();
   EXPECT_FALSE(captureOpen());
   // Cancel leaves the default binding for "land", L with no modifier.
   EXPECT_EQ(bindingOf("land"), (Binding{KEYBIND_KEYBOARD, SDLK_l, MOD_NONE}));

   kwid = openCapture("land");
   click(kwid, "btnUnset");
   frame();
   EXPECT_FALSE(captureOpen());
   // Unsetting stores type KEYBIND_NULL, key 0 and MOD_ANY; the row shows only the command's name,
   // and the description says it is not bound.
   EXPECT_EQ(bindingOf("land"), (Binding{KEYBIND_NULL, 0, MOD_ANY}));
   EXPECT_EQ(item("land"), "Land");
   EXPECT_NE(desc().find("Not bound"), std::string::npos);
}

TEST_F(OptionsKeys, CaptureJoystick) {
   // A virtual joystick with 3 axes, 4 buttons and 2 hats; every index the cases use stays below
   // these counts.
   SDL_InitSubSystem(SDL_INIT_JOYSTICK);
   SDL_VirtualJoystickDesc vd{};
   vd.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
   vd.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
   vd.naxes = 3;
   vd.nbuttons = 4;
   vd.nhats = 2;
   vd.name = "Velk Test Pad";
   int virt = SDL_JoystickAttachVirtualEx(&vd);
   ASSERT_GE(virt, 0) << SDL_GetError();
   // Test programs share one X server: this window may not have the keyboard
   // focus, and SDL drops joystick moves of unfocused programs.
   SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
   // The program's joystick index is pointed at the virtual device for this test and restored at
   // the end.
   int saved_index = conf.joystick_index;
   conf.joystick_index = virt;
   joystick_init();
   ASSERT_NE(joystick, nullptr);
   // Lets the frames handle the reports the device gives on opening, so they are not taken as a
   // capture.
   for (int i = 0; i < 3; i++)
      frame(); // the device's opening reports

   struct Move {
      int kind; // 0 axis, 1 hat, 2 button
      int index, value;
   };
   struct {
      const char* what;
      std::vector<Move> moves;
      bool bound;
      Binding expect;
      const char* item;
   } cases[] = {
      {"axis at rest, then pushed negative", {{0, 1, 0}, {0, 1, -20000}}, true, {KEYBIND_JAXISNEG, 1, MOD_ANY},
       "Face Target <ja-1>"},
      {"axis pushed positive", {{0, 2, 12000}}, true, {KEYBIND_JAXISPOS, 2, MOD_ANY}, "Face Target <ja+2>"},
      {"hat up", {{1, 1, SDL_HAT_UP}}, true, {KEYBIND_JHAT_UP, 1, MOD_ANY}, "Face Target <jh1-up>"},
      {"hat left", {{1, 0, SDL_HAT_LEFT}}, true, {KEYBIND_JHAT_LEFT, 0, MOD_ANY}, "Face Target <jh0-left>"},
      {"hat diagonal", {{1, 0, SDL_HAT_RIGHTDOWN}}, false, {}, nullptr},
      {"button", {{2, 3, 1}}, true, {KEYBIND_JBUTTON, 3, MOD_ANY}, "Face Target <jb3>"},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Each case starts with "face" on its default binding, E with any modifier, and a fresh
      // capture window.
      input_setDefault(1);
      menuKeybinds_genList(tab);
      unsigned int kwid = openCapture("face");
      ASSERT_NE(kwid, 0u);
      game_events.clear();
      for (const Move& m : c.moves) {
         if (m.kind == 0)
            SDL_JoystickSetVirtualAxis(joystick, m.index, (Sint16)m.value);
         else if (m.kind == 1)
            SDL_JoystickSetVirtualHat(joystick, m.index, (Uint8)m.value);
         else
            SDL_JoystickSetVirtualButton(joystick, m.index, (Uint8)m.value);
         frame();
         // Setting an axis that is already at 0 is no change, so no event would arrive without
         // this hand-made one.
         if (m.kind == 0 && m.value == 0) {
            // The stick at rest: SDL reports no change, so bring the event itself.
            SDL_Event e{};
            e.type = SDL_JOYAXISMOTION;
            e.jaxis.which = SDL_JoystickInstanceID(joystick);
            e.jaxis.axis = (Uint8)m.index;
            e.jaxis.value = 0;
            SDL_PushEvent(&e);
            frame();
            EXPECT_TRUE(captureOpen()) << "an axis at rest binds nothing";
         }
      }
      // A binding closes the capture window; a diagonal hat leaves it open.
      EXPECT_EQ(captureOpen(), !c.bound);
      if (c.bound) {
         // Only moves before the last one reach the game. The axis case has two moves and expects
         // one event, the hand-pushed rest report; single-move cases expect none.
         EXPECT_EQ(game_events.size(), c.moves.size() - 1) << "only the captured move is used up";
         EXPECT_EQ(bindingOf("face"), c.expect);
         EXPECT_EQ(item("face"), c.item);
      } else {
         EXPECT_EQ(bindingOf("face"), (Binding{KEYBIND_KEYBOARD, SDLK_e, MOD_ANY}));
         click(kwid, "btnCancel");
         frame();
      }
      // Back to rest for the next case.
      for (int a = 0; a < 3; a++)
         SDL_JoystickSetVirtualAxis(joystick, a, 0);
      for (int h = 0; h < 2; h++)
         SDL_JoystickSetVirtualHat(joystick, h, SDL_HAT_CENTERED);
      for (int b = 0; b < 4; b++)
         SDL_JoystickSetVirtualButton(joystick, b, 0);
      frame();
   }

   // Closes the program's joystick before the virtual device is detached.
   joystick_exit();
   SDL_JoystickDetachVirtual(virt);
   conf.joystick_index = saved_index;
}

TEST_F(OptionsKeys, PresetsDialogue) {
   // Moved away from the layout first, so that the preset visibly puts it back.
   input_setKeybind("accel", KEYBIND_JBUTTON, 1, MOD_ANY);
   menuKeybinds_genList(tab);

   struct {
      const char* choice;
      Binding accel;
      const char* message; // "" when no message follows
   } cases[] = {
      {"Arrow Keys", {KEYBIND_KEYBOARD, SDLK_UP, MOD_ANY}, "Controls reset to preset: Arrow Keys"},
      {"Cancel", {KEYBIND_KEYBOARD, SDLK_UP, MOD_ANY}, ""},
      {"IJKL", {KEYBIND_KEYBOARD, SDLK_i, MOD_ANY}, "Controls reset to preset: IJKL"},
      {"ZQSD", {KEYBIND_KEYBOARD, SDLK_z, MOD_ANY}, "Controls reset to preset: ZQSD"},
      {"WASD", {KEYBIND_KEYBOARD, SDLK_w, MOD_ANY}, "Controls reset to preset: WASD"},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.choice);
      std::vector<std::string> options;
      std::string message, title;
      // On the choice box it records the title and button names in widget order, then clicks the
      // case's button. On the message box it records the text and presses Return. The empty checks
      // make each box answered once.
      script = [&] {
         if (topIs("dlgChoice") && options.empty()) {
            title = top()->displayname;
            for (Widget* w = top()->widgets; w != nullptr; w = w->next)
               if (w->type == WIDGET_BUTTON)
                  options.push_back(w->name);
            click(top()->id, c.choice, 20, 15);
         } else if (topIs("dlgMsg") && message.empty()) {
            message = window_getwgt(top()->id, "txtMsg")->dat.txt.text;
            pushPress(SDLK_RETURN);
         }
      };
      // 'p' is the hotkey that opens the presets choice.
      pushPress(SDLK_p);
      frame();
      EXPECT_EQ(title, "Input Presets");
      EXPECT_EQ(options, (std::vector<std::string>{"WASD", "Arrow Keys", "IJKL", "ZQSD", "Cancel"}));
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(bindingOf("accel"), c.accel);
      // Every preset binds accel with any modifier, so the row reads, for example, "Accelerate
      // <any+Up>" for SDLK_UP. The Cancel case keeps what the Arrow Keys case before it set.
      EXPECT_EQ(item("accel"), std::string("Accelerate <any+") + SDL_GetKeyName(c.accel.key) + ">");
   }
}

TEST_F(OptionsKeys, QuitRequestInThePresetsDialogueChangesNothing) {
   input_setKeybind("accel", KEYBIND_JBUTTON, 1, MOD_ANY);
   menuKeybinds_genList(tab);
   std::vector<Binding> before = allBindings();
   int step = 0;
   // A small state machine: while the choice box is open, a quit request is pushed; when the
   // Yes/No box comes up it is answered 'y'; step 2 shows that both happened.
   script = [&] {
      if (step == 0 && topIs("dlgChoice")) {
         harness_pushQuit();
         step = 1;
      } else if (step == 1 && topIs("dlgYesNo")) {
         pushPress(SDLK_y);
         step = 2;
      }
   };
   pushPress(SDLK_p);
   frame();
   EXPECT_EQ(step, 2);
   // The confirmed quit set the flag; it is cleared here so the rest of the run goes on.
   EXPECT_TRUE(quit);
   quit = 0;
   // Quitting from the choice box applies no preset and leaves accel on its joystick button.
   EXPECT_EQ(allBindings(), before);
   EXPECT_EQ(item("accel"), "Accelerate <jb1>");
}

TEST_F(OptionsKeys, SelectionAndScrollSurviveEveryRebuild) {
   // Scrolled by the wheel: the pointer goes over the list first.
   int px, py;
   // A point 100 pixels right of and above the list's lower left corner, so the wheel events land
   // on the list.
   ASSERT_TRUE(widgetPixel(tab, "lstKeybinds", 100, 100, &px, &py));
   // Each wheel notch moves the selection one row: 45 notches down from row 0 reach row 45, and
   // the view has scrolled.
   for (int i = 0; i < 45; i++)
      ASSERT_TRUE(harness_pushWheel(px, py, -1));
   frame();
   ASSERT_EQ(toolkit_getListPos(tab, "lstKeybinds"), 45);
   int offset = toolkit_getListOffset(tab, "lstKeybinds");
   ASSERT_GT(offset, 0);
   // Three notches up reach row 42, which is still in view, so the scroll offset stays the same.
   for (int i = 0; i < 3; i++)
      ASSERT_TRUE(harness_pushWheel(px, py, 1));
   frame();
   ASSERT_EQ(toolkit_getListPos(tab, "lstKeybinds"), 42);
   ASSERT_EQ(toolkit_getListOffset(tab, "lstKeybinds"), offset);
   const char* name = keybind_info[42].name;
   ASSERT_STREQ(opt_selectedKeybind, name);

   auto kept = [&](const char* what) {
      SCOPED_TRACE(what);
      EXPECT_EQ(toolkit_getListPos(tab, "lstKeybinds"), 42);
      EXPECT_EQ(toolkit_getListOffset(tab, "lstKeybinds"), offset);
      EXPECT_STREQ(opt_selectedKeybind, name);
      EXPECT_EQ(window_getwgt(tab, "txtName")->dat.txt.text, name);
   };

   // Captured key, by the list's double click.
   int ry = list()->h - (42 - offset) * (gl_smallFont.h + 8) - (gl_smallFont.h + 8) / 2;
   ASSERT_TRUE(widgetPixel(tab, "lstKeybinds", 100, ry, &px, &py));
   // Two clicks in separate frames on the same row make the double click that opens the capture
   // window.
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
   frame();
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
   frame();
   ASSERT_TRUE(topIs("wdwSetKey"));
   pushPress(SDLK_F7);
   frame();
   EXPECT_EQ(bindingOf(name), (Binding{KEYBIND_KEYBOARD, SDLK_F7, MOD_NONE}));
   kept("capture");

   // Unset.
   unsigned int kwid = openCapture(name);
   click(kwid, "btnUnset");
   frame();
   EXPECT_EQ(bindingOf(name).type, KEYBIND_NULL);
   kept("unset");

   // A preset.
   script = [&] {
      if (topIs("dlgChoice") && firstLook())
         click(top()->id, "IJKL", 20, 15);
      else if (topIs("dlgMsg") && firstLook())
         pushPress(SDLK_RETURN);
   };
   pushPress(SDLK_p);
   frame();
   EXPECT_EQ(bindingOf("accel").key, SDLK_i);
   kept("preset");

   // Near the end the view keeps as much as still fits.
   toolkit_setListPos(tab, "lstKeybinds", 65);
   int last = toolkit_getListOffset(tab, "lstKeybinds");
   menuKeybinds_genList(tab);
   EXPECT_EQ(toolkit_getListPos(tab, "lstKeybinds"), 65);
   EXPECT_EQ(toolkit_getListOffset(tab, "lstKeybinds"), last);
}

// In the real options window, the Input tab's OK applies and closes it.
TEST_F(OptionsKeys, OkButtonClosesTheWindow) {
   // The plain window and its state are cleared, and the real options window is opened through the
   // menu button's callback.
   window_destroy(tab);
   opt_wid = 0;
   menu_open &= ~MENU_OPTIONS;
   frame();
   menu_options_button(0, nullptr);
   ASSERT_NE(opt_wid, 0u);
   // Ctrl+Tab is pressed at most four times, moving on to page 3, the Input tab.
   for (int i = 0; i < 4 && window_tabWinGetActive(opt_wid, "tabOpt") != 3; i++)
      pushPress(SDLK_TAB, KMOD_LCTRL), frame();
   ASSERT_EQ(window_tabWinGetActive(opt_wid, "tabOpt"), 3);
   EXPECT_NE(window_getwgt(opt_windows[3], "lstKeybinds"), nullptr);
   // The tab's btnClose closes the whole window and clears opt_wid and the menu bit.
   click(opt_windows[3], "btnClose");
   frame();
   EXPECT_EQ(window_get("wdwOptions"), 0u);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(menu_open & MENU_OPTIONS, 0);
}

// Last: it ends the run. Bindings made in the tab reach conf.lua at exit.
TEST_F(OptionsKeys, BindingsReachConfLuaAtExit) {
   // Right Ctrl is stored as the ctrl modifier; "hail" is then unset.
   openCapture("follow");
   pushPress(SDLK_g, KMOD_RCTRL);
   frame();
   unsigned int kwid = openCapture("hail");
   click(kwid, "btnUnset");
   frame();
   // Every toolkit window is removed first, so the quit request finds no dialogue to open.
   toolkit_destroyAll();
   menu_open = MENU_MAIN; // from the main menu a close request quits at once
   harness_pushQuit();
   frame();
   ASSERT_TRUE(quit);
   ASSERT_EQ(harness_shutdown(), 0);

   // The conf.lua that the program wrote when it shut down, under the harness's home folder.
   std::ifstream in(harness_dir() + "/home/.config/corvane/conf.lua");
   std::stringstream ss;
   ss << in.rdbuf();
   std::string lua = ss.str();
   // The follow line records the G binding with ctrl, and the unset hail binding is written as
   // "none".
   EXPECT_NE(lua.find("\nfollow = { type = \"keyboard\", mod = \"ctrl\", key = \"G\" }\n"), std::string::npos) << lua;
   EXPECT_NE(lua.find("\nhail = \"none\"\n"), std::string::npos) << lua;
}
