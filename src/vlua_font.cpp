// Lua type "font" (see vlua_font.hpp). Fonts made here always get a stash of
// their own, released when the object is collected.
#include "vlua_font.hpp"

#include <cstring>

#include "array.hpp"
#include "log.hpp"
#include "vlua.hpp"

// The slot of a font value after its __gc: no stash has it.
#define FONT_RELEASED (-1)

int lua_isfont(lua_State* L, int ind) {
   return vlua_isudata(L, ind, FONT_METATABLE);
}

glFont* lua_tofont(lua_State* L, int ind) {
   return static_cast<glFont*>(lua_touserdata(L, ind));
}

glFont* luaL_checkfont(lua_State* L, int ind) {
   // Unlike fontL_gc, this raises on a released font, so no method ever reaches a freed stash.
   glFont* f = vlua_checkudata<glFont>(L, ind, FONT_METATABLE);
   if (f->id == FONT_RELEASED)
      vlua_releasederror(L, ind, FONT_METATABLE);
   return f;
}

glFont* lua_pushfont(lua_State* L, glFont font) {
   return vlua_pushudata(L, font, FONT_METATABLE);
}

// Reachable from scripts. A released font forgets its slot, so a second call
// (or the collection after a script's own call) can never release the stash of
// another font that has taken the slot since.
static int fontL_gc(lua_State* L) {
   // Uses vlua_checkudata directly rather than luaL_checkfont, so a released font returns quietly
   // instead of raising.
   glFont* f = vlua_checkudata<glFont>(L, 1, FONT_METATABLE);
   if (f->id == FONT_RELEASED)
      return 0;
   gl_freeFont(f);
   f->id = FONT_RELEASED;
   return 0;
}

// A released font equals only itself.
static int fontL_eq(lua_State* L) {
   glFont* f1 = vlua_checkudata<glFont>(L, 1, FONT_METATABLE);
   glFont* f2 = vlua_checkudata<glFont>(L, 2, FONT_METATABLE);
   // Distinct values with id 3 and height 12 are equal; a released font has id FONT_RELEASED and
   // matches nothing but its own pointer.
   lua_pushboolean(L, f1 == f2 || (f1->id != FONT_RELEASED && f1->id == f2->id && f1->h == f2->h));
   return 1;
}

static int fontL_new(lua_State* L) {
   const char* fname;
   const char* prefix;
   int h;
   // With fewer than two arguments the only argument is the height; with two or more, the first
   // may be nil to select the default font.
   if (lua_gettop(L) < 2) {
      fname = nullptr;
      h = vlua_checkInt(L, 1);
   } else {
      fname = luaL_optstring(L, 1, nullptr);
      h = vlua_checkInt(L, 2);
   }
   if (fname == nullptr) {
      // The default file is looked up through _() and loaded with the font path prefix; a
      // script-given file gets an empty prefix.
      fname = _(FONT_DEFAULT_PATH);
      prefix = FONT_PATH_PREFIX;
   } else {
      prefix = "";
   }
   glFont font;
   // A height below 1 is rejected before the cast, which would otherwise turn -1 into a huge
   // unsigned size; a nonzero gl_fontInit result means failure.
   if (h < 1 || gl_fontInit(&font, fname, static_cast<unsigned int>(h), prefix, FONT_FLAG_DONTREUSE))
      return luaL_error(L, _("failed to load font '%s'"), fname);
   lua_pushfont(L, font);
   // Also returns the file name and prefix actually used.
   lua_pushstring(L, fname);
   lua_pushstring(L, prefix);
   return 3;
}

static int fontL_height(lua_State* L) {
   lua_pushnumber(L, luaL_checkfont(L, 1)->h);
   return 1;
}

static int fontL_width(lua_State* L) {
   glFont* f = luaL_checkfont(L, 1);
   const char* text = luaL_checkstring(L, 2);
   lua_pushinteger(L, gl_printWidthRaw(f, text));
   return 1;
}

static int fontL_filter(lua_State* L, const char* s, GLint* out) {
   // Only "linear" and "nearest" are accepted; any other name raises an error.
   if (strcmp(s, "linear") == 0)
      *out = GL_LINEAR;
   else if (strcmp(s, "nearest") == 0)
      *out = GL_NEAREST;
   else
      return luaL_error(L, _("Invalid parameter for %s."), "fontL_setFilter");
   return 0;
}

static int fontL_setFilter(lua_State* L) {
   glFont* f = luaL_checkfont(L, 1);
   const char* smin = luaL_checkstring(L, 2);
   // The magnification filter defaults to the same name as the minification filter.
   const char* smag = luaL_optstring(L, 3, smin);
   GLint min = GL_LINEAR, mag = GL_LINEAR;
   // Both names are checked before anything changes, so a bad second name leaves the stash
   // untouched.
   fontL_filter(L, smin, &min);
   fontL_filter(L, smag, &mag);
   glFontStash* stsh = gl_fontGetStash(f);
   // A font without a stash accepts valid names and changes nothing.
   if (stsh == nullptr)
      return 0;
   stsh->minfilter = min;
   stsh->magfilter = mag;
   // The filters are stored on the stash and also set on every texture the stash holds now.
   for (int i = 0; i < array_size(stsh->tex); i++) {
      glBindTexture(GL_TEXTURE_2D, stsh->tex[i].id);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
   }
   return 0;
}

static int fontL_addFallback(lua_State* L) {
   glFont* f = luaL_checkfont(L, 1);
   const char* fname = luaL_checkstring(L, 2);
   const char* prefix = luaL_optstring(L, 3, "");
   // Returns true when gl_fontAddFallback returns 0.
   lua_pushboolean(L, gl_fontAddFallback(f, fname, prefix) == 0);
   return 1;
}

const luaL_Reg fontL_methods[] = {
   {"__gc", fontL_gc},
   {"__eq", fontL_eq},
   {"new", fontL_new},
   {"height", fontL_height},
   {"width", fontL_width},
   {"setFilter", fontL_setFilter},
   {"addFallback", fontL_addFallback},
   {nullptr, nullptr},
};

int vlua_loadFont(lua_State* L) {
   // luaL_newmetatable returns 0 when the table already exists, so the methods are registered only
   // once per state.
   if (luaL_newmetatable(L, FONT_METATABLE)) {
      // Making the metatable its own __index lets scripts call methods with a colon on font
      // values.
      lua_pushvalue(L, -1);
      lua_setfield(L, -2, "__index");
      // With a null library name, luaL_register fills the table on top of the stack.
      luaL_register(L, nullptr, fontL_methods);
   }
   // Pops the metatable into the global "font", so font.new and the like are reached through it.
   lua_setglobal(L, FONT_METATABLE);
   return 0;
}
