// What fixture scripts of missions and events leave for a test to read: a global
// `record(...)` every script can call to leave a line in mission_records() (the
// arguments joined by blanks), and the texts of the scripts of tests/data/hostile.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vlua.hpp"

inline std::vector<std::string>& mission_records() {
   static std::vector<std::string> r;
   return r;
}

inline int mission_recordL(lua_State* L) {
   std::string line;
   for (int i = 1; i <= lua_gettop(L); i++) {
      if (i > 1)
         line += " ";
      int t = lua_type(L, i);
      if (t == LUA_TSTRING || t == LUA_TNUMBER)
         line += lua_tostring(L, i);
      else if (t == LUA_TBOOLEAN)
         line += lua_toboolean(L, i) ? "true" : "false";
      else
         line += lua_typename(L, t);
   }
   mission_records().push_back(line);
   return 0;
}

// Puts `record` in the real global table, which every environment reads through.
inline void mission_installRecord(void) {
   lua_pushvalue(velkL, LUA_GLOBALSINDEX);
   vlua_rawcontent(velkL, -1);
   lua_pushcfunction(velkL, mission_recordL);
   lua_setfield(velkL, -2, "record");
   lua_pop(velkL, 1);
}

// The text of a script of tests/data/hostile (scripts that misuse the engine).
inline std::string hostile_script(const char* file) {
   std::ifstream in(std::string(VELK_TEST_DATA "/hostile/") + file);
   EXPECT_TRUE(in.good()) << file;
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}
