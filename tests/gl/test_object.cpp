// 3-D ship models: the .obj/.mtl reader with GL (parts, materials, texture
// options, a fatal error), the shared default textures and drawing a model.
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "camera.hpp"
#include "gl_fixture.hpp"
#include "object.hpp"
#include "opengl_tex.hpp"
#include "physics.hpp"

namespace {

const char* const FIXTURES = VELK_TEST_DATA "/object";

class ObjectTest : public GLTest {
protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_NE(PHYSFS_mount(FIXTURES, "object", 1), 0);
   }
   static void TearDownTestSuite() { PHYSFS_unmount(FIXTURES); }
};

TEST_F(ObjectTest, ReadsPartsAndMaterials) {
   ::testing::internal::CaptureStdout();
   Object* o = object_loadFromFile("object/parts.obj");
   std::string out = ::testing::internal::GetCapturedStdout();
   ASSERT_NE(o, nullptr);

   // Parts in file order; two "usemtl" in a row make no empty part.
   struct Part {
      const char* name;
      int num;
      const char* material;
   } parts[] = { { "body", 6, "metal" }, { "engine", 3, "glow" }, { "engine", 3, "metal" } };
   ASSERT_EQ(array_size(o->meshes), 3);
   for (int i = 0; i < 3; i++) {
      EXPECT_EQ(o->meshes[i].name, parts[i].name) << i;
      EXPECT_EQ(o->meshes[i].num, parts[i].num) << i;
      EXPECT_EQ(o->materials[o->meshes[i].material].name, parts[i].material) << i;
      EXPECT_NE(o->meshes[i].vbo, nullptr);
   }

   // The stored vertices: v//n corners get texture coordinates (0, 0).
   Vertex v[6];
   glBindBuffer(GL_ARRAY_BUFFER, o->meshes[0].vbo->id);
   glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(v), v);
   glBindBuffer(GL_ARRAY_BUFFER, 0);
   EXPECT_EQ(v[1].ver[0], 1.f);
   EXPECT_EQ(v[1].tex[0], 0.f);
   EXPECT_EQ(v[1].nor[1], 1.f);
   EXPECT_EQ(v[3].tex[0], 0.25f); // 2/1/1
   EXPECT_EQ(v[3].tex[1], 0.75f);
   EXPECT_EQ(v[4].ver[2], 1.f);

   ASSERT_EQ(array_size(o->materials), 2);
   const Material& metal = o->materials[0];
   EXPECT_EQ(metal.Ka[2], 0.3f);
   EXPECT_EQ(metal.Ns, 10.f);
   EXPECT_EQ(metal.d, 1.f); // never set: opaque
   EXPECT_EQ(metal.bm, 0.5f);
   ASSERT_NE(metal.map_Kd, nullptr);
   EXPECT_EQ(metal.map_Kd->name, "object/hull.png");
   const Material& glow = o->materials[1];
   EXPECT_EQ(glow.d, 0.75f);
   EXPECT_EQ(glow.Ke[1], 0.5f);
   EXPECT_EQ(glow.map_Ke, metal.map_Kd); // the same file is one shared texture
   EXPECT_EQ(glow.map_Kd, nullptr);
   // "-s" skips its numbers only: a file name starting with a digit stays whole.
   ASSERT_NE(glow.map_Ks, nullptr);
   EXPECT_EQ(glow.map_Ks->name, "object/2tone.png");

   for (const char* line : { "-s (texture scaling) option ignored for map_Ke", "Can't understand token map_Pr",
                             "Can't understand token g", "Can't understand token Tf" }) // Tf: before any material
      EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
   object_free(o);
}

TEST_F(ObjectTest, DefaultTexturesLiveWithTheObjects) {
   ASSERT_EQ(emptyTextureRefs, 0);
   Object* a = object_loadFromFile("object/parts.obj");
   ASSERT_NE(oneTexture, nullptr);
   EXPECT_EQ(oneTexture->name, "solid_white");
   EXPECT_EQ(zeroTexture->name, "solid_zero");
   glTexture* hull = a->materials[0].map_Kd;
   Object* b = object_loadFromFile("object/parts.obj");
   EXPECT_EQ(emptyTextureRefs, 2);
   EXPECT_EQ(b->materials[0].map_Kd, hull); // a second model shares it
   object_free(a);
   EXPECT_NE(oneTexture, nullptr);
   object_free(b);
   EXPECT_EQ(emptyTextureRefs, 0);
   EXPECT_EQ(oneTexture, nullptr);
   EXPECT_EQ(zeroTexture, nullptr);
   Object* c = object_loadFromFile("object/parts.obj");
   EXPECT_NE(oneTexture, nullptr); // made anew
   object_free(c);
}

TEST_F(ObjectTest, EmptyPartNeedsNeitherNameNorMaterial) {
   Object o;
   o.meshes = array_create<Mesh>();
   Vertex* none = array_create<Vertex>();
   mesh_create(&o, nullptr, none, -1);
   EXPECT_EQ(array_size(o.meshes), 0);
   array_free(none);
   array_free(o.meshes);
}

// The malformed-file table runs without GL (unit/test_object.cpp); one case here
// keeps the fatal path wired through the GL loader of textures.
TEST_F(ObjectTest, MalformedModelIsFatalWithGL) {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_DEATH(object_loadFromFile("object/badopt.obj"), "Options not supported for map_Kd");
}

// The pack's model drawn at the screen centre: pixels where the hull is, none
// beside it, and the depth test off again afterwards.
TEST_F(ObjectTest, DrawsThePackModel) {
   Object* o = object_loadFromFile("gfx/ship/3d/dart/dart/dart.obj");
   // The parts drawn below are there (a model may have more).
   int body = 0, engine = 0;
   for (int i = 0; i < array_size(o->meshes); i++) {
      body += o->meshes[i].name == "body";
      engine += o->meshes[i].name == "engine";
   }
   ASSERT_GE(body, 1);
   ASSERT_GE(engine, 1);
   camera_X = camera_Y = 0.;
   camera_Z = 1.;
   Solid s{};
   vect_cset(&s.pos, 0., 0.);
   s.dir = 0.; // nose (+z) turned to face +x on screen
   glClear(GL_DEPTH_BUFFER_BIT); // as every frame does
   object_renderSolidPart(o, &s, "body", 1.f, 40.); // one model unit = 4 game units
   object_renderSolidPart(o, &s, "engine", 1.f, 40.);
   EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
   GLint prog = -1;
   glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
   EXPECT_EQ(prog, 0);

   GLPixel centre = gl_fixturePixel(640 + 20, 360);
   EXPECT_GT(centre.r + centre.g + centre.b, 60);
   GLPixel nose = gl_fixturePixel(640 + 55, 360); // nose at +15 units = 60 pixels
   EXPECT_GT(nose.r + nose.g + nose.b, 30);
   GLPixel beyond = gl_fixturePixel(640 + 70, 360);
   EXPECT_EQ(beyond.r + beyond.g + beyond.b, 0);
   GLPixel side = gl_fixturePixel(640, 360 + 60);
   EXPECT_EQ(side.r + side.g + side.b, 0);

   // Alpha 0 leaves nothing of the body.
   gl_fixtureClear();
   object_renderSolidPart(o, &s, "body", 0.f, 40.);
   GLPixel faded = gl_fixturePixel(640 + 20, 360);
   EXPECT_EQ(faded.r + faded.g + faded.b, 0);
   object_free(o);
}

} // namespace
