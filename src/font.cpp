// Fonts: stashes, the glyph cache, one-line printing with colour escapes, and
// wrapped text (see font.hpp). Glyphs are rasterised 55/h times larger than
// nominal so one fixed raster size serves every font size; drawing scales back.
#include "font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <linebreak.h>
#include <physfs.h>

#include FT_GLYPH_H

#include "array.hpp"
#include "distance_field.hpp"
#include "log.hpp"
#include "shaders.hpp"
#include "threadpool.hpp"
#include "vdata.hpp"

#define FONT_RASTER 55        // glyph raster size in raster units per em
#define FONT_ATLAS_SIZE 1024  // atlas textures are square
#define FONT_MAX_GLYPHS 16384 // first vertex is 16-bit: 4 vertices per glyph
#define FONT_PATH_MAX 260     // file paths are cut to 259 characters
#define FONT_FMT_MAX 1024     // formatted prints are cut to 1023 characters

glFontStash* avail_fonts = nullptr;
glFont gl_defFont = {0, 0};
glFont gl_smallFont = {0, 0};
glFont gl_defFontMono = {0, 0};

const glColour* font_lastCol = nullptr;
int font_restoreLast = 0;

static FT_Library font_library = nullptr;
static int font_library_refs = 0;

// Pen and kerning memory shared by drawing, measuring and line breaking.
static gl_Matrix4 font_projection_mat;
static uint32_t prev_glyph_index = 0;
static int prev_glyph_ft_index = 0;
static void font_lookupCachesClear(void);

static void font_streamFree(void);  // the drawing's vertex buffer, freed with the last font

/* ---------------------------------------------------------------- helpers */

// Decodes the UTF-8 character at *i (a lead byte and the continuation bytes after
// it) and moves past it; 0 at the end of the text, without moving.
static uint32_t font_nextChar(const char* s, int* i) {
   const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
   unsigned char c = u[*i];
   if (c == 0)
      return 0;
   (*i)++;
   uint32_t cp;
   int extra;
   if (c < 0x80) {
      cp = c;
      extra = 0;
   } else if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
   } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
   } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
   } else {
      cp = c;  // stray continuation byte: taken as it is
      extra = 0;
   }
   for (int k = 0; k < extra && (u[*i] & 0xC0) == 0x80; k++) {
      cp = (cp << 6) | (u[*i] & 0x3F);
      (*i)++;
   }
   return cp;
}

// Rounds to the nearest whole number, halves away from zero.
static int font_round(double x) {
   return static_cast<int>(lround(x));
}

glFontStash* gl_fontGetStash(const glFont* font) {
   if (font == nullptr)
      font = &gl_defFont;
   if (font->id < 0 || font->id >= array_size(avail_fonts) || avail_fonts[font->id].fname == nullptr)
      return nullptr;
   return &avail_fonts[font->id];
}

static void font_fileRelease(glFontFileBuf* fbuf) {
   if (--fbuf->refcount > 0)
      return;
   free(fbuf->path);
   free(fbuf->data);
   delete fbuf;
}

/* ---------------------------------------------------------- reading ahead */

// A font file read on the thread pool (gl_fontPrefetchFiles) and not yet taken.
struct FontFilePrefetch {
   std::string path;
   char* data = nullptr;  // null when the file could not be read
   size_t size = 0;
   bool pending = true;
   std::mutex lock;
   std::condition_variable done;

   ~FontFilePrefetch() { free(data); }
};
static std::vector<std::shared_ptr<FontFilePrefetch>> font_prefetched;

static int font_fileJob(void* data) {
   std::unique_ptr<std::shared_ptr<FontFilePrefetch>> share(static_cast<std::shared_ptr<FontFilePrefetch>*>(data));
   FontFilePrefetch& p = **share;
   // Quietly: a file that cannot be read here is read again when it is opened, and
   // that read warns, in order, on the main thread.
   size_t size = 0;
   char* bytes = nullptr;
   if (PHYSFS_File* f = PHYSFS_openRead(p.path.c_str())) {
      PHYSFS_sint64 len = PHYSFS_fileLength(f);
      if (len >= 0 && (bytes = static_cast<char*>(malloc(static_cast<size_t>(len) + 1))) != nullptr) {
         if (PHYSFS_readBytes(f, bytes, static_cast<PHYSFS_uint64>(len)) == len) {
            bytes[len] = '\0';
            size = static_cast<size_t>(len);
         } else {
            free(bytes);
            bytes = nullptr;
         }
      }
      PHYSFS_close(f);
   }
   std::lock_guard<std::mutex> g(p.lock);
   p.data = bytes;
   p.size = size;
   p.pending = false;
   p.done.notify_all();
   return 0;
}

void gl_fontPrefetchFiles(const char* fname, const char* prefix) {
   if (fname == nullptr || !threadpool_running())
      return;
   if (prefix == nullptr)
      prefix = "";
   for (const char* s = fname;;) {
      const char* comma = strchr(s, ',');
      size_t len = comma ? static_cast<size_t>(comma - s) : strlen(s);
      char path[FONT_PATH_MAX];
      snprintf(path, sizeof(path), "%s%.*s", prefix, static_cast<int>(len), s);
      bool named = std::any_of(font_prefetched.begin(), font_prefetched.end(),
                               [&](const auto& p) { return p->path == path; });
      if (!named) {
         auto entry = std::make_shared<FontFilePrefetch>();
         entry->path = path;
         auto* share = new std::shared_ptr<FontFilePrefetch>(entry);
         if (threadpool_submit(font_fileJob, share) == 0)
            font_prefetched.push_back(std::move(entry));
         else
            delete share;
      }
      if (comma == nullptr)
         break;
      s = comma + 1;
   }
}

// The bytes of a file read ahead (the caller frees them), or null when it was not
// named or could not be read: the caller then reads it, warning as always.
static char* font_takePrefetched(const char* path, size_t* size) {
   for (auto it = font_prefetched.begin(); it != font_prefetched.end(); ++it) {
      if ((*it)->path != path)
         continue;
      std::shared_ptr<FontFilePrefetch> entry = *it;
      font_prefetched.erase(it);
      std::unique_lock<std::mutex> g(entry->lock);
      entry->done.wait(g, [&] { return !entry->pending; });
      char* data = entry->data;
      entry->data = nullptr;
      *size = entry->size;
      return data;
   }
   return nullptr;
}

void gl_fontPrefetchFilesEnd(void) {
   for (const auto& entry : font_prefetched) {
      std::unique_lock<std::mutex> g(entry->lock);
      entry->done.wait(g, [&] { return !entry->pending; });
   }
   font_prefetched.clear();
}

/* ---------------------------------------------------------------- stashes */

int gl_fontstashAddFallback(glFontStash* stsh, const char* path, unsigned int h) {
   // Share the file buffer of any face already opened from this path.
   glFontFileBuf* fbuf = nullptr;
   for (int i = 0; i < array_size(avail_fonts) && fbuf == nullptr; i++) {
      glFontStash* s = &avail_fonts[i];
      for (int j = 0; j < array_size(s->ft); j++) {
         if (strcmp(s->ft[j].file->path, path) == 0) {
            fbuf = s->ft[j].file;
            break;
         }
      }
   }
   if (fbuf != nullptr) {
      fbuf->refcount++;
   } else {
      size_t size = 0;
      char* data = font_takePrefetched(path, &size);
      if (data == nullptr)
         data = vdata_read(path, &size);
      if (data == nullptr) {
         WARN(_("Unable to read font: %s"), path);
         return -1;
      }
      fbuf = new glFontFileBuf{strdup(path), 1, data, size};
   }

   FT_Face face;
   if (FT_New_Memory_Face(font_library, reinterpret_cast<const FT_Byte*>(fbuf->data),
                          static_cast<FT_Long>(fbuf->size), 0, &face)) {
      WARN(_("FT_New_Memory_Face failed loading library from %s"), path);
      font_fileRelease(fbuf);
      return -1;
   }

   if (FT_IS_SCALABLE(face)) {
      if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(h) * 64, 96, 96))
         WARN(_("FT_Set_Char_Size failed."));
      FT_Matrix scale;
      scale.xx = scale.yy = static_cast<FT_Fixed>(0x370000 / h);  // 16.16 fixed point 55/h
      scale.xy = scale.yx = 0;
      FT_Set_Transform(face, &scale, nullptr);
   } else {
      WARN(_("Font isn't resizable!"));
   }
   if (FT_Select_Charmap(face, FT_ENCODING_UNICODE))
      WARN(_("FT_Select_Charmap failed to change character mapping."));

   array_push_back(&stsh->ft, glFontFace{fbuf, face});
   return 0;
}

// Opens one face per entry of a comma-separated list (prefix + entry, cut to 259
// characters; blanks are kept). Returns 0 when every entry opened.
static int font_addList(glFontStash* stsh, const char* fname, const char* prefix, unsigned int h) {
   int ret = 0;
   const char* s = fname;
   for (;;) {
      const char* comma = strchr(s, ',');
      size_t len = comma ? static_cast<size_t>(comma - s) : strlen(s);
      char path[FONT_PATH_MAX];
      snprintf(path, sizeof(path), "%s%.*s", prefix, static_cast<int>(len), s);
      if (gl_fontstashAddFallback(stsh, path, h))
         ret = -1;
      if (comma == nullptr)
         break;
      s = comma + 1;
   }
   return ret;
}

int gl_fontInit(glFont* font, const char* fname, unsigned int h, const char* prefix, unsigned int flags) {
   const char* list = (fname != nullptr) ? fname : _(FONT_DEFAULT_PATH);
   // The size divides the raster scale and the glyph border.
   if (h < 1 || h > 0x370000) {
      WARN(_("Invalid font size %u for font %s."), h, list);
      return -1;
   }
   if (font_library == nullptr) {
      if (FT_Init_FreeType(&font_library)) {
         WARN(_("FT_Init_FreeType failed with font %s."), list);
         font_library = nullptr;
         return -1;
      }
   }
   if (avail_fonts == nullptr)
      avail_fonts = array_create_size<glFontStash>(1);
   if (prefix == nullptr)
      prefix = "";

   int slot = -1;
   for (int i = 0; i < array_size(avail_fonts); i++) {
      glFontStash* s = &avail_fonts[i];
      if (s->fname == nullptr) {
         slot = i;
         continue;
      }
      if (!(flags & FONT_FLAG_DONTREUSE) && strcmp(s->fname, list) == 0 && s->h == static_cast<int>(h)) {
         s->refcount++;
         font->id = i;
         font->h = static_cast<int>(h);
         return 0;
      }
   }
   if (slot < 0 || (flags & FONT_FLAG_DONTREUSE)) {
      array_grow(&avail_fonts);
      slot = array_size(avail_fonts) - 1;
   }
   glFontStash* stsh = &avail_fonts[slot];
   *stsh = glFontStash{};
   font_library_refs++;
   stsh->refcount = 1;
   stsh->fname = strdup(list);
   stsh->h = static_cast<int>(h);
   stsh->magfilter = GL_LINEAR;
   stsh->minfilter = GL_LINEAR;
   stsh->tw = stsh->th = FONT_ATLAS_SIZE;
   stsh->ft = array_create<glFontFace>();
   font->id = slot;
   font->h = static_cast<int>(h);

   font_addList(stsh, list, prefix, h);

   for (int i = 0; i < FONT_HASH_SIZE; i++)
      stsh->lut[i] = -1;
   stsh->glyphs = array_create<glGlyph>();
   stsh->tex = array_create<glGlyphAtlas>();
   stsh->mvbo = 256;
   stsh->vbo_tex_data = static_cast<float*>(calloc(8 * stsh->mvbo, sizeof(float)));
   stsh->vbo_vert_data = static_cast<int16_t*>(calloc(8 * stsh->mvbo, sizeof(int16_t)));
   return 0;
}

int gl_fontAddFallback(glFont* font, const char* fname, const char* prefix) {
   glFontStash* stsh = gl_fontGetStash(font);
   if (stsh == nullptr || fname == nullptr)
      return -1;
   return font_addList(stsh, fname, prefix ? prefix : "", static_cast<unsigned int>(stsh->h));
}

void gl_freeFont(const glFont* font) {
   glFontStash* stsh = gl_fontGetStash(font);
   if (stsh == nullptr) {
      WARN(_("Font %d is not open."), font ? font->id : gl_defFont.id);
      return;
   }
   if (--stsh->refcount > 0)
      return;

   font_lookupCachesClear();
   for (int i = 0; i < array_size(stsh->ft); i++) {
      FT_Done_Face(stsh->ft[i].face);
      font_fileRelease(stsh->ft[i].file);
   }
   array_free(stsh->ft);
   if (--font_library_refs == 0) {
      FT_Done_FreeType(font_library);
      font_library = nullptr;
      font_streamFree();
   }
   free(stsh->fname);
   for (int i = 0; i < array_size(stsh->tex); i++)
      glDeleteTextures(1, &stsh->tex[i].id);
   array_free(stsh->tex);
   array_free(stsh->glyphs);
   free(stsh->vbo_tex_data);
   free(stsh->vbo_vert_data);
   *stsh = glFontStash{};
}

/* ---------------------------------------------------------------- glyph cache */

static unsigned int font_hash(uint32_t a) {
   uint32_t h = a;
   h = h - 1 - (h << 15);
   h ^= h >> 10;
   h = h * 9;
   h ^= h >> 6;
   h = h - 1 - (h << 11);
   h ^= h >> 16;
   return h & (FONT_HASH_SIZE - 1);
}

// Finds a place for a W × H image: shelf packing, first fit over the atlases.
// Returns 0 with the atlas and shelf, or -1 when no atlas has room.
static int font_findShelf(glFontStash* stsh, int W, int H, int* atlas, int* shelf) {
   for (int a = 0; a < array_size(stsh->tex); a++) {
      glGlyphShelf* sh = stsh->tex[a].shelves;
      for (int k = 0; k < FONT_ATLAS_SHELVES; k++) {
         if (sh[k].h == 0) {
            if (H == 0) {
               if (sh[k].x + W <= stsh->tw) {
                  *atlas = a;
                  *shelf = k;
                  return 0;
               }
               continue;
            }
            int y = (k == 0) ? 0 : sh[k - 1].y + sh[k - 1].h;
            if (y + H <= stsh->th) {
               sh[k].y = y;
               sh[k].h = H;
               *atlas = a;
               *shelf = k;
               return 0;
            }
            break;  // the first empty shelf ends the search in this atlas
         }
         if (sh[k].h == H && sh[k].x + W <= stsh->tw) {
            *atlas = a;
            *shelf = k;
            return 0;
         }
      }
   }
   return -1;
}

static int font_newAtlas(glFontStash* stsh) {
   glGlyphAtlas& at = array_grow(&stsh->tex);
   at = glGlyphAtlas{};
   GLuint id;
   glGenTextures(1, &id);
   at.id = id;
   glBindTexture(GL_TEXTURE_2D, id);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, stsh->magfilter);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, stsh->minfilter);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, stsh->tw, stsh->th, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
   return array_size(stsh->tex) - 1;
}

// Rasterises, converts and uploads one glyph and appends it to the cache.
// A glyph between FreeType and the atlas: its raster with the border the distance
// field needs, then the field. Rasterising and uploading use the font's FreeType
// faces and GL; only the field (the costly part) may be made on another thread.
struct FontRaster {
   uint32_t ch = 0;
   int ft_index = 0;
   int W = 0, H = 0, b = 0;  // bordered size and border
   int L = 0, T = 0;         // bitmap offsets from the pen
   double adv = 0.;          // advance in pixels
   std::vector<unsigned char> img;  // W x H, empty for a blank glyph
   float* field = nullptr;
   double spread = 1.;

   FontRaster() = default;
   FontRaster(const FontRaster&) = delete;
   FontRaster& operator=(const FontRaster&) = delete;
   ~FontRaster() { free(field); }
};

// Renders ch with the first face that has it (else the missing glyph); false after
// a warning when FreeType fails.
static bool font_rasterChar(glFontStash* stsh, uint32_t ch, FontRaster* r) {
   int nfaces = array_size(stsh->ft);
   if (nfaces == 0) {
      WARN_IN("font_makeChar", _("Unable to load character '%#x'!"), ch);
      return false;
   }
   int ft_index = -1;
   FT_UInt glyph_index = 0;
   for (int i = 0; i < nfaces; i++) {
      glyph_index = FT_Get_Char_Index(stsh->ft[i].face, ch);
      if (glyph_index != 0) {
         ft_index = i;
         break;
      }
   }
   FT_Face face;
   if (ft_index < 0) {
      WARN_IN("font_makeChar", _("Font '%s' unicode character '%#x' not found in font! Using missing glyph."),
              stsh->ft[nfaces - 1].file->path, ch);
      ft_index = nfaces - 1;
      face = stsh->ft[0].face;
      glyph_index = 0;
   } else {
      face = stsh->ft[ft_index].face;
   }

   if (FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP)) {
      WARN_IN("font_makeChar", _("FT_Load_Glyph failed."));
      return false;
   }
   FT_GlyphSlot slot = face->glyph;
   FT_Bitmap& bm = slot->bitmap;
   if (bm.pixel_mode != FT_PIXEL_MODE_GRAY)
      WARN_IN("font_makeChar", _("Font '%s' not using FT_PIXEL_MODE_GRAY!"), stsh->ft[ft_index].file->path);

   int w = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
   r->ch = ch;
   r->ft_index = ft_index;
   r->b = 0;
   r->W = w;
   r->H = rows;
   if (bm.buffer != nullptr && w > 0 && rows > 0) {
      r->b = 274 / stsh->h + 1;
      r->W = w + 2 * r->b;
      r->H = rows + 2 * r->b;
      r->img.assign(static_cast<size_t>(r->W) * r->H, 0);
      for (int y = 0; y < rows; y++)
         memcpy(&r->img[static_cast<size_t>(y + r->b) * r->W + r->b], bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch,
                static_cast<size_t>(w));
   }
   r->L = slot->bitmap_left;
   r->T = slot->bitmap_top;
   r->adv = slot->metrics.horiAdvance / 64.;
   return true;
}

// The raster's distance field; touches nothing else, so any thread may run it.
static void font_fieldChar(FontRaster* r) {
   if (!r->img.empty())
      r->field = make_distance_mapbf(r->img.data(), static_cast<unsigned int>(r->W), static_cast<unsigned int>(r->H),
                                     &r->spread);
}

// Places the glyph in an atlas, uploads its field and adds its record and quad
// (the quad stays in memory: drawing copies it into the string's vertices).
static glGlyph* font_addChar(glFontStash* stsh, FontRaster* r) {
   uint32_t ch = r->ch;
   int W = r->W, H = r->H, b = r->b, L = r->L, T = r->T;
   if (W > stsh->tw || H > stsh->th) {
      WARN_IN("font_makeChar", _("Glyph '%#x' of font '%s' is larger than its atlas!"), ch, stsh->fname);
      return nullptr;
   }
   int atlas, shelf;
   if (font_findShelf(stsh, W, H, &atlas, &shelf)) {
      atlas = font_newAtlas(stsh);
      shelf = 0;
      stsh->tex[atlas].shelves[0] = glGlyphShelf{0, 0, H};
   }
   glGlyphShelf& sh = stsh->tex[atlas].shelves[shelf];
   int tx = sh.x, ty = sh.y;
   if (W > 0 && H > 0) {
      glBindTexture(GL_TEXTURE_2D, stsh->tex[atlas].id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, tx, ty, W, H, GL_RED, GL_FLOAT, r->field);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
   }
   sh.x += W;

   // The glyph record, linked at the end of its hash chain.
   int gi = array_size(stsh->glyphs);
   glGlyph& g = array_grow(&stsh->glyphs);
   g.codepoint = ch;
   g.adv = static_cast<float>(r->adv);
   g.m = static_cast<float>(27.5 / (stsh->h * r->spread));
   g.ft_index = r->ft_index;
   g.tex_index = atlas;
   g.next = -1;
   unsigned int bucket = font_hash(ch);
   if (stsh->lut[bucket] < 0) {
      stsh->lut[bucket] = gi;
   } else {
      int k = stsh->lut[bucket];
      while (stsh->glyphs[k].next >= 0)
         k = stsh->glyphs[k].next;
      stsh->glyphs[k].next = gi;
   }
   // Its quad in the vertex buffers.
   stsh->nvbo++;
   if (stsh->nvbo > stsh->mvbo) {
      stsh->mvbo *= 2;
      stsh->vbo_tex_data = static_cast<float*>(realloc(stsh->vbo_tex_data, sizeof(float) * 8 * stsh->mvbo));
      stsh->vbo_vert_data = static_cast<int16_t*>(realloc(stsh->vbo_vert_data, sizeof(int16_t) * 8 * stsh->mvbo));
   }
   int n = 8 * (stsh->nvbo - 1);
   float s0 = static_cast<float>((tx + 1.) / stsh->tw), s1 = static_cast<float>((tx + W - 1.) / stsh->tw);
   float t0 = static_cast<float>((ty + 1.) / stsh->th), t1 = static_cast<float>((ty + H - 1.) / stsh->th);
   int16_t x0 = static_cast<int16_t>(L - b + 1. / 1024.);
   int16_t y0 = static_cast<int16_t>(T + b - H + 1. / 1024.);
   int16_t x1 = static_cast<int16_t>(x0 + (W - 1. / 1024.));
   int16_t y1 = static_cast<int16_t>(y0 + (H - 1. / 1024.));
   const float tex[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
   const int16_t vert[8] = {x0, y1, x1, y1, x0, y0, x1, y0};
   memcpy(&stsh->vbo_tex_data[n], tex, sizeof(tex));
   memcpy(&stsh->vbo_vert_data[n], vert, sizeof(vert));
   g.vbo_id = static_cast<uint16_t>(4 * (stsh->nvbo - 1));
   return &stsh->glyphs[gi];
}


static glGlyph* font_makeChar(glFontStash* stsh, uint32_t ch) {
   if (array_size(stsh->glyphs) >= FONT_MAX_GLYPHS) {
      WARN(_("Font '%s' holds too many glyphs to add '%#x'!"), stsh->fname, ch);
      return nullptr;
   }
   FontRaster r;
   if (!font_rasterChar(stsh, ch, &r))
      return nullptr;
   font_fieldChar(&r);
   return font_addChar(stsh, &r);
}

static glGlyph* font_findGlyph(glFontStash* stsh, uint32_t ch) {
   for (int i = stsh->lut[font_hash(ch)]; i >= 0; i = stsh->glyphs[i].next)
      if (stsh->glyphs[i].codepoint == ch)
         return &stsh->glyphs[i];
   return nullptr;
}

glGlyph* gl_fontGetGlyph(glFontStash* stsh, uint32_t ch) {
   glGlyph* g = font_findGlyph(stsh, ch);
   return (g != nullptr) ? g : font_makeChar(stsh, ch);
}

// Distance fields of a prefetch batch, made on the thread pool.
struct FontFieldBatch {
   std::mutex lock;
   std::condition_variable done;
   int left = 0;
};
struct FontFieldJob {
   FontFieldBatch* batch;
   FontRaster* raster;
};

static int font_fieldJob(void* data) {
   std::unique_ptr<FontFieldJob> job(static_cast<FontFieldJob*>(data));
   font_fieldChar(job->raster);
   std::lock_guard<std::mutex> g(job->batch->lock);
   if (--job->batch->left == 0)
      job->batch->done.notify_all();
   return 0;
}

// A prefetch under way: the rasters made, their fields being made on the pool.
struct glFontPrefetchBatch {
   const glFont* font;
   std::vector<std::unique_ptr<FontRaster>> todo;
   FontFieldBatch fields;
};

static bool font_hasChar(glFontStash* stsh, uint32_t ch) {
   for (int i = 0; i < array_size(stsh->ft); i++)
      if (FT_Get_Char_Index(stsh->ft[i].face, ch) != 0)
         return true;
   return false;
}

// known_only: characters no face has are left out (drawing them would warn).
static glFontPrefetchBatch* font_prefetchBegin(const glFont* ft_font, const char* text, bool known_only) {
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr)
      return nullptr;
   auto* batch = new glFontPrefetchBatch;
   batch->font = ft_font;
   // The characters the text would draw, in order, each once; colour escapes are
   // read as printing reads them.
   std::vector<std::unique_ptr<FontRaster>>& todo = batch->todo;
   int i = 0, state = 0;
   for (uint32_t ch; (ch = font_nextChar(text, &i)) != 0;) {
      if (state == 0 && ch == '#') {
         state = 1;
         continue;
      }
      bool colour = (state == 1 && ch != '#');
      state = 0;
      if (colour || font_findGlyph(stsh, ch) != nullptr)
         continue;
      if (std::any_of(todo.begin(), todo.end(), [ch](const auto& r) { return r->ch == ch; }))
         continue;
      if (known_only && !font_hasChar(stsh, ch))
         continue;
      // What does not fit is left to drawing, which warns then.
      if (array_size(stsh->glyphs) + static_cast<int>(todo.size()) >= FONT_MAX_GLYPHS)
         break;
      auto r = std::make_unique<FontRaster>();
      if (font_rasterChar(stsh, ch, r.get()))
         todo.push_back(std::move(r));
   }

   FontFieldBatch& fields = batch->fields;
   for (auto& r : todo) {
      if (r->img.empty())
         continue;
      auto* job = new FontFieldJob{&fields, r.get()};
      {
         std::lock_guard<std::mutex> g(fields.lock);
         fields.left++;
      }
      if (!threadpool_running() || threadpool_submit(font_fieldJob, job) != 0) {
         // No pool: made here, the same way.
         font_fieldJob(job);
      }
   }
   return batch;
}

glFontPrefetchBatch* gl_fontPrefetchBegin(const glFont* ft_font, const char* text) {
   return font_prefetchBegin(ft_font, text, false);
}

void gl_fontPrefetchFinish(glFontPrefetchBatch* batch) {
   if (batch == nullptr)
      return;
   {
      std::unique_lock<std::mutex> g(batch->fields.lock);
      batch->fields.done.wait(g, [&] { return batch->fields.left == 0; });
   }
   // The stash is asked again: fonts made meanwhile may have moved it. A glyph that
   // drawing made meanwhile is there already and keeps its place.
   glFontStash* stsh = gl_fontGetStash(batch->font);
   for (auto& r : batch->todo) {
      if (stsh == nullptr || array_size(stsh->glyphs) >= FONT_MAX_GLYPHS)
         break;
      if (font_findGlyph(stsh, r->ch) == nullptr)
         font_addChar(stsh, r.get());
   }
   delete batch;
}

void gl_fontPrefetch(const glFont* ft_font, const char* text) {
   gl_fontPrefetchFinish(gl_fontPrefetchBegin(ft_font, text));
}

void gl_fontPrefetchKnown(const glFont* ft_font, const char* text) {
   gl_fontPrefetchFinish(font_prefetchBegin(ft_font, text, true));
}

// Kerning between the previous glyph and this one, in whole pixels (same face
// only); remembers this glyph as the previous one.
// FreeType's glyph index and kerning look-ups cost more than the rest of
// measuring a character, and wrapping and printing ask for the same characters
// and pairs over and over. Both answers are fixed for a face (its size is set
// once, when it is opened), so small direct-mapped caches keep them; closing a
// face empties both, as a new face may come at the same address. Main thread.
namespace {
struct FontIndexSlot {
   FT_Face face = nullptr;
   uint32_t ch = 0;
   FT_UInt g = 0;
};
struct FontKernSlot {
   FT_Face face = nullptr;
   FT_UInt a = 0, b = 0;
   int k = 0;
};
FontIndexSlot font_indexCache[1024];
FontKernSlot font_kernCache[4096];
}  // namespace

static void font_lookupCachesClear(void) {
   for (FontIndexSlot& s : font_indexCache)
      s = FontIndexSlot();
   for (FontKernSlot& s : font_kernCache)
      s = FontKernSlot();
}

static FT_UInt font_charIndex(FT_Face face, uint32_t ch) {
   FontIndexSlot& s = font_indexCache[(ch ^ (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(face)) >> 4)) & 1023];
   if (s.face != face || s.ch != ch) {
      s.face = face;
      s.ch = ch;
      s.g = FT_Get_Char_Index(face, ch);
   }
   return s.g;
}

static int font_kernPair(FT_Face face, FT_UInt a, FT_UInt b) {
   FontKernSlot& s = font_kernCache[(a * 31u + b * 1009u) & 4095];
   if (s.face != face || s.a != a || s.b != b) {
      FT_Vector kern;
      s.face = face;
      s.a = a;
      s.b = b;
      s.k = FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &kern) == 0 ? static_cast<int>(kern.x / 64) : 0;
   }
   return s.k;
}

static int font_kern(glFontStash* stsh, const glGlyph* glyph, uint32_t ch) {
   FT_Face face = stsh->ft[glyph->ft_index].face;
   FT_UInt g = font_charIndex(face, ch);
   int k = 0;
   if (prev_glyph_index != 0 && glyph->ft_index == prev_glyph_ft_index)
      k = font_kernPair(face, prev_glyph_index, g);
   prev_glyph_index = g;
   prev_glyph_ft_index = glyph->ft_index;
   return k;
}

/* ---------------------------------------------------------------- drawing */

const glColour* gl_fontGetColour(uint32_t ch) {
   switch (ch) {
      case '0': return nullptr;
      case 'B': case 'X': case 'y': return &cFontYellow;
      case 'C': case 'n': return &cFontGrey;
      case 'D': case 'r': return &cFontRed;
      case 'F': return &cFontFriend;
      case 'G': case 'b': return &cFontBlue;
      case 'H': return &cFontHostile;
      case 'I': return &cFontInert;
      case 'N': return &cFontNeutral;
      case 'R': return &cFontRestricted;
      case 'g': return &cFontGreen;
      case 'o': return &cFontOrange;
      case 'p': return &cFontPurple;
      case 'w': return &cFontWhite;
      default:
         WARN(_("Unknown font escape code '%c'"), static_cast<int>(ch));
         return nullptr;
   }
}

void gl_printRestoreClear(void) {
   font_lastCol = nullptr;
}

void gl_printRestoreLast(void) {
   if (font_lastCol != nullptr)
      font_restoreLast = 1;
}

/* A print is one draw: gl_fontRenderGlyph adds the glyph's quad to the batch
 * with what used to be set per glyph (pen, body colour, field scale, atlas) in
 * its vertices, and the batch is drawn when the print ends. Each draw with new
 * uniforms costs Mesa's software driver a copy of its whole per-draw state, so
 * drawing glyph by glyph made a long text (the welcome messages, the on-screen
 * display) cost more than the scene. A font's glyphs fill several atlases (the
 * printable ASCII of a small font already takes two), so a draw binds up to
 * FONT_DRAW_ATLASES of them to as many texture units, and only a glyph of yet
 * another atlas draws the batch early.
 * The vertices go into a ring buffer: each batch is written past the last one
 * without waiting for the draws still queued on the buffer (an unsynchronised
 * map of a part no queued draw reads), and a full ring is orphaned (new storage
 * for new batches; the queued draws keep the old). */
struct FontVertex {
   int16_t x, y;     // raster units, as in the stash's quads
   float s, t;       // atlas coordinates
   float pen[4];     // the projection's fourth column where the glyph starts
   float colour[4];  // body colour
   float m;          // field scale of the glyph
   float atlas;      // texture unit of its atlas, 0 to FONT_DRAW_ATLASES - 1
};
static_assert(sizeof(FontVertex) == 52, "vertex attributes are read at these offsets");

#define FONT_STREAM_SIZE (256 * 1024)  // bytes of the ring (about 800 glyphs)

static std::vector<FontVertex> font_batch;
static GLuint font_batchTex[FONT_DRAW_ATLASES] = {};
static int font_batchAtlases = 0;  // units of font_batchTex in use
static float font_colour[4] = {1.f, 1.f, 1.f, 1.f};
static GLuint font_stream = 0;
static GLsizeiptr font_streamSize = 0;
static GLsizeiptr font_streamUsed = 0;

static void font_streamFree(void) {
   if (font_stream != 0)
      glDeleteBuffers(1, &font_stream);
   font_stream = 0;
   font_streamSize = font_streamUsed = 0;
   font_batch.clear();
   font_batch.shrink_to_fit();
}

static void font_setColour(float r, float g, float b, float a) {
   font_colour[0] = r;
   font_colour[1] = g;
   font_colour[2] = b;
   font_colour[3] = a;
}

static void font_attrib(GLint loc, GLint n, GLenum type, GLintptr offset) {
   if (loc >= 0)
      glVertexAttribPointer(static_cast<GLuint>(loc), n, type, GL_FALSE, sizeof(FontVertex),
                            reinterpret_cast<const void*>(offset));
}

// Draws the glyphs batched so far.
static void font_flush(void) {
   if (font_batch.empty())
      return;
   const GLsizeiptr bytes = static_cast<GLsizeiptr>(font_batch.size() * sizeof(FontVertex));
   if (font_stream == 0)
      glGenBuffers(1, &font_stream);
   glBindBuffer(GL_ARRAY_BUFFER, font_stream);
   if (font_streamUsed + bytes > font_streamSize) {
      font_streamSize = std::max<GLsizeiptr>(font_streamSize, std::max<GLsizeiptr>(FONT_STREAM_SIZE, bytes));
      glBufferData(GL_ARRAY_BUFFER, font_streamSize, nullptr, GL_STREAM_DRAW);
      font_streamUsed = 0;
   }
   const GLintptr at = font_streamUsed;
   void* dst = glMapBufferRange(GL_ARRAY_BUFFER, at, bytes,
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
   if (dst != nullptr) {
      memcpy(dst, font_batch.data(), static_cast<size_t>(bytes));
      glUnmapBuffer(GL_ARRAY_BUFFER);
   } else {
      glBufferSubData(GL_ARRAY_BUFFER, at, bytes, font_batch.data());
   }
   font_streamUsed += bytes;

   font_attrib(shaders.font.vertex, 2, GL_SHORT, at + offsetof(FontVertex, x));
   font_attrib(shaders.font.tex_coord, 2, GL_FLOAT, at + offsetof(FontVertex, s));
   font_attrib(shaders.font.pen, 4, GL_FLOAT, at + offsetof(FontVertex, pen));
   font_attrib(shaders.font.color, 4, GL_FLOAT, at + offsetof(FontVertex, colour));
   font_attrib(shaders.font.m, 1, GL_FLOAT, at + offsetof(FontVertex, m));
   font_attrib(shaders.font.atlas, 1, GL_FLOAT, at + offsetof(FontVertex, atlas));
   // Every unit gets an atlas, so the driver always meets the same state.
   for (int i = FONT_DRAW_ATLASES - 1; i >= 0; i--) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, font_batchTex[(i < font_batchAtlases) ? i : 0]);
   }
   glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(font_batch.size()));
   font_batch.clear();
   font_batchAtlases = 0;
}

static void font_enableAttribs(bool on) {
   for (GLint loc : {shaders.font.vertex, shaders.font.tex_coord, shaders.font.pen, shaders.font.color, shaders.font.m,
                     shaders.font.atlas}) {
      if (loc < 0)
         continue;
      if (on)
         glEnableVertexAttribArray(static_cast<GLuint>(loc));
      else
         glDisableVertexAttribArray(static_cast<GLuint>(loc));
   }
}

void gl_fontRenderStartH(glFontStash* stsh, const gl_Matrix4* H, const glColour* c, double outlineR) {
   bool outline = (outlineR == -1.) || outlineR > 0.;
   float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
   if (c != nullptr) {
      r = c->r;
      g = c->g;
      b = c->b;
      a = c->a;
   }
   if (font_restoreLast && font_lastCol != nullptr) {
      r = font_lastCol->r;
      g = font_lastCol->g;
      b = font_lastCol->b;
   }
   glUseProgram(shaders.font.program);
   font_setColour(r, g, b, a);
   if (outline)
      glUniform4f(shaders.font.outline_color, cGrey10.r, cGrey10.g, cGrey10.b, a);
   else
      glUniform4f(shaders.font.outline_color, r, g, b, 0.f);
   font_restoreLast = 0;

   font_projection_mat = *H;
   double scale = stsh->h * (1. / FONT_RASTER);
   for (int i = 0; i < 8; i++)
      font_projection_mat.m[i] = static_cast<GLfloat>(font_projection_mat.m[i] * scale);
   prev_glyph_index = 0;

   // Uniforms stay as they are for the whole print, so the projection's first
   // three columns go now; the glyphs' vertices carry the fourth.
   gl_Matrix4_Uniform(shaders.font.projection, &font_projection_mat);
   font_batch.clear();
   font_batchAtlases = 0;
   font_enableAttribs(true);
   // Glyph bodies write a nearer depth than outlines so that a glyph's outline
   // never covers its neighbour's body; "or equal" lets a later print draw over
   // text already drawn in the frame (a shadow, then the text on it).
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
}

// The snapped start of a print: whole pixels of the view.
static gl_Matrix4 font_snappedMatrix(double x, double y) {
   double px = font_round(x + 0.5 * gl_screen.view_scale_x);
   double py = font_round(y + 0.5 * gl_screen.view_scale_y);
   gl_Matrix4 H = gl_view_matrix;
   gl_Matrix4_Translate(&H, px, py, 0.);
   return H;
}

void gl_fontRenderStart(glFontStash* stsh, double x, double y, const glColour* c) {
   gl_Matrix4 H = font_snappedMatrix(x, y);
   gl_fontRenderStartH(stsh, &H, c, -1.);
}

void gl_fontRenderEnd(void) {
   font_flush();
   font_enableAttribs(false);
   glUseProgram(0);
   glDisable(GL_DEPTH_TEST);
}

// Moves the pen by d pixels along the text's x axis.
static void font_movePen(glFontStash* stsh, double d) {
   double s = d * FONT_RASTER / stsh->h;
   for (int r = 0; r < 4; r++)
      font_projection_mat.m[12 + r] = static_cast<GLfloat>(font_projection_mat.m[12 + r] + s * font_projection_mat.m[r]);
}

int gl_fontRenderGlyph(glFontStash* stsh, uint32_t ch, const glColour* c, int state) {
   if (state == 1 && ch != '#') {
      const glColour* col = gl_fontGetColour(ch);
      float a = (c != nullptr) ? c->a : 1.f;
      if (col != nullptr)
         font_setColour(col->r, col->g, col->b, a);
      else if (c == nullptr)
         font_setColour(1.f, 1.f, 1.f, 1.f);
      else
         font_setColour(c->r, c->g, c->b, a);
      font_lastCol = col;
      return 0;
   }

   glGlyph* glyph = gl_fontGetGlyph(stsh, ch);
   if (glyph == nullptr) {
      WARN(_("Unable to find glyph '%d'!"), static_cast<int>(ch));
      return -1;
   }
   int k = font_kern(stsh, glyph, ch);
   if (k != 0)
      font_movePen(stsh, k);

   GLuint tex = stsh->tex[glyph->tex_index].id;
   int unit = 0;
   while (unit < font_batchAtlases && font_batchTex[unit] != tex)
      unit++;
   if (unit == FONT_DRAW_ATLASES) {
      font_flush();
      unit = 0;
   }
   if (unit == font_batchAtlases)
      font_batchTex[font_batchAtlases++] = tex;
   // The quad as the two triangles its strip made, in the strip's vertex order.
   const float* st = &stsh->vbo_tex_data[2 * glyph->vbo_id];
   const int16_t* xy = &stsh->vbo_vert_data[2 * glyph->vbo_id];
   for (int v : {0, 1, 2, 2, 1, 3}) {
      FontVertex& fv = font_batch.emplace_back();
      fv.x = xy[2 * v];
      fv.y = xy[2 * v + 1];
      fv.s = st[2 * v];
      fv.t = st[2 * v + 1];
      memcpy(fv.pen, &font_projection_mat.m[12], sizeof(fv.pen));
      memcpy(fv.colour, font_colour, sizeof(fv.colour));
      fv.m = glyph->m;
      fv.atlas = static_cast<float>(unit);
   }

   font_movePen(stsh, glyph->adv);
   return 0;
}

// Draws the characters that end within the first n bytes of the text (n < 0: all),
// carrying the escape state.
static void font_printLoop(glFontStash* stsh, const glColour* c, const char* text, int n, int* state) {
   int i = 0;
   for (;;) {
      int j = i;
      uint32_t ch = font_nextChar(text, &j);
      if (ch == 0 || (n >= 0 && j > n))
         break;
      i = j;
      if (ch == '#' && *state == 0) {
         *state = 1;
         continue;
      }
      *state = gl_fontRenderGlyph(stsh, ch, c, *state);
   }
}

void gl_printRaw(const glFont* ft_font, double x, double y, const glColour* c, double outlineR, const char* text) {
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr)
      return;
   gl_Matrix4 H = font_snappedMatrix(x, y);
   gl_fontRenderStartH(stsh, &H, c, outlineR);
   int state = 0;
   font_printLoop(stsh, c, text, -1, &state);
   gl_fontRenderEnd();
}

void gl_print(const glFont* ft_font, double x, double y, const glColour* c, const char* fmt, ...) {
   if (fmt == nullptr)
      return;
   char text[FONT_FMT_MAX];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(text, sizeof(text), fmt, ap);
   va_end(ap);
   gl_printRaw(ft_font, x, y, c, -1., text);
}

int font_limitSize(glFontStash* stsh, int* width, const char* text, int max) {
   prev_glyph_index = 0;
   int n = 0;
   double w = 0.;
   for (;;) {
      int j = n;
      uint32_t ch = font_nextChar(text, &j);
      if (ch == 0)
         break;
      if (ch == '#') {
         n = j;
         if (text[n] != '\0')
            n++;
         continue;
      }
      glGlyph* glyph = gl_fontGetGlyph(stsh, ch);
      double w2 = w;
      if (glyph != nullptr) {
         int k = font_kern(stsh, glyph, ch);
         w2 = w + static_cast<int>(glyph->adv + k);
      }
      if (font_round(w2) > max)
         break;
      n = j;
      w = w2;
   }
   if (width != nullptr)
      *width = font_round(w);
   return n;
}

int gl_printMaxRaw(const glFont* ft_font, int max, double x, double y, const glColour* c, const char* text) {
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr || text[0] == '\0')
      return 0;
   int n = font_limitSize(stsh, nullptr, text, max);
   gl_fontRenderStart(stsh, x, y, c);
   int state = 0;
   font_printLoop(stsh, c, text, n, &state);
   gl_fontRenderEnd();
   return n;
}

int gl_printMax(const glFont* ft_font, int max, double x, double y, const glColour* c, const char* fmt, ...) {
   if (fmt == nullptr)
      return 0;
   char text[FONT_FMT_MAX];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(text, sizeof(text), fmt, ap);
   va_end(ap);
   return gl_printMaxRaw(ft_font, max, x, y, c, text);
}

int gl_printMidRaw(const glFont* ft_font, int width, double x, double y, const glColour* c, const char* text) {
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr || text[0] == '\0')
      return 0;
   int w = 0;
   int n = font_limitSize(stsh, &w, text, width);
   gl_fontRenderStart(stsh, x + (width - w) * 0.5, y, c);
   int state = 0;
   font_printLoop(stsh, c, text, n, &state);
   gl_fontRenderEnd();
   return n;
}

int gl_printMid(const glFont* ft_font, int width, double x, double y, const glColour* c, const char* fmt, ...) {
   if (fmt == nullptr)
      return -1;
   char text[FONT_FMT_MAX];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(text, sizeof(text), fmt, ap);
   va_end(ap);
   return gl_printMidRaw(ft_font, width, x, y, c, text);
}

int gl_printWidthRaw(const glFont* ft_font, const char* text) {
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr)
      return 0;
   prev_glyph_index = 0;
   double w = 0., best = 0.;
   int i = 0;
   for (;;) {
      uint32_t ch = font_nextChar(text, &i);
      if (ch == 0)
         break;
      if (ch == '#') {
         if (font_nextChar(text, &i) == 0)
            break;
         continue;
      }
      if (ch == '\n') {
         if (w > best)
            best = w;
         w = 0.;
         prev_glyph_index = 0;
         continue;
      }
      glGlyph* glyph = gl_fontGetGlyph(stsh, ch);
      if (glyph == nullptr)
         continue;
      int k = font_kern(stsh, glyph, ch);
      w += glyph->adv + k;
   }
   if (w > best)
      best = w;
   return font_round(best);
}

int gl_printWidth(const glFont* ft_font, const char* fmt, ...) {
   if (fmt == nullptr)
      return 0;
   char text[FONT_FMT_MAX];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(text, sizeof(text), fmt, ap);
   va_end(ap);
   return gl_printWidthRaw(ft_font, text);
}

/* ---------------------------------------------------------------- wrapped text */

// Reads the character at *p, skipping colour escapes ('#' and the character after
// it) before it; *start receives where the character itself begins. 0 at the end.
static uint32_t font_readChar(const char* text, int* p, int* start) {
   for (;;) {
      *start = *p;
      uint32_t ch = font_nextChar(text, p);
      if (ch != '#')
         return ch;
      if (font_nextChar(text, p) == 0)
         return 0;
   }
}

static const char* font_breakLanguage(void) {
   const char* lang = gettext_getLanguage();
   return (lang != nullptr && lang[0] != '\0') ? lang : "en";
}

void gl_printLineIteratorInit(glPrintLineIterator* iter, const glFont* ft_font, const char* text, int width) {
   *iter = glPrintLineIterator{};
   iter->text = text;
   iter->font = ft_font;
   iter->width = width;
}

uint64_t font_lineBreakChars = 0;

namespace {
// The part of a text that one line is broken in: its characters from the line's
// start (escapes taken out), where each starts and ends, and the line breaker's
// verdict for each pair. The libunibreak of this platform breaks whole texts
// only, but its verdict for a pair never depends on what follows the pair, so a
// window of the text gives every pair inside it the verdict the whole text would.
// The window starts a little longer than the line is likely to be and doubles
// when the line runs past it: a line costs a few times its own length and a text
// a few times its length, never its length times its number of lines.
struct FontBreakWindow {
   std::vector<utf32_t> chars;
   std::vector<int> starts, ends;
   std::vector<char> brks;
   int next = 0;         // offset of the first character not read yet
   bool at_end = false;  // chars ends with the text's closing 0
};
}  // namespace

// Reads up to n more characters into the window; at the end of the text a
// closing 0 gives the last character a partner, as a streaming breaker sees the
// end. A line ends at its first newline at the latest (a break after a newline
// is always a must, whatever follows), so reading stops one character past it:
// a short line of a text of many (a title, an empty line) costs its own length,
// not the window's. Each call reads at least one character while there are any.
// Then analyses the whole window again.
static void font_breakRead(FontBreakWindow* win, const char* text, size_t n) {
   for (size_t k = 0; k < n && !win->at_end; k++) {
      const size_t have = win->chars.size();
      if (k > 0 && have >= 2 && win->chars[have - 2] == '\n')
         break;
      int s;
      uint32_t ch = font_readChar(text, &win->next, &s);
      win->chars.push_back(ch);
      win->starts.push_back(s);
      win->ends.push_back(ch == 0 ? win->ends.back() : win->next);
      win->at_end = (ch == 0);
   }
   static bool lb_ready = false;
   if (!lb_ready) {
      init_linebreak();
      lb_ready = true;
   }
   win->brks.resize(win->chars.size());
   set_linebreaks_utf32(win->chars.data(), win->chars.size(), font_breakLanguage(), win->brks.data());
   font_lineBreakChars += win->chars.size();
}

int gl_printLineIteratorNext(glPrintLineIterator* iter) {
   // Kept between calls so lines allocate nothing once it has grown.
   static FontBreakWindow win;

   if (iter->finished)
      return 0;
   glFontStash* stsh = gl_fontGetStash(iter->font);
   const char* text = iter->text;

   iter->line_start = iter->line_end = iter->next_start;
   prev_glyph_index = 0;
   int p = iter->next_start, cstart;
   uint32_t c = font_readChar(text, &p, &cstart);
   if (c == 0) {
      iter->line_width = 0;
      iter->line_end = iter->next_start = p;
      iter->finished = 1;
      return 1;
   }

   // First guess of the line's length: the box filled with characters a quarter
   // of the font size wide, which few texts undercut, within sane bounds.
   int fh = (iter->font != nullptr && iter->font->h > 0) ? iter->font->h : 12;
   size_t guess = std::clamp(static_cast<size_t>(std::max(iter->width, 0)) * 4 / static_cast<size_t>(fh) + 16,
                             static_cast<size_t>(16), static_cast<size_t>(4096));
   win.chars.assign(1, c);
   win.starts.assign(1, cstart);
   win.ends.assign(1, p);
   win.next = p;
   win.at_end = false;
   font_breakRead(&win, text, guess);

   double w = 0.;
   for (size_t i = 0;; i++) {
      // The verdict for (c, n) needs n in the window (the closing 0 at the end).
      if (!win.at_end && i + 1 >= win.chars.size())
         font_breakRead(&win, text, win.chars.size());
      glGlyph* glyph = (stsh != nullptr) ? gl_fontGetGlyph(stsh, c) : nullptr;
      uint32_t n = win.chars[i + 1];
      int q = win.ends[i + 1];
      double w2 = w;
      if (glyph != nullptr) {
         int k = font_kern(stsh, glyph, c);
         w2 = w + glyph->adv + k;
      }
      int brk = win.brks[i];
      if (brk != LINEBREAK_MUSTBREAK && brk != LINEBREAK_ALLOWBREAK)
         brk = LINEBREAK_NOBREAK;
      if (iter->hard_breaks_only && brk == LINEBREAK_ALLOWBREAK)
         brk = LINEBREAK_NOBREAK;
      bool fits = iter->width >= font_round(w2);

      if (brk != LINEBREAK_NOBREAK) {
         if (c <= 0xFFFF && iswspace(static_cast<wint_t>(c))) {
            iter->line_end = win.starts[i];
            iter->next_start = p;
            iter->line_width = font_round(w);
         } else if (fits) {
            iter->line_end = iter->next_start = p;
            iter->line_width = font_round(w2);
         }
      }
      if (!fits) {
         if (iter->line_end == iter->line_start) {
            // One word wider than the box: cut it after the previous character,
            // or after this one when it is the first of the line.
            if (i == 0) {
               iter->line_end = iter->next_start = p;
               iter->line_width = font_round(w2);
               // Nothing follows: no empty line after the last character.
               if (n == 0)
                  iter->finished = 1;
            } else {
               iter->line_end = iter->next_start = win.ends[i - 1];
               iter->line_width = font_round(w);
            }
         }
         return 1;
      }
      if (brk == LINEBREAK_MUSTBREAK)
         return 1;
      if (n == 0) {
         iter->line_end = iter->next_start = q;
         iter->line_width = font_round(w2);
         iter->finished = 1;
         return 1;
      }
      c = n;
      p = q;
      w = w2;
   }
}

void gl_printTextRaw(const glFont* ft_font, int width, int height, double x, double y, int line_height,
                     const glColour* c, const char* text) {
   if (ft_font == nullptr)
      ft_font = &gl_defFont;
   glFontStash* stsh = gl_fontGetStash(ft_font);
   if (stsh == nullptr || text == nullptr)
      return;
   int L = (line_height != 0) ? line_height : static_cast<int>(1.5 * ft_font->h);
   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, ft_font, text, width);
   font_lastCol = nullptr;
   int state = 0;
   for (double yl = y + height - ft_font->h; yl - y > -0.00001; yl -= L) {
      if (!gl_printLineIteratorNext(&iter))
         break;
      if (font_lastCol != nullptr)
         font_restoreLast = 1;
      gl_fontRenderStart(stsh, x, yl, c);
      font_printLoop(stsh, c, text + iter.line_start, iter.line_end - iter.line_start, &state);
      gl_fontRenderEnd();
   }
}

int gl_printHeightRaw(const glFont* ft_font, int width, const char* text) {
   if (ft_font == nullptr)
      ft_font = &gl_defFont;
   if (text == nullptr || text[0] == '\0')
      return 0;
   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, ft_font, text, width);
   int n = 0;
   while (gl_printLineIteratorNext(&iter))
      n++;
   int L = static_cast<int>(1.5 * ft_font->h);
   return (n - 1) * L + ft_font->h + 1;
}
