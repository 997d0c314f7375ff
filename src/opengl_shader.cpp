// Shader programs: GLSL sources of "glsl/" with #include expansion, the version
// prefix, compiling and linking with readable reports.
#include "opengl_shader.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log.hpp"
#include "opengl.hpp"
#include "vdata.hpp"

#define SHADER_PATH_MAX 260     // paths of "glsl/" files, NUL included
#define SHADER_NAME_MAX 253     // longest name in an #include directive
#define SHADER_INCLUDE_DEPTH 16 // deepest nesting of included files

// The files being expanded, innermost first; an include naming one of them would
// never end, so it is refused.
struct ShaderIncludeChain {
   const char* file;
   const ShaderIncludeChain* outer;
   int depth;
};

static char* gl_shader_preprocess(size_t* length, const char* text, size_t len, const char* prefix,
                                  const char* filename, const ShaderIncludeChain* chain);

static char* gl_shader_loadfile(const char* filename, size_t* length, const char* prefix,
                                const ShaderIncludeChain* outer) {
   char path[SHADER_PATH_MAX];
   snprintf(path, sizeof(path), "glsl/%s", filename);
   *length = 0;
   size_t size = 0;
   char* buf = vdata_read(path, &size);
   if (buf == nullptr) {
      WARN(_("Shader '%s' not found."), path);
      return nullptr;
   }
   ShaderIncludeChain self = {filename, outer, (outer != nullptr) ? outer->depth + 1 : 0};
   char* out = gl_shader_preprocess(length, buf, size, prefix, filename, &self);
   free(buf);
   return out;
}

char* gl_shader_loadfile(const char* filename, size_t* length, const char* prefix) {
   return gl_shader_loadfile(filename, length, prefix, nullptr);
}

static bool shader_chainHas(const ShaderIncludeChain* chain, const std::string& name) {
   for (; chain != nullptr; chain = chain->outer)
      if (chain->file != nullptr && name == chain->file)
         return true;
   return false;
}

static char* gl_shader_preprocess(size_t* length, const char* text, size_t len, const char* prefix,
                                  const char* filename, const ShaderIncludeChain* chain) {
   static const char directive[] = "#include";
   const size_t dlen = sizeof(directive) - 1;
   const char* fname = (filename != nullptr) ? filename : "";

   std::string work;
   if (prefix != nullptr)
      work = prefix;
   if (text != nullptr)
      work.append(text, len);

   size_t pos = 0;
   while (work.size() >= pos + dlen) {
      size_t start = work.find(directive, pos);
      if (start == std::string::npos)
         break;
      // One separator after the directive is skipped unexamined.
      size_t after = start + dlen + 1;
      size_t open = (after < work.size()) ? work.find('"', after) : std::string::npos;
      if (open == std::string::npos) {
         WARN(_("Invalid #include syntax in '%s%s'!"), "glsl/", fname);
         pos = after;
         continue;
      }
      size_t i = open + 1;
      bool closed = false;
      for (; i < work.size(); i++) {
         unsigned char c = static_cast<unsigned char>(work[i]);
         if (c == '"') {
            closed = true;
            break;
         }
         if (i - (open + 1) >= SHADER_NAME_MAX || !isprint(c))
            break;
      }
      if (!closed) {
         WARN(_("Invalid #include syntax in '%s%s'!"), "glsl/", fname);
         pos = i;
         continue;
      }
      std::string name = work.substr(open + 1, i - (open + 1));

      std::string inserted;
      if (shader_chainHas(chain, name))
         WARN(_("Recursive #include of '%s' in '%s%s'!"), name.c_str(), "glsl/", fname);
      else if (chain != nullptr && chain->depth >= SHADER_INCLUDE_DEPTH)
         WARN(_("#include of '%s' in '%s%s' nested too deeply!"), name.c_str(), "glsl/", fname);
      else {
         size_t inclen = 0;
         char* inc = gl_shader_loadfile(name.c_str(), &inclen, nullptr, chain);
         if (inc != nullptr) {
            inserted.assign(inc, inclen);
            free(inc);
         }
      }
      work.replace(start, i + 1 - start, inserted);
      pos = start + inserted.size();
   }

   char* out = static_cast<char*>(malloc(work.size() + 1));
   memcpy(out, work.data(), work.size());
   out[work.size()] = '\0';
   *length = work.size();
   return out;
}

char* gl_shader_preprocess(size_t* length, const char* text, size_t len, const char* prefix,
                           const char* filename) {
   ShaderIncludeChain self = {filename, nullptr, 0};
   return gl_shader_preprocess(length, text, len, prefix, filename, (filename != nullptr) ? &self : nullptr);
}

// Prints a source with numbered lines, so that the driver's line numbers can be found.
static void shader_printSource(const char* text, GLint length) {
   int line = 1;
   GLint i = 0;
   while (i < length) {
      GLint end = i;
      while (end < length && text[end] != '\n')
         end++;
      logprintf(stdout, 0, "\n%03d: %.*s", line++, static_cast<int>(end - i), text + i);
      i = end + 1;
   }
   logprintf(stdout, 0, "\n");
}

GLuint gl_shader_compile(GLenum type, const char* text, GLint length, const char* filename) {
   if (text == nullptr) {
      text = "";
      length = 0;
   }
   GLuint shader = glCreateShader(type);
   glShaderSource(shader, 1, &text, &length);
   glCompileShader(shader);
   GLint status = GL_FALSE, loglen = 0;
   glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
   glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &loglen);
   if (loglen > 1) {
      std::string log(static_cast<size_t>(loglen), '\0');
      glGetShaderInfoLog(shader, loglen, nullptr, log.data());
      shader_printSource(text, length);
      if (status == GL_FALSE) {
         WARN("%s\n%s\n", (filename != nullptr) ? filename : "", log.c_str());
         glDeleteShader(shader);
         return 0;
      }
   } else if (status == GL_FALSE) {
      WARN("%s\n%s\n", (filename != nullptr) ? filename : "", "");
      glDeleteShader(shader);
      return 0;
   }
   return shader;
}

// Links a program; 0 after a warning with the driver's log when it fails.
static int gl_program_link(GLuint program) {
   glLinkProgram(program);
   GLint status = GL_FALSE, loglen = 0;
   glGetProgramiv(program, GL_LINK_STATUS, &status);
   glGetProgramiv(program, GL_INFO_LOG_LENGTH, &loglen);
   if (status == GL_FALSE) {
      std::string log(static_cast<size_t>((loglen > 0) ? loglen : 1), '\0');
      if (loglen > 0)
         glGetProgramInfoLog(program, loglen, nullptr, log.data());
      WARN("%s\n", log.c_str());
      return 0;
   }
   return 1;
}

GLuint gl_program_make(GLuint vertex_shader, GLuint fragment_shader) {
   if (vertex_shader == 0 || fragment_shader == 0) {
      if (vertex_shader != 0)
         glDeleteShader(vertex_shader);
      if (fragment_shader != 0)
         glDeleteShader(fragment_shader);
      return 0;
   }
   GLuint program = glCreateProgram();
   glAttachShader(program, vertex_shader);
   glAttachShader(program, fragment_shader);
   int ok = gl_program_link(program);
   // The program keeps the stages alive for as long as it needs them.
   glDeleteShader(vertex_shader);
   glDeleteShader(fragment_shader);
   if (!ok) {
      glDeleteProgram(program);
      return 0;
   }
   return program;
}

// Compiled stages kept while a set of programs is built (gl_shaderShareBegin), by
// file name: the same prefix serves every program, so a vertex file that many
// programs use is read and compiled once.
struct ShaderShared {
   std::string file;
   GLenum type;
   GLuint shader;
};
static std::vector<ShaderShared> shader_shared;
static bool shader_sharing = false;

void gl_shaderShareBegin(void) {
   shader_sharing = true;
}

void gl_shaderShareEnd(void) {
   // Programs linked with them keep them alive for as long as they need them.
   for (const ShaderShared& s : shader_shared)
      glDeleteShader(s.shader);
   shader_shared.clear();
   shader_sharing = false;
}

// One stage of a file with the standard prefix; shared while sharing is on.
static GLuint gl_shader_stage(GLenum type, const char* file, const char* prefix, bool* shared) {
   *shared = false;
   if (shader_sharing)
      for (const ShaderShared& s : shader_shared)
         if (s.type == type && s.file == file) {
            *shared = true;
            return s.shader;
         }
   size_t len = 0;
   char* text = gl_shader_loadfile(file, &len, prefix);
   GLuint shader = gl_shader_compile(type, text, static_cast<GLint>(len), file);
   free(text);
   if (shader_sharing && shader != 0) {
      shader_shared.push_back({file, type, shader});
      *shared = true;
   }
   return shader;
}

GLuint gl_program_vert_frag(const char* vertfile, const char* fragfile) {
   char prefix[4096];
   snprintf(prefix, sizeof(prefix), "#version 140\n\n%s",
            (gl_screen.flags & SCREEN_SUBROUTINES) ? "#define HAS_GL_ARB_shader_subroutine 1\n" : "");

   bool vshared = false, fshared = false;
   GLuint vs = gl_shader_stage(GL_VERTEX_SHADER, vertfile, prefix, &vshared);
   GLuint fs = gl_shader_stage(GL_FRAGMENT_SHADER, fragfile, prefix, &fshared);

   GLuint program = 0;
   if (vs != 0 && fs != 0) {
      program = glCreateProgram();
      glAttachShader(program, vs);
      glAttachShader(program, fs);
      if (!gl_program_link(program)) {
         glDeleteProgram(program);
         program = 0;
      }
   }
   // Stages of this program alone go with it; shared ones at gl_shaderShareEnd.
   if (vs != 0 && !vshared)
      glDeleteShader(vs);
   if (fs != 0 && !fshared)
      glDeleteShader(fs);
   if (program == 0)
      ERR(_("Failed to link vertex shader '%s' and fragment shader '%s'!"), vertfile, fragfile);
   return program;
}
