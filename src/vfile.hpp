// Real files outside the data pack: the configuration and cache directories and
// plain whole-file operations on real paths.
#pragma once
#include <cstddef>

// The configuration directory, ending in "/" (computed once).
const char* vfile_configPath(void);
// Makes sure a directory exists; 0 or -1.
int vfile_dirMakeExist(const char* path);
// Reads a whole real file; NUL-terminated (not counted), caller frees. Null on failure.
char* vfile_readFile(size_t* size, const char* path);
// Writes length bytes to a real file, created or truncated; 0 or -1.
int vfile_writeFile(const char* data, size_t length, const char* path);
// Copies a real file when it exists (0 without doing anything when it does not); 0 or -1.
int vfile_copyIfExists(const char* from, const char* to);
// Creates an empty file when missing.
void vfile_touch(const char* path);
