// Real files outside the data pack: the cache directory and plain whole-file I/O.
#pragma once
#include <cstddef>

// The cache directory, ending in "/" (computed once).
const char* vfile_cachePath(void);
// Makes sure a directory exists; 0 or -1 after a warning.
int vfile_dirMakeExist(const char* path);
// Reads a whole real file (NUL-terminated, caller frees); null and *size = 0 on failure.
char* vfile_readFile(size_t* size, const char* path);
// Writes length bytes to a real file, created or truncated; 0 or -1 after a warning.
int vfile_writeFile(const char* data, size_t length, const char* path);
