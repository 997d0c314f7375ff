// What an end-to-end test does while a modal dialogue runs its own loop: set
// `dialogue_frameHook = modal_frameHook` and `modal_script` is called once per
// modal frame. A dialogue still open after 600 frames fails the test and asks
// the program to quit, so a test never hangs on an unanswered question.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "toolkit.hpp"
#include "velk.hpp"

inline std::function<void()> modal_script; // what the player does in a modal frame
inline int modal_frames = 0;                // modal frames seen: 0 means no dialogue opened

inline void modal_frameHook(void) {
   if (++modal_frames > 600) {
      ADD_FAILURE() << "the dialogue was never answered";
      quit = 1;
      return;
   }
   if (modal_script)
      modal_script();
}

// The top window when it opened since the last call (`last` keeps its id),
// else null: a script answers each dialogue once, not on every frame it stays.
inline Window* modal_newWindow(unsigned int& last) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == last)
      return nullptr;
   last = t->id;
   return t;
}
