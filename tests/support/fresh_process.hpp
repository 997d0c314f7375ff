// Checks of state that only a fresh process has (nothing set yet, a one-way switch
// not yet thrown), whatever tests ran before in this one: the check runs in a child
// that gtest starts anew with only the running test (the "threadsafe" death-test
// style), and returns what did not hold, "" when everything did.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

inline void fresh_check(const std::function<std::string(void)>& check) {
   const std::string style = GTEST_FLAG_GET(death_test_style);
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         std::string failed = check();
         fputs(failed.c_str(), stderr);
         fflush(stderr);
         _exit(failed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "a fresh process";
   GTEST_FLAG_SET(death_test_style, style);
}

// Adds a line to *failed when got differs from want.
inline void fresh_same(std::string* failed, const char* what, const std::string& got, const std::string& want) {
   if (got != want)
      *failed += std::string(what) + ": \"" + got + "\", expected \"" + want + "\"\n";
}
