// Saved games: the document of a game built in memory and written so that a
// failure or a crash at any moment leaves the previous save (and its backup)
// as it was; snapshots; reloading the player's own save after death.
#pragma once
#include <string>

#include <libxml/xmlwriter.h>

// Set by a successful load: the next save_all keeps the old backup.
extern int save_loaded;

// Writes the player's own saved game "saves/<name>.vs". 0 on success and when
// scripts forbid saving (nothing is written then); -1 on any failure, with the
// previous save and its backup untouched. Never aborts.
int save_all(void);
// Writes "saves/<player>-<name>.vs.snapshot" after asking before overwriting one.
// 0 written or declined, -1 refused or failed (the player is told).
int save_snapshot(const char* name);
// Loads the player's own saved game again (the death menu); load_gameInternal's result.
int save_reload(void);
// Writes the sections after "last_played", in their order; -1 when one fails.
int save_data(xmlTextWriterPtr writer);
// Tells the writer that `bytes` are what the file at `path` (relative to the
// write directory, "saves/<file>") holds and that they read back: the loader
// hands over the file it parsed. A save that makes that file its backup then
// compares the file with them instead of parsing it again. One file is known
// at a time: the last one save_all wrote or the loader read.
void save_knownGood(const char* path, std::string bytes);

// The file-name form of a player or snapshot name: bytes outside printable
// ASCII, ! " * . / : < > ? \ | and those of `extra` as "!%02x" (each byte of a
// UTF-8 letter on its own: "\xc3\xab" gives "!c3!ab"), "!X" appended when a
// device name (con, prn, aux, nul, com, lpt) appears in any case. A form longer
// than `max` bytes keeps its beginning, cut at a whole escape, followed by "!~"
// and the MD5 of the whole name in hex (*cut tells so): distinct names always
// get distinct forms. Empty when nothing is left.
std::string str2filename(const char* name, size_t max = 120, int* cut = nullptr, const char* extra = nullptr);
// Longest file-name forms of a player's and of a snapshot's name: with "-" and
// ".vs.snapshot.tmp" they stay within a file system's 255 bytes a name.
#define SAVE_NAME_MAX 120
#define SAVE_SNAPSHOT_NAME_MAX 110
// "saves/<file-name form>.vs", or empty when the name gives no file name.
std::string save_path(const char* player_name);
// The file name in "saves" of a pilot's snapshot, "<pilot>-<snapshot>.vs.snapshot",
// with "-" escaped in the pilot's part so that the first "-" splits the two
// names; empty when either gives no file name.
std::string save_snapshotFile(const char* player_name, const char* snapshot_name);

/*
 * Test points.
 */
// How often save_all and save_reload were called.
extern int save_allCalls;
extern int save_reloadCalls;
// Called before each file-system step ("mkdir", "open", "write", "fsync",
// "backup", "rename") with the path; a non-zero result is taken as that errno.
extern int (*save_fsHook)(const char* op, const char* path);
// A section name ("diffs" ... "shiplog") whose writer is handed a writer that
// fails every call; none normally.
extern const char* save_failSection;
// Microseconds slept after each chunk of a saved game written to disk (0: none).
extern int save_slowWrite;
