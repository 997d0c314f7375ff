// Lua type "shader" (see vlua_shader.hpp). Script shaders name their engine
// inputs by a fixed contract (ClipSpaceFromLocal, MainTex, VertexPosition, ...);
// the engine adds no source text of its own.
#include "vlua_shader.hpp"

#include <cstdlib>
#include <cstring>

#include "array.hpp"
#include "log.hpp"
#include "opengl_shader.hpp"
#include "render.hpp"
#include "vlua_tex.hpp"

// Registers shaderL_methods in env under the name SHADER_METATABLE; the last argument is passed to
// vlua_register as it stands.
int vlua_loadShader(vlua_env env) {
   return vlua_register(env, SHADER_METATABLE, shaderL_methods, 1);
}

int lua_isshader(lua_State* L, int ind) {
   return vlua_isudata(L, ind, SHADER_METATABLE);
}

// Does no type check: callers must first confirm the value with lua_isshader, or any userdata at
// ind is read as a shader record.
LuaShaderProgram* lua_toshader(lua_State* L, int ind) {
   return static_cast<LuaShaderProgram*>(lua_touserdata(L, ind));
}

LuaShaderProgram* luaL_checkshader(lua_State* L, int ind) {
   // Unlike lua_toshader, rejects both wrong types and shaders whose program __gc has already
   // deleted, so no method reaches a released GL program.
   LuaShaderProgram* shd = vlua_checkudata<LuaShaderProgram>(L, ind, SHADER_METATABLE);
   // Every shader made by shader.new has a program until its __gc runs.
   if (shd->program == 0)
      vlua_releasederror(L, ind, SHADER_METATABLE);
   return shd;
}

LuaShaderProgram* lua_pushshader(lua_State* L, LuaShaderProgram shader) {
   // Copies the record into a new full userdata; the caller's local copy then shares its pointers
   // and must not free them.
   return vlua_pushudata(L, shader, SHADER_METATABLE);
}

static int shader_compareUniform(const void* a, const void* b) {
   // qsort comparator: orders uniform records by name with strcmp, the order shader_findUniform's
   // binary search relies on.
   return strcmp(static_cast<const ShaderUniform*>(a)->name, static_cast<const ShaderUniform*>(b)->name);
}

static int shader_searchUniform(const void* name, const void* u) {
   // bsearch comparator: the key is a plain name string, not a ShaderUniform, so its first
   // argument differs in type from shader_compareUniform's.
   return strcmp(static_cast<const char*>(name), static_cast<const ShaderUniform*>(u)->name);
}

static ShaderUniform* shader_findUniform(const LuaShaderProgram* shd, const char* name) {
   // A program with no active uniforms has a null table and zero count, so any name gives nullptr
   // without searching.
   if (shd->uniforms == nullptr || shd->nuniforms <= 0)
      return nullptr;
   // Binary search over the name-sorted table; a name the program does not report as active is not
   // found, just as an unknown one.
   return static_cast<ShaderUniform*>(
      bsearch(name, shd->uniforms, static_cast<size_t>(shd->nuniforms), sizeof(ShaderUniform), shader_searchUniform));
}

// Releases what a passes' copy of the slots may still name.
static void shader_freeRetired(LuaShaderProgram* shd) {
   // Each retired entry is a share taken by an earlier send; freeing it drops that share.
   for (int i = 0; i < array_size(shd->retired); i++)
      gl_freeTexture(shd->retired[i]);
   array_free(shd->retired);
   // Resetting to null lets a later send start a fresh array and makes a second call do nothing.
   shd->retired = nullptr;
}

// Reachable from scripts: the argument is checked, and a second call does nothing.
static int shaderL_gc(lua_State* L) {
   LuaShaderProgram* shd = vlua_checkudata<LuaShaderProgram>(L, 1, SHADER_METATABLE);
   // The post-processing pass is removed before the program is deleted, so rendering never uses a
   // deleted program.
   if (shd->pp_id != 0)
      render_postprocessRm(static_cast<unsigned int>(shd->pp_id));
   shd->pp_id = 0;
   if (shd->program != 0)
      glDeleteProgram(shd->program);
   // Zeroing program is what makes luaL_checkshader report this value as released from now on.
   shd->program = 0;
   free(shd->uniforms);
   shd->uniforms = nullptr;
   shd->nuniforms = 0;
   // Frees the share each slot took in send; the tex array itself goes next.
   for (int i = 0; i < array_size(shd->tex); i++)
      gl_freeTexture(shd->tex[i].tex);
   array_free(shd->tex);
   shd->tex = nullptr;
   // Retired textures can go now because the pass that might still sample them was removed above.
   shader_freeRetired(shd);
   return 0;
}

// A released shader equals only itself.
static int shaderL_eq(lua_State* L) {
   LuaShaderProgram* a = vlua_checkudata<LuaShaderProgram>(L, 1, SHADER_METATABLE);
   LuaShaderProgram* b = vlua_checkudata<LuaShaderProgram>(L, 2, SHADER_METATABLE);
   // Identity first; otherwise two distinct userdata are equal only when every field matches, as
   // for two copies of one live record. A released shader has program 0, so it fails the second
   // branch and matches only itself.
   bool eq = a == b ||
             (a->program != 0 && a->program == b->program && a->ViewSpaceFromLocal == b->ViewSpaceFromLocal &&
              a->ClipSpaceFromView == b->ClipSpaceFromView && a->ClipSpaceFromLocal == b->ClipSpaceFromLocal &&
              a->ViewNormalFromLocal == b->ViewNormalFromLocal && a->love_ScreenSize == b->love_ScreenSize &&
              a->MainTex == b->MainTex && a->VertexPosition == b->VertexPosition &&
              a->VertexTexCoord == b->VertexTexCoord && a->VertexColor == b->VertexColor &&
              a->ConstantColor == b->ConstantColor && a->uniforms == b->uniforms && a->nuniforms == b->nuniforms &&
              a->tex == b->tex && a->pp_id == b->pp_id);
   lua_pushboolean(L, eq);
   return 1;
}

static int shaderL_new(lua_State* L) {
   size_t fraglen, vertlen;
   // Argument 1 is the fragment source and argument 2 the vertex source, the reverse of the
   // compile order below.
   const char* fragsrc = luaL_checklstring(L, 1, &fraglen);
   const char* vertsrc = luaL_checklstring(L, 2, &vertlen);

   // Only #include lines are expanded; no prefix is added.
   size_t vlen = 0, flen = 0;
   char* vbuf = gl_shader_preprocess(&vlen, vertsrc, vertlen, nullptr, nullptr);
   char* fbuf = gl_shader_preprocess(&flen, fragsrc, fraglen, nullptr, nullptr);
   GLuint program = 0;
   // The INT32_MAX bounds keep the narrowing to GLint below in range; a failed preprocess leaves
   // program at 0 and reaches the error.
   if (vbuf != nullptr && fbuf != nullptr && vlen <= INT32_MAX && flen <= INT32_MAX) {
      GLuint vs = gl_shader_compile(GL_VERTEX_SHADER, vbuf, static_cast<GLint>(vlen), nullptr);
      GLuint fs = gl_shader_compile(GL_FRAGMENT_SHADER, fbuf, static_cast<GLint>(flen), nullptr);
      if (vs != 0 && fs != 0) {
         program = gl_program_make(vs, fs);
      } else {
         // When only one stage compiled, it is deleted here so the failed call keeps no shader
         // object.
         if (vs != 0)
            glDeleteShader(vs);
         if (fs != 0)
            glDeleteShader(fs);
      }
   }
   free(vbuf);
   free(fbuf);
   // One error covers failed preprocessing, compiling and linking; both source buffers were
   // already freed.
   if (program == 0)
      return luaL_error(L, _("shader failed to compile!"));

   LuaShaderProgram shd;
   // Zeroing leaves nuniforms 0, tex and retired null and pp_id 0, the values the rest of the file
   // reads as none.
   memset(&shd, 0, sizeof(shd));
   shd.program = program;
   // Each lookup gives -1 when the script's program does not use that name; the engine inputs are
   // found only by these fixed names.
   shd.ViewSpaceFromLocal = glGetUniformLocation(program, "ViewSpaceFromLocal");
   shd.ClipSpaceFromView = glGetUniformLocation(program, "ClipSpaceFromView");
   shd.ClipSpaceFromLocal = glGetUniformLocation(program, "ClipSpaceFromLocal");
   shd.ViewNormalFromLocal = glGetUniformLocation(program, "ViewNormalFromLocal");
   shd.MainTex = glGetUniformLocation(program, "MainTex");
   shd.ConstantColor = glGetUniformLocation(program, "ConstantColor");
   shd.love_ScreenSize = glGetUniformLocation(program, "love_ScreenSize");
   shd.VertexPosition = glGetAttribLocation(program, "VertexPosition");
   shd.VertexTexCoord = glGetAttribLocation(program, "VertexTexCoord");
   shd.VertexColor = glGetAttribLocation(program, "VertexColor");

   GLint count = 0;
   glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
   if (count > 0) {
      // calloc zeroes every name buffer, so each entry starts terminated.
      shd.uniforms = static_cast<ShaderUniform*>(calloc(static_cast<size_t>(count), sizeof(ShaderUniform)));
      if (shd.uniforms == nullptr) {
         // The program is deleted before raising, because no userdata owns it yet.
         glDeleteProgram(program);
         return luaL_error(L, _("Out of memory"));
      }
   }
   for (GLint i = 0; i < count; i++) {
      // nuniforms grows with each entry filled, so after the loop it equals count.
      ShaderUniform* u = &shd.uniforms[shd.nuniforms++];
      GLsizei len = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), SHADER_NAME_MAXLEN, &len, &u->size, &u->type, u->name);
      // GL writes at most SHADER_NAME_MAXLEN bytes; forcing the last one to zero keeps a cut-off
      // name terminated.
      u->name[SHADER_NAME_MAXLEN - 1] = '\0';
      u->location = glGetUniformLocation(program, u->name);
      u->slot = -1;
      // MainTex is bound by the drawing code itself on unit 0.
      if (u->type == GL_SAMPLER_2D && strcmp(u->name, "MainTex") != 0) {
         // The tex array is created only on the first extra sampler, so a program without any
         // keeps tex null.
         if (shd.tex == nullptr)
            shd.tex = array_create<ShaderTexSlot>();
         int k = array_size(shd.tex);
         ShaderTexSlot& slot = array_grow(&shd.tex);
         // Extra samplers get units from 1 upward in GL's order: the first gets slot 0, unit
         // GL_TEXTURE0 + 1 and sampler value 1, the second slot 1, unit GL_TEXTURE0 + 2 and value
         // 2.
         slot.unit = static_cast<GLenum>(GL_TEXTURE0 + k + 1);
         slot.texture = 0;
         slot.location = u->location;
         slot.value = k + 1;
         slot.tex = nullptr;
         // The slot index points into tex, not uniforms, so the sort below, which moves whole
         // records, keeps it valid.
         u->slot = k;
      }
   }
   // Sorting follows slot assignment, so slot numbers keep GL's order while the uniform table is
   // ordered by name.
   if (shd.nuniforms > 1)
      qsort(shd.uniforms, static_cast<size_t>(shd.nuniforms), sizeof(ShaderUniform), shader_compareUniform);

   // The sampler values never change: set them once.
   glUseProgram(program);
   for (int i = 0; i < array_size(shd.tex); i++)
      glUniform1i(shd.tex[i].location, shd.tex[i].value);
   glUseProgram(0);

   // The uniform table and texture slots now belong to the new userdata and are freed by its __gc.
   lua_pushshader(L, shd);
   return 1;
}

// The n values of a send: arguments 3 .. 2 + n, or elements 1 .. n of a table
// at argument 3.
static double shader_value(lua_State* L, int i) {
   // Table form: value i is element i + 1, so a vec3 is sent as {x, y, z}; a non-number element
   // raises an argument error on argument 3.
   if (lua_istable(L, 3)) {
      lua_rawgeti(L, 3, i + 1);
      if (!lua_isnumber(L, -1))
         luaL_argerror(L, 3, "table of numbers expected");
      double v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      return v;
   }
   // Argument form: value i is argument 3 + i, so a vec2 takes arguments 3 and 4.
   return luaL_checknumber(L, 3 + i);
}

// ignore_missing gives sendRaw's behaviour, where an unknown uniform returns nothing instead of
// raising; func names the caller in clamp messages.
static int shaderL_sendHelper(lua_State* L, int ignore_missing) {
   LuaShaderProgram* shd = luaL_checkshader(L, 1);
   const char* name = luaL_checkstring(L, 2);
   const char* func = ignore_missing ? "shaderL_sendRaw" : "shaderL_send";
   ShaderUniform* u = shader_findUniform(shd, name);
   if (u == nullptr) {
      if (ignore_missing)
         return 0;
      return luaL_error(L, _("Shader does not have uniform '%s'!"), name);
   }

   GLfloat f[4];
   GLint iv[4];
   int n = 0;
   switch (u->type) {
      // The fallthroughs count components: GL_FLOAT_VEC4 passes four increments and gets n = 4,
      // GL_FLOAT only one; the int cases below count the same way.
      case GL_FLOAT_VEC4: n++; [[fallthrough]];
      case GL_FLOAT_VEC3: n++; [[fallthrough]];
      case GL_FLOAT_VEC2: n++; [[fallthrough]];
      case GL_FLOAT: n++;
         for (int i = 0; i < n; i++)
            f[i] = static_cast<GLfloat>(shader_value(L, i));
         break;
      case GL_INT_VEC4: n++; [[fallthrough]];
      case GL_INT_VEC3: n++; [[fallthrough]];
      case GL_INT_VEC2: n++; [[fallthrough]];
      case GL_INT: n++;
         // Cut toward zero and held within GLint's range (a cast past it is
         // undefined).
         for (int i = 0; i < n; i++)
            iv[i] = vlua_toIntClamp(L, shader_value(L, i), func);
         break;
      case GL_SAMPLER_2D: {
         // The texture argument is checked before the slot, so a wrong argument raises even when
         // the uniform has no slot.
         glTexture* tex = luaL_checktex(L, 3);
         // MainTex (and anything else without a slot) is bound by the drawing
         // code; there is no slot to receive the texture.
         if (u->slot < 0 || u->slot >= array_size(shd->tex)) {
            WARN(_("Uniform '%s' has no texture slot. Ignoring."), u->name);
            return 0;
         }
         // The slot takes its own share, so the script may drop its tex value while the program
         // still holds the texture.
         glTexture* share = gl_dupTexture(tex);
         if (share == nullptr)
            return luaL_error(L, _("Invalid parameter for %s."), "shaderL_send");
         ShaderTexSlot* slot = &shd->tex[u->slot];
         if (slot->tex != nullptr) {
            // A pass made earlier may still sample the old texture.
            if (shd->pp_id != 0) {
               if (shd->retired == nullptr)
                  shd->retired = array_create<glTexture*>();
               array_push_back(&shd->retired, slot->tex);
            }
            else
               gl_freeTexture(slot->tex);
         }
         slot->tex = share;
         // The raw GL id is what drawing binds on the slot's unit; the sampler uniform itself was
         // set once in shaderL_new.
         slot->texture = share->texture;
         return 0;
      }
      // Any other uniform type is only warned about; nothing is set and no error is raised.
      default:
         WARN(_("Unsupported shader uniform type '%d' for uniform '%s'. Ignoring."), static_cast<int>(u->type),
              u->name);
         return 0;
   }

   // Only value uniforms reach this point, since samplers and other types returned above; the
   // program must be current for glUniform.
   glUseProgram(shd->program);
   switch (u->type) {
      case GL_FLOAT: glUniform1f(u->location, f[0]); break;
      case GL_FLOAT_VEC2: glUniform2f(u->location, f[0], f[1]); break;
      case GL_FLOAT_VEC3: glUniform3f(u->location, f[0], f[1], f[2]); break;
      case GL_FLOAT_VEC4: glUniform4f(u->location, f[0], f[1], f[2], f[3]); break;
      case GL_INT: glUniform1i(u->location, iv[0]); break;
      case GL_INT_VEC2: glUniform2i(u->location, iv[0], iv[1]); break;
      case GL_INT_VEC3: glUniform3i(u->location, iv[0], iv[1], iv[2]); break;
      case GL_INT_VEC4: glUniform4i(u->location, iv[0], iv[1], iv[2], iv[3]); break;
      default: break;
   }
   glUseProgram(0);
   return 0;
}

static int shaderL_send(lua_State* L) {
   return shaderL_sendHelper(L, 0);
}

static int shaderL_sendRaw(lua_State* L) {
   return shaderL_sendHelper(L, 1);
}

static int shaderL_hasUniform(lua_State* L) {
   LuaShaderProgram* shd = luaL_checkshader(L, 1);
   const char* name = luaL_checkstring(L, 2);
   lua_pushboolean(L, shader_findUniform(shd, name) != nullptr);
   return 1;
}

// The layer defaults to "final" and the priority to 0; a priority outside the int32 range is
// refused before narrowing.
static int shaderL_addPPShader(lua_State* L) {
   LuaShaderProgram* shd = luaL_checkshader(L, 1);
   const char* str = luaL_optstring(L, 2, "final");
   lua_Integer priority = luaL_optinteger(L, 3, 0);
   int layer;
   if (strcmp(str, "final") == 0)
      layer = PP_LAYER_FINAL;
   else if (strcmp(str, "game") == 0)
      layer = PP_LAYER_GAME;
   else if (strcmp(str, "gui") == 0)
      layer = PP_LAYER_GUI;
   else
      return luaL_error(L, _("Layer was '%s', but must be one of 'final' or 'game'"), str);
   if (priority < INT32_MIN || priority > INT32_MAX)
      return luaL_error(L, _("Invalid parameter for %s."), "shaderL_addPPShader");
   // A shader holds at most one pass: a second call while one exists returns true and keeps the
   // first layer and priority; a failed render_postprocessAdd leaves pp_id 0 and returns false.
   if (shd->pp_id == 0)
      shd->pp_id = static_cast<int>(render_postprocessAdd(shd, layer, static_cast<int>(priority)));
   lua_pushboolean(L, shd->pp_id != 0);
   return 1;
}

// True when a pass was removed, false when the shader had none.
static int shaderL_rmPPShader(lua_State* L) {
   LuaShaderProgram* shd = luaL_checkshader(L, 1);
   // With no pass pp_id is 0 and is passed as is; render_postprocessRm's result alone decides the
   // boolean.
   int ret = render_postprocessRm(static_cast<unsigned int>(shd->pp_id));
   shd->pp_id = 0;
   // The pass is gone, so textures retired while it lived can be freed now.
   shader_freeRetired(shd);
   lua_pushboolean(L, ret == 0);
   return 1;
}

const luaL_Reg shaderL_methods[] = {
   {"__gc", shaderL_gc},
   {"__eq", shaderL_eq},
   {"new", shaderL_new},
   {"send", shaderL_send},
   {"sendRaw", shaderL_sendRaw},
   {"hasUniform", shaderL_hasUniform},
   {"addPPShader", shaderL_addPPShader},
   {"rmPPShader", shaderL_rmPPShader},
   {nullptr, nullptr},
};
