// Textures, sprite sheets and the texture cache: sharing by name and grid, the
// collision bitmap and its disk cache, colours of paletted and greyscale images,
// orientation and sampling parameters, decoding ahead on the thread pool.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gl_testcontext.hpp"
#include "md5.hpp"
#include "opengl_tex.hpp"
#include "scratch.hpp"
#include "threadpool.hpp"
#include "vfile.hpp"

static ::testing::Environment* const gl_env = ::testing::AddGlobalTestEnvironment(new GLTestEnvironment);

namespace {

using Bytes = std::vector<uint8_t>;

const char* const FIXTURES = VELK_TEST_DATA "/opengl_tex";

class TexTest : public ::testing::Test {
protected:
   static std::string cachedir;

   static void SetUpTestSuite() {
      // The cache directory is computed once: point it at a fresh directory first.
      static ScratchDir scratch("tex");  // removed when the program ends
      cachedir = scratch.str();
      unsetenv("APPDATA");
      setenv("XDG_CACHE_HOME", cachedir.c_str(), 1);
      ASSERT_EQ(std::string(vfile_cachePath()), cachedir + "/corvane/");
      ASSERT_NE(PHYSFS_mount(FIXTURES, "tex", 1), 0);
   }
   static void TearDownTestSuite() {
      PHYSFS_unmount(FIXTURES);
   }
   void SetUp() override { gl_screen.scale = 1.0; }
};
std::string TexTest::cachedir;

Bytes readFile(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& data) {
   std::ofstream f(path, std::ios::binary | std::ios::trunc);
   f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string md5hex(const Bytes& data) {
   md5_state_t st;
   uint8_t digest[16];
   md5_init(&st);
   md5_append(&st, data.data(), static_cast<int>(data.size()));
   md5_finish(&st, digest);
   char hex[33];
   for (int i = 0; i < 16; i++)
      snprintf(&hex[2 * i], 3, "%02x", digest[i]);
   return hex;
}

// The texture's level 0 as RGBA bytes, GL row 0 first.
Bytes texels(const glTexture* t) {
   Bytes out(static_cast<size_t>(t->w * t->h * 4));
   glBindTexture(GL_TEXTURE_2D, t->texture);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
   return out;
}

Bytes texel(const Bytes& all, const glTexture* t, int x, int row) {
   size_t i = (static_cast<size_t>(row) * static_cast<size_t>(t->w) + static_cast<size_t>(x)) * 4;
   return Bytes(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i) + 4);
}

TEST_F(TexTest, CacheSharesByNameAndGrid) {
   glTexture* a = gl_newImage("tex/sheet.png", 0);
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(a->name, "tex/sheet.png");
   glTexture* b = gl_newImage("tex/sheet.png", 0);
   EXPECT_EQ(a, b);
   EXPECT_EQ(gl_texCacheUses(a), 2);
   EXPECT_EQ(gl_dupTexture(a), a);
   EXPECT_EQ(gl_texCacheUses(a), 3);
   gl_freeTexture(a);
   gl_freeTexture(a);
   EXPECT_EQ(gl_texCacheUses(a), 1);

   // A sheet is another cache key: one texture per grid, shared by later requests.
   glTexture* s1 = gl_newSprite("tex/sheet.png", 4, 2, 0);
   glTexture* s2 = gl_newSprite("tex/sheet.png", 4, 2, 0);
   ASSERT_NE(s1, nullptr);
   EXPECT_EQ(s1, s2);
   EXPECT_NE(s1, a);
   EXPECT_EQ(gl_texCacheUses(s1), 2);
   EXPECT_EQ(gl_texCacheUses(a), 1);
   glTexture* other = gl_newSprite("tex/sheet.png", 2, 2, 0);
   EXPECT_NE(other, s1);
   EXPECT_EQ(gl_texCacheUses(other), 1);

   gl_freeTexture(other);
   gl_freeTexture(s2);
   gl_freeTexture(s1);
   gl_freeTexture(a); // the last share: the texture goes
   glTexture* c = gl_newImage("tex/sheet.png", 0);
   EXPECT_EQ(gl_texCacheUses(c), 1);
   gl_freeTexture(c);
}

TEST_F(TexTest, NoneMissingAndPrivate) {
   WarnCapture w;
   EXPECT_EQ(gl_dupTexture(nullptr), nullptr);
   gl_freeTexture(nullptr);
   EXPECT_EQ(gl_newImage(nullptr, 0), nullptr);
   EXPECT_EQ(w.count("Trying to load image from NULL path."), 1);
   EXPECT_EQ(gl_newImage("tex/missing.png", 0), nullptr);
   EXPECT_EQ(w.count("Failed to load surface 'tex/missing.png' from vdata."), 1);

   const float px[4] = {1.f, 1.f, 1.f, 1.f};
   glTexture* priv = gl_loadImageData(px, 1, 1, 1, 1, nullptr);
   EXPECT_EQ(gl_texCacheUses(priv), -1);
   EXPECT_EQ(gl_dupTexture(priv), nullptr);
   EXPECT_EQ(w.count("Unable to duplicate texture ''."), 1);
   gl_freeTexture(priv); // private: destroyed without a warning
   EXPECT_EQ(w.count("not found in stack"), 0);

   glTexture* named = gl_loadImageData(px, 1, 1, 1, 1, "solid_test");
   EXPECT_EQ(gl_texCacheUses(named), 1);
   EXPECT_EQ(gl_newImage("solid_test", 0), named);
   gl_freeTexture(named);
   gl_freeTexture(named);
}

// Among many textures: a name finds its own share however many were loaded
// after it, a name entered twice finds the older texture until that one goes,
// and releases in any order leave every other count as it was.
TEST_F(TexTest, LookupsAmongManyTextures) {
   const std::vector<float> px(2 * 2 * 4, 1.f);
   std::vector<glTexture*> made;
   for (int i = 0; i < 600; i++)
      made.push_back(gl_loadImageData(px.data(), 1, 1, 1, 1, ("many_" + std::to_string(i)).c_str()));
   glTexture* first = gl_loadImageData(px.data(), 1, 1, 1, 1, "twice");
   glTexture* second = gl_loadImageData(px.data(), 1, 1, 1, 1, "twice");
   glTexture* sheet = gl_loadImageData(px.data(), 2, 2, 2, 2, "twice");
   ASSERT_NE(first, second);

   for (int i : {0, 1, 299, 599}) {
      EXPECT_EQ(gl_newImage(("many_" + std::to_string(i)).c_str(), 0), made[i]) << i;
      EXPECT_EQ(gl_dupTexture(made[i]), made[i]);
      EXPECT_EQ(gl_texCacheUses(made[i]), 3) << i;
   }
   EXPECT_EQ(gl_newImage("twice", 0), first);
   EXPECT_EQ(gl_newSprite("twice", 2, 2, 0), sheet);
   gl_freeTexture(first);
   gl_freeTexture(first); // gone: the name finds the other one now
   EXPECT_EQ(gl_newImage("twice", 0), second);
   EXPECT_EQ(gl_texCacheUses(second), 2);
   EXPECT_EQ(gl_texCacheUses(sheet), 2);

   // Released from the middle out; the others keep their counts.
   for (int i = 300; i < 600; i++)
      gl_freeTexture(made[i]);
   for (int i = 299; i >= 0; i--)
      gl_freeTexture(made[i]);
   EXPECT_EQ(gl_texCacheUses(made[0]), 2);
   EXPECT_EQ(gl_texCacheUses(made[1]), 2);
   EXPECT_EQ(gl_texCacheUses(made[299]), 2);
   EXPECT_EQ(gl_texCacheUses(made[2]), -1);
   EXPECT_EQ(gl_texCacheUses(made[599]), 2);
   for (int i : {0, 1, 299, 599})
      for (int k = 0; k < 2; k++)
         gl_freeTexture(made[i]);
   EXPECT_EQ(gl_texCacheUses(made[599]), -1);
   for (int k = 0; k < 2; k++) {
      gl_freeTexture(second);
      gl_freeTexture(sheet);
   }
   EXPECT_EQ(gl_texCacheUses(second), -1);
}

// Surfaces of every pixel layout get the same bitmap: bit y * w + x, least
// significant first, set where alpha reaches a tenth (26 of 255).
TEST_F(TexTest, CollisionBitmapLayoutAndThreshold) {
   struct {
      const char* what;
      Uint32 format;
      std::vector<uint8_t> alpha; // one row of pixels; empty alpha channel when the format has none
      Bytes bitmap;
   } cases[] = {
      {"RGBA bytes", SDL_PIXELFORMAT_RGBA32, {25, 26, 255, 0, 200}, {0x16}},
      {"ARGB words", SDL_PIXELFORMAT_ARGB8888, {25, 26, 255, 0, 200}, {0x16}},
      {"no alpha", SDL_PIXELFORMAT_RGB24, {0, 0, 0, 0, 0}, {0x1f}},
      {"paletted", SDL_PIXELFORMAT_INDEX8, {25, 26, 255, 0, 200}, {0x16}},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const int w = static_cast<int>(c.alpha.size());
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, 1, 32, c.format);
      ASSERT_NE(s, nullptr) << SDL_GetError();
      for (int x = 0; x < w; x++) {
         Uint8 a = c.alpha[static_cast<size_t>(x)];
         if (s->format->palette != nullptr) {
            SDL_Color col = {Uint8(40 * x), 0, 0, a};
            SDL_SetPaletteColors(s->format->palette, &col, x, 1);
            static_cast<Uint8*>(s->pixels)[x] = static_cast<Uint8>(x);
         } else {
            Uint32 v = SDL_MapRGBA(s->format, 10, 20, 30, a);
            memcpy(static_cast<Uint8*>(s->pixels) + x * s->format->BytesPerPixel, &v, s->format->BytesPerPixel);
         }
      }
      WarnCapture warn;
      glTexture* t = gl_loadImagePadTrans(nullptr, s, nullptr, TEX_FLAG_COLLISION, w, 1, 1, 1, 1);
      EXPECT_EQ(warn.count("has no RWops"), 1);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->collision, c.bitmap);
      EXPECT_EQ(t->flags & TEX_FLAG_COLLISION, 0);
      gl_freeTexture(t);
   }
}

// The bitmap is cached under the digest of the image file, whether the file is
// digested at load or by the job that decoded it ahead.
TEST_F(TexTest, CollisionCacheFile) {
   const Bytes expected = {0, 0, 0, 0x01}; // 25 bits; pixel (4, 4) is bit 0 of byte 3
   const std::string file = cachedir + "/corvane/collisions/" + md5hex(readFile(std::string(FIXTURES) + "/corner5.png"));
   const unsigned int flags = TEX_FLAG_COLLISION;
   if (!threadpool_running())
      threadpool_init();

   for (bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "decoded ahead" : "decoded at load");
      auto load = [&] {
         if (ahead)
            gl_texPrefetch("tex/corner5.png", flags);
         return gl_newImage("tex/corner5.png", flags);
      };
      remove(file.c_str());
      glTexture* t = load();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->collision, expected);
      EXPECT_EQ(readFile(file), expected) << file;
      gl_freeTexture(t);

      // An unchanged image reuses its file (here with content it could not have computed).
      const Bytes planted = {0xff, 0x00, 0x00, 0x01};
      writeFile(file, planted);
      t = load();
      EXPECT_EQ(t->collision, planted);
      gl_freeTexture(t);

      // A file of the wrong length is ignored and replaced.
      writeFile(file, Bytes(7, 0xaa));
      t = load();
      EXPECT_EQ(t->collision, expected);
      EXPECT_EQ(readFile(file), expected);
      gl_freeTexture(t);
      gl_texPrefetchEnd();
   }
}

TEST_F(TexTest, Md5NamesLikeRfc1321) {
   const std::string abc = "abc";
   EXPECT_EQ(md5hex(Bytes(abc.begin(), abc.end())), "900150983cd24fb0d6963f7d28e17f72");
   EXPECT_EQ(md5hex(Bytes()), "d41d8cd98f00b204e9800998ecf8427e");
}

// Paletted and greyscale files come out as the right RGBA colours, file rows top first.
TEST_F(TexTest, PalettedAndGreyscaleColours) {
   struct {
      const char* path;
      Bytes texels; // RGBA of (0,0), (1,0), (0,1), (1,1) in image coordinates
      bool check_last_rgb;
   } cases[] = {
      {"tex/pal.png", {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0}, false},
      {"tex/grey.png", {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}, true},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      glTexture* t = gl_newImage(c.path, 0);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->w, 2.);
      EXPECT_EQ(t->h, 2.);
      EXPECT_NE(t->flags & TEX_FLAG_FILE, 0);
      Bytes got = texels(t);
      if (!c.check_last_rgb) {
         got[12] = got[13] = got[14] = 0; // colour of a fully transparent pixel is free
      }
      EXPECT_EQ(got, c.texels);
      gl_freeTexture(t);
   }
   // The collision pass sees the palette's transparency.
   glTexture* t = gl_loadNewImage("tex/pal.png", TEX_FLAG_COLLISION | TEX_FLAG_NOLOOKUP);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->collision, Bytes{0x07});
   gl_freeTexture(t);
}

// A texture made from floats keeps its first data row as GL row 0 (the bottom when
// drawn) and has no file flag; file textures have the file's top row there.
TEST_F(TexTest, FloatTextureOrientation) {
   const float px[8] = {1.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f};
   glTexture* t = gl_loadImageData(px, 1, 2, 1, 1, nullptr);
   EXPECT_EQ(t->flags, 0);
   EXPECT_EQ(texels(t), (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
   gl_freeTexture(t);
}

TEST_F(TexTest, SpriteCell) {
   glTexture* t = gl_newSprite("tex/sheet.png", 4, 2, 0);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->w, 8.);
   EXPECT_EQ(t->h, 4.);
   EXPECT_EQ(t->sx, 4.);
   EXPECT_EQ(t->sy, 2.);
   EXPECT_EQ(t->cell_w, 2.);
   EXPECT_EQ(t->cell_h, 2.);
   EXPECT_EQ(t->cell_rel_w, 0.25);
   EXPECT_EQ(t->cell_rel_h, 0.5);
   // Cell (0, 0) is the image's top-left cell, (3, 1) its bottom-right one.
   Bytes all = texels(t);
   EXPECT_EQ(texel(all, t, 0, 0), (Bytes{255, 0, 0, 255}));
   EXPECT_EQ(texel(all, t, 7, 3), (Bytes{0, 0, 0, 255}));
   EXPECT_EQ(texel(all, t, 4, 2), (Bytes{255, 255, 255, 255}));
   gl_freeTexture(t);
}

TEST_F(TexTest, SamplingFollowsScale) {
   struct {
      double scale;
      unsigned int flags;
      GLint filter;
   } cases[] = {
      {1.0, 0, GL_NEAREST},
      {1.25, 0, GL_LINEAR},
      {1.0, TEX_FLAG_MIPMAPS, GL_LINEAR},
   };
   for (const auto& c : cases) {
      gl_screen.scale = c.scale;
      GLuint tex = gl_texParameters(c.flags);
      GLint min = 0, mag = 0, wrap = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
      EXPECT_EQ(min, c.filter) << c.scale;
      EXPECT_EQ(mag, c.filter) << c.scale;
      EXPECT_EQ(wrap, GL_REPEAT);
      glDeleteTextures(1, &tex);
   }
   // Mipmapped uploads build the chain.
   gl_screen.scale = 1.0;
   glTexture* t = gl_newImage("tex/sheet.png", TEX_FLAG_MIPMAPS);
   ASSERT_NE(t, nullptr);
   GLint w1 = 0;
   glBindTexture(GL_TEXTURE_2D, t->texture);
   glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
   EXPECT_EQ(w1, 4);
   gl_freeTexture(t);
   EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

// Decoding ahead on the thread pool gives the textures loading on demand gives:
// pixels, grid, cache sharing and collision bitmap (its disk cache too); a file that
// cannot be read goes the usual way with its usual warning; what no one asked for is
// dropped at the end, and an image already cached is not decoded again.
TEST_F(TexTest, PrefetchedImagesMatchLoadsOnDemand) {
   struct Ref {
      const char* path;
      int sx, sy;
      unsigned int flags;
      Bytes pixels;
      std::vector<uint8_t> collision;
      double w, h;
   } refs[] = {
      {"tex/sheet.png", 4, 2, 0, {}, {}, 0., 0.},
      {"tex/pal.png", 1, 1, 0, {}, {}, 0., 0.},
      {"tex/corner5.png", 1, 1, TEX_FLAG_COLLISION, {}, {}, 0., 0.},
   };
   for (Ref& r : refs) {
      glTexture* t = gl_newSprite(r.path, r.sx, r.sy, r.flags);
      ASSERT_NE(t, nullptr) << r.path;
      r.pixels = texels(t);
      r.collision = t->collision;
      r.w = t->w;
      r.h = t->h;
      gl_freeTexture(t);
      ASSERT_EQ(gl_texCacheUses(t), -1) << r.path;  // gone: the next request decodes again
   }

   threadpool_init();
   WarnCapture w;
   glTexture* kept = gl_newImage("tex/grey.png", 0);
   for (const Ref& r : refs)
      gl_texPrefetch(r.path);
   gl_texPrefetch("tex/sheet.png");  // named twice: decoded once
   gl_texPrefetch("tex/missing.png");
   gl_texPrefetch("tex/grey.png");  // cached already: skipped
   for (const Ref& r : refs) {
      SCOPED_TRACE(r.path);
      glTexture* t = gl_newSprite(r.path, r.sx, r.sy, r.flags);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->w, r.w);
      EXPECT_EQ(t->h, r.h);
      EXPECT_EQ(t->sx, r.sx);
      EXPECT_EQ(t->sy, r.sy);
      EXPECT_EQ(texels(t), r.pixels);
      EXPECT_EQ(t->collision, r.collision);
      EXPECT_EQ(gl_newSprite(r.path, r.sx, r.sy, r.flags), t);  // shared like any other
      gl_freeTexture(t);
      gl_freeTexture(t);
   }
   EXPECT_EQ(gl_newImage("tex/missing.png", 0), nullptr);
   EXPECT_EQ(w.count("Failed to load surface 'tex/missing.png' from vdata."), 1);
   gl_texPrefetch("tex/pal.png");  // never asked for
   gl_texPrefetchEnd();
   EXPECT_EQ(w.count("Warning"), 1) << w.text();
   gl_freeTexture(kept);
}

// Start-up's read-ahead names images from pool threads, before the loaders that
// load them run: those outlive each loader's gl_texPrefetchEnd (which drops only its
// own untaken ones) until gl_texPrefetchEndAhead.
TEST_F(TexTest, ImagesNamedAheadOutliveTheLoadersEnd) {
   if (!threadpool_running())
      threadpool_init();
   std::thread([] { gl_texPrefetch("tex/sheet.png"); }).join();
   gl_texPrefetch("tex/pal.png");  // the running loader's own, never asked for
   gl_texPrefetchEnd();
   SDL_Surface* s = nullptr;
   std::vector<uint8_t> bytes;
   EXPECT_FALSE(gl_texTakeDecoded("tex/pal.png", &s, &bytes));
   ASSERT_TRUE(gl_texTakeDecoded("tex/sheet.png", &s, &bytes));
   EXPECT_GT(s->w, 0);
   EXPECT_FALSE(bytes.empty());
   SDL_FreeSurface(s);
   std::thread([] { gl_texPrefetch("tex/grey.png"); }).join();
   gl_texPrefetchEndAhead();
   EXPECT_FALSE(gl_texTakeDecoded("tex/grey.png", &s, &bytes));
}

namespace {

// Every level of the texture's chain as RGBA bytes, from level 1 down.
std::vector<Bytes> lowerLevels(GLuint tex) {
   std::vector<Bytes> out;
   glBindTexture(GL_TEXTURE_2D, tex);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   for (int level = 1;; level++) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      if (w == 0 || h == 0)
         break;
      Bytes b(static_cast<size_t>(w * h * 4));
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
      out.push_back(std::move(b));
   }
   return out;
}

} // namespace

// Mipmap levels are averaged on the processor (by the decoding job when the image
// was decoded ahead, else at upload): the chain and its texels are those the
// driver's own generation gives, within a step of rounding, and the sampling
// parameters are the usual ones.
TEST_F(TexTest, MipmapLevelsMatchTheDriversOwn) {
   glTexture* plain = gl_newImage("tex/mip.png", 0);
   ASSERT_NE(plain, nullptr);
   Bytes base = texels(plain);
   gl_freeTexture(plain);
   GLuint ref = 0;
   glGenTextures(1, &ref);
   glBindTexture(GL_TEXTURE_2D, ref);
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB_ALPHA, 32, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 9);
   glGenerateMipmap(GL_TEXTURE_2D);
   std::vector<Bytes> want = lowerLevels(ref);
   glDeleteTextures(1, &ref);
   ASSERT_EQ(want.size(), 5u);  // 16 x 8 down to 1 x 1

   if (!threadpool_running())
      threadpool_init();
   for (bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "decoded ahead" : "at upload");
      if (ahead)
         gl_texPrefetch("tex/mip.png", TEX_FLAG_MIPMAPS);
      glTexture* t = gl_newImage("tex/mip.png", TEX_FLAG_MIPMAPS);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(texels(t), base);
      std::vector<Bytes> got = lowerLevels(t->texture);
      ASSERT_EQ(got.size(), want.size());
      for (size_t l = 0; l < want.size(); l++) {
         ASSERT_EQ(got[l].size(), want[l].size());
         int worst = 0;
         for (size_t i = 0; i < want[l].size(); i++)
            worst = std::max(worst, std::abs(int(got[l][i]) - int(want[l][i])));
         EXPECT_LE(worst, 1) << "level " << l + 1;
      }
      GLint min = 0, max_level = 0;
      glBindTexture(GL_TEXTURE_2D, t->texture);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
      EXPECT_EQ(min, GL_LINEAR);
      EXPECT_EQ(max_level, 9);
      gl_freeTexture(t);
      if (ahead)
         gl_texPrefetchEnd();
   }
   EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
