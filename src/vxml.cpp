// XML helpers over libxml2.
#include "vxml.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "log.hpp"
#include "opengl_tex.hpp"
#include "vdata.hpp"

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

glTexture* xml_parseTexture(xmlNodePtr node, const char* format, int sx, int sy, unsigned int flags) {
   if (node == nullptr)
      return nullptr;
   // The element's attributes override the caller's default sprite grid.
   if (xmlChar* a = xmlGetProp(node, (const xmlChar*)"sx")) {
      sx = (int)strtol((const char*)a, nullptr, 10);
      xmlFree(a);
   }
   if (xmlChar* a = xmlGetProp(node, (const xmlChar*)"sy")) {
      sy = (int)strtol((const char*)a, nullptr, 10);
      xmlFree(a);
   }
   const char* text = xml_get(node);
   if (text == nullptr)
      return nullptr;
   char path[260];
   snprintf(path, sizeof(path), format, text);
   if (sx == 1 && sy == 1)
      return gl_newImage(path, flags);
   return gl_newSprite(path, sx, sy, flags);
}

void xmlw_saveTime(xmlTextWriterPtr writer, const char* name, time_t t) {
   if (xmlTextWriterWriteFormatElement(writer, (const xmlChar*)name, "%lu", (unsigned long)t) < 0)
      ERR("xmlw: unable to write format element");
}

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
