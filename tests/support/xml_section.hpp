// Saved-game sections in tests: write one section through the real writer into a
// string, and hand a string's root element to a section reader.
#pragma once
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <functional>
#include <string>

// Runs `write` inside the element `root` of a fresh document and returns the XML.
std::string xml_writeSection(const char* root, const std::function<void(xmlTextWriterPtr)>& write);

// Parses `xml` and runs `read` on its root element. Returns false (and runs
// nothing) when the text does not parse.
bool xml_readSection(const std::string& xml, const std::function<void(xmlNodePtr)>& read);
