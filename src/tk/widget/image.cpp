// Images: the texture and its layers scaled to fit the widget, proportions kept.
#include "tk/widget/image.hpp"

#include "array.hpp"
#include "log.hpp"
#include "opengl_render.hpp"
#include "toolkit.hpp"

static void img_render(Widget* img, double bx, double by);
static void img_cleanup(Widget* img);

// Sizes of 0 or less take the texture's cell size.
static void img_setSize(Widget* wgt, const glTexture* image, int w, int h) {
   // A positive size wins; otherwise the texture's cell size is used, or 0 without a texture.
   wgt->w = w > 0 ? w : (image != nullptr ? (int)image->cell_w : 0);
   wgt->h = h > 0 ? h : (image != nullptr ? (int)image->cell_h : 0);
}

void window_addImage(unsigned int wid, int x, int y, int w, int h, const char* name, const glTexture* image,
                     int border) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_IMAGE;
   wgt->render = img_render;
   wgt->cleanup = img_cleanup;
   // The texture is only referenced; cleanup never frees it.
   wgt->dat.img.image = image;
   wgt->dat.img.border = border;
   wgt->dat.img.colour = cWhite;
   wgt->dat.img.layers = nullptr;
   wgt->dat.img.nlayers = 0;
   img_setSize(wgt, image, w, h);
   toolkit_setPos(wdw, wgt, x, y);
}

void window_modifyImage(unsigned int wid, const char* name, const glTexture* image, int w, int h) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   if (wgt->type != WIDGET_IMAGE) {
      // Only a widget of another kind gets a warning here; a missing one just returns.
      WARN(_("Not modifying image on non-image widget '%s'."), name);
      return;
   }
   wgt->dat.img.image = image;
   // The size is recomputed for the new texture, so a w or h of 0 takes its cell size.
   img_setSize(wgt, image, w, h);
}

// One texture fitted into the widget and centred.
static void img_blit(const Widget* img, const glTexture* tex, double x, double y) {
   // Textures with no extent are skipped, which also keeps the scale divisions finite.
   if (tex == nullptr || tex->w <= 0. || tex->h <= 0.)
      return;
   // The largest scale that fits both ways is used, then the texture is centred. A 200×200 texture
   // in a 100×50 widget scales by 0.25 to 50×50 and sits 25 pixels in from the left.
   double s = std::min(img->w / tex->w, img->h / tex->h);
   double w = tex->w * s, h = tex->h * s;
   gl_blitTexture(tex, x + (img->w - w) / 2., y + (img->h - h) / 2., w, h, 0., 0., 1., 1., &img->dat.img.colour,
                  0.);
}

static void img_render(Widget* img, double bx, double by) {
   double x = bx + img->x, y = by + img->y;
   img_blit(img, img->dat.img.image, x, y);
   // Layers are drawn after the image in array order, each fitted on its own.
   for (int i = 0; i < img->dat.img.nlayers; i++)
      img_blit(img, img->dat.img.layers[i], x, y);
   if (img->dat.img.border) {
      toolkit_drawOutline((int)x, (int)y + 1, img->w - 1, img->h - 1, 1, toolkit_colLight, nullptr);
      toolkit_drawOutline((int)x, (int)y + 1, img->w - 1, img->h - 1, 2, toolkit_colDark, nullptr);
   }
}

static void img_cleanup(Widget* img) {
   // Only the layer array is freed; its textures are borrowed like the image.
   array_free(img->dat.img.layers);
   img->dat.img.layers = nullptr;
   img->dat.img.nlayers = 0;
}
