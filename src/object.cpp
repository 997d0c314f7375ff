// 3-D ship models: reads the subset of Wavefront .obj and .mtl that ship models
// use into named parts of triangles with their materials, draws one part with
// the material program, and keeps the two 1 x 1 textures that stand in for
// missing maps while any model exists.
#include "object.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "camera.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "physics.hpp"
#include "shaders.hpp"
#include "vdata.hpp"

#define DELIM " \t\r\n"

int emptyTextureRefs = 0;
glTexture* zeroTexture = nullptr;
glTexture* oneTexture = nullptr;

ObjectGL object_gl = {
   [](const char* path) { return gl_newImage(path, 0); },
   gl_vboCreateStatic,
   [](const float rgba[4], const char* name) { return gl_loadImageData(rgba, 1, 1, 1, 1, name); },
};

/*
 * Reading.
 */

// The folder of a data-pack path ("" for a bare name).
static std::string object_folder(const char* path) {
   const char* slash = strrchr(path, '/');
   return (slash == nullptr) ? std::string() : std::string(path, (size_t)(slash - path));
}

static std::string object_join(const std::string& folder, const char* name) {
   return folder.empty() ? std::string(name) : folder + "/" + name;
}

// The remaining tokens of the line (strtok state) as exactly n numbers; a line
// with fewer or more is malformed data.
static void object_readFloats(float* out, int n, const char* filename, int line, const char* token) {
   for (int i = 0; i < n; i++) {
      char* tok = strtok(nullptr, DELIM);
      char* end = nullptr;
      double v = (tok != nullptr) ? strtod(tok, &end) : 0.;
      if (tok == nullptr || end == tok || *end != '\0')
         ERR(_("%s:%d: '%s' needs %d numbers"), filename, line, token, n);
      out[i] = (float)v;
   }
   if (strtok(nullptr, DELIM) != nullptr)
      ERR(_("%s:%d: '%s' needs %d numbers"), filename, line, token, n);
}

// Splits a buffer into lines in place; returns the line starts.
static std::vector<char*> object_lines(char* buf) {
   std::vector<char*> lines;
   char* p = buf;
   while (*p != '\0') {
      lines.push_back(p);
      char* nl = strchr(p, '\n');
      if (nl == nullptr)
         break;
      *nl = '\0';
      p = nl + 1;
   }
   return lines;
}

// Whether a number read with strtod ended at a blank or the end of the line.
static bool object_endsToken(const char* end) {
   return *end == '\0' || *end == ' ' || *end == '\t' || *end == '\r';
}

// Reads the options and file name of a texture line ("map_Kd -bm 0.5 hull.png")
// and loads the texture from the .mtl file's folder.
static glTexture* materials_readTexture(const std::string& folder, const char* keyword, char* rest, float* bm,
                                        const char* filename, int line) {
   char* p = rest;
   while (*p == ' ' || *p == '\t')
      p++;
   while (*p == '-') {
      if (strncmp(p, "-bm", 3) == 0 && (p[3] == ' ' || p[3] == '\t' || p[3] == '\0')) {
         char* end = nullptr;
         double v = strtod(p + 3, &end);
         if (end == p + 3 || !object_endsToken(end))
            ERR(_("%s:%d: '-bm' needs a number"), filename, line);
         *bm = (float)v;
         p = end;
      }
      else if (strncmp(p, "-s", 2) == 0 && (p[2] == ' ' || p[2] == '\t')) {
         LOG(_("-s (texture scaling) option ignored for %s"), keyword);
         p += 3;
         // Skip the whole numbers that follow; a file name that merely starts
         // with a digit is not one of them.
         for (;;) {
            while (*p == ' ' || *p == '\t')
               p++;
            char* end = nullptr;
            (void)strtod(p, &end);
            if (end == p || !object_endsToken(end))
               break;
            p = end;
         }
      }
      else
         ERR(_("Options not supported for %s"), keyword);
      while (*p == ' ' || *p == '\t')
         p++;
   }
   // The file name is the rest of the line, without trailing blanks.
   size_t len = strlen(p);
   while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\t' || p[len - 1] == '\r'))
      p[--len] = '\0';
   if (len == 0)
      ERR(_("%s:%d: '%s' needs a file name"), filename, line, keyword);
   std::string path = object_join(folder, p);
   return object_gl.texture(path.c_str());
}

void materials_readFromFile(const char* filename, Material** materials) {
   size_t size;
   char* buf = vdata_read(filename, &size);
   if (buf == nullptr)
      ERR(_("Cannot open object file %s"), filename);
   std::string folder = object_folder(filename);
   Material* cur = nullptr;

   std::vector<char*> lines = object_lines(buf);
   for (size_t l = 0; l < lines.size(); l++) {
      int line = (int)l + 1;
      // The texture keywords take the raw rest of the line; keep a copy before
      // strtok cuts it.
      std::string raw = lines[l];
      char* token = strtok(lines[l], DELIM);
      if (token == nullptr || token[0] == '#' || strcmp(token, "illum") == 0)
         continue;
      if (strcmp(token, "newmtl") == 0) {
         char* name = strtok(nullptr, DELIM);
         Material& m = array_grow(materials);
         m.name = (name != nullptr) ? name : "";
         cur = &m;
         continue;
      }
      // A keyword this reader does not use only logs, wherever it stands; the
      // ones that set a value need a material to set it on.
      static const char* const known[] = {"Ns", "Ni", "d", "Ka", "Kd", "Ks", "Ke",
                                          "map_Kd", "map_Ks", "map_Ke", "map_Bump"};
      bool is_known = false;
      for (const char* k : known)
         is_known = is_known || strcmp(token, k) == 0;
      if (!is_known) {
         LOG(_("Can't understand token %s"), token);
         continue;
      }
      if (cur == nullptr)
         ERR(_("%s:%d: '%s' before any 'newmtl'"), filename, line, token);
      if (strcmp(token, "Ns") == 0)
         object_readFloats(&cur->Ns, 1, filename, line, token);
      else if (strcmp(token, "Ni") == 0)
         object_readFloats(&cur->Ni, 1, filename, line, token);
      else if (strcmp(token, "d") == 0)
         object_readFloats(&cur->d, 1, filename, line, token);
      else if (strcmp(token, "Ka") == 0)
         object_readFloats(cur->Ka, 3, filename, line, token);
      else if (strcmp(token, "Kd") == 0)
         object_readFloats(cur->Kd, 3, filename, line, token);
      else if (strcmp(token, "Ks") == 0)
         object_readFloats(cur->Ks, 3, filename, line, token);
      else if (strcmp(token, "Ke") == 0)
         object_readFloats(cur->Ke, 3, filename, line, token);
      else if (strcmp(token, "map_Kd") == 0 || strcmp(token, "map_Ks") == 0 || strcmp(token, "map_Ke") == 0 ||
               strcmp(token, "map_Bump") == 0) {
         size_t at = raw.find(token) + strlen(token);
         std::vector<char> rest(raw.begin() + (long)at, raw.end());
         rest.push_back('\0');
         glTexture** slot = (token[4] == 'B')   ? &cur->map_Bump
                            : (token[5] == 'd') ? &cur->map_Kd
                            : (token[5] == 's') ? &cur->map_Ks
                                                : &cur->map_Ke;
         glTexture* tex = materials_readTexture(folder, token, rest.data(), &cur->bm, filename, line);
         // A repeated map line replaces the earlier texture.
         gl_freeTexture(*slot);
         *slot = tex;
      }
   }
   free(buf);
}

void mesh_create(Object* object, const char* name, Vertex* vertices, int material) {
   if (vertices == nullptr || array_size(vertices) == 0)
      return;
   if (name == nullptr)
      ERR(_("No name for current part"));
   if (material == -1)
      ERR(_("No material for current part"));
   Mesh& mesh = array_grow(&object->meshes);
   mesh.name = name;
   mesh.num = array_size(vertices);
   mesh.vbo = object_gl.buffer((GLsizei)(sizeof(Vertex) * (size_t)mesh.num), vertices);
   mesh.material = material;
   array_clear(vertices);
}

// One 1-based index of a face corner: decimal digits up to `stop` ('/' or the end).
// Too long or not a number gives -1, which every range check refuses.
static long object_readIndex(const char** p, char stop) {
   const char* s = *p;
   long v = 0;
   int digits = 0;
   while (*s >= '0' && *s <= '9') {
      if (++digits > 9)
         return -1;
      v = v * 10 + (*s - '0');
      s++;
   }
   if (digits == 0 || *s != stop)
      return -1;
   *p = s;
   return v;
}

// One face corner "v//n" or "v/t/n" into a vertex. Anything else, and any index
// outside what the file has declared so far, stops loading: a model with such a
// face is broken, and reading past the declared data is never an option.
static void object_readCorner(Vertex* out, const char* corner, const std::vector<float>& pos,
                              const std::vector<float>& tex, const std::vector<float>& nor, const char* filename,
                              int line) {
   const char* p = corner;
   long v = object_readIndex(&p, '/');
   long t = 0;
   long n = -1;
   if (v >= 0) {
      p++;
      if (*p == '/')
         p++; // "v//n": no texture coordinates
      else if ((t = object_readIndex(&p, '/')) >= 0)
         p++;
      if (t >= 0)
         n = object_readIndex(&p, '\0');
   }
   if (v < 0 || t < 0 || n < 0)
      ERR(_("%s:%d: malformed face corner '%s'"), filename, line, corner);
   long npos = (long)(pos.size() / 3), ntex = (long)(tex.size() / 2), nnor = (long)(nor.size() / 3);
   if (v == 0 || v > npos || t > ntex || n == 0 || n > nnor)
      ERR(_("%s:%d: face corner '%s' out of range"), filename, line, corner);
   memcpy(out->ver, &pos[3 * (size_t)(v - 1)], sizeof(out->ver));
   if (t > 0)
      memcpy(out->tex, &tex[2 * (size_t)(t - 1)], sizeof(out->tex));
   else
      out->tex[0] = out->tex[1] = 0.f;
   memcpy(out->nor, &nor[3 * (size_t)(n - 1)], sizeof(out->nor));
}

Object* object_loadFromFile(const char* filename) {
   size_t size;
   char* buf = vdata_read(filename, &size);
   if (buf == nullptr)
      ERR(_("Cannot open object file %s"), filename);

   if (emptyTextureRefs++ == 0) {
      static const float zero[4] = { 0.f, 0.f, 0.f, 0.f };
      static const float one[4] = { 1.f, 1.f, 1.f, 1.f };
      zeroTexture = object_gl.solid(zero, "solid_zero");
      oneTexture = object_gl.solid(one, "solid_white");
   }

   Object* object = new Object;
   object->meshes = array_create<Mesh>();
   object->materials = array_create<Material>();

   std::string folder = object_folder(filename);
   std::vector<float> pos, tex, nor;
   Vertex* corners = array_create<Vertex>();
   std::string name;
   int has_name = 0;
   int material = -1;

   std::vector<char*> lines = object_lines(buf);
   for (size_t l = 0; l < lines.size(); l++) {
      int line = (int)l + 1;
      char* token = strtok(lines[l], DELIM);
      if (token == nullptr || token[0] == '#' || strcmp(token, "l") == 0 || strcmp(token, "s") == 0)
         continue;
      if (strcmp(token, "mtllib") == 0) {
         // The .mtl reader uses strtok too: take the rest of the line first.
         std::vector<std::string> files;
         for (char* f = strtok(nullptr, DELIM); f != nullptr; f = strtok(nullptr, DELIM))
            files.emplace_back(f);
         for (const std::string& file : files)
            materials_readFromFile(object_join(folder, file.c_str()).c_str(), &object->materials);
      }
      else if (strcmp(token, "o") == 0) {
         mesh_create(object, has_name ? name.c_str() : nullptr, corners, material);
         char* n = strtok(nullptr, DELIM);
         name = (n != nullptr) ? n : "";
         has_name = 1;
      }
      else if (strcmp(token, "v") == 0) {
         float v[3];
         object_readFloats(v, 3, filename, line, token);
         pos.insert(pos.end(), v, v + 3);
      }
      else if (strcmp(token, "vt") == 0) {
         float v[2];
         object_readFloats(v, 2, filename, line, token);
         tex.insert(tex.end(), v, v + 2);
      }
      else if (strcmp(token, "vn") == 0) {
         float v[3];
         object_readFloats(v, 3, filename, line, token);
         nor.insert(nor.end(), v, v + 3);
      }
      else if (strcmp(token, "f") == 0) {
         char* c[3];
         for (int i = 0; i < 3; i++) {
            c[i] = strtok(nullptr, DELIM);
            if (c[i] == nullptr)
               ERR(_("%s:%d: a face needs exactly 3 corners"), filename, line);
         }
         if (strtok(nullptr, DELIM) != nullptr)
            ERR(_("%s:%d: a face needs exactly 3 corners"), filename, line);
         for (int i = 0; i < 3; i++)
            object_readCorner(&array_grow(&corners), c[i], pos, tex, nor, filename, line);
      }
      else if (strcmp(token, "usemtl") == 0) {
         mesh_create(object, has_name ? name.c_str() : nullptr, corners, material);
         char* m = strtok(nullptr, DELIM);
         material = -1;
         for (int i = 0; m != nullptr && i < array_size(object->materials); i++)
            if (object->materials[i].name == m) {
               material = i;
               break;
            }
         if (material < 0)
            ERR(_("No such material %s"), m ? m : "");
      }
      else
         LOG(_("Can't understand token %s"), token);
   }
   mesh_create(object, has_name ? name.c_str() : nullptr, corners, material);

   array_free(corners);
   free(buf);
   return object;
}

void object_free(Object* object) {
   if (object == nullptr)
      return;
   for (int i = 0; i < array_size(object->materials); i++) {
      Material* m = &object->materials[i];
      gl_freeTexture(m->map_Kd);
      gl_freeTexture(m->map_Ks);
      gl_freeTexture(m->map_Ke);
      gl_freeTexture(m->map_Bump);
   }
   for (int i = 0; i < array_size(object->meshes); i++)
      gl_vboDestroy(object->meshes[i].vbo);
   array_free(object->meshes);
   array_free(object->materials);
   delete object;

   if (--emptyTextureRefs == 0) {
      gl_freeTexture(zeroTexture);
      gl_freeTexture(oneTexture);
      zeroTexture = oneTexture = nullptr;
   }
}

/*
 * Drawing.
 */

static void object_bindMap(GLenum unit, const glTexture* map, const glTexture* fallback) {
   glActiveTexture(unit);
   const glTexture* t = (map != nullptr) ? map : fallback;
   glBindTexture(GL_TEXTURE_2D, (t != nullptr) ? t->texture : 0);
}

void object_renderSolidPart(const Object* object, const Solid* solid, const char* part_name, float alpha,
                            double scale) {
   const auto& sh = shaders.material;
   glUseProgram(sh.program);

   // One model unit is scale / 10 game units; model depths of +-9 sqrt 2 fill
   // the depth range whatever the scale.
   float s = (float)(10. / scale);
   double k = 1. / (double)s;
   const float c = (float)(2. / (18. * M_SQRT2));
   double Z = camera_Z;
   gl_Matrix4 projection = gl_view_matrix;
   gl_Matrix4_Translate(&projection, gl_screen.w / 2. + gui_xoff, gl_screen.h / 2. + gui_yoff, 0.);
   gl_Matrix4_Scale(&projection, Z, Z, 1.);
   gl_Matrix4_Translate(&projection, solid->pos.x - camera_X, solid->pos.y - camera_Y, 0.);
   gl_Matrix4_Scale(&projection, k, k, c);
   gl_Matrix4_Uniform(sh.projection, &projection);

   double theta = solid->dir + M_PI / 2.;
   gl_Matrix4 model = gl_Matrix4_Identity();
   model.m[0] = (GLfloat)cos(theta);
   model.m[2] = (GLfloat)-sin(theta);
   model.m[8] = (GLfloat)sin(theta);
   model.m[10] = (GLfloat)cos(theta);
   gl_Matrix4_Uniform(sh.model, &model);

   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LESS);

   for (int i = 0; i < array_size(object->meshes); i++) {
      const Mesh* mesh = &object->meshes[i];
      if (mesh->name != part_name)
         continue;
      const Material* mat = &object->materials[mesh->material];

      glEnableVertexAttribArray((GLuint)sh.vertex);
      gl_vboActivateAttribOffset(mesh->vbo, (GLuint)sh.vertex, 0, 3, GL_FLOAT, sizeof(Vertex));
      glEnableVertexAttribArray((GLuint)sh.vertex_tex);
      gl_vboActivateAttribOffset(mesh->vbo, (GLuint)sh.vertex_tex, 12, 2, GL_FLOAT, sizeof(Vertex));
      glEnableVertexAttribArray((GLuint)sh.vertex_normal);
      gl_vboActivateAttribOffset(mesh->vbo, (GLuint)sh.vertex_normal, 20, 3, GL_FLOAT, sizeof(Vertex));

      glUniform1f(sh.Ns, mat->Ns);
      glUniform3f(sh.Ka, mat->Ka[0], mat->Ka[1], mat->Ka[2]);
      glUniform3f(sh.Kd, mat->Kd[0], mat->Kd[1], mat->Kd[2]);
      glUniform3f(sh.Ks, mat->Ks[0], mat->Ks[1], mat->Ks[2]);
      glUniform3f(sh.Ke, mat->Ke[0], mat->Ke[1], mat->Ke[2]);
      glUniform1f(sh.Ni, mat->Ni);
      glUniform1f(sh.d, mat->d * alpha);
      glUniform1f(sh.bm, mat->bm);

      glUniform1i(sh.map_Kd, 0);
      glUniform1i(sh.map_Ks, 1);
      glUniform1i(sh.map_Ke, 2);
      glUniform1i(sh.map_Bump, 3);
      object_bindMap(GL_TEXTURE3, mat->map_Bump, zeroTexture);
      object_bindMap(GL_TEXTURE2, mat->map_Ke, oneTexture);
      object_bindMap(GL_TEXTURE1, mat->map_Ks, oneTexture);
      object_bindMap(GL_TEXTURE0, mat->map_Kd, oneTexture);

      glDrawArrays(GL_TRIANGLES, 0, mesh->num);

      glDisableVertexAttribArray((GLuint)sh.vertex);
      glDisableVertexAttribArray((GLuint)sh.vertex_tex);
      glDisableVertexAttribArray((GLuint)sh.vertex_normal);
   }

   glDisable(GL_DEPTH_TEST);
   glUseProgram(0);
}
