// Image arrays: a scrolling grid of captioned images, one cell selected.
#pragma once
#include <string>

#include "colour.hpp"
#include "tk/widget.hpp"

// One cell, filled by the caller; the widget owns it once added.
struct ImageArrayCell {
   glTexture* image = nullptr;  // a share released with gl_freeTexture, or null
   std::string caption;         // drawn under the image
   std::string alt;             // tooltip, empty when none
   int quantity = 0;            // drawn top left when above 0
   glColour bg{};               // cell background
   std::string slottype;        // short label drawn top right, empty when none
   glTexture** layers = nullptr; // Array of shares drawn over the image, each released
   int nlayers = 0;
   // The caption as last drawn: fitted to the cell (cut with an ellipsis when too
   // wide) once per caption, width and font size rather than every frame.
   mutable std::string fit_src, fit;
   mutable int fit_w = -1, fit_h = -1;

   ImageArrayCell() = default;
   ImageArrayCell(const ImageArrayCell&) = delete;
   ImageArrayCell& operator=(const ImageArrayCell&) = delete;
   ImageArrayCell(ImageArrayCell&& o) noexcept;
   ImageArrayCell& operator=(ImageArrayCell&& o) noexcept;
   ~ImageArrayCell();
};

struct WidgetImageArrayData {
   ImageArrayCell* images = nullptr; // Array of the cells
   int nelements = 0;
   int xelem = 0, yelem = 0;         // columns and rows
   int selected = 0;
   int alt = -1;                     // cell under the pointer (tooltip), -1 when none
   int altx = -1, alty = -1;         // last pointer position in widget coordinates
   double pos = 0.;                  // scroll offset in pixels from the top
   int iw = 0, ih = 0;               // image area of a cell
   WidgetCallback fptr = nullptr;    // selection (and every scroll)
   WidgetCallback rmptr = nullptr;   // right click
   WidgetCallback dblptr = nullptr;  // double click on the selected cell
   WidgetCallback accept = nullptr;  // Return
};

// A caller's record of an image array's state, kept across rebuilding it.
struct ImageArrayData {
   int selected = 0;
   double pos = 0.;
};

// Adds an image array of `nelem` cells; `img` is an Array (array_create) of
// cells given to the widget (freed by it, also when it cannot be added).
void window_addImageArray(unsigned int wid, int x, int y, int w, int h, const char* name, int iw, int ih,
                          ImageArrayCell* img, int nelem, WidgetCallback call, WidgetCallback rmcall,
                          WidgetCallback dblcall);
// Gives the image array `nelem` new cells (`img`, an Array the widget takes
// over; its old cells are freed unless it is the same Array) and puts it back as
// window_addImageArray leaves a new one: first cell selected, scrolled to the
// top, no cell under the pointer. No callback runs.
void toolkit_resetImageArray(unsigned int wid, const char* name, ImageArrayCell* img, int nelem);
Widget* iar_getWidget(unsigned int wid, const char* name);
int toolkit_getImageArrayPos(unsigned int wid, const char* name);
// Caption of the selected cell, null when none is selected.
const char* toolkit_getImageArray(unsigned int wid, const char* name);
void toolkit_setImageArrayPos(unsigned int wid, const char* name, int pos);
double toolkit_getImageArrayOffset(unsigned int wid, const char* name);
void toolkit_setImageArrayOffset(unsigned int wid, const char* name, double off);
void toolkit_setImageArray(unsigned int wid, const char* name, const char* elem);
void toolkit_unsetSelection(unsigned int wid, const char* name);
void toolkit_setImageArrayAccept(unsigned int wid, const char* name, WidgetCallback fptr);
void toolkit_saveImageArrayData(unsigned int wid, const char* name, ImageArrayData* data);
// The caption a cell of width w shows: whole when it fits in that font, else cut
// with an ellipsis ("…") that fits.
struct glFont;
std::string iar_captionFit(const glFont* font, const std::string& caption, int w);
