// Textures, sprite sheets and the texture cache: every image the program draws is a
// glTexture; images of the data pack are shared by name and sprite grid and counted
// by use, and their collision bitmaps are cached on disk under "collisions/".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <glad/gl.h>

// Load flags, a bit set passed to every loader.
#define TEX_FLAG_COLLISION (1 << 0) // build the collision bitmap
#define TEX_FLAG_MIPMAPS (1 << 1)   // linear filtering and mipmaps
#define TEX_FLAG_FILE (1 << 2)      // uploaded top row first, as image files store them
#define TEX_FLAG_NOLOOKUP (1 << 3)  // never look in the cache; always make a new texture

// One texture. Owns its GL texture and collision bitmap; made and destroyed only by
// this module (callers release shares with gl_freeTexture).
struct glTexture {
   std::string name;          // cache key (data-pack path for file images); empty for private textures
   double w = 0., h = 0.;     // size in pixels
   double sx = 1., sy = 1.;   // sprite grid: columns and rows
   double cell_w = 0., cell_h = 0.;         // size of one cell in pixels
   double cell_rel_w = 0., cell_rel_h = 0.; // size of one cell in texture coordinates
   GLuint texture = 0;                      // GL texture name
   std::vector<uint8_t> collision;          // collision bitmap, empty when none
   uint8_t flags = 0;                       // load flags, without TEX_FLAG_COLLISION

   glTexture() = default;
   glTexture(const glTexture&) = delete;
   glTexture& operator=(const glTexture&) = delete;
   ~glTexture();
};

// Cached loaders: a hit raises the use count of the shared texture.
glTexture* gl_newImage(const char* path, unsigned int flags);
glTexture* gl_newSprite(const char* path, int sx, int sy, unsigned int flags);

// Uncached loaders of the data pack and of SDL streams (the stream stays open).
glTexture* gl_loadNewImage(const char* path, unsigned int flags);
glTexture* gl_loadNewImageRWops(const char* name, SDL_RWops* rw, unsigned int flags);

// Textures from SDL surfaces of w x h with grid (sx, sy). The surface must not be
// used by the caller afterwards when free_surface is set.
glTexture* gl_loadImagePad(const char* name, SDL_Surface* surface, unsigned int flags, int w, int h, int sx,
                           int sy, int free_surface);
glTexture* gl_loadImagePadTrans(const char* name, SDL_Surface* surface, SDL_RWops* rw, unsigned int flags, int w,
                                int h, int sx, int sy, int free_surface);

// Texture of w x h RGBA floats, first row at the bottom (texture coordinate 0).
glTexture* gl_loadImageData(const float* data, int w, int h, int sx, int sy, const char* name);

// Uploads a surface into a new GL texture and returns its name.
GLuint gl_loadSurface(SDL_Surface* surface, unsigned int flags, int free_surface);
// Creates and binds a GL texture with the program's sampling parameters.
GLuint gl_texParameters(unsigned int flags);

// Another share of a cached texture (null for null or an uncached texture).
glTexture* gl_dupTexture(const glTexture* texture);
// Releases one share; the last one destroys the texture. Null is ignored.
void gl_freeTexture(glTexture* texture);

// Decoding ahead on the thread pool, for loaders that read many image files: name
// each file with gl_texPrefetch as soon as its path is known; its reading and decoding
// run on the pool while the loader goes on, and the next gl_newImage, gl_newSprite or
// gl_loadNewImage of that path takes the decoded image (waiting for it when it is not
// ready yet) instead of decoding it again. Uploads, cache entries, collision bitmaps
// and warnings stay on the main thread in the loader's own order, so the result is that
// of loading one file after another. A path already cached or already named is skipped.
// gl_texPrefetchEnd, at the end of the loader, waits for what still runs and drops
// what was never asked for. From the main thread, except read-aheads' naming. With TEX_FLAG_MIPMAPS in
// `flags` (the flags the image will be loaded with) the job also makes the mipmap
// levels, so that the upload only hands them over; with TEX_FLAG_COLLISION it also
// digests the file, which names its cached collision bitmap.
void gl_texPrefetch(const char* path, unsigned int flags = 0);
void gl_texPrefetchEnd(void);
// Images named off the main thread (xml_readAheadBegin's jobs) outlive the loaders'
// gl_texPrefetchEnd; this waits for and drops those never asked for. Main thread.
void gl_texPrefetchEndAhead(void);
// For a loader that needs the pixels of a file itself (not a texture of it): the
// decoded image of a prefetched path (the caller frees it) and the file's bytes.
// False when the path was not named or could not be read or decoded; the loader
// then reads the file the usual way, which warns as always.
bool gl_texTakeDecoded(const char* path, SDL_Surface** surface, std::vector<uint8_t>* bytes);

// Number of holders of a cached texture, -1 when it is not in the cache.
int gl_texCacheUses(const glTexture* texture);
