// Named colours and colour conversion. glColour components are linear light;
// colours authored by hand are sRGB and decoded on the way in.
#pragma once

struct glColour {
   float r, g, b, a;
};

// sRGB transfer functions of one component (computed in double precision).
double gammaToLinear(double x);
double linearToGamma(double x);

// The named constant of a colour name (case-insensitive), or null with a warning.
const glColour* col_fromName(const char* name);
// r, g, b from hue (degrees), saturation and value taken as sRGB; a unchanged.
void col_hsv2rgb(glColour* c, float h, float s, float v);

extern const glColour cWhite;
extern const glColour cGrey10;
extern const glColour cFontWhite;
extern const glColour cFontGrey;
extern const glColour cFontRed;
extern const glColour cFontGreen;
extern const glColour cFontBlue;
extern const glColour cFontYellow;
extern const glColour cFontPurple;
extern const glColour cFontOrange;
extern const glColour cFontInert;
extern const glColour cFontFriend;
extern const glColour cFontNeutral;
extern const glColour cFontRestricted;
extern const glColour cFontHostile;
