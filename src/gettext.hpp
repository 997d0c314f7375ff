// Translation catalogs: every user-visible text passes through the active catalogs.
#pragma once

const char* gettext_ngettext(const char* msgid, const char* msgid_plural, unsigned long n);
const char* gettext_pgettext(const char* msgctxt, const char* msgid);
// The folder name of the first catalog of the active translation, or null when
// none is loaded (the line breaker's language).
const char* gettext_firstCatalogLanguage(void);

// The plain translation of a text.
static inline const char* _(const char* msgid) {
   return gettext_ngettext(msgid, nullptr, 1);
}
// Marks a text for translation without translating it here.
#define N_(s) (s)
