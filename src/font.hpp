// Fonts: stashes of FreeType faces (a primary face plus fallbacks) at one nominal
// size, their glyph cache of distance-field glyphs packed into shared atlases,
// one-line printing with colour escapes, measuring, and wrapped text.
#pragma once
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "colour.hpp"
#include "gettext.hpp"
#include "opengl.hpp"
#include "opengl_vbo.hpp"

// Folder of the data pack the engine's fonts live in.
#define FONT_PATH_PREFIX "fonts/"
// The default list (also used when gl_fontInit gets none) and the monospace list.
#define FONT_DEFAULT_PATH N_("Cabin-SemiBold.otf,NanumBarunGothicBold.ttf,SourceCodePro-Semibold.ttf")
#define FONT_MONOSPACE_PATH N_("SourceCodePro-Semibold.ttf,D2CodingBold.ttf")
// gl_fontInit flag: always make a new stash, never share an equal one.
#define FONT_FLAG_DONTREUSE 2

// Handle of a font: the index of its stash in avail_fonts and the nominal size.
// A null glFont pointer means gl_defFont.
struct glFont {
   int id;
   int h;
};

// One font file read whole from the data pack, shared by every face opened from it.
struct glFontFileBuf {
   char* path;
   int refcount;
   char* data;
   size_t size;
};

struct glFontFace {
   glFontFileBuf* file;
   FT_Face face;
};

struct glGlyph {
   uint32_t codepoint;
   float adv;      // advance at the nominal size, pixels
   float m;        // distance scale handed to the font program
   int ft_index;   // face the glyph belongs to (for kerning)
   int tex_index;  // atlas index
   uint16_t vbo_id;  // first vertex of its quad in the stash's quad arrays
   int next;       // next glyph of the same hash chain, -1 at the end
};

struct glGlyphShelf {
   int x, y, h;  // next free column, top row, height (0 = unused)
};

#define FONT_ATLAS_SHELVES 64
struct glGlyphAtlas {
   uint32_t id;
   glGlyphShelf shelves[FONT_ATLAS_SHELVES];
};

#define FONT_HASH_SIZE 512
struct glFontStash {
   char* fname;  // owned comma-separated file list; null marks a free slot
   int magfilter;
   int minfilter;
   int h;
   int tw, th;
   glGlyphAtlas* tex;  // Array
   float* vbo_tex_data;
   int16_t* vbo_vert_data;
   int nvbo;
   int mvbo;
   glGlyph* glyphs;  // Array
   int lut[FONT_HASH_SIZE];
   glFontFace* ft;  // Array, fallback order
   int refcount;
};

// Every stash, by index (Array; may move when it grows: keep glFont handles).
extern glFontStash* avail_fonts;

// The three fonts of the whole run.
extern glFont gl_defFont;
extern glFont gl_smallFont;
extern glFont gl_defFontMono;

// Colour memory of printing: the colour of the last escape drawn (null = base
// colour) and the flag that makes the next batch start in it.
extern const glColour* font_lastCol;
extern int font_restoreLast;

// Stashes and glyphs.
int gl_fontInit(glFont* font, const char* fname, unsigned int h, const char* prefix, unsigned int flags);
int gl_fontstashAddFallback(glFontStash* stsh, const char* path, unsigned int h);
int gl_fontAddFallback(glFont* font, const char* fname, const char* prefix);
void gl_freeFont(const glFont* font);
glGlyph* gl_fontGetGlyph(glFontStash* stsh, uint32_t ch);
// Makes now the glyphs that printing the text would make, their distance fields on
// the thread pool (here when it is not running): for a caller that knows the texts
// it is about to draw, e.g. the loading screen. Drawing is unchanged by it.
void gl_fontPrefetch(const glFont* font, const char* text);
// The same for a text of which only some characters will be printed (a script's
// source): characters no face of the font has are skipped without a warning.
void gl_fontPrefetchKnown(const glFont* font, const char* text);
// The same in two halves, for a caller with other work meanwhile: Begin rasterises
// the glyphs and starts their fields; Finish (main thread, once per batch, null
// allowed) waits for them and adds those still missing, in the text's order.
struct glFontPrefetchBatch;
glFontPrefetchBatch* gl_fontPrefetchBegin(const glFont* font, const char* text);
void gl_fontPrefetchFinish(glFontPrefetchBatch* batch);
// Reads the files of a font list (as gl_fontInit takes it) on the thread pool, for
// start-up to read them while the window is made; the next gl_fontInit opening one
// of them takes its bytes. gl_fontPrefetchFilesEnd waits for what still runs and
// drops what was not taken. Both from the main thread only.
void gl_fontPrefetchFiles(const char* fname, const char* prefix);
void gl_fontPrefetchFilesEnd(void);
// The stash of a font (null = gl_defFont); null for a handle that names no stash.
glFontStash* gl_fontGetStash(const glFont* font);

// Batches of glyphs.
void gl_fontRenderStartH(glFontStash* stsh, const gl_Matrix4* H, const glColour* c, double outlineR);
void gl_fontRenderStart(glFontStash* stsh, double x, double y, const glColour* c);
int gl_fontRenderGlyph(glFontStash* stsh, uint32_t ch, const glColour* c, int state);
void gl_fontRenderEnd(void);
const glColour* gl_fontGetColour(uint32_t ch);

// Forgets the remembered escape colour; arms the restore when one is remembered.
void gl_printRestoreClear(void);
void gl_printRestoreLast(void);

// One-line printing; (x, y) is the start of the baseline; null colour = white;
// outline -1 default (on), positive on, otherwise off.
void gl_printRaw(const glFont* ft_font, double x, double y, const glColour* c, double outlineR, const char* text);
void gl_print(const glFont* ft_font, double x, double y, const glColour* c, const char* fmt, ...)
   __attribute__((format(printf, 5, 6)));
int gl_printMaxRaw(const glFont* ft_font, int max, double x, double y, const glColour* c, const char* text);
int gl_printMax(const glFont* ft_font, int max, double x, double y, const glColour* c, const char* fmt, ...)
   __attribute__((format(printf, 6, 7)));
int gl_printMidRaw(const glFont* ft_font, int width, double x, double y, const glColour* c, const char* text);
int gl_printMid(const glFont* ft_font, int width, double x, double y, const glColour* c, const char* fmt, ...)
   __attribute__((format(printf, 6, 7)));
int gl_printWidthRaw(const glFont* ft_font, const char* text);
int gl_printWidth(const glFont* ft_font, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int font_limitSize(glFontStash* stsh, int* width, const char* text, int max);

// Line breaking: fill text, font (required) and width, zero the rest, then call
// gl_printLineIteratorNext until it returns 0.
struct glPrintLineIterator {
   const char* text;
   const glFont* font;
   int width;
   int line_width;
   int line_start;
   int line_end;
   int next_start;
   uint8_t finished;
   uint8_t hard_breaks_only;
};
void gl_printLineIteratorInit(glPrintLineIterator* iter, const glFont* ft_font, const char* text, int width);
int gl_printLineIteratorNext(glPrintLineIterator* iter);
// Characters handed to the line breaker so far: a read-out that shows wrapping
// costs a few times the text's length, whatever its number of lines.
extern uint64_t font_lineBreakChars;

// Wrapped text in the box with bottom-left (x, y), first line at the top;
// line_height 0 = (int)(1.5 × size).
void gl_printTextRaw(const glFont* ft_font, int width, int height, double x, double y, int line_height,
                     const glColour* c, const char* text);
int gl_printHeightRaw(const glFont* ft_font, int width, const char* text);
