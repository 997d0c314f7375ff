// The .obj/.mtl reader without GL: every malformed model stops loading with a
// message naming the file, line and fault. Textures and vertex buffers are made
// by stand-ins that make nothing; gl/test_object.cpp reads and draws with GL.
#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "object.hpp"

namespace {

// Mounted under the name "object", so fixture names such as object/parts.obj resolve through
// PhysicsFS.
const char* const FIXTURES = VELK_TEST_DATA "/object";

class ObjectRead : public ::testing::Test {
protected:
   // Runs once for the suite. PhysicsFS must be initialised and the fixtures mounted before any
   // model is loaded. The object_gl hooks are replaced by lambdas that return null, so loading
   // never makes a texture or buffer.
   static void SetUpTestSuite() {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(FIXTURES, "object", 1), 0);
      object_gl.texture = [](const char*) -> glTexture* { return nullptr; };
      object_gl.buffer = [](GLsizei, const void*) -> gl_vbo* { return nullptr; };
      object_gl.solid = [](const float*, const char*) -> glTexture* { return nullptr; };
   }
   // Undoes the mount and initialisation after the suite's last test.
   static void TearDownTestSuite() { PHYSFS_deinit(); }
};

// parts.obj must read fully, giving 3 meshes and 2 materials, even though every texture and buffer
// hook returned null.
TEST_F(ObjectRead, WellFormedModelReadsWithoutGL) {
   Object* o = object_loadFromFile("object/parts.obj");
   ASSERT_NE(o, nullptr);
   EXPECT_EQ(array_size(o->meshes), 3);
   EXPECT_EQ(array_size(o->materials), 2);
   object_free(o);
}

TEST_F(ObjectRead, MalformedModelsAreFatal) {
   struct Case {
      const char* file;
      const char* error;
   } cases[] = {
      { "object/missing.obj", "Cannot open object file object/missing.obj" },
      { "object/nomat.obj", "No material for current part" },
      { "object/noname.obj", "No name for current part" },
      { "object/badmtl.obj", "No such material chrome" },
      { "object/nomtlfile.obj", "Cannot open object file object/nosuch.mtl" },
      { "object/nomaterials.obj", "No such material metal" },
      { "object/badopt.obj", "Options not supported for map_Kd" },
      { "object/badbm.obj", "object/badbm.mtl:2: '-bm' needs a number" },
      { "object/nonewmtl.obj", "object/nonewmtl.mtl:2: 'Kd' before any 'newmtl'" },
      { "object/shortv.obj", "object/shortv.obj:2: 'v' needs 3 numbers" },
      // Faces: every index inside what the file declared, exactly three corners.
      { "object/badindex.obj", "object/badindex.obj:9: face corner '4//1' out of range" },
      { "object/badtex.obj", "object/badtex.obj:9: face corner '1/2/1' out of range" },
      { "object/badnormal.obj", "object/badnormal.obj:9: face corner '1//0' out of range" },
      { "object/hugeindex.obj", "object/hugeindex.obj:9: malformed face corner" },
      { "object/negindex.obj", "object/negindex.obj:9: malformed face corner '-1//1'" },
      { "object/nonormal.obj", "object/nonormal.obj:9: malformed face corner '1/1'" },
      { "object/quad.obj", "object/quad.obj:9: a face needs exactly 3 corners" },
      { "object/twocorners.obj", "object/twocorners.obj:9: a face needs exactly 3 corners" },
   };
   // Each file is checked on its own, so one load that does not die does not hide the others.
   for (const Case& c : cases)
      EXPECT_DEATH(object_loadFromFile(c.file), c.error) << c.file;
}

} // namespace
