// Logging: message length limit, the line break, and the in-memory copy kept
// until the log files exist.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "log.hpp"

namespace {

// Each case captures stdout around one logprintf call and checks both the text written and the
// returned count, which must equal that text's length. The 3000-character argument is cut to
// LOG_MAX_MESSAGE characters before the line break is added, so with newline 1 the count is
// LOG_MAX_MESSAGE + 1.
TEST(Log, MessagesAreCutAndEndWithTheirLineBreak) {
   const std::string longText(3000, 'x');
   struct Case {
      const char* fmt;
      const char* arg;
      int newline;
      std::string out;
   };
   const Case cases[] = {
      {"", nullptr, 1, "\n"},
      {"%s", longText.c_str(), 1, std::string(LOG_MAX_MESSAGE, 'x') + "\n"},
      {"%s", longText.c_str(), 0, std::string(LOG_MAX_MESSAGE, 'x')},
      {"a%sc", "b", 0, "abc"},
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStdout();
      // A case without an argument still passes "" so every call has the same argument list; the
      // format "" never reads it.
      int n = c.arg ? logprintf(stdout, c.newline, c.fmt, c.arg) : logprintf(stdout, c.newline, c.fmt, "");
      EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.fmt;
      EXPECT_EQ(n, (int)c.out.size()) << c.fmt;
   }
   // A null format writes nothing and returns 0.
   const char* none = nullptr;
   EXPECT_EQ(logprintf(stdout, 1, none), 0);
}

// LOG is collected in the stdout copy and WARN in the stderr copy, with a prefix naming the
// calling function. The 5000-character message is cut to LOG_MAX_MESSAGE in the copy too.
// Switching off empties both copies, and later messages are not collected.
TEST(Log, CopyCollectsEachConsoleStreamUntilSwitchedOff) {
   ::testing::internal::CaptureStdout();
   ::testing::internal::CaptureStderr();
   log_copy(1);
   log_copy(1); // already on: the copy is kept
   LOG("first %d", 1);
   WARN("careful");
   LOG("%s", std::string(5000, 'y').c_str()); // grows the buffer many times
   EXPECT_TRUE(log_isCopying());
   EXPECT_EQ(std::string(log_copyText(stdout)), "first 1\n" + std::string(LOG_MAX_MESSAGE, 'y') + "\n");
   EXPECT_EQ(std::string(log_copyText(stderr)), "Warning: [TestBody] careful\n");
   log_copy(0);
   EXPECT_FALSE(log_isCopying());
   EXPECT_EQ(std::string(log_copyText(stdout)), "");
   LOG("after");
   EXPECT_EQ(std::string(log_copyText(stdout)), "");
   ::testing::internal::GetCapturedStdout();
   ::testing::internal::GetCapturedStderr();
}

} // namespace
