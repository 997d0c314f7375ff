// Named colours and colour conversion: the sRGB transfer functions, the table
// of named constants (authored in sRGB, stored in linear light), lookup by
// name and HSV conversion.
#include "colour.hpp"

#include <cmath>
#include <strings.h>

#include "log.hpp"

// Decoding is constexpr so that every constant is fixed before any other
// module's static initialisation can read it. g++ folds pow at compile time.
static constexpr double col_decode(double x) {
   if (x <= 0.04045)
      return x * 0.07739938080495357;
   return __builtin_pow((x + 0.055) * 0.9478672985781991, 2.4);
}

static constexpr glColour col_srgb(double r, double g, double b, double a = 1.0) {
   return glColour{(float)col_decode(r), (float)col_decode(g), (float)col_decode(b), (float)a};
}

double col_gammaToLinear(double x) {
   if (x <= 0.04045)
      return x * 0.07739938080495357;
   return std::pow((x + 0.055) * 0.9478672985781991, 2.4);
}

double col_linearToGamma(double x) {
   if (x <= 0.0031308)
      return 12.92 * x;
   return 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

#define B(n) ((n) / 255.0)

constexpr glColour cWhite = col_srgb(1, 1, 1);
constexpr glColour cGrey90 = col_srgb(0.9, 0.9, 0.9);
constexpr glColour cGrey80 = col_srgb(0.8, 0.8, 0.8);
constexpr glColour cGrey70 = col_srgb(0.7, 0.7, 0.7);
constexpr glColour cGrey60 = col_srgb(0.6, 0.6, 0.6);
constexpr glColour cGrey50 = col_srgb(0.5, 0.5, 0.5);
constexpr glColour cGrey45 = col_srgb(0.45, 0.45, 0.45);
constexpr glColour cGrey40 = col_srgb(0.4, 0.4, 0.4);
constexpr glColour cGrey35 = col_srgb(0.35, 0.35, 0.35);
constexpr glColour cGrey30 = col_srgb(0.3, 0.3, 0.3);
constexpr glColour cGrey25 = col_srgb(0.25, 0.25, 0.25);
constexpr glColour cGrey20 = col_srgb(0.2, 0.2, 0.2);
constexpr glColour cGrey15 = col_srgb(0.15, 0.15, 0.15);
constexpr glColour cGrey10 = col_srgb(0.1, 0.1, 0.1);
constexpr glColour cGrey5 = col_srgb(0.05, 0.05, 0.05);
constexpr glColour cBlack = col_srgb(0, 0, 0);
constexpr glColour cDarkGreen = col_srgb(0.1, 0.5, 0.1);
constexpr glColour cGreen = col_srgb(0.2, 0.8, 0.2);
constexpr glColour cPrimeGreen = col_srgb(0, 1, 0);
constexpr glColour cDarkRed = col_srgb(0.6, 0.1, 0.1);
constexpr glColour cRed = col_srgb(0.8, 0.2, 0.2);
constexpr glColour cPrimeRed = col_srgb(1, 0, 0);
constexpr glColour cBrightRed = col_srgb(1, 0.6, 0.6);
constexpr glColour cOrange = col_srgb(0.9, 0.7, 0.1);
constexpr glColour cDarkOrange = col_srgb(0.83, 0.35, 0.03);
constexpr glColour cGold = col_srgb(1, 0.84, 0);
constexpr glColour cYellow = col_srgb(0.8, 0.8, 0);
constexpr glColour cMidnightBlue = col_srgb(0.1, 0.1, 0.4);
constexpr glColour cDarkBlue = col_srgb(0.1, 0.1, 0.6);
constexpr glColour cBlue = col_srgb(0.2, 0.2, 0.8);
constexpr glColour cLightBlue = col_srgb(0.4, 0.4, 1);
constexpr glColour cPrimeBlue = col_srgb(0, 0, 1);
constexpr glColour cCyan = col_srgb(0, 1, 1);
constexpr glColour cDarkCyan = col_srgb(0.1, 0.4, 0.6);
constexpr glColour cPurple = col_srgb(0.9, 0.1, 0.9);
constexpr glColour cDarkPurple = col_srgb(0.68, 0.18, 0.64);
constexpr glColour cBrown = col_srgb(0.59, 0.28, 0);
constexpr glColour cSilver = col_srgb(0.75, 0.75, 0.75);
constexpr glColour cAqua = col_srgb(0, 0.75, 1);
constexpr glColour cTransBack = col_srgb(0, 0, 0, 0.4);
constexpr glColour cHyperspaceLine = col_srgb(0.4, 0.4, 1);
constexpr glColour cHyperspaceHiddenLine = col_srgb(0.9, 0.5, 0.1);
constexpr glColour cHyperspacePathStart = col_srgb(0.22, 0.38, 1);
constexpr glColour cHyperspacePathReachable = col_srgb(0.46, 0.58, 1);
constexpr glColour cHyperspacePathUnreachable = col_srgb(1, 0.48, 0.28);
constexpr glColour cInert = col_srgb(B(221), B(221), B(221));
constexpr glColour cFriend = col_srgb(B(118), B(121), 1);
constexpr glColour cNeutral = col_srgb(B(221), 0.8, B(119));
constexpr glColour cRestricted = col_srgb(0.6, 0.6, 0.2);
constexpr glColour cHostile = col_srgb(B(178), B(50), B(68));
constexpr glColour cJump = col_srgb(B(38), B(189), B(210));
constexpr glColour cHiddenJump = col_srgb(B(210), B(42), B(23));
constexpr glColour cMarkerNew = col_srgb(B(142), B(203), B(233));
constexpr glColour cMarkerNewHilight = col_srgb(B(177), B(113), B(74));
constexpr glColour cMarkerComputer = col_srgb(B(251), 1, B(164));
constexpr glColour cMarkerLow = col_srgb(B(238), B(238), B(18));
constexpr glColour cMarkerHigh = col_srgb(1, B(173), B(95));
constexpr glColour cMarkerPlot = col_srgb(1, B(100), B(108));
constexpr glColour cRadar_player = col_srgb(0.4, 1, B(230));
constexpr glColour cRadar_tPilot = col_srgb(1, 1, 1);
constexpr glColour cRadar_tPlanet = col_srgb(1, 1, 1);
constexpr glColour cRadar_weap = col_srgb(0.8, 0.2, 0.2);
constexpr glColour cRadar_hilight = col_srgb(0.6, 1, 1);
constexpr glColour cShield = col_srgb(0.2, 0.2, 0.8);
constexpr glColour cArmour = col_srgb(0.5, 0.5, 0.5);
constexpr glColour cEnergy = col_srgb(0.2, 0.8, 0.2);
constexpr glColour cFuel = col_srgb(0.9, 0.1, 0.4);
constexpr glColour cSlotSmall = col_srgb(B(218), B(167), B(16));
constexpr glColour cSlotMedium = col_srgb(B(185), B(79), 0);
constexpr glColour cSlotLarge = col_srgb(B(152), B(4), 0);
constexpr glColour cSlotRequired = col_srgb(0, B(23), B(82));
constexpr glColour cSlotExclusive = col_srgb(B(44), B(61), B(152));
constexpr glColour cSlotExclusiveLight = col_srgb(B(13), B(42), B(48));
constexpr glColour cSlotTyped = col_srgb(B(60), B(76), B(181));
constexpr glColour cSlotTypedLight = col_srgb(B(80), B(222), B(253));
constexpr glColour cSlotIrrelevant = col_srgb(0, 0, 0);
constexpr glColour cSlotRelevant = col_srgb(B(71), B(7), 0);
constexpr glColour cSlotPrimary = col_srgb(0.4, 0.4, 1);
constexpr glColour cSlotSecondary = col_srgb(B(37), B(33), B(171));
constexpr glColour cFontWhite = col_srgb(0.95, 0.95, 0.95);
constexpr glColour cFontGrey = col_srgb(0.7, 0.7, 0.7);
constexpr glColour cFontRed = col_srgb(1, 0.4, 0.4);
constexpr glColour cFontGreen = col_srgb(B(124), B(226), B(74));
constexpr glColour cFontBlue = col_srgb(0.4, 0.6, 1);
constexpr glColour cFontYellow = col_srgb(B(218), B(199), B(70));
constexpr glColour cFontPurple = col_srgb(B(225), B(115), B(222));
constexpr glColour cFontOrange = col_srgb(1, B(178), B(76));
constexpr glColour cFontInert = col_srgb(B(221), B(221), B(221));
constexpr glColour cFontFriend = col_srgb(B(134), B(133), 1);
constexpr glColour cFontNeutral = col_srgb(B(221), 0.8, B(119));
constexpr glColour cFontRestricted = col_srgb(0.6, 0.6, 0.2);
constexpr glColour cFontHostile = col_srgb(1, B(108), B(121));
constexpr glColour cFontJump = col_srgb(0, B(169), B(189));
constexpr glColour cFontHiddenJump = col_srgb(1, B(100), B(68));

#undef B

struct ColourName {
   const char* name;
   const glColour* col;
};

// In the order of comparison; the first case-insensitive match wins.
#define C(n) {#n, &c##n}
static const ColourName col_names[] = {
   C(White), C(Grey90), C(Grey80), C(Grey70), C(Grey60), C(Grey50), C(Grey45), C(Grey40), C(Grey35),
   C(Grey30), C(Grey25), C(Grey20), C(Grey15), C(Grey10), C(Grey5), C(Black), C(DarkGreen), C(Green),
   C(PrimeGreen), C(DarkRed), C(Red), C(PrimeRed), C(BrightRed), C(Orange), C(DarkOrange), C(Gold),
   C(Yellow), C(MidnightBlue), C(DarkBlue), C(Blue), C(LightBlue), C(PrimeBlue), C(Cyan), C(DarkCyan),
   C(Purple), C(DarkPurple), C(Brown), C(Silver), C(Aqua), C(TransBack), C(HyperspaceLine),
   C(HyperspaceHiddenLine), C(HyperspacePathStart), C(HyperspacePathReachable),
   C(HyperspacePathUnreachable), C(Inert), C(Friend), C(Neutral), C(Restricted), C(Hostile), C(Jump),
   C(HiddenJump), C(MarkerNew), C(MarkerNewHilight), C(MarkerComputer), C(MarkerLow), C(MarkerHigh),
   C(MarkerPlot), C(Radar_player), C(Radar_tPilot), C(Radar_tPlanet), C(Radar_weap), C(Radar_hilight),
   C(Shield), C(Armour), C(Energy), C(Fuel), C(SlotSmall), C(SlotMedium), C(SlotLarge), C(SlotRequired),
   C(SlotExclusive), C(SlotExclusiveLight), C(SlotTyped), C(SlotTypedLight), C(SlotIrrelevant),
   C(SlotRelevant), C(SlotPrimary), C(SlotSecondary), C(FontWhite), C(FontGrey), C(FontRed), C(FontGreen),
   C(FontBlue), C(FontYellow), C(FontPurple), C(FontOrange), C(FontInert), C(FontFriend), C(FontNeutral),
   C(FontRestricted), C(FontHostile), C(FontJump), C(FontHiddenJump),
};
#undef C
static constexpr int col_nnames = sizeof(col_names) / sizeof(col_names[0]);
static_assert(col_nnames == 94, "the named-colour table has 94 entries");

int col_count(void) {
   return col_nnames;
}

const char* col_name(int i) {
   if (i < 0 || i >= col_nnames)
      return nullptr;
   return col_names[i].name;
}

const glColour* col_fromName(const char* name) {
   if (name == nullptr) {
      WARN(_("Unknown colour '%s'!"), "(null)");
      return nullptr;
   }
   for (const ColourName& cn : col_names)
      if (strcasecmp(name, cn.name) == 0)
         return cn.col;
   WARN(_("Unknown colour '%s'!"), name);
   return nullptr;
}

void col_hsv2rgb(glColour* c, float h, float s, float v) {
   float r, g, b;
   if (v > 1.f)
      v = 1.f;
   if (s == 0.f) {
      r = g = b = v;
   } else {
      // Hues wrap around the circle: 360 is red again, -120 is blue.
      h = (float)std::fmod((double)h, 360.0);
      if (h < 0.f)
         h += 360.f;
      float hh = (float)((double)(h * 6.f) * 0.002777777777777778);
      if (hh >= 6.f) // a hue just below 360 can round up to the full turn
         hh -= 6.f;
      int i = (int)std::floor(hh);
      float f = hh - (float)i;
      float p = v * (1.f - s);
      float q = v * (1.f - s * f);
      float t = v * (1.f - s * (1.f - f));
      switch (i) {
         case 0: r = v; g = t; b = p; break;
         case 1: r = q; g = v; b = p; break;
         case 2: r = p; g = v; b = t; break;
         case 3: r = p; g = q; b = v; break;
         case 4: r = t; g = p; b = v; break;
         default: r = v; g = p; b = q; break;
      }
   }
   c->r = (float)col_gammaToLinear(r);
   c->g = (float)col_gammaToLinear(g);
   c->b = (float)col_gammaToLinear(b);
}

void col_rgb2hsv(float* h, float* s, float* v, float r, float g, float b) {
   float M = std::fmax(r, std::fmax(g, b));
   float m = std::fmin(r, std::fmin(g, b));
   *h = 0.f;
   *s = 0.f;
   *v = M;
   if (M <= 0.f)
      return;
   *s = (M - m) / M;
   if (*s == 0.f)
      return;
   float k;
   if (M == r)
      k = (g - b) / (M - m);
   else if (M == g)
      k = (b - r) / (M - m) + 2.f;
   else
      k = 4.f + (r - g) / (M - m);
   *h = 60.f * k;
   if (*h < 0.f)
      *h += 360.f;
}
