// Logging: every message goes to the console stream and, once redirection is on,
// to "logs/stdout.txt" or "logs/stderr.txt" in the write directory. Until the log
// files exist, an in-memory copy collects what was logged so that it can open them.
#include "log.hpp"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <physfs.h>

#include "vdata.hpp"

namespace {

// Growable text buffer, always NUL-terminated: `used` counts the characters before the terminator
// and `cap` the bytes allocated, so `used < cap` holds whenever `text` is set.
struct LogCopy {
   char* text = nullptr;
   size_t used = 0;
   size_t cap = 0;
};

struct LogState {
   // logprintf is reached from more than one thread (the music thread logs too);
   // recursive because a failed copy logs a warning from inside logprintf.
   std::recursive_mutex lock;
   PHYSFS_File* logout_file = nullptr;
   PHYSFS_File* logerr_file = nullptr;
   std::string outfiledouble;
   std::string errfiledouble;
   bool copying = false;
   LogCopy outcopy, errcopy;
};

// Created on first use, so logging works from any thread and at any point of start-up.
LogState& logs() {
   static LogState s;
   return s;
}

void copy_release(LogCopy& c) {
   free(c.text);
   c = LogCopy{};
}

}  // namespace

void log_append(FILE* stream, const char* text) {
   LogState& s = logs();
   std::lock_guard<std::recursive_mutex> g(s.lock);
   if (!s.copying)
      return;
   LogCopy* c;
   if (stream == stdout)
      c = &s.outcopy;
   else if (stream == stderr)
      c = &s.errcopy;
   else
      return;
   size_t n = strlen(text);
   // Doubles until the text and its terminator fit. For example, with cap 1, used 0 and a
   // 5-character text, cap goes 2, 4, 8. `cap` starts at 1 in log_copy, so doubling can grow it.
   while (c->used + n >= c->cap) {
      size_t ncap = c->cap * 2;
      char* grown = static_cast<char*>(realloc(c->text, ncap));
      // When growth fails, both copies are dropped and copying stops. The WARN then re-enters
      // logprintf through the recursive lock and, with copying off, is not appended.
      if (grown == nullptr) {
         s.copying = false;
         copy_release(s.outcopy);
         copy_release(s.errcopy);
         WARN(_("An error occurred while buffering %s!"), (stream == stdout) ? "stdout" : "stderr");
         return;
      }
      c->text = grown;
      c->cap = ncap;
   }
   // Copies the terminator too, so `text` stays a valid C string.
   memcpy(c->text + c->used, text, n + 1);
   c->used += n;
}

int logprintf(FILE* stream, int newline, const char* fmt, ...) {
   if (fmt == nullptr)
      return 0;
   // Holds up to LOG_MAX_MESSAGE characters plus the added newline and NUL. vsnprintf returns the
   // untruncated length, which is why `n` is clamped below.
   char buf[LOG_MAX_MESSAGE + 2];
   va_list ap;
   va_start(ap, fmt);
   int n = vsnprintf(buf, LOG_MAX_MESSAGE + 1, fmt, ap);
   va_end(ap);
   // A formatting error yields an empty message.
   if (n < 0)
      n = 0;
   if (n > LOG_MAX_MESSAGE)
      n = LOG_MAX_MESSAGE;
   if (newline) {
      buf[n++] = '\n';
      buf[n] = '\0';
   }

   LogState& s = logs();
   std::lock_guard<std::recursive_mutex> g(s.lock);
   if (s.copying)
      log_append(stream, buf);
   PHYSFS_File* f = nullptr;
   if (stream == stdout)
      f = s.logout_file;
   else if (stream == stderr)
      f = s.logerr_file;
   if (f != nullptr) {
      // Flushes only at a line's end: WARN's prefix, written without a newline, waits for its
      // message.
      PHYSFS_writeBytes(f, buf, n);
      if (newline)
         PHYSFS_flush(f);
   }
   // The count returned covers only the console write.
   int written = static_cast<int>(fwrite(buf, 1, n, stream));
   if (newline)
      fflush(stream);
   return written;
}

void log_copy(int enable) {
   LogState& s = logs();
   std::lock_guard<std::recursive_mutex> g(s.lock);
   if (!!enable == s.copying)
      return;
   if (enable) {
      s.copying = true;
      // A zeroed one-byte buffer makes log_copyText give "" and lets log_append double from 1.
      s.outcopy.text = static_cast<char*>(calloc(1, 1));
      s.outcopy.cap = 1;
      s.errcopy.text = static_cast<char*>(calloc(1, 1));
      s.errcopy.cap = 1;
      return;
   }
   // Turning copying off writes what was collected into whichever log files are open, then
   // discards it. This way, lines logged before log_redirect also reach the files.
   if (s.outcopy.used > 0 && s.logout_file != nullptr)
      PHYSFS_writeBytes(s.logout_file, s.outcopy.text, s.outcopy.used);
   if (s.errcopy.used > 0 && s.logerr_file != nullptr)
      PHYSFS_writeBytes(s.logerr_file, s.errcopy.text, s.errcopy.used);
   copy_release(s.outcopy);
   copy_release(s.errcopy);
   s.copying = false;
}

int log_isCopying(void) {
   return logs().copying;
}

const char* log_copyText(FILE* stream) {
   LogState& s = logs();
   const LogCopy& c = (stream == stdout) ? s.outcopy : s.errcopy;
   return c.text ? c.text : "";
}

void log_redirect(void) {
   LogState& s = logs();
   // "YYYY-MM-DD_HH-MM-SS" is 19 characters plus the NUL.
   char stamp[20];
   time_t now = time(nullptr);
   struct tm lt;
   localtime_r(&now, &lt);
   strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &lt);

   PHYSFS_mkdir("logs");
   {
      std::lock_guard<std::recursive_mutex> g(s.lock);
      s.logout_file = PHYSFS_openWrite("logs/stdout.txt");
   }
   if (s.logout_file == nullptr)
      WARN(_("Unable to redirect stdout to file"));
   {
      std::lock_guard<std::recursive_mutex> g(s.lock);
      s.logerr_file = PHYSFS_openWrite("logs/stderr.txt");
   }
   if (s.logerr_file == nullptr)
      WARN(_("Unable to redirect stderr to file"));
   s.outfiledouble = std::string("logs/") + stamp + "_stdout.txt";
   s.errfiledouble = std::string("logs/") + stamp + "_stderr.txt";
   // Only after both files are set does the collected text move into them.
   log_copy(0);
}

// Closes one log file; an empty one is removed, a non-empty one keeps its
// name and is copied to its dated name as well.
static void log_cleanFile(PHYSFS_File*& file, const char* name, const std::string& dated) {
   if (file == nullptr)
      return;
   PHYSFS_close(file);
   file = nullptr;
   PHYSFS_Stat st;
   // Stats after closing, so the size reflects everything written.
   if (!PHYSFS_stat(name, &st))
      return;
   if (st.filesize == 0)
      PHYSFS_delete(name);
   else
      vdata_copyIfExists(name, dated.c_str());
}

void log_clean(void) {
   LogState& s = logs();
   PHYSFS_File *out, *err;
   {
      // The pointers are taken and cleared under the lock, so no logprintf writes to a file being
      // closed. Later messages reach only the console.
      std::lock_guard<std::recursive_mutex> g(s.lock);
      out = s.logout_file;
      err = s.logerr_file;
      s.logout_file = nullptr;
      s.logerr_file = nullptr;
   }
   log_cleanFile(out, "logs/stdout.txt", s.outfiledouble);
   log_cleanFile(err, "logs/stderr.txt", s.errfiledouble);
}

// Aborts without cleanup. ERR's message is already flushed because its second logprintf ends with
// a newline.
void log_abort(void) {
   std::abort();
}
