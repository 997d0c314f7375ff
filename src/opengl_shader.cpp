// Shader programs. Stand-in: see opengl_shader.hpp.
#include "opengl_shader.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "log.hpp"
#include "vdata.hpp"

static GLuint gl_shader_compileFile(GLenum type, const char* file) {
   char path[260];
   snprintf(path, sizeof(path), "glsl/%s", file);
   size_t size = 0;
   char* buf = vdata_read(path, &size);
   if (buf == nullptr) {
      WARN(_("Shader '%s' not found."), path);
      return 0;
   }
   std::string src = "#version 140\n\n";
   src.append(buf, size);
   free(buf);
   GLuint shader = glCreateShader(type);
   const char* text = src.c_str();
   GLint len = (GLint)src.size();
   glShaderSource(shader, 1, &text, &len);
   glCompileShader(shader);
   GLint ok = 0;
   glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
   if (!ok) {
      char log[2048];
      glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
      WARN("%s\n%s\n", file, log);
      glDeleteShader(shader);
      return 0;
   }
   return shader;
}

GLuint gl_program_vert_frag(const char* vertfile, const char* fragfile) {
   GLuint vs = gl_shader_compileFile(GL_VERTEX_SHADER, vertfile);
   GLuint fs = gl_shader_compileFile(GL_FRAGMENT_SHADER, fragfile);
   GLuint program = 0;
   if (vs != 0 && fs != 0) {
      program = glCreateProgram();
      glAttachShader(program, vs);
      glAttachShader(program, fs);
      glLinkProgram(program);
      GLint ok = 0;
      glGetProgramiv(program, GL_LINK_STATUS, &ok);
      if (!ok) {
         glDeleteProgram(program);
         program = 0;
      }
   }
   if (vs != 0)
      glDeleteShader(vs);
   if (fs != 0)
      glDeleteShader(fs);
   if (program == 0)
      ERR(_("Failed to link vertex shader '%s' and fragment shader '%s'!"), vertfile, fragfile);
   return program;
}
