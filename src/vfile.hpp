// Real files outside the virtual file system: the configuration and cache
// directories, whole-file read and write, copy, directory creation, path joining.
#pragma once
#include <cstddef>

// Size of the fixed path buffers: paths hold at most 259 characters.
#define VFILE_PATH_MAX 260

// The configuration directory, ending in "/": conf.datapath when set, else the
// per-user folder "corvane/" under the platform's base directory. Computed on the
// first call and kept; null when the path would not fit (a warning says so).
const char* vfile_configPath(void);
// The cache directory, ending in "/"; the same rules with the cache base directory.
const char* vfile_cachePath(void);
// Test support: forgets both computed directories.
void _vfile_resetPaths(void);

// Joins the parts (a null-terminated list) with single "/" separators into buffer;
// the length of the result, or -1 (and an empty buffer) when it does not fit.
int _vfile_concatPaths(char* buffer, int size, const char* path, ...) __attribute__((sentinel));
#define vfile_concatPaths(buffer, size, ...) _vfile_concatPaths(buffer, size, __VA_ARGS__, (const char*)nullptr)

// Creates the directory and its missing parents; 0 when it exists afterwards.
int mkpath(const char* path);
// Makes sure a directory exists; 0, or -1 with a warning.
int vfile_dirMakeExist(const char* path);

// Reads a whole real file; NUL-terminated (not counted in *size), caller frees.
char* vfile_readFile(size_t* size, const char* path);
// Writes length bytes to a real file, created or truncated; 0 or -1.
int vfile_writeFile(const char* data, size_t length, const char* path);
// Copies a real file when it exists; 0 without doing anything when it does not.
int vfile_copyIfExists(const char* from, const char* to);
// Creates an empty file when it is missing (an existing one is kept); 0 or -1.
int vfile_touch(const char* path);
