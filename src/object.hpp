// 3-D ship models: the Wavefront .obj/.mtl reader, the in-memory model of named
// parts (each a static vertex buffer of triangles with one material) and the
// drawing of one part at a ship's position and heading.
#pragma once
#include <string>

#include "opengl_vbo.hpp"

struct glTexture;
struct Solid;

// One material of a model's .mtl files.
struct Material {
   std::string name;
   float Ka[3] = { 0.f, 0.f, 0.f }; // ambient
   float Kd[3] = { 0.f, 0.f, 0.f }; // diffuse
   float Ks[3] = { 0.f, 0.f, 0.f }; // specular
   float Ke[3] = { 0.f, 0.f, 0.f }; // emissive
   float Ns = 0.f;                  // specular exponent
   float Ni = 0.f;                  // optical density
   float d = 1.f;                   // opacity
   float bm = 0.f;                  // bump-map multiplier
   glTexture* map_Kd = nullptr;     // texture shares, or none
   glTexture* map_Ks = nullptr;
   glTexture* map_Ke = nullptr;
   glTexture* map_Bump = nullptr;
};

// One part of a model.
struct Mesh {
   std::string name;      // "body", "engine" ...; several parts may share one
   gl_vbo* vbo = nullptr; // 8 floats per vertex: position, texture coordinates, normal
   int num = 0;           // vertices; every three make one triangle
   int material = 0;      // index into the object's materials
};

// A vertex as stored in a part's buffer (32 bytes).
struct Vertex {
   float ver[3];
   float tex[2];
   float nor[3];
};

struct Object {
   Mesh* meshes = nullptr;        // Array, in file order
   Material* materials = nullptr; // Array, in file order
};

// Live objects; the two default textures exist while it is above 0.
extern int emptyTextureRefs;
extern glTexture* zeroTexture; // "solid_zero": RGBA (0, 0, 0, 0), the missing bump map
extern glTexture* oneTexture;  // "solid_white": RGBA (1, 1, 1, 1), the other missing maps

// What reading a model asks of GL: a texture from a file, a part's vertex buffer
// and the 1 x 1 default textures. A test of the reader alone, without a GL
// context, puts functions here that make nothing (null is a valid texture and
// buffer for everything but drawing).
struct ObjectGL {
   glTexture* (*texture)(const char* path);
   gl_vbo* (*buffer)(GLsizei bytes, const void* data);
   glTexture* (*solid)(const float rgba[4], const char* name);
};
extern ObjectGL object_gl;

// Reads a model from the data pack. A file that cannot be read or that is
// malformed is fatal.
Object* object_loadFromFile(const char* filename);
// Appends the materials of one .mtl file.
void materials_readFromFile(const char* filename, Material** materials);
// Makes a part from the collected vertices (an Array) and empties them; nothing
// when there are none.
void mesh_create(Object* object, const char* name, Vertex* vertices, int material);
void object_free(Object* object);
// Draws every part named part_name at the solid's position and heading. alpha
// multiplies each material's opacity; scale is the model's size factor (one
// model unit is scale / 10 game units).
void object_renderSolidPart(const Object* object, const Solid* solid, const char* part_name, float alpha,
                            double scale);
