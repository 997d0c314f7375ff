// The star-system XML writer of the developer editors: one system of the universe
// model back to the "ssys/" form the universe loader reads, in `conf.dev_save_sys`.
#pragma once

#include <string>

struct StarSystem;

// Writes the system to "<dev_save_sys>/<file-name form>.xml". 0 written; -1 (with
// a warning) when its name has no file-name form, the form is another system's, a
// writer call failed or the file could not be written: an existing file is then
// left as it was.
int dsys_saveSystem(StarSystem* sys);
// Writes every system in table order; the number that failed.
int dsys_saveAll(void);
// The file-name form of a system's name when it is usable: not empty and no other
// system's. "" otherwise (with a warning naming the reason, under `func`).
std::string dsys_fileName(const StarSystem* sys, const char* func);
