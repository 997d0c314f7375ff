// The options window's video tab.
#pragma once

// Builds the video tab in the given tab page.
void opt_video(unsigned int wid);
// OK's video step: 0 the mode stands, 1 invalid resolution text (an alert was
// shown), 2 the new mode was refused.
int opt_videoSave(void);
// Cancel's video step: puts back the values the tab previews live.
void opt_videoCancel(void);
// Applies a window mode: 0 when it stands, the confirm flag when the player
// refused it and the old mode came back.
int opt_setVideoMode(int w, int h, int fullscreen, int confirm);
