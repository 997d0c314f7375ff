// Configuration record. Stand-in: only the video fields the renderer reads,
// with their defaults; the configuration module replaces this file.
#pragma once

struct Config {
   int width = 1280;
   int height = 720;
   int explicit_size = 0;
   int resizable = 1;
   int borderless = 0;
   int fullscreen = 0;
   int modesetting = 0;
   int fsaa = 1;
   int vsync = 0;
   int minimize = 1;
   int colorblind = 0;
   int colorblind_mode = 0;
   double scalefactor = 1.0;
};

extern Config conf;
