// Saved-game sections in tests (see xml_section.hpp).
#include "xml_section.hpp"

// The root element is opened before write and closed after it, so write adds only the element's
// contents. The writer is freed before the buffer is read, so its pending output is in the buffer.
std::string xml_writeSection(const char* root, const std::function<void(xmlTextWriterPtr)>& write) {
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST root);
   write(w);
   xmlTextWriterEndElement(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   std::string out = (const char*)xmlBufferContent(buf);
   xmlBufferFree(buf);
   return out;
}

bool xml_readSection(const std::string& xml, const std::function<void(xmlNodePtr)>& read) {
   // XML_PARSE_NONET forbids network fetches. "save" is only the name used in parser messages.
   xmlDocPtr doc = xmlReadMemory(xml.data(), (int)xml.size(), "save", nullptr, XML_PARSE_NONET);
   if (doc == nullptr)
      return false;
   // The document is freed once read returns, so read must not keep node pointers.
   read(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
   return true;
}
