// Shared fixture for tests that need the real window and GL context: mounts
// the source tree's dat/ in PhysicsFS, sets the video settings tests rely on
// (1280 x 720 window, scale factor 1, no FSAA, no vsync) and runs gl_init
// once per test binary. Derive test classes from GLTest.
#pragma once
#include <cstdint>

#include <gtest/gtest.h>

// Brings up PhysicsFS and the GL context once; later calls do nothing.
void gl_fixtureInit(void);

// One framebuffer pixel as stored (8-bit sRGB-encoded for the window), read
// from the framebuffer currently bound for reading, in real pixels from the
// bottom left.
struct GLPixel {
   uint8_t r, g, b, a;
};
GLPixel gl_fixturePixel(int x, int y);

// Clears the current framebuffer to opaque black.
void gl_fixtureClear(void);

// Writes the current back buffer to "<name>.png" in the working directory.
void gl_fixtureScreenshot(const char* name);

class GLTest : public ::testing::Test {
 protected:
   static void SetUpTestSuite() { gl_fixtureInit(); }
   void SetUp() override { gl_fixtureClear(); }
   // Keeps what was drawn when a test fails.
   void TearDown() override;
};
