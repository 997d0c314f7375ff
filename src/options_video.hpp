// The Video tab of the options window: resolution and window mode (applied
// on OK and confirmed by the player), render scale, vertical sync, the
// colour-blind simulation, frame rate, gamma, background brightness, overlay
// opacity and the camera's zoom limits.
#pragma once

// Builds the tab into the tab content window wid (720 × 610) and saves the
// values the tab previews live, for Cancel.
void opt_video(unsigned int wid);
// The video step of OK: 0 when the mode stands, 1 when the resolution text
// was invalid (the alert was shown), 2 when the new mode was refused in its
// confirmation (the old mode is back). Only 0 stores the other settings.
int opt_videoSave(void);
// Cancel's video step: puts back the live-previewed values saved when the tab
// was built (colour-blind filter and mode, scale, gamma, background
// brightness, zoom limits). The window mode is not touched.
void opt_videoCancel(void);
// Applies a window size and full-screen state. With confirm set the player is
// asked to keep a changed mode; 0 when the mode stands, confirm when it was
// refused and the old mode was applied again.
int opt_setVideoMode(int w, int h, int fullscreen, int confirm);

// Reads a resolution text: a number, a run of non-digits, a number, blanks
// allowed around each. 0 with *w, *h set when both numbers fit an int and are
// above 0; -1 otherwise.
int opt_videoParseRes(const char* text, int* w, int* h);
// The leading decimal number of a text (blanks and a sign allowed before it):
// 0 with *n set; -1 when there is none or it does not fit an int.
int opt_videoLeadingInt(const char* text, int* n);

// Widget callbacks of the tab.
void opt_videoRes(unsigned int wid, const char* str);
void opt_checkColorblind(unsigned int wid, const char* str);
void opt_videoColorblindMode(unsigned int wid, const char* str);
void opt_setScalefactor(unsigned int wid, const char* str);
void opt_setGamma(unsigned int wid, const char* str);
void opt_setBGBrightness(unsigned int wid, const char* str);
void opt_setMapOverlayOpacity(unsigned int wid, const char* str);
void opt_setZoomFar(unsigned int wid, const char* str);
void opt_setZoomNear(unsigned int wid, const char* str);
void opt_videoDefaults(unsigned int wid, const char* str);
