// Shared GL test fixture: see gl_fixture.hpp.
#include "gl_fixture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <physfs.h>

#include <cstring>
#include <string>
#include <vector>

#include "conf.hpp"
#include "log.hpp"
#include "opengl.hpp"

// The static flag makes every later call in the process return at once; any failure here stops the
// program through ERR.
void gl_fixtureInit(void) {
   static bool done = false;
   if (done)
      return;
   done = true;
   if (!PHYSFS_isInit() && !PHYSFS_init(nullptr))
      ERR("PhysicsFS: %s", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
   if (!PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1))
      ERR("Cannot mount %s: %s", VELK_SOURCE_DAT, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
   conf.width = 1280;
   conf.height = 720;
   conf.explicit_size = 1;
   conf.fullscreen = 0;
   conf.resizable = 0;
   conf.fsaa = 1;
   conf.vsync = 0;
   conf.scalefactor = 1.;
   conf.colorblind = 0;
   if (gl_init() != 0)
      ERR("gl_init failed");
}

GLPixel gl_fixturePixel(int x, int y) {
   GLPixel p{};
   // An alignment of 1 packs the single RGBA pixel into exactly the four bytes of the struct; x
   // and y count from the bottom left.
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
   return p;
}

void gl_fixtureClear(void) {
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT);
}

void gl_fixtureScreenshot(const char* name) {
   int w = gl_screen.real_w, h = gl_screen.real_h;
   // The size is computed in size_t so w * h * 4 cannot overflow int: 1280 x 720 gives 3,686,400
   // bytes.
   std::vector<uint8_t> px((size_t)w * h * 4);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
   // On little-endian machines ABGR8888 keeps its bytes in the order R, G, B, A, the same as the
   // GL_RGBA bytes read above.
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
   if (s == nullptr)
      return;
   // GL rows start at the bottom, image rows at the top.
   for (int y = 0; y < h; y++)
      memcpy((uint8_t*)s->pixels + (size_t)y * s->pitch, &px[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
   std::string path = std::string(name) + ".png";
   IMG_SavePNG(s, path.c_str());
   SDL_FreeSurface(s);
}

// A failed test's picture is saved as failed_<suite>_<test>.png; any '/' in a parameterised name
// becomes '_' so the file lands in the working directory itself.
void GLTest::TearDown() {
   if (HasFailure()) {
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string("failed_") + info->test_suite_name() + "_" + info->name();
      for (char& ch : name)
         if (ch == '/')
            ch = '_';
      gl_fixtureScreenshot(name.c_str());
   }
}
