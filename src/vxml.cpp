// XML helpers over libxml2.
#include "vxml.hpp"

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "threadpool.hpp"
#include "vdata.hpp"
#include "vstring.hpp"

// Reads the whole file into memory, parses it and frees the buffer. Returns null after a warning
// if either step fails. The path is passed on so libxml can name the document in its messages.
xmlDocPtr xml_parsePhysFS(const char* path) {
   size_t len;
   char* buf = vdata_read(path, &len);
   if (buf == nullptr) {
      WARN(_("Unable to read data from '%s'"), path);
      return nullptr;
   }
   // Data files never need the network or external entities: no XML_PARSE_NOENT
   // and no XML_PARSE_DTDLOAD, so nothing outside the buffer is ever read.
   xmlDocPtr doc = xmlReadMemory(buf, (int)len, path, nullptr, XML_PARSE_NONET);
   if (doc == nullptr)
      WARN(_("Unable to parse document '%s'"), path);
   free(buf);
   return doc;
}

/*
 * Reading ahead. One pool job a folder; its documents wait, by path, for the loader.
 */
struct XmlReadAhead {
   std::string folder;
   void (*name_images)(xmlDocPtr doc);
   std::mutex lock;
   std::condition_variable done_cv;
   // Written once by the job while holding lock. Readers wait on done_cv until it is true and only
   // then touch docs.
   bool done = false;
   std::map<std::string, xmlDocPtr> docs;  // null: did not parse (the loader warns)
};
// Holds one entry per folder started, in start order. xml_readAheadTake searches them in that
// order, and entries stay until xml_readAheadEnd.
static std::vector<std::shared_ptr<XmlReadAhead>> xml_ahead;

static int xml_readAheadJob(void* data) {
   // Takes back the heap shared_ptr made by xml_readAheadBegin. share is declared before the lock
   // guard, so the guard unlocks first and the record outlives the final unlock.
   std::unique_ptr<std::shared_ptr<XmlReadAhead>> share(static_cast<std::shared_ptr<XmlReadAhead>*>(data));
   XmlReadAhead& ra = **share;
   // Documents are gathered in a local map and moved in under the lock only at the end. The loader
   // therefore never waits on parsing while holding the lock, and it sees either all of the
   // documents or none.
   std::map<std::string, xmlDocPtr> docs;
   char** files = vdata_listRecursive(ra.folder.c_str());
   for (int i = 0; i < array_size(files); i++) {
      size_t len = strlen(files[i]);
      // Only names ending exactly in ".xml" are parsed; names shorter than four bytes are skipped.
      if (len < 4 || strcmp(files[i] + len - 4, ".xml") != 0)
         continue;
      // Quiet: a file that cannot be read or parsed is read again by its loader,
      // which warns in its place in the log. Every byte of the buffer is read
      // over, so it is not zeroed first.
      std::unique_ptr<char[]> buf;
      PHYSFS_sint64 n = -1;
      bool ok = false;
      if (PHYSFS_File* f = PHYSFS_openRead(files[i])) {
         n = PHYSFS_fileLength(f);
         // The length is capped at INT_MAX because xmlReadMemory takes an int size. An unknown
         // (negative) length leaves ok false.
         if (n >= 0 && n <= INT_MAX) {
            // An empty file still gets a one-byte buffer. Reading 0 bytes then succeeds, and
            // xmlReadMemory with size 0 yields a null document.
            buf.reset(new (std::nothrow) char[n > 0 ? static_cast<size_t>(n) : 1]);
            ok = buf != nullptr && PHYSFS_readBytes(f, buf.get(), static_cast<PHYSFS_uint64>(n)) == n;
         }
         PHYSFS_close(f);
      }
      xmlDocPtr doc = ok ? xmlReadMemory(buf.get(), static_cast<int>(n), files[i], nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
                         : nullptr;
      if (doc != nullptr)
         ra.name_images(doc);
      // Failed files are recorded as null so the loader knows to reparse them.
      docs[files[i]] = doc;
   }
   vdata_freeList(files);
   std::lock_guard<std::mutex> g(ra.lock);
   ra.docs = std::move(docs);
   ra.done = true;
   ra.done_cv.notify_all();
   return 0;
}

void xml_readAheadBegin(const char* folder, void (*name_images)(xmlDocPtr doc)) {
   // Without a running pool nothing is queued, and xml_readAheadTake then parses every path
   // itself.
   if (folder == nullptr || name_images == nullptr || !threadpool_running())
      return;
   auto ra = std::make_shared<XmlReadAhead>();
   ra->folder = folder;
   ra->name_images = name_images;
   // The job receives its own reference through void*. If submitting fails, it is deleted here and
   // no entry is added, so xml_readAheadTake never waits on a job that will not run.
   auto* share = new std::shared_ptr<XmlReadAhead>(ra);
   if (threadpool_submit(xml_readAheadJob, share) != 0) {
      delete share;
      return;
   }
   xml_ahead.push_back(std::move(ra));
}

// A folder matches when it is a byte prefix of path, and the call blocks until that folder's job
// has finished. The document is removed from the map and the caller then owns it. *ahead reports
// whether it came from reading ahead.
xmlDocPtr xml_readAheadTake(const char* path, bool* ahead) {
   *ahead = false;
   for (const auto& ra : xml_ahead) {
      if (strncmp(path, ra->folder.c_str(), ra->folder.size()) != 0)
         continue;
      std::unique_lock<std::mutex> g(ra->lock);
      ra->done_cv.wait(g, [&] { return ra->done; });
      auto it = ra->docs.find(path);
      // Folders may overlap, so a path missing from one map is looked up in the next.
      if (it == ra->docs.end())
         continue;
      xmlDocPtr doc = it->second;
      ra->docs.erase(it);
      if (doc != nullptr) {
         *ahead = true;
         return doc;
      }
      // A recorded failure stops the search, and the synchronous parse below warns for it.
      break;
   }
   return xml_parsePhysFS(path);
}

// Waits for every job before freeing, so none is still filling docs. Documents that were never
// taken are freed here.
void xml_readAheadEnd(void) {
   for (const auto& ra : xml_ahead) {
      std::unique_lock<std::mutex> g(ra->lock);
      ra->done_cv.wait(g, [&] { return ra->done; });
      for (auto& [path, doc] : ra->docs)
         if (doc != nullptr)
            xmlFreeDoc(doc);
      ra->docs.clear();
   }
   xml_ahead.clear();
   gl_texPrefetchEndAhead();
}

// The path `format` makes of an element's text; -1 when it does not fit. A path too
// long for the data pack's 260-byte paths is refused, not cut to another file.
static int xml_texturePath(char* path, size_t size, const char* text, const char* format) {
   // snprintf returns the length it needed, so n >= size means the path was cut. For example, a
   // 300-byte result for size 260 gives -1. format receives text as its only argument.
   int n = snprintf(path, size, format, text);
   return (n < 0 || (size_t)n >= size) ? -1 : 0;
}

// A null node, an element without text, or a path that is too long prefetches nothing and gives no
// warning.
void xml_prefetchTexture(xmlNodePtr node, const char* format, unsigned int flags) {
   const char* text = (node != nullptr) ? xml_get(node) : nullptr;
   char path[260];
   if (text != nullptr && xml_texturePath(path, sizeof(path), text, format) == 0)
      gl_texPrefetch(path, flags);
}

glTexture* xml_parseTexture(xmlNodePtr node, const char* format, int sx, int sy, unsigned int flags) {
   if (node == nullptr)
      return nullptr;
   // The sx and sy attributes override the values passed in; atoi reads non-numeric text as 0.
   xmlChar* attr = xmlGetProp(node, (const xmlChar*)"sx");
   if (attr != nullptr) {
      sx = atoi((const char*)attr);
      xmlFree(attr);
   }
   attr = xmlGetProp(node, (const xmlChar*)"sy");
   if (attr != nullptr) {
      sy = atoi((const char*)attr);
      xmlFree(attr);
   }
   const char* text = xml_get(node);
   if (text == nullptr)
      return nullptr;
   char path[260];
   if (xml_texturePath(path, sizeof(path), text, format) != 0) {
      WARN(_("Texture path for '%s' is too long, refusing it."), text);
      return nullptr;
   }
   // A 1 by 1 grid is a single image; anything else is loaded as an sx by sy sprite sheet.
   if (sx == 1 && sy == 1)
      return gl_newImage(path, flags);
   return gl_newSprite(path, sx, sy, flags);
}

void xmlw_saveTime(xmlTextWriterPtr writer, const char* name, time_t t) {
   if (xmlTextWriterWriteFormatElement(writer, (const xmlChar*)name, "%lu", (unsigned long)t) < 0)
      ERR("xmlw: unable to write format element");
}

// Returns 0 if any byte cannot be written in XML, 1 for plain ASCII (including an empty string),
// or 2 for valid text holding a multi-byte character. For example, C3 A9 gives cp = (3 << 6) |
// 0x29 = 0xE9 and returns 2.
int vxml_canWriteString(const char* s, size_t len) {
   const unsigned char* p = (const unsigned char*)s;
   int multi = 0;
   size_t i = 0;
   while (i < len) {
      unsigned int c = p[i];
      if (c < 0x80) {
         if (c == 0 || (c < 32 && c != '\t' && c != '\n' && c != '\r'))
            return 0;
         i++;
         continue;
      }
      // Well-formed UTF-8 only: at most four bytes, no overlong forms, no
      // surrogates, nothing above U+10FFFF.
      size_t n;
      unsigned int cp;
      // lo and hi narrow only the second byte. E0 needs at least A0 and F0 at least 90, which
      // rules out overlong forms. ED stops at 9F to exclude surrogates, and F4 stops at 8F to stay
      // at or below U+10FFFF.
      unsigned int lo = 0x80, hi = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
         n = 1;
         cp = c & 0x1F;
      } else if (c >= 0xE0 && c <= 0xEF) {
         n = 2;
         cp = c & 0x0F;
         if (c == 0xE0)
            lo = 0xA0;
         else if (c == 0xED)
            hi = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
         n = 3;
         cp = c & 0x07;
         if (c == 0xF0)
            lo = 0x90;
         else if (c == 0xF4)
            hi = 0x8F;
      } else
         return 0;
      // len - i - 1 counts the bytes after the lead byte, and i < len keeps this from
      // underflowing. A sequence cut off by the end of the text is refused.
      if (len - i - 1 < n)
         return 0;
      for (size_t k = 1; k <= n; k++) {
         unsigned int b = p[i + k];
         if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
            return 0;
         cp = (cp << 6) | (b & 0x3F);
      }
      // Not characters of XML either.
      if (cp == 0xFFFE || cp == 0xFFFF)
         return 0;
      multi = 1;
      i += n + 1;
   }
   return multi ? 2 : 1;
}

// Stricter than vxml_canWriteString: tab, newline, carriage return and byte 127 are refused as
// well, as is a null name.
int vxml_canWriteName(const char* name) {
   return name != nullptr && !str_hasControl(name) && vxml_canWriteString(name, strlen(name)) != 0;
}

// At each position, keeps the shortest run of 1 to 4 bytes that is writable on its own. For
// example, "a\x01b" becomes "ab", and a lone trailing C3 becomes U+FFFD.
std::string vxml_cleanString(const char* s, size_t len) {
   if (vxml_canWriteString(s, len))
      return std::string(s, len);
   std::string out;
   out.reserve(len);
   size_t i = 0;
   while (i < len) {
      size_t k = 1;
      while (k <= 4 && i + k <= len && !vxml_canWriteString(s + i, k))
         k++;
      if (k <= 4 && i + k <= len) {
         out.append(s + i, k);
         i += k;
         continue;
      }
      // Control bytes are dropped; a byte of broken UTF-8 becomes U+FFFD.
      if ((unsigned char)s[i] >= 0x80)
         out += "\xEF\xBF\xBD";
      i++;
   }
   return out;
}

// Content that is absent comes back as an empty string. The libxml copy is always freed.
std::string vxml_nodeText(xmlNodePtr n) {
   xmlChar* t = xmlNodeGetContent(n);
   std::string s = (t != nullptr) ? (const char*)t : "";
   xmlFree(t);
   return s;
}
