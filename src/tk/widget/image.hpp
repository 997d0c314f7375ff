// Images, scaled to fit their widget with their proportions kept.
#pragma once
#include "colour.hpp"
#include "tk/widget.hpp"

struct WidgetImageData {
   const glTexture* image = nullptr; // borrowed: the widget never releases it
   glColour colour{};                // tint, white at creation
   int border = 0;
   const glTexture** layers = nullptr; // Array of borrowed textures drawn over the image
   int nlayers = 0;
};

// w or h of 0 or less take the texture's cell size (0 without texture).
void window_addImage(unsigned int wid, int x, int y, int w, int h, const char* name, const glTexture* image,
                     int border);
void window_modifyImage(unsigned int wid, const char* name, const glTexture* image, int w, int h);
