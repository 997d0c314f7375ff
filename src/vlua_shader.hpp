// Lua shader type. Stand-in: only the record's program and location fields
// that built-in post-processing passes fill; the Lua shader module replaces it.
#pragma once
#include <glad/gl.h>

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
   int pp_id;
};
