// Lua type "tex" (see vlua_tex.hpp).
#include "vlua_tex.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL2/SDL_image.h>

#include "log.hpp"
#include "opengl.hpp"
#include "physfsrwops.hpp"
#include "vlua_data.hpp"
#include "vlua_file.hpp"

// Number of textures made from data buffers so far; names them.
static int vlua_tex_counter = 0;

// The method table is also the values' metatable, so the __gc listed in it is what releases the
// texture held by each value.
int vlua_loadTex(vlua_env env) {
   return vlua_register(env, TEX_METATABLE, texL_methods, 1);
}

int lua_istex(lua_State* L, int ind) {
   return vlua_isudata(L, ind, TEX_METATABLE);
}

// Unchecked: the caller must already know that ind holds a tex. After the value's __gc has run,
// the result is nullptr.
glTexture* lua_totex(lua_State* L, int ind) {
   return *static_cast<glTexture**>(lua_touserdata(L, ind));
}

glTexture* luaL_checktex(lua_State* L, int ind) {
   // texL_gc clears the stored pointer. A released value therefore raises the released error here
   // instead of handing nullptr on to GL calls.
   glTexture* tex = *vlua_checkudata<glTexture*>(L, ind, TEX_METATABLE);
   if (tex == nullptr)
      vlua_releasederror(L, ind, TEX_METATABLE);
   return tex;
}

glTexture** lua_pushtex(lua_State* L, glTexture* tex) {
   return vlua_pushudata(L, tex, TEX_METATABLE);
}

// Scripts reach __gc through the method table: the argument is checked, and a
// second call (or the collection after a script's own call) does nothing.
static int texL_gc(lua_State* L) {
   glTexture** t = vlua_checkudata<glTexture*>(L, 1, TEX_METATABLE);
   glTexture* tex = *t;
   *t = nullptr;
   // The pointer is cleared before the free, so luaL_checktex reports any later use of this value
   // as released.
   gl_freeTexture(tex);
   return 0;
}

// Optional sprite-grid argument (default 1); anything below 1 is refused.
static int tex_gridArg(lua_State* L, int ind) {
   lua_Integer v = luaL_optinteger(L, ind, 1);
   // The upper bound keeps the int cast from wrapping. For example, 4294967296 is refused rather
   // than turning into 0.
   if (v < 1 || v > INT_MAX)
      luaL_error(L, _("Spritesheet dimensions must be positive"));
   return static_cast<int>(v);
}

static int texL_new(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* tex = nullptr;
   // There are three call forms: a data buffer with width and height (grid at arguments 4 and 5),
   // a file value, or a path string (grid at arguments 2 and 3).
   if (lua_isdata(L, 1)) {
      LuaDataBuffer* ld = luaL_checkdata(L, 1);
      lua_Integer w = luaL_checkinteger(L, 2);
      lua_Integer h = luaL_checkinteger(L, 3);
      if (w < 1 || h < 1 || w > INT_MAX || h > INT_MAX)
         return luaL_error(L, _("Texture dimensions must be positive"));
      // GL would refuse the upload and leave an unusable texture behind.
      const lua_Integer max = gl_screen.max_texture_size > 0 ? gl_screen.max_texture_size : INT_MAX;
      if (w > max || h > max)
         return luaL_error(L, _("Texture dimensions exceed the largest texture size of %d"), static_cast<int>(max));
      int sx = tex_gridArg(L, 4);
      int sy = tex_gridArg(L, 5);
      // Only a number buffer is accepted. Its element size is checked together with the length
      // below.
      if (ld->type != LUADATA_NUMBER)
         return luaL_error(L, _("Data has invalid type for texture"));
      // w, h < 2^31 and 4 components of at most a few bytes: the product needs
      // overflow checks only in the last step.
      uint64_t need = 0;
      // Example: w=2, h=3 and elem=4 give need = 2*3*16 = 96, so the buffer must be exactly 96
      // bytes long. The elem test holds because gl_loadImageData reads the bytes as floats.
      if (__builtin_mul_overflow(static_cast<uint64_t>(w), static_cast<uint64_t>(h), &need) ||
          __builtin_mul_overflow(need, static_cast<uint64_t>(4) * ld->elem, &need) || need != ld->size ||
          ld->elem != sizeof(float))
         return luaL_error(L, _("Texture dimensions don't match data size!"));
      char name[64];
      // Each buffer texture gets its own name: the first is "vlua_texture_001", and counts past
      // 999 just print wider.
      snprintf(name, sizeof(name), "vlua_texture_%03d", ++vlua_tex_counter);
      // The data is handed over row by row, bottom row first, which is the layout texL_readData
      // produces.
      tex = gl_loadImageData(reinterpret_cast<const float*>(ld->data), static_cast<int>(w), static_cast<int>(h), sx,
                             sy, name);
   } else if (lua_isfile(L, 1)) {
      // A file value names a file of the data search path; it must open before
      // the cache is asked. gl_newSprite then shares a cached sheet of this
      // path and grid or decodes a new one without looking again.
      const char* path = lua_tofile(L, 1)->path;
      int sx = tex_gridArg(L, 2);
      int sy = tex_gridArg(L, 3);
      SDL_RWops* rw = PHYSFSRWOPS_openRead(path);
      if (rw == nullptr)
         return luaL_error(L, "Unable to open '%s'", path);
      SDL_RWclose(rw);
      tex = gl_newSprite(path, sx, sy, 0);
   } else {
      // A path of the data pack (a number is taken as its text).
      const char* path = luaL_checkstring(L, 1);
      int sx = tex_gridArg(L, 2);
      int sy = tex_gridArg(L, 3);
      // Unlike the file form, the path is not opened first. A failure only shows up as the empty
      // return below.
      tex = gl_newSprite(path, sx, sy, 0);
   }
   // A failed load returns nothing, so the script sees nil rather than an error.
   if (tex == nullptr)
      return 0;
   lua_pushtex(L, tex);
   return 1;
}

// One pixel of a surface as a 32-bit value; sizes other than 1 to 4 bytes read 0.
static uint32_t tex_getPixel(const SDL_Surface* s, int x, int y) {
   const int bpp = s->format->BytesPerPixel;
   // Rows are pitch bytes apart, and that can be more than w*bpp.
   const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch +
                      static_cast<size_t>(x) * bpp;
   switch (bpp) {
      case 1:
         return *p;
      case 2:
         return *reinterpret_cast<const uint16_t*>(p);
      case 3:
         // The three bytes are combined lowest first, so 0x11 0x22 0x33 gives 0x332211.
         return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
      case 4:
         return *reinterpret_cast<const uint32_t*>(p);
      default:
         return 0;
   }
}

static int texL_readData(lua_State* L) {
   // A file value stands for its path.
   const char* path = lua_isfile(L, 1) ? lua_tofile(L, 1)->path : luaL_checkstring(L, 1);
   SDL_RWops* rw = PHYSFSRWOPS_openRead(path);
   if (rw == nullptr)
      return luaL_error(L, _("problem opening file '%s' for reading"), path);
   // The 1 hands rw to SDL_image, which closes it whether or not decoding succeeds. That is why
   // neither error path below closes it.
   SDL_Surface* s = IMG_Load_RW(rw, 1);
   if (s == nullptr)
      return luaL_error(L, _("problem opening image for reading"));

   const int w = s->w, h = s->h;
   // w and h are positive ints: 16 bytes a pixel stays far inside 64 bits.
   uint64_t size = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 * sizeof(float);
   // The 64-bit size may not fit a 32-bit size_t. That case goes down the same error path as a
   // failed malloc.
   float* data = (size > 0 && size <= SIZE_MAX) ? static_cast<float*>(malloc(size)) : nullptr;
   if (data == nullptr) {
      SDL_FreeSurface(s);
      return luaL_error(L, _("problem opening image for reading"));
   }
   const float inv = 1.f / 255.f;
   // Locking makes s->pixels readable directly, which tex_getPixel relies on.
   SDL_LockSurface(s);
   for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
         uint8_t r, g, b, a;
         // SDL_GetRGBA goes through the surface format, so palettes and surfaces without alpha
         // come out as RGBA. Each 0–255 channel becomes 0–1, for example 255 gives 1.0 and 51
         // gives 0.2.
         SDL_GetRGBA(tex_getPixel(s, x, y), s->format, &r, &g, &b, &a);
         // Bottom row first, as gl_loadImageData expects.
         float* px = &data[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
         px[0] = r * inv;
         px[1] = g * inv;
         px[2] = b * inv;
         px[3] = a * inv;
      }
   }
   SDL_UnlockSurface(s);
   SDL_FreeSurface(s);

   // The buffer meets every check texL_new applies: size w*h*16, elem sizeof(float) and type
   // LUADATA_NUMBER. So tex.new(tex.readData(p)) works.
   LuaDataBuffer ld;
   ld.size = size;
   ld.elem = sizeof(float);
   ld.data = reinterpret_cast<char*>(data);
   ld.type = LUADATA_NUMBER;
   lua_pushdata(L, ld);
   lua_pushinteger(L, w);
   lua_pushinteger(L, h);
   return 3;
}

// Writes the texture's pixels as a PNG in the write directory. Returns true, or
// false (with a warning) when the PNG could not be written.
static int texL_writeData(lua_State* L) {
   glTexture* tex = luaL_checktex(L, 1);
   const char* path = luaL_checkstring(L, 2);
   const int w = static_cast<int>(tex->w);
   const int h = static_cast<int>(tex->h);
   if (w < 1 || h < 1)
      return luaL_error(L, _("Texture dimensions must be positive"));
   const size_t pitch = static_cast<size_t>(w) * 4;
   std::vector<uint8_t> pixels;
   try {
      pixels.resize(pitch * static_cast<size_t>(h));
   } catch (...) {
      return luaL_error(L, _("Out of memory"));
   }
   glBindTexture(GL_TEXTURE_2D, tex->texture);
   // Alignment 1 makes GL write rows exactly pitch bytes apart, which is the size the vector was
   // given.
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
   glBindTexture(GL_TEXTURE_2D, 0);

   // The masks put red in the lowest byte and alpha in the highest.
   SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
   if (s == nullptr)
      return luaL_error(L, _("Out of memory"));
   SDL_LockSurface(s);
   // GL's first row is the bottom one, while the surface's first row is the top one. The copy
   // reverses the order, so with h=2, surface row 0 receives pixels row 1. Each copy moves pitch
   // bytes into a row that may be wider.
   for (int y = 0; y < h; y++)
      memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
             &pixels[static_cast<size_t>(h - 1 - y) * pitch], pitch);
   SDL_UnlockSurface(s);

   SDL_RWops* rw = PHYSFSRWOPS_openWrite(path);
   if (rw == nullptr) {
      SDL_FreeSurface(s);
      return luaL_error(L, _("Unable to open '%s' for writing!"), path);
   }
   // The 1 lets SDL_image close rw. A failed write returns false, whereas the failures above raise
   // errors.
   int ret = IMG_SavePNG_RW(s, rw, 1);
   SDL_FreeSurface(s);
   if (ret != 0) {
      WARN(_("Failed to write '%s': %s"), path, IMG_GetError());
      lua_pushboolean(L, 0);
      return 1;
   }
   lua_pushboolean(L, 1);
   return 1;
}

static int texL_dim(lua_State* L) {
   glTexture* tex = luaL_checktex(L, 1);
   lua_pushnumber(L, tex->w);
   lua_pushnumber(L, tex->h);
   lua_pushnumber(L, tex->cell_w);
   lua_pushnumber(L, tex->cell_h);
   return 4;
}

static int texL_sprites(lua_State* L) {
   glTexture* tex = luaL_checktex(L, 1);
   // The first value is the sprite count. For example, an 8×4 sheet gives 32, 8, 4.
   lua_pushnumber(L, tex->sx * tex->sy);
   lua_pushnumber(L, tex->sx);
   lua_pushnumber(L, tex->sy);
   return 3;
}

static int texL_spriteFromDir(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* tex = luaL_checktex(L, 1);
   double dir = luaL_checknumber(L, 2);
   // The angle is taken in degrees unless a true third argument says it is already in radians.
   if (!(lua_gettop(L) > 2 && lua_toboolean(L, 3)))
      dir *= M_PI / 180.;
   // This brings the angle into [0, 2π). An infinite angle becomes NaN here, and the finite check
   // below refuses it.
   if (dir >= 2. * M_PI || dir < 0.) {
      dir = fmod(dir, 2. * M_PI);
      if (dir < 0.)
         dir += 2. * M_PI;
   }
   // Widening to 64 bits keeps the product of two ints from overflowing.
   const int64_t cols = static_cast<int64_t>(tex->sx);
   const int64_t n = cols * static_cast<int64_t>(tex->sy);
   if (cols < 1 || n < 1 || !std::isfinite(dir))
      return luaL_error(L, _("Invalid parameter for %s."), "texL_spriteFromDir");
   const double step = 2. * M_PI / static_cast<double>(n);
   // The angle is rounded to the nearest sprite. For an 8×4 sheet, step is 11.25°, and 90° gives
   // (90+5.625)/11.25 = 8.5, so sprite 8, which is column 1, row 2.
   int64_t s = static_cast<int64_t>(trunc((dir + step / 2.) / step));
   // Angles within half a step below 360° round up to n. For example, 355° gives 32, which wraps
   // to sprite 0.
   if (s >= n)
      s %= n;
   // The column and row are counted from 1, with sprites numbered row by row.
   lua_pushinteger(L, static_cast<lua_Integer>(s % cols + 1));
   lua_pushinteger(L, static_cast<lua_Integer>(s / cols + 1));
   return 2;
}

static int tex_filterArg(const char* s, GLint* out) {
   // Only these exact, case-sensitive names are accepted; anything else returns -1.
   if (strcmp(s, "linear") == 0)
      *out = GL_LINEAR;
   else if (strcmp(s, "nearest") == 0)
      *out = GL_NEAREST;
   else
      return -1;
   return 0;
}

static int texL_setFilter(lua_State* L) {
   glTexture* tex = luaL_checktex(L, 1);
   const char* smin = luaL_checkstring(L, 2);
   // If no magnification filter is given, it takes the same value as the minification one.
   const char* smag = luaL_optstring(L, 3, smin);
   GLint fmin, fmag;
   if (tex_filterArg(smin, &fmin) || tex_filterArg(smag, &fmag))
      return luaL_error(L, "Invalid parameter for %s.", "texL_setFilter");
   // Afterwards the 2D binding is left at 0, not at whatever texture was bound before.
   glBindTexture(GL_TEXTURE_2D, tex->texture);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, fmin);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, fmag);
   glBindTexture(GL_TEXTURE_2D, 0);
   return 0;
}

static int tex_wrapArg(const char* s, GLint* out) {
   if (strcmp(s, "clamp") == 0)
      *out = GL_CLAMP_TO_EDGE;
   else if (strcmp(s, "repeat") == 0)
      *out = GL_REPEAT;
   else if (strcmp(s, "mirroredrepeat") == 0)
      *out = GL_MIRRORED_REPEAT;
   else
      return -1;
   return 0;
}

static int texL_setWrap(lua_State* L) {
   glTexture* tex = luaL_checktex(L, 1);
   const char* sh = luaL_checkstring(L, 2);
   // If the vertical and depth modes are not given, they default to the horizontal one.
   const char* sv = luaL_optstring(L, 3, sh);
   const char* sd = luaL_optstring(L, 4, sh);
   GLint wh, wv, wd;
   if (tex_wrapArg(sh, &wh) || tex_wrapArg(sv, &wv) || tex_wrapArg(sd, &wd))
      return luaL_error(L, "Invalid parameter for %s.", "texL_setWrap");
   glBindTexture(GL_TEXTURE_2D, tex->texture);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wh);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wv);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, wd);
   glBindTexture(GL_TEXTURE_2D, 0);
   return 0;
}

const luaL_Reg texL_methods[] = {
   {"__gc", texL_gc},
   {"new", texL_new},
   {"open", texL_new},
   {"readData", texL_readData},
   {"writeData", texL_writeData},
   {"dim", texL_dim},
   {"sprites", texL_sprites},
   {"spriteFromDir", texL_spriteFromDir},
   {"setFilter", texL_setFilter},
   {"setWrap", texL_setWrap},
   {nullptr, nullptr},
};
