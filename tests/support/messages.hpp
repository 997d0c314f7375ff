// Reading the flight message log in tests: its lines oldest first.
#pragma once
#include <string>
#include <vector>

#include "gui.hpp"

// The lines of the ring that hold text, oldest first.
inline std::vector<std::string> test_messageLines(void) {
   std::vector<std::string> out;
   for (int i = 1; i <= MESG_MAX; i++) {
      const Mesg& m = mesg_stack[(mesg_pointer + i) % MESG_MAX];
      if (m.text != nullptr)
         out.emplace_back(m.text);
   }
   return out;
}
