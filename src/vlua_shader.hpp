// Lua type "shader": a GLSL program compiled from a script's sources, its
// uniform table for send, drawing with gfx.renderTexH and insertion as a
// post-processing pass. The record also serves the engine's own passes.
#pragma once
#include <glad/gl.h>
#include <lua.hpp>

#include "opengl_tex.hpp"
#include "vlua.hpp"

#define SHADER_METATABLE "shader"
#define SHADER_NAME_MAXLEN 32

// One active uniform of a program.
struct ShaderUniform {
   GLint location;
   GLint size;  // array length as GL reports it
   GLenum type;
   char name[SHADER_NAME_MAXLEN];
   int slot;  // index into LuaShaderProgram.tex, -1 when none
};

// An extra sampler of a program: bound on its own texture unit when drawing.
struct ShaderTexSlot {
   GLenum unit;      // GL_TEXTURE0 + k + 1
   GLuint texture;   // GL texture, 0 until a texture is sent
   GLint location;   // sampler uniform
   GLint value;      // k + 1
   glTexture* tex;   // the share that keeps texture alive (null while none)
};

// Plain record (memset-able): engine passes fill only the locations they need.
struct LuaShaderProgram {
   GLuint program;
   GLint ViewSpaceFromLocal;
   GLint ClipSpaceFromView;
   GLint ClipSpaceFromLocal;
   GLint ViewNormalFromLocal;
   GLint love_ScreenSize;
   GLint MainTex;
   GLint VertexPosition;
   GLint VertexTexCoord;
   GLint VertexColor;
   GLint ConstantColor;
   ShaderUniform* uniforms;  // owned, sorted by name
   int nuniforms;
   ShaderTexSlot* tex;       // owned Array, null when the program has no extra samplers
   int pp_id;                // post-processing pass made from this shader, 0 when none
   // Textures replaced in a slot while a pass holds a copy of the old slots:
   // kept until the pass goes, so the pass never samples a deleted texture.
   glTexture** retired;      // owned Array, may be null
};

extern const luaL_Reg shaderL_methods[];

int vlua_loadShader(vlua_env env);

int lua_isshader(lua_State* L, int ind);
LuaShaderProgram* lua_toshader(lua_State* L, int ind);
LuaShaderProgram* luaL_checkshader(lua_State* L, int ind);
// The new value owns the record's program, tables and shares.
LuaShaderProgram* lua_pushshader(lua_State* L, LuaShaderProgram shader);
