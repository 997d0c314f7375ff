// The developer editors' XML output: writer calls that fail are recorded, not
// fatal, so an editor never dies on a file it cannot write; files are written to a
// temporary name and renamed into place, so a crash never leaves half a file.
#include "dev_xml.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "gettext.hpp"
#include "log.hpp"
#include "vxml.hpp"

int (*dxml_failHook)(const char* what) = nullptr;

// Whether a call may go ahead; a failed one records its message.
static bool dxml_ok(DevXml* x) {
   return x->writer != nullptr && x->fail == nullptr;
}

static void dxml_check(DevXml* x, int rc, const char* what) {
   if (dxml_failHook != nullptr && dxml_failHook(what))
      rc = -1;
   if (rc < 0 && x->fail == nullptr) {
      x->fail = what;
      WARN_IN(x->func, "%s", what);
   }
}

int dxml_begin(DevXml* x, const char* func) {
   x->func = func;
   x->fail = nullptr;
   // Into memory, not a document tree: a writer dropped half way is then only
   // text to throw away.
   x->buf = xmlBufferCreate();
   x->writer = x->buf != nullptr ? xmlNewTextWriterMemory(x->buf, 0) : nullptr;
   if (x->writer == nullptr) {
      WARN_IN(func, "testXmlwriterDoc: Error creating the xml writer");
      dxml_free(x);
      return -1;
   }
   xmlTextWriterSetIndentString(x->writer, BAD_CAST " ");
   xmlTextWriterSetIndent(x->writer, 1);
   dxml_check(x, xmlTextWriterStartDocument(x->writer, nullptr, "UTF-8", nullptr), "xmlw: unable to start document");
   return 0;
}

void dxml_start(DevXml* x, const char* element) {
   if (dxml_ok(x))
      dxml_check(x, xmlTextWriterStartElement(x->writer, BAD_CAST element), "xmlw: unable to create start element");
}

void dxml_end(DevXml* x) {
   if (dxml_ok(x))
      dxml_check(x, xmlTextWriterEndElement(x->writer), "xmlw: unable to create end element");
}

void dxml_empty(DevXml* x, const char* element) {
   dxml_start(x, element);
   dxml_end(x);
}

// The formatted text of a call, or false (recorded and warned) when it holds
// bytes XML cannot carry: a control byte or broken UTF-8 would make the whole
// file unreadable to the loader, and the object would be gone on the next start.
static bool dxml_format(DevXml* x, std::string* out, const char* fmt, va_list ap) {
   va_list copy;
   va_copy(copy, ap);
   int n = vsnprintf(nullptr, 0, fmt, copy);
   va_end(copy);
   if (n < 0) {
      x->fail = "xmlw: unable to format text";
      WARN_IN(x->func, "%s", x->fail);
      return false;
   }
   out->resize((size_t)n + 1);
   vsnprintf(out->data(), out->size(), fmt, ap);
   out->resize((size_t)n);
   if (vxml_canWriteString(out->data(), out->size()) == 0) {
      x->fail = "unwritable text";
      std::string shown = vxml_cleanString(out->data(), out->size());
      WARN_IN(x->func, _("'%s' holds bytes XML cannot carry: nothing is written."), shown.c_str());
      return false;
   }
   return true;
}

void dxml_attr(DevXml* x, const char* name, const char* fmt, ...) {
   if (!dxml_ok(x))
      return;
   std::string text;
   va_list ap;
   va_start(ap, fmt);
   bool ok = dxml_format(x, &text, fmt, ap);
   va_end(ap);
   if (ok)
      dxml_check(x, xmlTextWriterWriteAttribute(x->writer, BAD_CAST name, BAD_CAST text.c_str()),
                 "xmlw: unable to write element attribute");
}

void dxml_elem(DevXml* x, const char* name, const char* fmt, ...) {
   if (!dxml_ok(x))
      return;
   std::string text;
   va_list ap;
   va_start(ap, fmt);
   bool ok = dxml_format(x, &text, fmt, ap);
   va_end(ap);
   if (ok)
      dxml_check(x, xmlTextWriterWriteElement(x->writer, BAD_CAST name, BAD_CAST text.c_str()),
                 "xmlw: unable to write format element");
}

void dxml_text(DevXml* x, const char* fmt, ...) {
   if (!dxml_ok(x))
      return;
   std::string text;
   va_list ap;
   va_start(ap, fmt);
   bool ok = dxml_format(x, &text, fmt, ap);
   va_end(ap);
   if (ok)
      dxml_check(x, xmlTextWriterWriteString(x->writer, BAD_CAST text.c_str()), "xmlw: unable to write element data");
}

void dxml_free(DevXml* x) {
   if (x->writer != nullptr)
      xmlFreeTextWriter(x->writer);
   if (x->buf != nullptr)
      xmlBufferFree(x->buf);
   x->writer = nullptr;
   x->buf = nullptr;
}

std::string dxml_path(const std::string& dir, const std::string& file) {
   if (file.empty() || file[0] == '.' || file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
      return "";
   // The configured folders end in "/" by custom.
   std::string d = dir;
   while (d.size() > 1 && d.back() == '/')
      d.pop_back();
   return d + "/" + file + ".xml";
}

// Writes the whole text to a new file; 0 or -1 (errno set).
static int dxml_writeFile(const std::string& path, const xmlChar* text, size_t len) {
   FILE* f = fopen(path.c_str(), "wb");
   if (f == nullptr)
      return -1;
   int ok = fwrite(text, 1, len, f) == len && fflush(f) == 0 && fsync(fileno(f)) == 0;
   int err = errno;
   if (fclose(f) != 0)
      ok = 0;
   else
      errno = err;
   return ok ? 0 : -1;
}

int dxml_finish(DevXml* x, const std::string& dir, const std::string& file) {
   if (dxml_ok(x))
      dxml_check(x, xmlTextWriterEndDocument(x->writer), "xmlw: unable to end document");
   if (x->writer == nullptr || x->fail != nullptr) {
      dxml_free(x);
      return -1;
   }
   // The writer flushes into the buffer only when it goes.
   xmlFreeTextWriter(x->writer);
   x->writer = nullptr;

   std::string path = dxml_path(dir, file);
   if (path.empty()) {
      WARN_IN(x->func, _("Refusing to write '%s' outside '%s'."), file.c_str(), dir.c_str());
      dxml_free(x);
      return -1;
   }
   // Replaced whole or not at all.
   std::string tmp = path + ".tmp";
   unlink(tmp.c_str()); // a leftover of a run that died while writing
   int ret = 0;
   if (dxml_writeFile(tmp, xmlBufferContent(x->buf), (size_t)xmlBufferLength(x->buf)) != 0 ||
       rename(tmp.c_str(), path.c_str()) != 0) {
      WARN_IN(x->func, _("Failed writing '%s'!"), path.c_str());
      WARN_IN(x->func, "%s", strerror(errno));
      unlink(tmp.c_str());
      ret = -1;
   }
   dxml_free(x);
   return ret;
}
