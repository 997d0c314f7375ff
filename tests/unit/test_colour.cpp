// Named colours, the sRGB transfer functions and HSV conversion.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "colour.hpp"

TEST(Colour, FromNameIgnoresCaseButNotSpelling) {
   struct Case {
      const char* name;
      const glColour* want;
   };
   const Case cases[] = {
      {"fontgreen", &cFontGreen},
      {"FONTGREEN", &cFontGreen},
      {"FontGreen", &cFontGreen},
      {"radar_player", &cRadar_player},
      {"white", &cWhite},
      {"FontHiddenJump", &cFontHiddenJump}, // the last entry
      {"cFontGreen", nullptr},              // the constant's prefix is not part of the name
      {"Radarplayer", nullptr},             // the underscore is
      {"", nullptr},
      {"FontGreen ", nullptr},
      {nullptr, nullptr},
   };
   for (const Case& c : cases)
      EXPECT_EQ(col_fromName(c.name), c.want) << (c.name ? c.name : "(null)");
}

TEST(Colour, EveryNameFindsItself) {
   ASSERT_EQ(col_count(), 94);
   for (int i = 0; i < col_count(); i++) {
      const glColour* c = col_fromName(col_name(i));
      ASSERT_NE(c, nullptr) << col_name(i);
      // Names are unique even ignoring case: the lookup finds the same entry
      // by its lower-case spelling.
      std::string lower = col_name(i);
      for (char& ch : lower)
         ch = (char)tolower((unsigned char)ch);
      EXPECT_EQ(col_fromName(lower.c_str()), c);
   }
   EXPECT_EQ(col_name(94), nullptr);
   EXPECT_EQ(col_name(-1), nullptr);
}

TEST(Colour, ConstantsAreDecodedFromSRGB) {
   EXPECT_FLOAT_EQ(cWhite.r, 1.f);
   EXPECT_FLOAT_EQ(cBlack.g, 0.f);
   EXPECT_FLOAT_EQ(cGrey50.r, 0.21404114f);
   EXPECT_FLOAT_EQ(cRed.r, (float)col_gammaToLinear(0.8));
   EXPECT_FLOAT_EQ(cRed.g, (float)col_gammaToLinear(0.2));
   EXPECT_FLOAT_EQ(cFontGreen.g, (float)col_gammaToLinear(226. / 255.));
   EXPECT_FLOAT_EQ(cTransBack.a, 0.4f); // alpha is never converted
   EXPECT_FLOAT_EQ(cTransBack.r, 0.f);
}

TEST(Colour, TransferFunctions) {
   // Both sides of the linear segment, and the ends.
   EXPECT_DOUBLE_EQ(col_gammaToLinear(0.), 0.);
   EXPECT_DOUBLE_EQ(col_gammaToLinear(1.), 1.);
   EXPECT_NEAR(col_gammaToLinear(0.04045), 0.04045 / 12.92, 1e-12);
   EXPECT_NEAR(col_gammaToLinear(0.5), 0.21404114, 1e-7);
   EXPECT_NEAR(col_linearToGamma(0.0031308), 12.92 * 0.0031308, 1e-12);
   EXPECT_NEAR(col_linearToGamma(1.), 1., 1e-12);
   for (int i = 0; i <= 255; i++) {
      double x = i / 255.;
      EXPECT_NEAR(col_linearToGamma((float)col_gammaToLinear(x)), x, 1e-6) << i;
      EXPECT_NEAR(col_gammaToLinear(col_linearToGamma(x)), x, 1e-12) << i;
   }
}

TEST(Colour, HSVEdges) {
   struct Case {
      float h, s, v;
      float r, g, b; // sRGB, before decoding
   };
   const Case cases[] = {
      {0.f, 0.f, 0.5f, 0.5f, 0.5f, 0.5f},    // no saturation: grey
      {123.f, 0.f, 2.f, 1.f, 1.f, 1.f},      // value above 1 counts as 1
      {0.f, 1.f, 1.f, 1.f, 0.f, 0.f},        // red
      {120.f, 1.f, 1.f, 0.f, 1.f, 0.f},      // green
      {240.f, 1.f, 1.f, 0.f, 0.f, 1.f},      // blue
      {300.f, 1.f, 1.f, 1.f, 0.f, 1.f},      // magenta
      {360.f, 1.f, 1.f, 1.f, 0.f, 0.f},      // a full turn is red again
      {-120.f, 1.f, 1.f, 0.f, 0.f, 1.f},     // negative hues wrap too
      {60.f, 0.5f, 0.8f, 0.8f, 0.8f, 0.4f},  // yellowish, half saturated
      {359.9999f, 1.f, 1.f, 1.f, 0.f, 0.f},  // just below the full turn
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.v);
      glColour col = {9.f, 9.f, 9.f, 0.25f};
      col_hsv2rgb(&col, c.h, c.s, c.v);
      EXPECT_NEAR(col.r, col_gammaToLinear(c.r), 1e-4);
      EXPECT_NEAR(col.g, col_gammaToLinear(c.g), 1e-4);
      EXPECT_NEAR(col.b, col_gammaToLinear(c.b), 1e-4);
      EXPECT_EQ(col.a, 0.25f); // alpha untouched
   }
}

TEST(Colour, RGBToHSVRoundTrip) {
   const float hues[] = {0.f, 30.f, 90.f, 150.f, 210.f, 270.f, 330.f};
   for (float h : hues) {
      glColour c = {0, 0, 0, 1};
      col_hsv2rgb(&c, h, 0.6f, 0.9f);
      float hh, s, v;
      col_rgb2hsv(&hh, &s, &v, (float)col_linearToGamma(c.r), (float)col_linearToGamma(c.g),
                  (float)col_linearToGamma(c.b));
      EXPECT_NEAR(hh, h, 1e-2) << h;
      EXPECT_NEAR(s, 0.6f, 1e-4) << h;
      EXPECT_NEAR(v, 0.9f, 1e-4) << h;
   }
   float h, s, v;
   col_rgb2hsv(&h, &s, &v, 0.f, 0.f, 0.f);
   EXPECT_EQ(h, 0.f);
   EXPECT_EQ(s, 0.f);
   EXPECT_EQ(v, 0.f);
   col_rgb2hsv(&h, &s, &v, 0.3f, 0.3f, 0.3f);
   EXPECT_EQ(s, 0.f);
   EXPECT_FLOAT_EQ(v, 0.3f);
}
