// Named colours and colour conversion (the text colours and the conversions).
#include "colour.hpp"

#include <cmath>
#include <strings.h>

#include "log.hpp"

// Below 0.04045 the curve is the straight segment (multiplying by 0.0773993… divides by 12.92);
// above it, (x + 0.055) / 1.055 is raised to 2.4. At x = 0.04045 both give about 0.00313, the
// threshold used by linearToGamma.
double gammaToLinear(double x) {
   if (x <= 0.04045)
      return x * 0.07739938080495357;
   return pow((x + 0.055) * 0.9478672985781991, 2.4);
}

// Inverse of gammaToLinear, with exponent 0.41666… being 1/2.4; for example 0.5 maps to about
// 0.735.
double linearToGamma(double x) {
   if (x <= 0.0031308)
      return 12.92 * x;
   return 1.055 * pow(x, 0.4166666666666667) - 0.055;
}

// Decodes r, g and b from sRGB into linear light; the alpha a is stored as given.
#define COL(r, g, b, a) \
   glColour { static_cast<float>(gammaToLinear(r)), static_cast<float>(gammaToLinear(g)), \
              static_cast<float>(gammaToLinear(b)), a }

const glColour cWhite = COL(1., 1., 1., 1.f);
const glColour cGrey10 = COL(0.1, 0.1, 0.1, 1.f);
const glColour cFontWhite = COL(0.95, 0.95, 0.95, 1.f);
const glColour cFontGrey = COL(0.7, 0.7, 0.7, 1.f);
const glColour cFontRed = COL(1., 0.4, 0.4, 1.f);
const glColour cFontGreen = COL(124. / 255., 226. / 255., 74. / 255., 1.f);
const glColour cFontBlue = COL(0.4, 0.6, 1., 1.f);
const glColour cFontYellow = COL(218. / 255., 199. / 255., 70. / 255., 1.f);
const glColour cFontPurple = COL(225. / 255., 115. / 255., 222. / 255., 1.f);
const glColour cFontOrange = COL(1., 178. / 255., 76. / 255., 1.f);
const glColour cFontInert = COL(221. / 255., 221. / 255., 221. / 255., 1.f);
const glColour cFontFriend = COL(134. / 255., 133. / 255., 1., 1.f);
const glColour cFontNeutral = COL(221. / 255., 0.8, 119. / 255., 1.f);
const glColour cFontRestricted = COL(0.6, 0.6, 0.2, 1.f);
const glColour cFontHostile = COL(1., 108. / 255., 121. / 255., 1.f);

// Entries point at the constants above, so a lookup returns the shared object itself.
static const struct {
   const char* name;
   const glColour* col;
} col_names[] = {
   {"White", &cWhite},           {"Grey10", &cGrey10},         {"FontWhite", &cFontWhite},
   {"FontGrey", &cFontGrey},     {"FontRed", &cFontRed},       {"FontGreen", &cFontGreen},
   {"FontBlue", &cFontBlue},     {"FontYellow", &cFontYellow}, {"FontPurple", &cFontPurple},
   {"FontOrange", &cFontOrange}, {"FontInert", &cFontInert},   {"FontFriend", &cFontFriend},
   {"FontNeutral", &cFontNeutral}, {"FontRestricted", &cFontRestricted}, {"FontHostile", &cFontHostile},
};

// Linear scan with strcasecmp, so "fontred" and "FontRed" both return &cFontRed.
const glColour* col_fromName(const char* name) {
   for (const auto& c : col_names)
      if (strcasecmp(name, c.name) == 0)
         return c.col;
   WARN(_("Unknown colour '%s'!"), name);
   return nullptr;
}

// Hue in degrees is scaled to sixths, hh = h·6/360: h = 90 gives hh = 1.5, sector 1, f = 0.5, so r
// = v(1 − 0.5s), g = v, b = v(1 − s). Value is capped at 1 only from above; zero saturation gives
// grey v. The channels are then decoded from sRGB and alpha is left untouched.
void col_hsv2rgb(glColour* c, float h, float s, float v) {
   float r, g, b;
   if (v > 1.f)
      v = 1.f;
   if (s == 0.f) {
      r = g = b = v;
   } else {
      float hh = static_cast<float>(static_cast<double>(h * 6.f) * 0.002777777777777778);
      float i = floorf(hh);
      float f = hh - i;
      float p = v * (1.f - s);
      float q = v * (1.f - s * f);
      float t = v * (1.f - s * (1.f - f));
      switch (static_cast<int>(i)) {
         case 0: r = v; g = t; b = p; break;
         case 1: r = q; g = v; b = p; break;
         case 2: r = p; g = v; b = t; break;
         case 3: r = p; g = q; b = v; break;
         case 4: r = t; g = p; b = v; break;
         default: r = v; g = p; b = q; break;
      }
   }
   c->r = static_cast<float>(gammaToLinear(r));
   c->g = static_cast<float>(gammaToLinear(g));
   c->b = static_cast<float>(gammaToLinear(b));
}
