// Named colours and colour conversion. Every glColour holds linear light (the
// space the GL pipeline blends in); colours are authored in sRGB and decoded
// once, here, with the standard sRGB transfer functions.
#pragma once

struct glColour {
   float r, g, b; // linear light
   float a;       // plain opacity, never converted
};

// sRGB transfer functions of one component (IEC 61966-2-1).
double col_gammaToLinear(double x);
double col_linearToGamma(double x);

// The named constant whose name (without the leading "c") matches, ignoring
// case; null with a warning when there is none.
const glColour* col_fromName(const char* name);

// Sets r, g, b of c from hue (degrees), saturation and value taken as sRGB;
// a stays as it was.
void col_hsv2rgb(glColour* c, float h, float s, float v);
// Hue (degrees, 0 to 360), saturation and value of an sRGB colour.
void col_rgb2hsv(float* h, float* s, float* v, float r, float g, float b);

// Number of named colours and the i-th name (0-based, table order); for
// tools and tests that walk the table.
int col_count(void);
const char* col_name(int i);

// The named constants.
extern const glColour cWhite, cGrey90, cGrey80, cGrey70, cGrey60, cGrey50, cGrey45, cGrey40, cGrey35,
   cGrey30, cGrey25, cGrey20, cGrey15, cGrey10, cGrey5, cBlack;
extern const glColour cDarkGreen, cGreen, cPrimeGreen, cDarkRed, cRed, cPrimeRed, cBrightRed, cOrange,
   cDarkOrange, cGold, cYellow, cMidnightBlue, cDarkBlue, cBlue, cLightBlue, cPrimeBlue, cCyan, cDarkCyan,
   cPurple, cDarkPurple, cBrown, cSilver, cAqua, cTransBack;
extern const glColour cHyperspaceLine, cHyperspaceHiddenLine, cHyperspacePathStart, cHyperspacePathReachable,
   cHyperspacePathUnreachable;
extern const glColour cInert, cFriend, cNeutral, cRestricted, cHostile, cJump, cHiddenJump;
extern const glColour cMarkerNew, cMarkerNewHilight, cMarkerComputer, cMarkerLow, cMarkerHigh, cMarkerPlot;
extern const glColour cRadar_player, cRadar_tPilot, cRadar_tPlanet, cRadar_weap, cRadar_hilight;
extern const glColour cShield, cArmour, cEnergy, cFuel;
extern const glColour cSlotSmall, cSlotMedium, cSlotLarge, cSlotRequired, cSlotExclusive, cSlotExclusiveLight,
   cSlotTyped, cSlotTypedLight, cSlotIrrelevant, cSlotRelevant, cSlotPrimary, cSlotSecondary;
extern const glColour cFontWhite, cFontGrey, cFontRed, cFontGreen, cFontBlue, cFontYellow, cFontPurple,
   cFontOrange, cFontInert, cFontFriend, cFontNeutral, cFontRestricted, cFontHostile, cFontJump,
   cFontHiddenJump;
