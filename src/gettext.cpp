// Translation catalogs (stand-in until the catalog loader lands: texts come back unchanged).
#include "gettext.hpp"

#include <cstring>

const char* gettext_ngettext(const char* msgid, const char* msgid_plural, unsigned long n) {
   return (n == 1 || msgid_plural == nullptr) ? msgid : msgid_plural;
}

const char* gettext_pgettext(const char* msgctxt, const char* msgid) {
   (void)msgctxt;
   return msgid;
}

const char* gettext_firstCatalogLanguage(void) {
   return nullptr;
}
