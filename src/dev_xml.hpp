// The developer editors' XML output: a text writer that records its first failed
// call instead of aborting, and files replaced whole (written to a temporary name
// beside the target, then renamed over it) under a name made safe by the editors'
// file-name filter. A text XML cannot carry (a control byte, broken UTF-8) fails
// the document like a refused call: a file the loader could not read is never
// written.
#pragma once

#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct DevXml {
   xmlBufferPtr buf = nullptr;
   xmlTextWriterPtr writer = nullptr;
   const char* func = "";      // the public function warnings are reported for
   const char* fail = nullptr; // the first failed call's message; later calls do nothing
};

// Test seam: when set, each writer call asks it first with the call's failure
// message; nonzero makes that call fail as if libxml2 had refused it.
extern int (*dxml_failHook)(const char* what);

// A writer into memory, document started in UTF-8 with one blank
// of indentation. -1 with the warning "testXmlwriterDoc: Error creating the xml
// writer" when the writer cannot be made (nothing is to be written then).
int dxml_begin(DevXml* x, const char* func);
void dxml_start(DevXml* x, const char* element);
void dxml_end(DevXml* x);
void dxml_empty(DevXml* x, const char* element);
void dxml_attr(DevXml* x, const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void dxml_elem(DevXml* x, const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Text inside the open element.
void dxml_text(DevXml* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Ends the document and writes it to "<dir>/<file>.xml" through a temporary file
// renamed into place; frees everything. 0 written; -1 when a writer call failed
// or the file could not be written (warned; an existing file stays as it was).
int dxml_finish(DevXml* x, const std::string& dir, const std::string& file);
// Frees the writer and its text without writing (also after dxml_finish: no-op).
void dxml_free(DevXml* x);

// The path of a file-name form inside a folder: "<dir>/<file>.xml"; "" when the
// form is empty or could leave the folder (a separator, a leading dot).
std::string dxml_path(const std::string& dir, const std::string& file);
