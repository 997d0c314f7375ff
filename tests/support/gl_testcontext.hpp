// GL test support: one hidden window with an OpenGL 3.1 core context for the whole
// test program, made directly with SDL (independent of gl_init), and the data pack
// of the source tree mounted with PhysicsFS. Also captures warnings.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>
#include <SDL2/SDL.h>
#include <glad/gl.h>

#include "log.hpp"
#include "opengl.hpp"

class GLTestEnvironment : public ::testing::Environment {
public:
   void SetUp() override {
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
      window = SDL_CreateWindow("velk-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(window, nullptr) << SDL_GetError();
      context = SDL_GL_CreateContext(window);
      ASSERT_NE(context, nullptr) << SDL_GetError();
      ASSERT_NE(gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)), 0);
      gl_screen.window = window;
      gl_screen.context = context;
      gl_screen.scale = 1.0;
      if (GLAD_GL_ARB_shader_subroutine)
         gl_screen.flags |= SCREEN_SUBROUTINES;
      // Core profiles draw nothing without a bound vertex array object.
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);

      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1), 0);
   }
   void TearDown() override {
      glDeleteVertexArrays(1, &vao);
      SDL_GL_DeleteContext(context);
      SDL_DestroyWindow(window);
      PHYSFS_deinit();
      SDL_Quit();
   }

private:
   SDL_Window* window = nullptr;
   SDL_GLContext context = nullptr;
   GLuint vao = 0;
};

// Collects the warnings logged while it lives.
struct WarnCapture {
   WarnCapture() {
      log_copy(0);
      log_copy(1);
   }
   ~WarnCapture() { log_copy(0); }
   std::string text() const { return log_copyText(stderr); }
   int count(const std::string& needle) const {
      std::string t = text();
      int n = 0;
      for (size_t p = t.find(needle); p != std::string::npos; p = t.find(needle, p + 1))
         n++;
      return n;
   }
};
