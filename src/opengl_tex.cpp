// Textures, sprite sheets and the texture cache. Images of the data pack are decoded
// once and shared through the texture cache by (name, sprite grid) with a use count;
// collision bitmaps are computed once per image content and kept on disk under
// "collisions/" of the cache directory, named by the MD5 of the image file.
#include "opengl_tex.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

#include <physfs.h>

#include <SDL2/SDL_image.h>

#include "heap.hpp"
#include "log.hpp"
#include "md5.hpp"
#include "opengl.hpp"
#include "physfsrwops.hpp"
#include "threadpool.hpp"
#include "vfile.hpp"

// One cache entry: a texture shared by `used` holders under its name and grid.
struct TextureCacheEntry {
   glTexture* tex; // owned by the cache while entered
   int used;
   int sx, sy;
   std::string name; // the name it was entered under
};

// Hashing by name and by texture keeps every lookup, share and release at a
// constant cost however many textures are loaded (a bar of thousands of
// portraits takes and releases shares by the thousand on each rebuild). The
// entries of one name stay in the order they were made, so a lookup by name
// and grid takes the oldest, as it always did. Made once and never destroyed:
// textures may still be released while the program's statics go away.
struct TextureCache {
   std::unordered_map<const glTexture*, TextureCacheEntry> byTex;
   std::unordered_map<std::string, std::vector<TextureCacheEntry*>> byName;
};

static TextureCache& tex_cache(void) {
   static TextureCache* cache = new TextureCache;
   return *cache;
}

glTexture::~glTexture() {
   if (texture != 0)
      glDeleteTextures(1, &texture);
}

static TextureCacheEntry* tex_cacheFind(const char* name, int sx, int sy) {
   TextureCache& c = tex_cache();
   auto it = c.byName.find(name);
   if (it == c.byName.end())
      return nullptr;
   for (TextureCacheEntry* e : it->second)
      if (e->sx == sx && e->sy == sy)
         return e;
   return nullptr;
}

static TextureCacheEntry* tex_cacheFindTex(const glTexture* tex) {
   TextureCache& c = tex_cache();
   auto it = c.byTex.find(tex);
   return it == c.byTex.end() ? nullptr : &it->second;
}

static void tex_cacheAdd(glTexture* tex, int sx, int sy) {
   TextureCache& c = tex_cache();
   TextureCacheEntry* e = &c.byTex.emplace(tex, TextureCacheEntry{tex, 1, sx, sy, tex->name}).first->second;
   c.byName[e->name].push_back(e);
}

// Takes the entry out of the cache and destroys its texture.
static void tex_cacheRemove(TextureCacheEntry* e) {
   TextureCache& c = tex_cache();
   auto it = c.byName.find(e->name);
   if (it != c.byName.end()) {
      std::vector<TextureCacheEntry*>& v = it->second;
      v.erase(std::find(v.begin(), v.end(), e));
      if (v.empty())
         c.byName.erase(it);
   }
   glTexture* tex = e->tex;
   c.byTex.erase(tex);
   delete tex;
}

// A cache hit for (name, sx, sy) with its use count raised, or null.
static glTexture* tex_cacheUse(const char* name, int sx, int sy) {
   if (name == nullptr)
      return nullptr;
   TextureCacheEntry* e = tex_cacheFind(name, sx, sy);
   if (e == nullptr)
      return nullptr;
   e->used++;
   return e->tex;
}

static void tex_setGrid(glTexture* t, double w, double h, double sx, double sy) {
   t->w = w;
   t->h = h;
   t->sx = sx;
   t->sy = sy;
   t->cell_w = w / sx;
   t->cell_h = h / sy;
   t->cell_rel_w = t->cell_w / w;
   t->cell_rel_h = t->cell_h / h;
}

int gl_texCacheUses(const glTexture* texture) {
   const TextureCacheEntry* e = tex_cacheFindTex(texture);
   return (e == nullptr) ? -1 : e->used;
}

// The upload and the collision pass read pixels as R, G, B (, A) bytes in that order.
// Paletted, greyscale, colour-keyed and other packed layouts are converted to RGBA
// first, so that they keep their colours and transparency and are never read with
// the wrong pixel size. Returns the surface to use and updates *free_surface.
static SDL_Surface* tex_toRGBA(SDL_Surface* surface, int* free_surface) {
   Uint32 fmt = surface->format->format;
   if ((fmt == SDL_PIXELFORMAT_RGBA32 || fmt == SDL_PIXELFORMAT_RGB24) && !SDL_HasColorKey(surface))
      return surface;
   SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
   if (conv == nullptr) {
      WARN(_("Unable to convert surface to RGBA: %s"), SDL_GetError());
      return surface;
   }
   if (*free_surface)
      SDL_FreeSurface(surface);
   *free_surface = 1;
   return conv;
}

GLuint gl_texParameters(unsigned int flags) {
   GLuint tex;
   glGenTextures(1, &tex);
   glBindTexture(GL_TEXTURE_2D, tex);
   // Pixel-exact drawing only when nothing is scaled; anything else needs filtering.
   GLint filter = (gl_screen.scale != 1.0 || (flags & TEX_FLAG_MIPMAPS)) ? GL_LINEAR : GL_NEAREST;
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
   return tex;
}

/*
 * Mipmap levels made on the thread pool. A mipmapped image decoded ahead gets its
 * levels below the first made by the job that decoded it (an average of each 2 x 2
 * block in linear light, as the driver's own generation does for sRGB textures); the
 * main thread then only uploads them. The levels wait in tex_pendingLevels for the
 * one upload of the surface they were made from: the next gl_loadSurface takes them
 * when its surface is that one and drops them in any case, so they never outlive the
 * surface or reach another texture.
 */

struct TexLevels {
   const SDL_Surface* surface = nullptr;       // the image they were made from
   std::vector<std::vector<uint8_t>> pixels;  // levels 1.., rows packed, the surface's pixel size
   std::vector<int> w, h;
};

static TexLevels tex_pendingLevels;

// The digest of a collision image decoded ahead, made by its decoding job, for the
// one gl_loadImagePadTrans of that surface; any upload drops it, so it never reaches
// another image.
struct TexDigest {
   const SDL_Surface* surface = nullptr;
   std::string hex;
};
static TexDigest tex_pendingDigest;

// Levels up to this one are kept: the texture's maximum level.
#define TEX_MAX_LEVEL 9

// sRGB bytes to linear light in 16 bits, and back (rounded to the nearest byte).
struct TexSrgbTables {
   uint16_t to_linear[256];
   uint8_t to_srgb[65536];
   TexSrgbTables() {
      for (int i = 0; i < 256; i++) {
         double c = i / 255.;
         double l = (c <= 0.04045) ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
         to_linear[i] = static_cast<uint16_t>(std::lround(l * 65535.));
      }
      for (int i = 0; i < 65536; i++) {
         double l = i / 65535.;
         double c = (l <= 0.0031308) ? l * 12.92 : 1.055 * std::pow(l, 1. / 2.4) - 0.055;
         to_srgb[i] = static_cast<uint8_t>(std::lround(std::min(1., std::max(0., c)) * 255.));
      }
   }
};

static const TexSrgbTables& tex_srgb(void) {
   static const TexSrgbTables tables;  // made once, by whichever thread asks first
   return tables;
}

// The levels below the first of an RGBA32 or RGB24 surface, down to 1 x 1 or the
// maximum level. Colour channels are averaged in linear light, alpha as it is.
// False when there is no memory for them.
static bool tex_makeLevels(const SDL_Surface* s, TexLevels* out) {
   const TexSrgbTables& t = tex_srgb();
   const int bpp = s->format->BytesPerPixel;
   int w = s->w, h = s->h;
   const uint8_t* src = static_cast<const uint8_t*>(s->pixels);
   size_t pitch = static_cast<size_t>(s->pitch);
   try {
      for (int level = 1; level <= TEX_MAX_LEVEL && (w > 1 || h > 1); level++) {
         int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
         std::vector<uint8_t> dst(static_cast<size_t>(dw) * static_cast<size_t>(dh) * static_cast<size_t>(bpp));
         uint8_t* d = dst.data();
         for (int y = 0; y < dh; y++) {
            const uint8_t* r0 = src + static_cast<size_t>(std::min(2 * y, h - 1)) * pitch;
            const uint8_t* r1 = src + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * pitch;
            for (int x = 0; x < dw; x++) {
               size_t x0 = static_cast<size_t>(std::min(2 * x, w - 1)) * bpp;
               size_t x1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * bpp;
               for (int c = 0; c < 3; c++) {
                  uint32_t sum = t.to_linear[r0[x0 + c]] + t.to_linear[r0[x1 + c]] + t.to_linear[r1[x0 + c]] +
                                 t.to_linear[r1[x1 + c]];
                  *d++ = t.to_srgb[(sum + 2) / 4];
               }
               if (bpp == 4)
                  *d++ = static_cast<uint8_t>((r0[x0 + 3] + r0[x1 + 3] + r1[x0 + 3] + r1[x1 + 3] + 2) / 4);
            }
         }
         out->pixels.push_back(std::move(dst));
         out->w.push_back(dw);
         out->h.push_back(dh);
         src = out->pixels.back().data();
         pitch = static_cast<size_t>(dw) * static_cast<size_t>(bpp);
         w = dw;
         h = dh;
      }
   } catch (const std::bad_alloc&) {
      return false;
   }
   out->surface = s;
   return true;
}

// Whether the job can make the levels of this surface itself: the layouts
// gl_loadSurface uploads without converting them.
static bool tex_canMakeLevels(const SDL_Surface* s) {
   Uint32 fmt = s->format->format;
   return (fmt == SDL_PIXELFORMAT_RGBA32 || fmt == SDL_PIXELFORMAT_RGB24) && !SDL_HasColorKey(const_cast<SDL_Surface*>(s));
}

GLuint gl_loadSurface(SDL_Surface* surface, unsigned int flags, int free_surface) {
   // Levels made ahead serve this upload only when they were made from this surface.
   TexLevels levels = std::move(tex_pendingLevels);
   tex_pendingLevels = TexLevels{};
   tex_pendingDigest = TexDigest{};  // its gl_loadImagePadTrans took it already, or never will
   bool made = (flags & TEX_FLAG_MIPMAPS) && levels.surface == surface && !levels.pixels.empty();

   surface = tex_toRGBA(surface, &free_surface);
   // An image not decoded ahead gets its levels here: the driver's own generation
   // renders them, which costs far more than averaging on the processor (on a
   // software renderer it first compiles a program for it).
   if ((flags & TEX_FLAG_MIPMAPS) && !made && tex_canMakeLevels(surface)) {
      levels = TexLevels{};
      made = tex_makeLevels(surface, &levels) && !levels.pixels.empty();
   }
   GLuint tex = gl_texParameters(flags);

   SDL_LockSurface(surface);
   int pitch = surface->pitch;
   int align = (pitch > 0) ? (pitch & -pitch) : 1;
   if (align > 8)
      align = 8;
   glPixelStorei(GL_UNPACK_ALIGNMENT, align);
   GLenum format = (surface->format->Amask != 0) ? GL_RGBA : GL_RGB;
   GLint min_filter = 0;
   if (made) {
      // With a mipmapped filter while the first level is given, the driver can make
      // room for the whole chain at once instead of moving the texture when the
      // next level comes; the filter set above is put back after.
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
   }
   glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB_ALPHA, surface->w, surface->h, 0, format, GL_UNSIGNED_BYTE,
                surface->pixels);
   SDL_UnlockSurface(surface);

   if (flags & TEX_FLAG_MIPMAPS) {
      if (GLAD_GL_ARB_texture_filter_anisotropic) {
         GLfloat aniso = 0.f;
         glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &aniso);
         glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, aniso);
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, TEX_MAX_LEVEL);
      if (made) {
         // Rows of the levels are packed: byte alignment serves every width.
         glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
         for (size_t i = 0; i < levels.pixels.size(); i++)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_SRGB_ALPHA, levels.w[i], levels.h[i], 0,
                         format, GL_UNSIGNED_BYTE, levels.pixels[i].data());
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
      } else
         glGenerateMipmap(GL_TEXTURE_2D);
   }

   if (free_surface)
      SDL_FreeSurface(surface);
   return tex;
}

glTexture* gl_loadImagePad(const char* name, SDL_Surface* surface, unsigned int flags, int w, int h, int sx, int sy,
                           int free_surface) {
   if (!(flags & TEX_FLAG_NOLOOKUP)) {
      glTexture* hit = tex_cacheUse(name, sx, sy);
      if (hit != nullptr) {
         if (free_surface)
            SDL_FreeSurface(surface);
         return hit;
      }
   }
   if (flags & TEX_FLAG_COLLISION)
      return gl_loadImagePadTrans(name, surface, nullptr, flags, w, h, sx, sy, free_surface);

   glTexture* t = new glTexture;
   tex_setGrid(t, w, h, sx, sy);
   t->texture = gl_loadSurface(surface, flags, free_surface);
   t->flags = static_cast<uint8_t>(flags);
   if (name != nullptr) {
      t->name = name;
      tex_cacheAdd(t, sx, sy);
   }
   return t;
}

// Builds the collision bitmap of a w x h region of the surface: bit k = y * w + x
// (y from the top row), least significant bit first, set where the pixel's alpha
// reaches a tenth of full scale. Pixels outside the surface count as transparent.
// Returns false (after a warning) when there is no memory for the bitmap.
static bool SDL_MapTrans(SDL_Surface* s, int w, int h, std::vector<uint8_t>& bitmap) {
   if (w < 0)
      w = s->w;
   if (h < 0)
      h = s->h;
   size_t n = (static_cast<size_t>(w) * static_cast<size_t>(h) + 7) / 8;
   try {
      bitmap.assign(n, 0);
   } catch (const std::bad_alloc&) {
      WARN(_("Out of Memory"));
      return false;
   }
   const SDL_PixelFormat* fmt = s->format;
   Uint32 amask = fmt->Amask;
   Uint32 threshold = static_cast<Uint32>(std::floor(static_cast<double>(amask) * 0.1));
   int bpp = fmt->BytesPerPixel;
   int rw = (w < s->w) ? w : s->w;
   int rh = (h < s->h) ? h : s->h;

   SDL_LockSurface(s);
   const Uint8* pixels = static_cast<const Uint8*>(s->pixels);
   for (int y = 0; y < rh; y++) {
      const Uint8* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
      for (int x = 0; x < rw; x++) {
         const Uint8* p = row + static_cast<size_t>(x) * static_cast<size_t>(bpp);
         Uint32 v;
         switch (bpp) {
            case 1:
               v = *p;
               break;
            case 2: {
               Uint16 u;
               memcpy(&u, p, 2);
               v = u;
               break;
            }
            case 3:
               v = static_cast<Uint32>(p[0]) | (static_cast<Uint32>(p[1]) << 8) | (static_cast<Uint32>(p[2]) << 16);
               break;
            case 4:
               memcpy(&v, p, 4);
               break;
            default:
               v = 0;
               break;
         }
         if ((v & amask) >= threshold) {
            size_t k = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            bitmap[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
         }
      }
   }
   SDL_UnlockSurface(s);
   return true;
}

// The MD5 of a file's bytes in hex: the name of its cached collision bitmap.
static void tex_digestHex(const uint8_t* data, size_t n, char hex[33]) {
   md5_state_t md5;
   uint8_t digest[16];
   md5_init(&md5);
   // md5_append takes an int count; feed large files in pieces.
   for (size_t off = 0; off < n;) {
      size_t chunk = n - off;
      if (chunk > (1u << 30))
         chunk = 1u << 30;
      md5_append(&md5, data + off, static_cast<int>(chunk));
      off += chunk;
   }
   md5_finish(&md5, digest);
   for (int i = 0; i < 16; i++)
      snprintf(&hex[2 * i], 3, "%02x", digest[i]);
}

// Path of the cached bitmap of the image file behind rw: the MD5 of its bytes in hex.
// False (after a warning) when the file cannot be read for its digest.
static bool tex_collisionCachePath(SDL_RWops* rw, char* path, size_t size) {
   Sint64 len = SDL_RWseek(rw, 0, RW_SEEK_END);
   if (len < 0 || SDL_RWseek(rw, 0, RW_SEEK_SET) < 0)
      return false;
   // Every byte is read over: no need to zero the buffer first.
   size_t n = static_cast<size_t>(len);
   std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[n > 0 ? n : 1]);
   if (data == nullptr) {
      WARN(_("Out of Memory"));
      return false;
   }
   if (len > 0 && SDL_RWread(rw, data.get(), n, 1) != 1)
      return false;
   char hex[33];
   tex_digestHex(data.get(), n, hex);
   snprintf(path, size, "%scollisions/%s", vfile_cachePath(), hex);
   return true;
}

glTexture* gl_loadImagePadTrans(const char* name, SDL_Surface* surface, SDL_RWops* rw, unsigned int flags, int w,
                                int h, int sx, int sy, int free_surface) {
   TexDigest pre = std::move(tex_pendingDigest);
   tex_pendingDigest = TexDigest{};
   bool have_digest = pre.surface == surface && !pre.hex.empty();
   if (!(flags & TEX_FLAG_NOLOOKUP)) {
      glTexture* hit = tex_cacheUse(name, sx, sy);
      if (hit != nullptr) {
         if (free_surface)
            SDL_FreeSurface(surface);
         return hit;
      }
   }
   flags &= ~TEX_FLAG_COLLISION;
   surface = tex_toRGBA(surface, &free_surface);
   int bw = (w < 0) ? surface->w : w;
   int bh = (h < 0) ? surface->h : h;
   size_t expected = (static_cast<size_t>(bw) * static_cast<size_t>(bh) + 7) / 8;

   char cachefile[1024];
   bool writecache = false;
   if (rw != nullptr) {
      bool named = have_digest;
      if (named)
         snprintf(cachefile, sizeof(cachefile), "%scollisions/%s", vfile_cachePath(), pre.hex.c_str());
      else
         named = tex_collisionCachePath(rw, cachefile, sizeof(cachefile));
      if (named) {
         struct stat st;
         if (stat(cachefile, &st) != 0)
            writecache = true; // not cached yet
         else {
            size_t got = 0;
            char* buf = vfile_readFile(&got, cachefile);
            if (buf != nullptr && got == expected) {
               glTexture* t = gl_loadImagePad(name, surface, flags, w, h, sx, sy, free_surface);
               t->collision.assign(reinterpret_cast<uint8_t*>(buf), reinterpret_cast<uint8_t*>(buf) + got);
               free(buf);
               return t;
            }
            // A file of the wrong length is stale: recompute and replace it. One that
            // cannot be read is left alone.
            writecache = (buf != nullptr);
            free(buf);
         }
      }
   } else
      WARN(_("Texture '%s' has no RWops"), (name != nullptr) ? name : "");

   std::vector<uint8_t> bitmap;
   bool have = SDL_MapTrans(surface, w, h, bitmap);
   if (have && writecache) {
      char dir[1024];
      snprintf(dir, sizeof(dir), "%scollisions/", vfile_cachePath());
      if (vfile_dirMakeExist(dir) == 0)
         vfile_writeFile(reinterpret_cast<const char*>(bitmap.data()), bitmap.size(), cachefile);
   }

   glTexture* t = gl_loadImagePad(name, surface, flags, w, h, sx, sy, free_surface);
   if (have)
      t->collision = std::move(bitmap);
   return t;
}

glTexture* gl_loadImageData(const float* data, int w, int h, int sx, int sy, const char* name) {
   glTexture* t = new glTexture;
   tex_setGrid(t, w, h, sx, sy);
   t->flags = 0;
   t->texture = gl_texParameters(0);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB_ALPHA, w, h, 0, GL_RGBA, GL_FLOAT, data);
   glBindTexture(GL_TEXTURE_2D, 0);
   if (name != nullptr) {
      t->name = name;
      tex_cacheAdd(t, sx, sy);
   }
   return t;
}

glTexture* gl_loadNewImageRWops(const char* name, SDL_RWops* rw, unsigned int flags) {
   if (name == nullptr)
      name = _("unknown");
   SDL_Surface* surface = IMG_Load_RW(rw, 0);
   if (surface == nullptr) {
      WARN(_("Unable to load image '%s'."), name);
      return nullptr;
   }
   if (flags & TEX_FLAG_COLLISION)
      return gl_loadImagePadTrans(name, surface, rw, flags | TEX_FLAG_FILE, surface->w, surface->h, 1, 1, 1);
   return gl_loadImagePad(name, surface, flags | TEX_FLAG_FILE, surface->w, surface->h, 1, 1, 1);
}

static glTexture* tex_takePrefetched(const char* path, unsigned int flags, bool* found);

glTexture* gl_loadNewImage(const char* path, unsigned int flags) {
   if (path == nullptr) {
      WARN(_("Trying to load image from NULL path."));
      return nullptr;
   }
   bool prefetched = false;
   glTexture* t = tex_takePrefetched(path, flags, &prefetched);
   if (prefetched)
      return t;
   SDL_RWops* rw = PHYSFSRWOPS_openRead(path);
   if (rw == nullptr) {
      WARN(_("Failed to load surface '%s' from vdata."), path);
      return nullptr;
   }
   t = gl_loadNewImageRWops(path, rw, flags);
   SDL_RWclose(rw);
   return t;
}

glTexture* gl_newImage(const char* path, unsigned int flags) {
   glTexture* hit = tex_cacheUse(path, 1, 1);
   if (hit != nullptr)
      return hit;
   return gl_loadNewImage(path, flags);
}

glTexture* gl_newSprite(const char* path, int sx, int sy, unsigned int flags) {
   glTexture* hit = tex_cacheUse(path, sx, sy);
   if (hit != nullptr)
      return hit;
   glTexture* t = gl_loadNewImage(path, flags | TEX_FLAG_NOLOOKUP);
   if (t == nullptr)
      return nullptr;
   tex_setGrid(t, t->w, t->h, sx, sy);
   // The loader entered it with a 1 x 1 grid; the next request for this sheet must find it.
   TextureCacheEntry* e = tex_cacheFindTex(t);
   if (e != nullptr) {
      e->sx = sx;
      e->sy = sy;
   }
   return t;
}

glTexture* gl_dupTexture(const glTexture* texture) {
   if (texture == nullptr)
      return nullptr;
   TextureCacheEntry* e = tex_cacheFindTex(texture);
   if (e == nullptr) {
      WARN(_("Unable to duplicate texture '%s'."), texture->name.c_str());
      return nullptr;
   }
   e->used++;
   return e->tex;
}

void gl_freeTexture(glTexture* texture) {
   if (texture == nullptr)
      return;
   TextureCacheEntry* e = tex_cacheFindTex(texture);
   if (e != nullptr) {
      if (--e->used <= 0)
         tex_cacheRemove(e);
      return;
   }
   if (!texture->name.empty())
      WARN(_("Attempting to free texture '%s' not found in stack!"), texture->name.c_str());
   delete texture;
}

/*
 * Decoding ahead (gl_texPrefetch). A job reads the whole file through PhysicsFS and
 * decodes it from memory; the bytes stay with the image, since a collision bitmap is
 * cached under the digest of the file's content.
 */

struct TexPrefetch {
   enum State { PENDING, FAILED, READY };
   std::string path;
   unsigned int flags = 0;  // TEX_FLAG_MIPMAPS: the job makes the lower levels too
   std::vector<uint8_t> bytes;
   SDL_Surface* surface = nullptr;
   TexLevels levels;
   State state = PENDING;
   bool ahead = false;  // named off the main thread, by a read-ahead: kept past gl_texPrefetchEnd
   std::string digest;  // with TEX_FLAG_COLLISION: the file's MD5 in hex, for the bitmap cache
   std::mutex lock;
   std::condition_variable done;

   ~TexPrefetch() {
      if (surface != nullptr)
         SDL_FreeSurface(surface);
   }
};

// Named and not yet taken, in order; each job holds its own share of its entry.
// Read-aheads name images from pool threads: the list is guarded.
static std::vector<std::shared_ptr<TexPrefetch>> tex_prefetched;
static std::mutex tex_prefetchedLock;
static const std::thread::id tex_mainThread = std::this_thread::get_id();

static int tex_prefetchJob(void* data) {
   std::unique_ptr<std::shared_ptr<TexPrefetch>> share(static_cast<std::shared_ptr<TexPrefetch>*>(data));
   TexPrefetch& p = **share;
   TexPrefetch::State state = TexPrefetch::FAILED;
   std::vector<uint8_t> bytes;
   SDL_Surface* surface = nullptr;
   TexLevels levels;
   std::string digest;
   if (PHYSFS_File* f = PHYSFS_openRead(p.path.c_str())) {
      PHYSFS_sint64 len = PHYSFS_fileLength(f);
      bool ok = len >= 0 && len <= INT_MAX;
      if (ok) {
         bytes.resize(static_cast<size_t>(len));
         ok = PHYSFS_readBytes(f, bytes.data(), static_cast<PHYSFS_uint64>(len)) == len;
      }
      PHYSFS_close(f);
      SDL_RWops* rw = ok ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
      if (rw != nullptr) {
         surface = IMG_Load_RW(rw, 1);
         if (surface != nullptr)
            state = TexPrefetch::READY;
      }
      // Without the levels (no memory, another layout) the upload makes them itself.
      if (surface != nullptr && (p.flags & TEX_FLAG_MIPMAPS) && tex_canMakeLevels(surface) &&
          !tex_makeLevels(surface, &levels))
         levels = TexLevels{};
      if (surface != nullptr && (p.flags & TEX_FLAG_COLLISION)) {
         char hex[33];
         tex_digestHex(bytes.data(), bytes.size(), hex);
         digest = hex;
      }
      // The driver keeps four bytes a pixel, and a third more for the levels.
      if (surface != nullptr) {
         size_t texel = static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4;
         heap_prepare((p.flags & TEX_FLAG_MIPMAPS) ? texel + texel / 3 : texel);
      }
   }
   std::lock_guard<std::mutex> g(p.lock);
   p.bytes = std::move(bytes);
   p.surface = surface;
   p.levels = std::move(levels);
   p.digest = std::move(digest);
   p.state = state;
   p.done.notify_all();
   return 0;
}

static bool tex_cacheHasName(const char* name) {
   return tex_cache().byName.count(name) != 0;
}

void gl_texPrefetch(const char* path, unsigned int flags) {
   // Without a pool (tools and tests that never start one) files decode when asked for.
   if (path == nullptr || !threadpool_running())
      return;
   // The texture cache is the main thread's; off it, a path already loaded is decoded
   // once more for nothing and dropped at the end, which costs no correctness.
   bool main = std::this_thread::get_id() == tex_mainThread;
   if (main && tex_cacheHasName(path))
      return;
   std::lock_guard<std::mutex> g(tex_prefetchedLock);
   for (const auto& p : tex_prefetched)
      if (p->path == path)
         return;
   // Image formats start their decoders on first use; do that here, not on two
   // workers at once.
   static bool img_ready = false;
   if (!img_ready) {
      IMG_Init(IMG_INIT_PNG | IMG_INIT_WEBP);
      img_ready = true;
   }
   auto entry = std::make_shared<TexPrefetch>();
   entry->path = path;
   entry->flags = flags;
   entry->ahead = !main;
   auto* share = new std::shared_ptr<TexPrefetch>(entry);
   if (threadpool_submit(tex_prefetchJob, share) != 0) {
      delete share;  // the file is decoded when it is asked for
      return;
   }
   tex_prefetched.push_back(std::move(entry));
}

// The texture of path when it was prefetched and decoded (*found set), else nothing
// (*found clear): a file that could not be read or decoded goes the usual way, which
// warns as always.
static glTexture* tex_takePrefetched(const char* path, unsigned int flags, bool* found) {
   SDL_Surface* surface;
   std::vector<uint8_t> bytes;
   *found = gl_texTakeDecoded(path, &surface, &bytes);
   if (!*found)
      return nullptr;
   if (flags & TEX_FLAG_COLLISION) {
      SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
      glTexture* t = gl_loadImagePadTrans(path, surface, rw, flags | TEX_FLAG_FILE, surface->w, surface->h, 1, 1, 1);
      if (rw != nullptr)
         SDL_RWclose(rw);
      return t;
   }
   return gl_loadImagePad(path, surface, flags | TEX_FLAG_FILE, surface->w, surface->h, 1, 1, 1);
}

bool gl_texTakeDecoded(const char* path, SDL_Surface** surface, std::vector<uint8_t>* bytes) {
   *surface = nullptr;
   std::shared_ptr<TexPrefetch> entry;
   {
      std::lock_guard<std::mutex> g(tex_prefetchedLock);
      for (auto it = tex_prefetched.begin(); it != tex_prefetched.end(); ++it)
         if ((*it)->path == path) {
            entry = *it;
            tex_prefetched.erase(it);
            break;
         }
   }
   if (entry == nullptr)
      return false;
   std::unique_lock<std::mutex> g(entry->lock);
   entry->done.wait(g, [&] { return entry->state != TexPrefetch::PENDING; });
   if (entry->state != TexPrefetch::READY)
      return false;
   *surface = entry->surface;
   entry->surface = nullptr;
   *bytes = std::move(entry->bytes);
   // For the upload of this surface, which comes next when it is mipmapped, and
   // its collision bitmap.
   tex_pendingLevels = std::move(entry->levels);
   tex_pendingDigest = TexDigest{*surface, std::move(entry->digest)};
   return true;
}

// Drops the named entries read-aheads named (ahead) or the others, once their jobs are done.
static void tex_prefetchDrop(bool ahead) {
   std::vector<std::shared_ptr<TexPrefetch>> gone;
   {
      std::lock_guard<std::mutex> g(tex_prefetchedLock);
      auto keep = std::stable_partition(tex_prefetched.begin(), tex_prefetched.end(),
                                        [ahead](const auto& e) { return e->ahead != ahead; });
      gone.assign(keep, tex_prefetched.end());
      tex_prefetched.erase(keep, tex_prefetched.end());
   }
   for (const auto& entry : gone) {
      std::unique_lock<std::mutex> g(entry->lock);
      entry->done.wait(g, [&] { return entry->state != TexPrefetch::PENDING; });
   }
}

void gl_texPrefetchEnd(void) {
   tex_pendingLevels = TexLevels{};
   tex_pendingDigest = TexDigest{};
   tex_prefetchDrop(false);
}

void gl_texPrefetchEndAhead(void) {
   tex_prefetchDrop(true);
}
