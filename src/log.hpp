// Logging: the three message kinds (info, warning, fatal) through logprintf,
// the in-memory copy kept until the log files exist, and the log files themselves.
#pragma once
#include <cstdio>

#include "gettext.hpp"

// Longest formatted message; longer output is cut here.
#define LOG_MAX_MESSAGE 2044

int logprintf(FILE* stream, int newline, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

void log_copy(int enable);
void log_append(FILE* stream, const char* text);
void log_redirect(void);
void log_clean(void);

// Test support: true while the in-memory copy is on, and its current text.
int log_isCopying(void);
const char* log_copyText(FILE* stream);

[[noreturn]] void log_abort(void);

#define LOG(...) logprintf(stdout, 1, __VA_ARGS__)
#define WARN(...)                                                  \
   do {                                                            \
      logprintf(stderr, 0, _("Warning: [%s] "), __func__);         \
      logprintf(stderr, 1, __VA_ARGS__);                           \
   } while (0)
// A warning reported in the name of `func`: for helpers that warn on behalf of the
// public function the message belongs to (the user sees that function's name).
#define WARN_IN(func, ...)                                         \
   do {                                                            \
      logprintf(stderr, 0, _("Warning: [%s] "), func);             \
      logprintf(stderr, 1, __VA_ARGS__);                           \
   } while (0)
#define ERR(...)                                                                 \
   do {                                                                          \
      logprintf(stderr, 0, _("ERROR %s:%d [%s]: "), __FILE__, __LINE__, __func__); \
      logprintf(stderr, 1, __VA_ARGS__);                                         \
      log_abort();                                                               \
   } while (0)
