// The developer editors' tests answer their modal dialogues from a script: set
// `modal_script = dialogue_answerScript` (with modal_script.hpp's frame hook) and
// queue what the developer would type. A prompt takes the next answer ("" is
// Escape), a yes/no question the next "y" or "n"; messages are recorded and closed.
// A dialogue with no queued answer is refused (Escape, or No) and, unless
// `dialogue_answersLenient` is set, fails the test.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "toolkit.hpp"

namespace dialogue_answers {

inline std::deque<std::string> answers;    // what the next prompts and questions get
inline std::vector<std::string> alerts;    // the messages shown, in order
inline std::vector<std::string> questions; // the yes/no questions asked, in order
inline bool dialogue_answersLenient = false;

inline std::string readFile(const std::filesystem::path& p) {
   std::ifstream in(p);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

inline void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

inline void dialogue_answerScript(void) {
   Window* t = toolkit_getActiveWindow();
   static unsigned int last = 0;
   if (t == nullptr || t->id == last)
      return; // nothing open, or the answer is on its way
   if (t->name == "dlgMsg") {
      last = t->id;
      alerts.push_back(window_getwgt(t->id, "txtMsg")->dat.txt.text);
      press(SDLK_RETURN);
      return;
   }
   if (t->name != "dlgInput" && t->name != "dlgYesNo")
      return;
   last = t->id;
   const bool yesno = t->name == "dlgYesNo";
   if (yesno)
      questions.push_back(window_getwgt(t->id, "txtYesNo")->dat.txt.text);
   if (answers.empty()) {
      if (!dialogue_answersLenient)
         ADD_FAILURE() << "an unexpected dialogue: " << t->displayname;
      press(yesno ? SDLK_n : SDLK_ESCAPE);
      return;
   }
   std::string a = answers.front();
   answers.pop_front();
   if (yesno)
      press(a == "y" ? SDLK_y : SDLK_n);
   else if (a.empty())
      press(SDLK_ESCAPE);
   else {
      window_setInput(t->id, "inpInput", a.c_str());
      press(SDLK_RETURN);
   }
}

} // namespace dialogue_answers
