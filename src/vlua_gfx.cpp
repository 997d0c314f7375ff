// Lua module "gfx" (see vlua_gfx.hpp). A thin layer over the drawing primitives
// and text printing; its own decisions are argument forms and defaults.
#include "vlua_gfx.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "array.hpp"
#include "colour.hpp"
#include "font.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_vbo.hpp"
#include "shaders.hpp"
#include "vlua_canvas.hpp"
#include "vlua_colour.hpp"
#include "vlua_font.hpp"
#include "vlua_shader.hpp"
#include "vlua_tex.hpp"
#include "vlua_transform.hpp"

int vlua_loadGFXLib(vlua_env env) {
   // Registers the method table below under the name "gfx", passing 0 as the last argument.
   return vlua_register(env, "gfx", gfxL_methods, 0);
}

// An integer argument that must not be negative (sizes, widths, counts).
static int gfx_checkSize(lua_State* L, int ind, lua_Integer def, const char* func) {
   // Nil or absent gives def; -1 or 2^31 raise an error, and luaL_error never returns, so the cast
   // below always fits.
   lua_Integer v = lua_isnoneornil(L, ind) ? def : luaL_checkinteger(L, ind);
   if (v < 0 || v > INT_MAX)
      luaL_error(L, _("Invalid parameter for %s."), func);
   return static_cast<int>(v);
}

// A 1-based sprite cell index (column or row) converted to 0-based.
static int gfx_checkCell(lua_State* L, int ind, const char* func) {
   lua_Integer v = luaL_checkinteger(L, ind);
   // A script's 1 becomes 0 and 3 becomes 2; 0 or a negative value raises an error.
   if (v < 1 || v > INT_MAX)
      luaL_error(L, _("Invalid parameter for %s."), func);
   return static_cast<int>(v - 1);
}

// Optional colour defaulting to white; anything but nil or a colour is a type error.
static const glColour* gfx_optColour(lua_State* L, int ind) {
   // Returns a pointer to the shared white constant, so callers must not write through it.
   if (lua_isnoneornil(L, ind))
      return &cWhite;
   return luaL_checkcolour(L, ind);
}

static const glFont* gfx_smallArg(lua_State* L, int ind) {
   // Any truthy argument picks the small font; nil, false or absent picks the default font.
   return lua_toboolean(L, ind) ? &gl_smallFont : &gl_defFont;
}

static int gfxL_dim(lua_State* L) {
   // Returns width, height and scale, in that order.
   lua_pushnumber(L, gl_screen.w);
   lua_pushnumber(L, gl_screen.h);
   lua_pushnumber(L, gl_screen.scale);
   return 3;
}

static int gfxL_renderTex(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* tex = luaL_checktex(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   int col = 0, row = 0, cind = 4;
   // With a number at index 4, indexes 4 and 5 are column and row and the colour moves to index 6;
   // otherwise the colour is at index 4 and cell (1,1) is drawn.
   if (lua_isnumber(L, 4)) {
      col = gfx_checkCell(L, 4, __func__);
      row = gfx_checkCell(L, 5, __func__);
      cind = 6;
   }
   // Lenient: a non-colour here means untinted.
   const glColour* c = lua_iscolour(L, cind) ? lua_tocolour(L, cind) : nullptr;
   // For w 256, cell_w 64 and column index 2, tx is 128/256 = 0.5.
   double tx = col * tex->cell_w / tex->w;
   // Rows count from the top while texture t counts from the bottom: with sy 4, cell_h 64, h 256,
   // row 0 gives ty = 3*64/256 = 0.75.
   double ty = (tex->sy - 1. - row) * tex->cell_h / tex->h;
   // The cell is drawn at its own pixel size with no rotation.
   gl_blitTexture(tex, x, y, tex->cell_w, tex->cell_h, tx, ty, tex->cell_rel_w, tex->cell_rel_h, c, 0.);
   return 0;
}

static int gfxL_renderTexRaw(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* tex = luaL_checktex(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   double w = luaL_checknumber(L, 4);
   double h = luaL_checknumber(L, 5);
   int col = gfx_checkCell(L, 6, __func__);
   int row = gfx_checkCell(L, 7, __func__);
   double tx = luaL_checknumber(L, 8);
   double ty = luaL_checknumber(L, 9);
   double tw = luaL_checknumber(L, 10);
   double th = luaL_checknumber(L, 11);
   const glColour* c = gfx_optColour(L, 12);
   double angle = luaL_optnumber(L, 13, 0.);

   // tx and ty are offsets in cell units added to the cell's corner: col 1 with tx 0.5 on a
   // 4-column texture gives s0 = 1.5*cell_w/w = 0.375.
   double s0 = (col + tx) * tex->cell_w / tex->w;
   double t0 = (tex->sy - row + ty - 1.) * tex->cell_h / tex->h;
   // tw and th are fractions of one cell: tw 0.5 samples half a cell's width.
   double sw = tw * tex->cell_rel_w;
   double sh = th * tex->cell_rel_h;
   // Negative sizes mirror the cell: start from its far edge.
   if (sw < 0.)
      s0 -= sw;
   if (sh < 0.)
      t0 -= sh;
   gl_blitTexture(tex, x, y, w, h, s0, t0, sw, sh, c, angle);
   return 0;
}

static int gfxL_renderTexH(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* tex = luaL_checktex(L, 1);
   LuaShaderProgram* shd = luaL_checkshader(L, 2);
   gl_Matrix4* H = luaL_checktransform(L, 3);
   const glColour* c = gfx_optColour(L, 4);
   // T defaults to identity and reaches the shader only as its ViewSpaceFromLocal uniform, and
   // only when the shader reads texture coordinates.
   gl_Matrix4 T = lua_isnoneornil(L, 5) ? gl_Matrix4_Identity() : *luaL_checktransform(L, 5);

   glUseProgram(shd->program);
   // A negative location means the shader lacks that attribute, so it is neither enabled nor
   // disabled.
   if (shd->VertexPosition >= 0) {
      glEnableVertexAttribArray(static_cast<GLuint>(shd->VertexPosition));
      // The same unit-square buffer feeds both positions and texture coordinates.
      gl_vboActivateAttribOffset(gl_squareVBO, static_cast<GLuint>(shd->VertexPosition), 0, 2, GL_FLOAT, 0);
   }
   if (shd->VertexTexCoord >= 0) {
      gl_Matrix4_Uniform(shd->ViewSpaceFromLocal, &T);
      glEnableVertexAttribArray(static_cast<GLuint>(shd->VertexTexCoord));
      gl_vboActivateAttribOffset(gl_squareVBO, static_cast<GLuint>(shd->VertexTexCoord), 0, 2, GL_FLOAT, 0);
   }

   glActiveTexture(GL_TEXTURE0);
   glBindTexture(GL_TEXTURE_2D, tex->texture);
   // The main texture always uses unit 0; each extra shader texture is bound to its own unit with
   // its sampler uniform set.
   glUniform1i(shd->MainTex, 0);
   for (int i = 0; i < array_size(shd->tex); i++) {
      const ShaderTexSlot* s = &shd->tex[i];
      glActiveTexture(s->unit);
      glBindTexture(GL_TEXTURE_2D, s->texture);
      glUniform1i(s->location, s->value);
   }
   // Unit 0 is made active again so later binds elsewhere land on the main unit.
   glActiveTexture(GL_TEXTURE0);

   glUniform4f(shd->ConstantColor, c->r, c->g, c->b, c->a);
   gl_Matrix4_Uniform(shd->ClipSpaceFromLocal, H);

   // Four vertices in a triangle strip draw the single quad.
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   if (shd->VertexPosition >= 0)
      glDisableVertexAttribArray(static_cast<GLuint>(shd->VertexPosition));
   if (shd->VertexTexCoord >= 0)
      glDisableVertexAttribArray(static_cast<GLuint>(shd->VertexTexCoord));
   // Attributes are disabled and the program unbound after drawing, so later drawing starts from a
   // clean state.
   glUseProgram(0);
   return 0;
}

static int gfxL_renderRect(lua_State* L) {
   VLUA_CHECKRW(L);
   double x = luaL_checknumber(L, 1);
   double y = luaL_checknumber(L, 2);
   double w = luaL_checknumber(L, 3);
   double h = luaL_checknumber(L, 4);
   const glColour* c = luaL_checkcolour(L, 5);
   // With a truthy sixth argument the rectangle is drawn through a matrix: the view matrix moved
   // to (x, y), then scaled by (w, h), so the unit square spans x..x+w.
   if (lua_toboolean(L, 6)) {
      gl_Matrix4 H = gl_view_matrix;
      gl_Matrix4_Translate(&H, x, y, 0.);
      gl_Matrix4_Scale(&H, w, h, 1.);
      gl_renderRectH(&H, c, 0);
   } else {
      gl_renderRect(x, y, w, h, c);
   }
   return 0;
}

static int gfxL_renderRectH(lua_State* L) {
   VLUA_CHECKRW(L);
   gl_Matrix4* H = luaL_checktransform(L, 1);
   const glColour* c = gfx_optColour(L, 2);
   // The third argument is inverted: absent or false passes 1, truthy passes 0; renderCircle
   // treats its fifth argument the same way.
   gl_renderRectH(H, c, !lua_toboolean(L, 3));
   return 0;
}

static int gfxL_renderCircle(lua_State* L) {
   VLUA_CHECKRW(L);
   double x = luaL_checknumber(L, 1);
   double y = luaL_checknumber(L, 2);
   double r = luaL_checknumber(L, 3);
   const glColour* c = luaL_checkcolour(L, 4);
   gl_drawCircle(x, y, r, c, !lua_toboolean(L, 5));
   return 0;
}

static int gfxL_renderCircleH(lua_State* L) {
   VLUA_CHECKRW(L);
   gl_Matrix4* H = luaL_checktransform(L, 1);
   const glColour* c = gfx_optColour(L, 2);
   int filled = !lua_toboolean(L, 3);
   glUseProgram(shaders.circle.program);
   // The radius in screen pixels, as the matrix scales the unit circle.
   GLfloat k = H->m[0] / gl_view_matrix.m[0];
   glUniform2f(shaders.circle.dimensions, k, k);
   glUniform1i(shaders.circle.parami, filled);
   gl_renderShaderH(&shaders.circle, H, c, 1);
   return 0;
}

static int gfxL_renderLine(lua_State* L) {
   VLUA_CHECKRW(L);
   double x1 = luaL_checknumber(L, 1);
   double y1 = luaL_checknumber(L, 2);
   double x2 = luaL_checknumber(L, 3);
   double y2 = luaL_checknumber(L, 4);
   const glColour* c = luaL_checkcolour(L, 5);
   gl_drawLine(x1, y1, x2, y2, c);
   return 0;
}

static int gfxL_fontSize(lua_State* L) {
   lua_pushnumber(L, gfx_smallArg(L, 1)->h);
   return 1;
}

// Width of the widest line (width 0) or height of the text wrapped to width,
// measured with the same line iterator printing uses.
static int gfx_printDim(lua_State* L, const glFont* font, const char* text, int width) {
   // Width 0 means no wrapping: the result is the raw printed width, not a height.
   if (width == 0) {
      lua_pushinteger(L, gl_printWidthRaw(font, text));
      return 1;
   }
   if (text[0] == '\0') {
      lua_pushinteger(L, 0);
      return 1;
   }
   // A null font falls back to the default font.
   const glFont* f = font != nullptr ? font : &gl_defFont;
   int h = f->h;
   // Line spacing is 1.5 times the font height, floored: h 12 gives 18.
   int lh = static_cast<int>(floor(1.5 * h));
   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, f, text, width);
   long n = 0;
   while (gl_printLineIteratorNext(&iter))
      n++;
   // Three lines at h 12 give 2*18 + 12 + 1 = 49.
   lua_pushinteger(L, static_cast<lua_Integer>((n - 1) * lh + h + 1));
   return 1;
}

static int gfxL_printfDim(lua_State* L) {
   glFont* font = luaL_checkfont(L, 1);
   const char* text = luaL_checkstring(L, 2);
   return gfx_printDim(L, font, text, gfx_checkSize(L, 3, 0, "gfxL_printfDim"));
}

static int gfxL_printDim(lua_State* L) {
   const glFont* font = gfx_smallArg(L, 1);
   const char* text = luaL_checkstring(L, 2);
   return gfx_printDim(L, font, text, gfx_checkSize(L, 3, 0, "gfxL_printDim"));
}

static int gfxL_printfWrap(lua_State* L) {
   glFont* font = luaL_checkfont(L, 1);
   const char* text = luaL_checkstring(L, 2);
   lua_Integer width = luaL_checkinteger(L, 3);
   // The width must be between 1 and INT_MAX; 0 or a negative width raises an error.
   if (width < 1 || width > INT_MAX)
      return luaL_error(L, _("width has to be a positive value."));
   // The table is created before the empty check, so both returns give a table plus the widest
   // width.
   lua_newtable(L);
   // An empty text has no lines at all.
   if (text[0] == '\0') {
      lua_pushinteger(L, 0);
      return 2;
   }
   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, font, text, static_cast<int>(width));
   int i = 0, maxw = 0;
   while (gl_printLineIteratorNext(&iter)) {
      lua_createtable(L, 2, 0);
      // Each line becomes the pair {text, width}, its text sliced from the original by the
      // iterator's byte offsets.
      lua_pushlstring(L, text + iter.line_start, static_cast<size_t>(iter.line_end - iter.line_start));
      lua_rawseti(L, -2, 1);
      lua_pushinteger(L, iter.line_width);
      lua_rawseti(L, -2, 2);
      // The pair is stored at the next index of the outer table, starting at 1.
      lua_rawseti(L, -2, ++i);
      if (iter.line_width > maxw)
         maxw = iter.line_width;
   }
   lua_pushinteger(L, maxw);
   return 2;
}

static int gfxL_printRestoreClear(lua_State* L) {
   (void)L;
   gl_printRestoreClear();
   return 0;
}

static int gfxL_printRestoreLast(lua_State* L) {
   (void)L;
   gl_printRestoreLast();
   return 0;
}

// Arguments start at index 2 because index 1 selects the font.
static void gfx_print(lua_State* L, const glFont* font, const char* func) {
   const char* text = luaL_checkstring(L, 2);
   double x = luaL_checknumber(L, 3);
   double y = luaL_checknumber(L, 4);
   const glColour* c = luaL_checkcolour(L, 5);
   int max = gfx_checkSize(L, 6, 0, func);
   // A truthy seventh argument centres the text within max; otherwise a positive max limits the
   // width, and 0 prints without a limit.
   if (lua_toboolean(L, 7))
      gl_printMidRaw(font, max, x, y, c, text);
   else if (max > 0)
      gl_printMaxRaw(font, max, x, y, c, text);
   else
      gl_printRaw(font, x, y, c, -1., text);
}

static int gfxL_printf(lua_State* L) {
   VLUA_CHECKRW(L);
   gfx_print(L, luaL_checkfont(L, 1), "gfxL_printf");
   return 0;
}

static int gfxL_print(lua_State* L) {
   VLUA_CHECKRW(L);
   gfx_print(L, gfx_smallArg(L, 1), "gfxL_print");
   return 0;
}

// Decodes one UTF-8 character at s[*i] and advances *i; a malformed byte is
// taken as itself so the walk always moves on.
static uint32_t gfx_nextChar(const char* s, size_t len, size_t* i) {
   unsigned char c = static_cast<unsigned char>(s[*i]);
   // The lead byte gives the number of continuation bytes: 3 from 0xf0, 2 from 0xe0, 1 from 0xc0,
   // else none.
   int n = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
   // For "é", bytes 0xC3 0xA9: n is 1 and ch starts as 0xC3 & 0x1F = 3, then (3<<6)|0x29 gives
   // 0xE9.
   uint32_t ch = n == 0 ? c : (c & (0x3f >> n));
   // A sequence that would run past len is cut short, so its lead byte is returned on its own.
   if (*i + n >= len) {
      (*i)++;
      return c;
   }
   for (int k = 1; k <= n; k++) {
      unsigned char cc = static_cast<unsigned char>(s[*i + k]);
      // A byte that is not a continuation ends the sequence; only the lead byte is consumed, so
      // the next call starts at the offending byte.
      if ((cc & 0xc0) != 0x80) {
         (*i)++;
         return c;
      }
      ch = (ch << 6) | (cc & 0x3f);
   }
   *i += n + 1;
   return ch;
}

static int gfxL_printH(lua_State* L) {
   VLUA_CHECKRW(L);
   gl_Matrix4* H = luaL_checktransform(L, 1);
   glFont* font = luaL_checkfont(L, 2);
   size_t len;
   const char* text = luaL_checklstring(L, 3, &len);
   const glColour* c = gfx_optColour(L, 4);
   double outline = luaL_optnumber(L, 5, 0.);
   // A font without a stash draws nothing.
   glFontStash* stsh = gl_fontGetStash(font);
   if (stsh == nullptr)
      return 0;
   gl_fontRenderStartH(stsh, H, c, outline);
   int state = 0;
   size_t i = 0;
   while (i < len) {
      uint32_t ch = gfx_nextChar(text, len, &i);
      // A '#' outside an escape is not drawn; the next character is passed to gl_fontRenderGlyph
      // with state 1, and that call returns the following state.
      if (ch == '#' && state == 0) {
         state = 1;
         continue;
      }
      state = gl_fontRenderGlyph(stsh, ch, c, state);
   }
   gl_fontRenderEnd();
   return 0;
}

static int gfxL_printText(lua_State* L) {
   VLUA_CHECKRW(L);
   const glFont* font = gfx_smallArg(L, 1);
   const char* text = luaL_checkstring(L, 2);
   double x = luaL_checknumber(L, 3);
   double y = luaL_checknumber(L, 4);
   // w, h and the line height default to 0 and must not be negative.
   int w = gfx_checkSize(L, 5, 0, "gfxL_printText");
   int h = gfx_checkSize(L, 6, 0, "gfxL_printText");
   const glColour* c = luaL_checkcolour(L, 7);
   int lh = gfx_checkSize(L, 8, 0, "gfxL_printText");
   gl_printTextRaw(font, w, h, x, y, lh, c, text);
   return 0;
}

// One blend mode: the equation and the factors (source colour, destination
// colour, source alpha, destination alpha) for straight and premultiplied alpha;
// equation 0 marks a combination that is refused.
struct GfxBlendMode {
   // Matched exactly against setBlendMode's first argument.
   const char* name;
   GLenum eq;
   GLenum f[4];
   GLenum eq_pre;
   GLenum f_pre[4];
};

// "add" adds the source to what is there and "subtract" takes it away
// (destination minus source); both leave the destination alpha alone.
static const GfxBlendMode gfx_blendModes[] = {
   {"alpha", GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    GL_FUNC_ADD, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
   {"multiply", GL_FUNC_ADD, {GL_DST_COLOR, GL_ZERO, GL_DST_COLOR, GL_ZERO}, 0, {0, 0, 0, 0}},
   {"subtract", GL_FUNC_REVERSE_SUBTRACT, {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE},
    GL_FUNC_REVERSE_SUBTRACT, {GL_ONE, GL_ONE, GL_ZERO, GL_ONE}},
   {"add", GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE},
    GL_FUNC_ADD, {GL_ONE, GL_ONE, GL_ZERO, GL_ONE}},
   {"lighten", GL_MAX, {GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_ZERO}, 0, {0, 0, 0, 0}},
   {"darken", GL_MIN, {GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_ZERO}, 0, {0, 0, 0, 0}},
   {"screen", GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR},
    GL_FUNC_ADD, {GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
   {"replace", GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_ZERO},
    GL_FUNC_ADD, {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
};

static int gfxL_setBlendMode(lua_State* L) {
   const char* mode = luaL_checkstring(L, 1);
   // The alpha mode defaults to "alphamultiply" (straight alpha).
   const char* amode = luaL_optstring(L, 2, "alphamultiply");
   int pre;
   if (strcmp(amode, "alphamultiply") == 0)
      pre = 0;
   else if (strcmp(amode, "premultiplied") == 0)
      pre = 1;
   else
      return luaL_error(L, "Invalid parameter for %s.", "gfxL_setBlendMode");
   // A linear search over the modes; the first entry whose name matches is used.
   for (const GfxBlendMode& m : gfx_blendModes) {
      if (strcmp(m.name, mode) != 0)
         continue;
      GLenum eq = pre ? m.eq_pre : m.eq;
      const GLenum* f = pre ? m.f_pre : m.f;
      // A refused combination, such as "multiply" with "premultiplied", leaves the loop and raises
      // the same error as an unknown name.
      if (eq == 0)
         break;
      glBlendEquation(eq);
      // Colour and alpha get separate factors, which is how "add" and "subtract" keep the
      // destination alpha unchanged.
      glBlendFuncSeparate(f[0], f[1], f[2], f[3]);
      return 0;
   }
   return luaL_error(L, "Invalid parameter for %s.", "gfxL_setBlendMode");
}

// Window pixels cut toward zero and held within GLint's range: a cast of a
// position past it (a script's 2^40) is undefined.
static GLint gfx_glInt(double v) {
   // 2^40 becomes INT_MAX and -3.7 becomes -3.
   return static_cast<GLint>(std::clamp(trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

static int gfxL_setScissor(lua_State* L) {
   // With no arguments, scissoring is turned off and the box is reset to the whole window.
   if (lua_gettop(L) == 0) {
      glDisable(GL_SCISSOR_TEST);
      glScissor(0, 0, gl_screen.real_w, gl_screen.real_h);
      return 0;
   }
   // A nil x or y counts as 0.
   lua_Integer x = luaL_optinteger(L, 1, 0);
   lua_Integer y = luaL_optinteger(L, 2, 0);
   int w = gfx_checkSize(L, 3, 0, "gfxL_setScissor");
   int h = gfx_checkSize(L, 4, 0, "gfxL_setScissor");
   const double sx = gl_screen.mouse_scale_x, sy = gl_screen.mouse_scale_y;
   // Game coordinates plus the screen offset, divided by the mouse scale, give window pixels: x
   // 100 with offset 0 and scale 0.5 gives 200.
   GLint X = gfx_glInt((static_cast<double>(x) + gl_screen.x) / sx);
   GLint Y = gfx_glInt((static_cast<double>(y) + gl_screen.y) / sy);
   // w and h are already checked to be at least 0, so W and H are never negative.
   GLsizei W = gfx_glInt(w / sx);
   GLsizei H = gfx_glInt(h / sy);
   glScissor(X, Y, W, H);
   glEnable(GL_SCISSOR_TEST);
   return 0;
}

static int gfxL_screenshot(lua_State* L) {
   const int w = gl_screen.real_w, h = gl_screen.real_h;
   LuaCanvas* lc;
   // A canvas passed in is reused and pushed again as the result; otherwise a new canvas the size
   // of the real window is made.
   if (lua_iscanvas(L, 1)) {
      lc = luaL_checkcanvas(L, 1);
      lua_pushvalue(L, 1);
   } else {
      LuaCanvas nc;
      if (canvas_new(&nc, w, h) != 0)
         return luaL_error(L, _("Error setting up framebuffer!"));
      lc = lua_pushcanvas(L, nc);
   }
   // The target size comes from the canvas texture, so the window image is stretched to fit a
   // canvas of another size.
   const GLint tw = static_cast<GLint>(lc->tex->w), th = static_cast<GLint>(lc->tex->h);
   glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
   glBindFramebuffer(GL_DRAW_FRAMEBUFFER, lc->fbo);
   // The destination y runs from th down to 0, so the image is flipped vertically while it is
   // copied.
   glBlitFramebuffer(0, 0, w, h, 0, th, tw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
   // The previous framebuffer is bound again so later drawing goes where it did before.
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   return 1;
}

const luaL_Reg gfxL_methods[] = {
   {"dim", gfxL_dim},
   {"renderTex", gfxL_renderTex},
   {"renderTexRaw", gfxL_renderTexRaw},
   {"renderTexH", gfxL_renderTexH},
   {"renderRect", gfxL_renderRect},
   {"renderRectH", gfxL_renderRectH},
   {"renderCircle", gfxL_renderCircle},
   {"renderCircleH", gfxL_renderCircleH},
   {"renderLine", gfxL_renderLine},
   {"fontSize", gfxL_fontSize},
   {"printfDim", gfxL_printfDim},
   {"printfWrap", gfxL_printfWrap},
   {"printRestoreClear", gfxL_printRestoreClear},
   {"printRestoreLast", gfxL_printRestoreLast},
   {"printf", gfxL_printf},
   {"printH", gfxL_printH},
   {"printDim", gfxL_printDim},
   {"print", gfxL_print},
   {"printText", gfxL_printText},
   {"setBlendMode", gfxL_setBlendMode},
   {"setScissor", gfxL_setScissor},
   {"screenshot", gfxL_screenshot},
   {nullptr, nullptr},
};
