// The Lua type "data" and its library: zero-filled float buffers that scripts
// fill element by element, combine, paste, convolve as RGBA images and hand to
// the texture library. Every size, count and position a script passes is
// checked before memory is touched: negatives are refused, size arithmetic is
// done in checked 64-bit, and a buffer never exceeds DATA_MAX_BYTES.
#include "vlua_data.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>

#include "gettext.hpp"

// Largest buffer in bytes: every size and element count then fits the 32-bit
// numbers that scripts pass and that the error messages print.
#define DATA_MAX_BYTES ((uint64_t)INT_MAX)

static int dataL_gc(lua_State* L);
static int dataL_eq(lua_State* L);
static int dataL_new(lua_State* L);
static int dataL_get(lua_State* L);
static int dataL_set(lua_State* L);
static int dataL_getSize(lua_State* L);
static int dataL_getString(lua_State* L);
static int dataL_paste(lua_State* L);
static int dataL_addWeighted(lua_State* L);
static int dataL_convolve2d(lua_State* L);

const luaL_Reg dataL_methods[] = {
   {"__gc", dataL_gc},
   {"__eq", dataL_eq},
   {"new", dataL_new},
   {"get", dataL_get},
   {"set", dataL_set},
   {"getSize", dataL_getSize},
   {"getString", dataL_getString},
   {"paste", dataL_paste},
   {"addWeighted", dataL_addWeighted},
   {"convolve2d", dataL_convolve2d},
   {nullptr, nullptr}};

int vlua_loadData(vlua_env env) {
   return vlua_register(env, DATA_METATABLE, dataL_methods, 1);
}

int luaopen_data(lua_State* L) {
   if (luaL_newmetatable(L, DATA_METATABLE)) {
      lua_pushvalue(L, -1);
      lua_setfield(L, -2, "__index");
      luaL_register(L, nullptr, dataL_methods);
   }
   return 1;
}

int lua_isdata(lua_State* L, int ind) {
   return vlua_isudata(L, ind, DATA_METATABLE);
}

LuaDataBuffer* lua_todata(lua_State* L, int ind) {
   return static_cast<LuaDataBuffer*>(lua_touserdata(L, ind));
}

LuaDataBuffer* luaL_checkdata(lua_State* L, int ind) {
   LuaDataBuffer* ld = vlua_checkudata<LuaDataBuffer>(L, ind, DATA_METATABLE);
   if (ld->type == LUADATA_RELEASED)
      vlua_releasederror(L, ind, DATA_METATABLE);
   return ld;
}

LuaDataBuffer* lua_pushdata(lua_State* L, LuaDataBuffer data) {
   return vlua_pushudata(L, data, DATA_METATABLE);
}

// Raises a Lua error whose text is formatted here, so that 64-bit values and
// the translated formats meet in one place.
[[noreturn]] static void data_error(lua_State* L, const char* fmt, ...) {
   char buf[512];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   luaL_error(L, "%s", buf);
   abort(); // luaL_error does not return
}

// A count, position or size argument: a number within the 32-bit signed
// range, truncated toward zero. Values outside it are refused instead of
// wrapping into a different, possibly valid-looking, number.
static int data_checkint(lua_State* L, int arg) {
   lua_Number n = luaL_checknumber(L, arg);
   if (!(n >= (lua_Number)INT_MIN && n <= (lua_Number)INT_MAX))
      luaL_argerror(L, arg, "value out of range");
   return (int)n;
}

// Pushes a new zero-filled number buffer of the given size in bytes. The
// userdata exists before the elements, so its __gc frees them on any error.
static LuaDataBuffer* data_pushnew(lua_State* L, uint64_t bytes) {
   if (bytes > DATA_MAX_BYTES)
      data_error(L, _("data buffer too large: %.0f bytes (at most %d)"), (double)bytes, INT_MAX);
   LuaDataBuffer* ld = lua_pushdata(L, LuaDataBuffer{0, 4, nullptr, LUADATA_NUMBER});
   if (bytes > 0) {
      ld->data = static_cast<char*>(calloc(1, bytes));
      if (ld->data == nullptr)
         data_error(L, _("out of memory allocating %.0f bytes"), (double)bytes);
   }
   ld->size = bytes;
   return ld;
}

static int data_count(const LuaDataBuffer* ld) {
   return (int)(ld->size / ld->elem);
}

static float* data_floats(const LuaDataBuffer* ld) {
   return reinterpret_cast<float*>(ld->data);
}

// Reachable from scripts: the argument is checked, and a second call does nothing.
static int dataL_gc(lua_State* L) {
   LuaDataBuffer* ld = vlua_checkudata<LuaDataBuffer>(L, 1, DATA_METATABLE);
   free(ld->data);
   ld->data = nullptr;
   ld->size = 0;
   ld->type = LUADATA_RELEASED;
   return 0;
}

// A released buffer equals only itself.
static int dataL_eq(lua_State* L) {
   const LuaDataBuffer* a = vlua_checkudata<LuaDataBuffer>(L, 1, DATA_METATABLE);
   const LuaDataBuffer* b = vlua_checkudata<LuaDataBuffer>(L, 2, DATA_METATABLE);
   if (a->type == LUADATA_RELEASED || b->type == LUADATA_RELEASED) {
      lua_pushboolean(L, a == b);
      return 1;
   }
   lua_pushboolean(L, a->size == b->size && (a->size == 0 || memcmp(a->data, b->data, a->size) == 0));
   return 1;
}

static int dataL_new(lua_State* L) {
   int count = data_checkint(L, 1);
   const char* type = luaL_checkstring(L, 2);
   vlua_checkrw(L, "dataL_new");
   if (strcmp(type, "number") != 0)
      data_error(L, _("unknown data type '%s'"), type);
   if (count < 0)
      data_error(L, _("count argument must not be negative!"));
   data_pushnew(L, (uint64_t)count * 4);
   return 1;
}

// The element position of get and set, checked against the buffer.
static uint64_t data_checkpos(lua_State* L, const LuaDataBuffer* ld, int arg) {
   int pos = data_checkint(L, arg);
   if (pos < 0)
      data_error(L, "%s", _("position argument must be positive!"));
   if ((uint64_t)pos * ld->elem >= ld->size)
      data_error(L, _("position argument out of bounds: %d of %d elements"), pos, data_count(ld));
   return (uint64_t)pos;
}

static int dataL_get(lua_State* L) {
   const LuaDataBuffer* ld = luaL_checkdata(L, 1);
   uint64_t pos = data_checkpos(L, ld, 2);
   lua_pushnumber(L, data_floats(ld)[pos]);
   return 1;
}

static int dataL_set(lua_State* L) {
   LuaDataBuffer* ld = luaL_checkdata(L, 1);
   uint64_t pos = data_checkpos(L, ld, 2);
   double value = luaL_checknumber(L, 3);
   data_floats(ld)[pos] = (float)value;
   return 0;
}

static int dataL_getSize(lua_State* L) {
   const LuaDataBuffer* ld = luaL_checkdata(L, 1);
   lua_pushnumber(L, (lua_Number)ld->size);
   return 1;
}

static int dataL_getString(lua_State* L) {
   const LuaDataBuffer* ld = luaL_checkdata(L, 1);
   lua_pushlstring(L, ld->size > 0 ? ld->data : "", ld->size);
   return 1;
}

static int data_clampint(int64_t v) {
   return v > INT_MAX ? INT_MAX : (int)v;
}

static int dataL_paste(lua_State* L) {
   LuaDataBuffer* dest = luaL_checkdata(L, 1);
   const LuaDataBuffer* source = luaL_checkdata(L, 2);
   int dp = data_checkint(L, 3);
   int sp = data_checkint(L, 4);
   int n = data_checkint(L, 5);
   if (dp < 0 || sp < 0)
      data_error(L, "%s", _("position argument must be positive!"));
   if (n < 0)
      data_error(L, _("count argument must not be negative!"));
   // All operands are below 2^31 and elem is 4, so these sums fit 64 bits.
   uint64_t span = (uint64_t)n * source->elem;
   if ((uint64_t)dp * dest->elem + span > dest->size)
      data_error(L, _("size mismatch: out of bound access dest: %d of %d elements"),
                 data_clampint((int64_t)dp + n), data_count(dest));
   if ((uint64_t)sp * source->elem + span > source->size)
      data_error(L, _("size mismatch: out of bound access of source: %d of %d elements"),
                 data_clampint((int64_t)sp + n), data_count(source));
   // memmove: pasting a buffer into itself reads the source range as it was.
   if (span > 0)
      memmove(dest->data + (uint64_t)dp * dest->elem, source->data + (uint64_t)sp * source->elem, span);
   lua_pushvalue(L, 1);
   return 1;
}

static int dataL_addWeighted(lua_State* L) {
   const LuaDataBuffer* A = luaL_checkdata(L, 1);
   const LuaDataBuffer* B = luaL_checkdata(L, 2);
   double alpha = luaL_checknumber(L, 3);
   double beta = luaL_optnumber(L, 4, 1. - alpha);
   double bias = luaL_optnumber(L, 5, 0.);
   if (A->size != B->size)
      data_error(L, _("size mismatch: A has %d elements but B has %d elements"), data_count(A), data_count(B));
   if (A->type != LUADATA_NUMBER || B->type != LUADATA_NUMBER)
      data_error(L, _("%s is only implemented for number types"), "dataL_addWeighted");
   LuaDataBuffer* out = data_pushnew(L, A->size);
   const float* a = data_floats(A);
   const float* b = data_floats(B);
   float* o = data_floats(out);
   uint64_t n = A->size / A->elem;
   for (uint64_t i = 0; i < n; i++)
      o[i] = (float)(alpha * a[i] + beta * b[i] + bias);
   return 1;
}

// Bytes of an image of w x h RGBA pixels with the given element size, in
// checked 64-bit arithmetic; false when the product does not fit.
static bool data_imageBytes(int64_t w, int64_t h, uint64_t elem, uint64_t* bytes) {
   uint64_t px;
   if (w < 0 || h < 0 || __builtin_mul_overflow((uint64_t)w, (uint64_t)h, &px))
      return false;
   if (__builtin_mul_overflow(px, (uint64_t)4, &px) || __builtin_mul_overflow(px, elem, bytes))
      return false;
   return true;
}

static void data_checkImage(lua_State* L, const LuaDataBuffer* ld, int w, int h) {
   uint64_t bytes;
   if (w <= 0 || h <= 0)
      data_error(L, _("image sizes must be positive: got %d×%d"), w, h);
   if (!data_imageBytes(w, h, ld->elem, &bytes) || bytes != ld->size)
      data_error(L, _("size mismatch for data: got %d×%d×4×%d, expected %d"), w, h, (int)ld->elem,
                 (int)ld->size);
}

static int dataL_convolve2d(lua_State* L) {
   const LuaDataBuffer* I = luaL_checkdata(L, 1);
   int iw = data_checkint(L, 2);
   int ih = data_checkint(L, 3);
   const LuaDataBuffer* K = luaL_checkdata(L, 4);
   int kw = data_checkint(L, 5);
   int kh = data_checkint(L, 6);
   data_checkImage(L, I, iw, ih);
   data_checkImage(L, K, kw, kh);
   if (I->type != LUADATA_NUMBER || K->type != LUADATA_NUMBER)
      data_error(L, _("%s is only implemented for number types"), "dataL_convolve2d");

   // The output is centred on the input, so it reaches kw2 columns and kh2
   // rows past the input's right and bottom edges.
   int64_t kw2 = (kw - 1) / 2;
   int64_t kh2 = (kh - 1) / 2;
   int64_t ow = iw + kw2;
   int64_t oh = ih + kh2;
   uint64_t bytes;
   if (!data_imageBytes(ow, oh, I->elem, &bytes) || bytes > DATA_MAX_BYTES)
      data_error(L, _("data buffer too large: %.0f×%.0f pixels"), (double)ow, (double)oh);
   LuaDataBuffer* out = data_pushnew(L, bytes);

   const float* img = data_floats(I);
   const float* ker = data_floats(K);
   float* o = data_floats(out);
   for (int64_t y = 0; y < oh; y++) {
      for (int64_t x = 0; x < ow; x++) {
         for (int c = 0; c < 4; c++) {
            float acc = 0.f;
            for (int64_t j = 0; j < kh; j++) {
               int64_t iy = y + j - kh2;
               for (int64_t i = 0; i < kw; i++) {
                  int64_t ix = x + i - kw2;
                  float v = (ix >= 0 && ix < iw && iy >= 0 && iy < ih) ? img[(iy * iw + ix) * 4 + c] : 0.f;
                  acc += v * ker[(j * kw + i) * 4 + c];
               }
            }
            o[(y * ow + x) * 4 + c] = acc;
         }
      }
   }
   lua_pushnumber(L, (lua_Number)ow);
   lua_pushnumber(L, (lua_Number)oh);
   return 3;
}
