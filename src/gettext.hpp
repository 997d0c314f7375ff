// Translation catalogs: every user-visible text passes through the message-object
// (.mo) catalogs of the active language list, read from "gettext/<language>/" of the
// data pack. A text without translation comes back unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

// Takes the system language list from LANGUAGE, LC_ALL, LC_MESSAGES or LANG (the
// first set and not empty), else the empty text. Start-up calls it once.
void gettext_init(void);
// The system language list found by gettext_init ("" before it).
const char* gettext_getSystemLanguage(void);

// Makes a colon-separated language list ("de:fr") the active translation; null means
// the system language. Sets are kept for the run, so switching back reads no files.
void gettext_setLanguage(const char* lang);
// The folder name of the first catalog of the active translation, "en" when none.
const char* gettext_getLanguage(void);

// The translation of msgid in the plural form for n; msgid_plural is the untranslated
// plural text or null. Untranslated: msgid when n is 1, else msgid_plural (or msgid).
const char* gettext_ngettext(const char* msgid, const char* msgid_plural, uint64_t n);
// The translation of a context key (context, the byte 0x04, message); msgid, the part
// after the 0x04, when no catalog has the key.
const char* gettext_pgettext(const char* msgctxt_key, const char* msgid);

// The translation of message in one catalog of `size` bytes, or null (also for a
// corrupt catalog; nothing outside data is ever read).
const char* msgcat_mo_lookup(const void* data, size_t size, const char* message);

// Evaluates a plural rule ("n%10==1 ? 0 : 1;") for n. Returns 0 and sets *result when
// the rule is well formed and ends at ";", -1 otherwise (bad syntax, division by 0,
// nesting too deep).
int gettext_evalPlural(const char* rule, uint64_t n, uint64_t* result);

// The plain translation of a text.
static inline const char* _(const char* msgid) {
   return gettext_ngettext(msgid, nullptr, 1);
}
// Marks a text for translation without translating it here.
#define N_(s) (s)
// Singular or plural translation by a count.
#define n_(msgid, msgid_plural, n) gettext_ngettext((msgid), (msgid_plural), (n))
// Translation of a literal text under a literal context.
#define p_(msgctxt, msgid) gettext_pgettext(msgctxt "\004" msgid, msgid)
