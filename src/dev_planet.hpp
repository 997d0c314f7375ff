// The planet XML writer of the developer editors: one planet or virtual asset of
// the universe model back to the "assets/" form the universe loader reads, in
// `conf.dev_save_asset`.
#pragma once

#include <string>

struct Planet;

// Writes the planet to "<dev_save_asset>/<file-name form>.xml". 0 written; -1
// (with a warning) when its name has no file-name form, the form is another
// planet's, a writer call failed or the file could not be written: an existing
// file is then left as it was.
int dpl_savePlanet(const Planet* p);
// Writes every planet (virtual ones included) in table order; the number that failed.
int dpl_saveAll(void);
// The file-name form of a planet's name when it is usable: not empty and no
// other planet's. "" otherwise (with a warning naming the reason, under `func`).
std::string dpl_fileName(const Planet* p, const char* func);
