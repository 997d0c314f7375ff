// XML helpers: parsing data-pack files with libxml2, reading element values,
// writing saved-game elements, and the test whether bytes can be XML text.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

struct glTexture;

// Parses a file of the data search path (no network, no external entities).
// Null with a warning on failure; the caller frees the document (xmlFreeDoc).
xmlDocPtr xml_parsePhysFS(const char* path);
// The texture an element's text names: `format` has one "%s" for the text; the
// attributes "sx"/"sy" override the default sprite grid.
glTexture* xml_parseTexture(xmlNodePtr node, const char* format, int sx, int sy, unsigned int flags);
// Names that same image for decoding ahead (gl_texPrefetch), for a loader that parses
// its files first and makes their textures after; `flags` are those it will load with.
void xml_prefetchTexture(xmlNodePtr node, const char* format, unsigned int flags = 0);
// Reading ahead, for start-up: the loaders that parse a folder's files first and
// decode the images they name read them while the window is made. Begin lists the
// ".xml" files below `folder` and parses them on the thread pool, quietly, calling
// name_images on each document there (it may only read the document and name
// images with gl_texPrefetch, which keeps them past the loaders' gl_texPrefetchEnd).
// Take, on the main thread, hands the loader the document of a path below a folder
// read ahead (waiting for it; *ahead set: its images are named already), or parses
// the file now with xml_parsePhysFS and its warnings when it was not read ahead or
// did not parse (*ahead clear: the loader names them itself). End waits for the jobs and
// frees what no loader took. Without a running pool Begin does nothing.
void xml_readAheadBegin(const char* folder, void (*name_images)(xmlDocPtr doc));
xmlDocPtr xml_readAheadTake(const char* path, bool* ahead);
void xml_readAheadEnd(void);
// Writes the element `name` holding a real-world time stamp (seconds since the epoch).
void xmlw_saveTime(xmlTextWriterPtr writer, const char* name, time_t t);
// 0: the bytes cannot be XML text; 1: plain ASCII that can; 2: valid UTF-8 with
// at least one multi-byte character.
int vxml_canWriteString(const char* s, size_t len);
// The bytes as text XML can carry: control bytes dropped, broken UTF-8 replaced
// by U+FFFD (saved games keep what they can rather than become unreadable).
std::string vxml_cleanString(const char* s, size_t len);
// Whether a name (of a pilot, ship, system or planet) can go into a saved game or a
// data file and be read back as it stands: well-formed UTF-8 with no control
// character at all (not even the tab or line break text may hold). 1 or 0.
int vxml_canWriteName(const char* name);
// The element's whole text content (empty when none).
std::string vxml_nodeText(xmlNodePtr n);

// Owns a string libxml2 allocated (xmlGetProp): freed when the holder goes out
// of scope, also when a Lua error unwinds through it (code that calls Lua while
// holding an attribute must hold it this way).
struct XmlStr {
   xmlChar* p = nullptr;
   XmlStr() = default;
   explicit XmlStr(xmlChar* s) : p(s) {}
   XmlStr(const XmlStr&) = delete;
   XmlStr& operator=(const XmlStr&) = delete;
   ~XmlStr() { xmlFree(p); }
   // The text, or null when the attribute is absent.
   const char* get() const { return (const char*)p; }
};
// The attribute `name` of an element, held; null inside when absent.
static inline XmlStr xml_getProp(xmlNodePtr n, const char* name) {
   return XmlStr(xmlGetProp(n, (const xmlChar*)name));
}

// An element named `name`.
static inline int xml_isNode(xmlNodePtr n, const char* name) {
   return n != nullptr && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, (const xmlChar*)name) == 0;
}
// Moves to the next element sibling; 0 when there is none.
static inline int xml_nextNode(xmlNodePtr* n) {
   do
      *n = (*n)->next;
   while (*n != nullptr && (*n)->type != XML_ELEMENT_NODE);
   return *n != nullptr;
}
// The element's own text (its first child when that is text), or null. Borrowed.
static inline const char* xml_get(xmlNodePtr n) {
   if (n == nullptr || n->children == nullptr)
      return nullptr;
   xmlNodePtr c = n->children;
   if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE)
      return nullptr;
   return (const char*)c->content;
}
// Element text as numbers; no text gives 0.
static inline long xml_getLong(xmlNodePtr n) {
   const char* s = xml_get(n);
   return s ? strtol(s, nullptr, 10) : 0;
}
static inline int xml_getInt(xmlNodePtr n) {
   return (int)xml_getLong(n);
}
static inline unsigned int xml_getUInt(xmlNodePtr n) {
   const char* s = xml_get(n);
   return s ? (unsigned int)strtoul(s, nullptr, 10) : 0;
}
static inline double xml_getFloat(xmlNodePtr n) {
   const char* s = xml_get(n);
   return s ? strtod(s, nullptr) : 0.;
}
