// Data search path and reading from the data pack: one PhysicsFS search path
// (write directory first, then -d directories, the data pack and the default
// "dat" directories) and the reads every loader uses.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <physfs.h>

// Builds the search path and tests the data pack's version; fatal without game data
// or with an incompatible major version. Runs after vdata_setupWriteDir and after the
// command line has mounted its -d directories.
void vdata_setupReadDirs(void);
// The default data directories, in the order set-up tries them.
std::vector<std::string> vdata_defaultDirs(void);
// Test support: 0 keeps set-up from trying the default data directories.
void _vdata_useDefaultDirs(int enable);
// Chooses the write directory: conf.datapath when set, else the per-user preference
// directory; "./corvane/" when that cannot be used.
void vdata_setupWriteDir(void);

// Reads a whole file of the search path; the buffer is NUL-terminated (not counted
// in *size) and owned by the caller (free()). Returns null and *size = 0 on failure.
char* vdata_read(const char* path, size_t* size);

// Every regular file below dir, as "dir/..." paths, sorted by byte order and free of
// duplicates. An Array of malloc'ed strings owned by the caller; never null.
char** vdata_listRecursive(const char* dir);
// Frees a list returned by vdata_listRecursive.
void vdata_freeList(char** list);
// PhysicsFS enumeration callback of vdata_listRecursive: data is the address of the
// list (char***); appends regular files and recurses into directories.
PHYSFS_EnumerateCallbackResult vdata_enumerateCallback(void* data, const char* origdir, const char* fname);

// Copies a search-path file to the write directory; 0 when `from` does not exist.
int vdata_copyIfExists(const char* from, const char* to);
