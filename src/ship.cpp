// Ship classes: reads every file of "ships/" into ship_stack, with the graphics a
// class's "GFX" name derives (sprite sheet, engine glow, comm image, collision
// polygons, optional 3-D model), its outfit slots and its statistics.
#include "ship.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_image.h>
#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "gettext.hpp"
#include "load.hpp"
#include "log.hpp"
#include "object.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "physfsrwops.hpp"
#include "sound.hpp"
#include "spfx.hpp"
#include "velk.hpp"
#include "vxml.hpp"

// Every entry of this folder whose name ends in ".xml", is not a directory and has a "ship" root
// element becomes one class in ship_stack.
#define SHIP_DATA_PATH "ships/"
#define SHIP_GFX_PATH "gfx/ship/"
#define SHIP_3DGFX_PATH "gfx/ship/3d/"
#define SHIP_POLYGON_PATH "gfx/ship_polygon/"
#define SHIP_ENGINE "_engine"
#define SHIP_COMM "_comm"
#define SHIP_TARGET_SIZE 128   // edge of the store image
// Size of the stack buffer that ship_parse gives ss_statsListDesc for a class's stats text. A
// longer text is cut to fit this buffer.
#define SHIP_STATS_DESC_MAX 4096

// Default sprite grid of a sheet.
#define SHIP_DEFAULT_SX 8
// A sheet with no sx or sy attribute is read as 8 x 8, which is 64 headings.
#define SHIP_DEFAULT_SY 8

// Created by ships_load, with one Ship added for each parsed file, and released by ships_free.
// Pointers returned by ship_get and ship_getAll point into this array.
Ship* ship_stack = nullptr;

/*
 * Small readers.
 */

// An attribute as text; empty when absent.
static bool ship_prop(xmlNodePtr node, const char* name, std::string* out) {
   // libxml2 returns a copy of the attribute that must be freed with xmlFree, so it is copied into
   // out first. When the attribute is absent, out is left untouched. This is why the root's "name"
   // keeps whatever value it held before.
   xmlChar* v = xmlGetProp(node, (const xmlChar*)name);
   if (v == nullptr)
      return false;
   *out = (const char*)v;
   xmlFree(v);
   return true;
}

static double ship_propFloat(xmlNodePtr node, const char* name, double def) {
   std::string s;
   // strtod turns text that is not a number into 0, not into def. For example, x="abc" reads as 0.
   return ship_prop(node, name, &s) ? strtod(s.c_str(), nullptr) : def;
}

static int ship_propInt(xmlNodePtr node, const char* name, int def) {
   std::string s;
   // atoi also turns text that is not a number into 0, so noengine="yes" counts as 0.
   return ship_prop(node, name, &s) ? atoi(s.c_str()) : def;
}

// A text element read a second time replaces the first, with a warning.
// An empty element names nothing.
static void ship_setText(std::string* dst, xmlNodePtr node) {
   // A null value becomes an empty string, so an empty element clears a value set earlier. The
   // warning fires only when the field already holds text, so the first read is silent.
   const char* v = xml_get(node);
   std::string val = (v != nullptr) ? v : "";
   if (!dst->empty())
      WARN_IN("ship_parse", _("Node '%s' already loaded and being replaced from '%s' to '%s'"),
              (const char*)node->name, dst->c_str(), val.c_str());
   *dst = val;
}

/*
 * Graphics.
 */

// The sprite grid of a graphics element. A grid without cells cannot be cut into
// frames (every frame and heading computation divides by it), so the element is
// refused with a warning.
static bool ship_readGrid(const Ship* temp, xmlNodePtr node, int* sx, int* sy) {
   *sx = ship_propInt(node, "sx", SHIP_DEFAULT_SX);
   *sy = ship_propInt(node, "sy", SHIP_DEFAULT_SY);
   // A 1 x 1 grid is accepted. Zero, a negative number, or text that atoi turns into 0 (for
   // example sx="eight") is refused.
   if (*sx >= 1 && *sy >= 1)
      return true;
   WARN_IN("ship_parse", _("Ship '%s': %s element has an invalid sprite grid %d x %d and is ignored."),
           temp->name.c_str(), (const char*)node->name, *sx, *sy);
   return false;
}

// Cuts the frame the targeting display shows (heading 225 degrees) out of the
// decoded sheet: gfx_target holds it alone, gfx_store centres it on 128 x 128.
static int ship_genTargetGFX(Ship* temp, SDL_Surface* surface, int sx, int sy) {
   // The one frame is copied, converted to RGBA whatever the file held, straight
   // out of the sheet (no copy of the whole sheet): as it is, without blending.
   SDL_BlendMode blend = SDL_BLENDMODE_NONE;
   // The sheet's blend mode is saved so that both return paths can put it back.
   SDL_GetSurfaceBlendMode(surface, &blend);
   // With no blending, SDL_BlitSurface copies the source pixels and their alpha as they are into
   // the new surfaces, which start zeroed, instead of blending them over the zeroed pixels.
   SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);

   // Frame size is the sheet texture's size divided by the grid. For example, a 512-pixel sheet
   // with sx 8 gives 64-pixel frames.
   int w = static_cast<int>(temp->gfx_space->w / sx);
   int h = static_cast<int>(temp->gfx_space->h / sy);
   SDL_Surface* gfx = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
   // The store image is only created when gfx was created, so one null check covers both. On
   // failure, only gfx can exist, and it is freed.
   SDL_Surface* store = (gfx == nullptr) ? nullptr
                                         : SDL_CreateRGBSurfaceWithFormat(0, SHIP_TARGET_SIZE, SHIP_TARGET_SIZE, 32,
                                                                          SDL_PIXELFORMAT_RGBA32);
   if (store == nullptr) {
      WARN(_("Unable to create ship '%s' targeting surface."), temp->name.c_str());
      SDL_FreeSurface(gfx);
      SDL_SetSurfaceBlendMode(surface, blend);
      return -1;
   }

   int cells = static_cast<int>(temp->gfx_space->sx * temp->gfx_space->sy);
   double a = 2. * M_PI / cells;
   // Adding half a frame before truncating picks the frame nearest to 5π/4. With 64 cells, a is
   // π/32 and (π/64 + 5π/4)/(π/32) is 40.5, so k is 40.
   int k = static_cast<int>((a / 2. + 5. * M_PI / 4.) / a);
   // k can only reach cells when there are very few frames. With a single cell, k is 1 and wraps
   // to 0.
   if (k >= cells)
      k %= cells;
   // Frames are laid out row by row. With sx 8, frame 40 is at column 0, row 5.
   SDL_Rect src = {(k % sx) * w, (k / sx) * h, w, h};
   SDL_Rect dst = {0, 0, w, h};
   SDL_BlitSurface(surface, &src, gfx, &dst);
   // Centres the frame on the square. A 64-pixel frame sits 32 pixels in from each edge.
   SDL_Rect sdst = {(SHIP_TARGET_SIZE - w) / 2, (SHIP_TARGET_SIZE - h) / 2, w, h};
   SDL_BlitSurface(surface, &src, store, &sdst); // clipped when the frame is larger
   SDL_SetSurfaceBlendMode(surface, blend);

   // The suffixes give each class its own names for these two textures.
   std::string store_name = temp->name + "_gfx_store";
   std::string target_name = temp->name + "_gfx_target";
   temp->gfx_store = gl_loadImagePad(store_name.c_str(), store, TEX_FLAG_FILE, SHIP_TARGET_SIZE, SHIP_TARGET_SIZE,
                                     1, 1, 1);
   temp->gfx_target = gl_loadImagePad(target_name.c_str(), gfx, TEX_FLAG_FILE, w, h, 1, 1, 1);
   return 0;
}

// Drops every image the class holds, so a repeated graphics element replaces them.
static void ship_freeSpaceImages(Ship* temp) {
   gl_freeTexture(temp->gfx_space);
   gl_freeTexture(temp->gfx_target);
   gl_freeTexture(temp->gfx_store);
   temp->gfx_space = temp->gfx_target = temp->gfx_store = nullptr;
}

// Loads the sprite sheet with its collision bitmap and makes the target images.
static int ship_loadSpaceImage(Ship* temp, const char* path, int sx, int sy) {
   // Earlier images are freed first, so a second GFX or gfx_space element replaces the images
   // instead of adding to them.
   ship_freeSpaceImages(temp);
   // Decoded ahead by ships_load when it could be; the stream then reads the same
   // bytes from memory (the collision cache names them by digest).
   SDL_Surface* surface = nullptr;
   std::vector<uint8_t> bytes;
   SDL_RWops* rw = nullptr;
   // Takes the prefetched surface together with the file's bytes. SDL_RWFromConstMem reads
   // straight from the memory it is given, so bytes must stay alive until rw is closed below.
   if (gl_texTakeDecoded(path, &surface, &bytes)) {
      rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
      // If the memory stream cannot be made, the prefetched surface is dropped and the file is
      // read from disk instead.
      if (rw == nullptr) {
         SDL_FreeSurface(surface);
         surface = nullptr;
      }
   }
   if (rw == nullptr) {
      rw = PHYSFSRWOPS_openRead(path);
      if (rw == nullptr) {
         WARN(_("Unable to open '%s' for reading!"), path);
         return -1;
      }
      // Passing 0 as freesrc keeps rw open, because gl_loadImagePadTrans reads the same stream
      // next.
      surface = IMG_Load_RW(rw, 0);
      if (surface == nullptr) {
         WARN(_("Unable to load image '%s'."), path);
         SDL_RWclose(rw);
         return -1;
      }
   }
   temp->gfx_space = gl_loadImagePadTrans(path, surface, rw, TEX_FLAG_COLLISION | TEX_FLAG_MIPMAPS | TEX_FLAG_FILE,
                                          surface->w, surface->h, sx, sy, 0);
   // Must come after gfx_space is set, because ship_genTargetGFX reads gfx_space's size and grid.
   int ret = ship_genTargetGFX(temp, surface, sx, sy);
   // The stream and the surface are released here whichever path produced them.
   SDL_RWclose(rw);
   SDL_FreeSurface(surface);
   // On failure, frame_angle keeps its earlier value.
   if (ret != 0)
      return -1;
   // The heading covered by one frame. An 8 x 8 sheet gives 2π/64, about 5.6 degrees.
   temp->frame_angle = 2. * M_PI / (temp->gfx_space->sx * temp->gfx_space->sy);
   return 0;
}

// The collision polygons of graphics name `buf`: one per frame, or none.
static int ship_loadPLG(Ship* temp, const char* buf, int sx, int sy) {
   // Any earlier polygons are freed first. When loading fails the class has none, and the function
   // returns -1.
   polygons_free(temp->polygons);
   temp->polygons = polygons_loadFile(POLYGON_OWNER_SHIP, buf, temp->name.c_str(), sx, sy, "ship_loadPLG");
   return (temp->polygons != nullptr) ? 0 : -1;
}

// The folder of a "GFX" name: the name up to its first "_", so variants of a hull
// share one folder.
static std::string ship_gfxBase(const char* buf) {
   // For example, "hawk_b" gives "hawk". A name with no "_" is its own folder.
   std::string base = buf;
   size_t us = base.find('_');
   if (us != std::string::npos)
      base.resize(us);
   return base;
}

// The extension of a "GFX" name's sheets: ".webp" when there is one, else ".png".
static const char* ship_gfxExt(const char* b, const char* buf) {
   char str[1024];
   snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s.webp", b, buf);
   // Only the main sheet's file is checked. Callers use the same extension for the engine sheet
   // and the comm image, whether those files exist or not.
   return PHYSFS_exists(str) ? ".webp" : ".png";
}

// Names for decoding ahead (gl_texPrefetch) the sheets a ship file's graphics
// elements will load, as ship_parse derives them.
static void ship_prefetchGFX(xmlNodePtr parent) {
   // Paths longer than the buffer are cut short by snprintf.
   char str[1024];
   // Follows the graphics branches of ship_parse and ship_loadGFX, so the paths and flags
   // requested here match the ones those functions load later.
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      const char* buf = xml_get(node);
      if (buf == nullptr)
         continue;
      if (xml_isNode(node, "GFX")) {
         std::string base = ship_gfxBase(buf);
         const char* b = base.c_str();
         const char* ext = ship_gfxExt(b, buf);
         snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s%s", b, buf, ext);
         gl_texPrefetch(str, TEX_FLAG_MIPMAPS | TEX_FLAG_COLLISION);
         snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s" SHIP_ENGINE "%s", b, buf, ext);
         // As in ship_loadGFX, the engine sheet is requested only without noengine and only when
         // its file exists.
         if (!ship_propInt(node, "noengine", 0) && PHYSFS_exists(str))
            gl_texPrefetch(str, TEX_FLAG_MIPMAPS);
      } else if (xml_isNode(node, "gfx_space"))
         gl_texPrefetch((std::string("gfx/") + buf).c_str(), TEX_FLAG_MIPMAPS | TEX_FLAG_COLLISION);
      else if (xml_isNode(node, "gfx_engine"))
         gl_texPrefetch((std::string("gfx/") + buf).c_str(), TEX_FLAG_MIPMAPS);
   }
}

// Every graphic the "GFX" name derives.
static int ship_loadGFX(Ship* temp, const char* buf, int sx, int sy, int engine) {
   std::string base = ship_gfxBase(buf);
   const char* b = base.c_str();
   char str[1024];

   // 3-D model, only when the pack has one.
   snprintf(str, sizeof(str), SHIP_3DGFX_PATH "%s/%s/%s.obj", b, buf, buf);
   if (PHYSFS_exists(str)) {
      // An earlier model is replaced only when a new .obj exists. Otherwise it is kept.
      if (temp->model != nullptr)
         object_free(temp->model);
      temp->model = object_loadFromFile(str);
   }

   // Sprite sheet: ".webp" when there is one, else ".png"; the engine sheet and
   // comm image take the same extension.
   const char* ext = ship_gfxExt(b, buf);
   snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s%s", b, buf, ext);
   // The result is not checked. A sheet that fails to load leaves gfx_space null, which the checks
   // at the end of ship_parse report as a missing "GFX".
   ship_loadSpaceImage(temp, str, sx, sy);

   // The engine sheet is cleared first. With noengine set, the class then has no engine sheet even
   // if an earlier element gave it one.
   gl_freeTexture(temp->gfx_engine);
   temp->gfx_engine = nullptr;
   // engine carries the noengine attribute, so a nonzero value skips the engine sheet.
   if (!engine) {
      snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s" SHIP_ENGINE "%s", b, buf, ext);
      // Checked first so a missing sheet gives the one warning that names the class.
      if (PHYSFS_exists(str))
         temp->gfx_engine = gl_newSprite(str, sx, sy, TEX_FLAG_MIPMAPS);
      if (temp->gfx_engine == nullptr)
         WARN(_("Ship '%s' does not have an engine sprite (%s)."), temp->name.c_str(), str);
   }

   // The comm image is only recorded as a path here, and its file is not checked.
   snprintf(str, sizeof(str), SHIP_GFX_PATH "%s/%s" SHIP_COMM "%s", b, buf, ext);
   temp->gfx_comm = str;

   // Its result is not checked either, and the function returns 0 in every case.
   ship_loadPLG(temp, buf, sx, sy);
   return 0;
}

/*
 * Slots.
 */

static void ship_parseSlot(Ship* temp, ShipOutfitSlot* slot, OutfitSlotType type, xmlNodePtr node) {
   *slot = ShipOutfitSlot{};

   std::string buf;
   OutfitSlotSize base_size;
   // The text of "size" is converted by outfit_toSlotSize. When the attribute is absent, the slot
   // falls back to small with a warning.
   if (ship_prop(node, "size", &buf))
      base_size = outfit_toSlotSize(buf.c_str());
   else {
      WARN(_("Ship '%s' has implicit slot size, setting to '%s'"), temp->name.c_str(), outfit_slotSize(OUTFIT_SLOT_SIZE_SMALL));
      base_size = OUTFIT_SLOT_SIZE_SMALL;
   }

   // Only weapons are mounted at a point of the hull.
   if (type == OUTFIT_SLOT_WEAPON) {
      slot->mount.x = ship_propFloat(node, "x", 0.);
      // The y read from the file is multiplied by √2. For example, 10 becomes about 14.14.
      slot->mount.y = ship_propFloat(node, "y", 0.) * M_SQRT2;
      slot->mount.h = ship_propFloat(node, "h", 0.);
   }

   // The property's own flags first; the slot's attributes override them.
   if (ship_prop(node, "prop", &buf)) {
      // The slot property gives the default exclusive and required flags. A slot with no "prop"
      // starts with both at 0 from the reset above.
      slot->slot.spid = sp_get(buf.c_str());
      slot->slot.exclusive = sp_exclusive(slot->slot.spid);
      slot->required = sp_required(slot->slot.spid);
   }
   // An attribute that is present wins over the property. A property marked required with
   // required="0" gives a slot that is not required.
   slot->slot.exclusive = ship_propInt(node, "exclusive", slot->slot.exclusive);
   slot->required = ship_propInt(node, "required", slot->required);

   const char* name = xml_get(node);
   // A non-empty text names the default outfit. An unknown name leaves data null and gives a
   // warning.
   if (name != nullptr && name[0] != '\0') {
      slot->data = outfit_getW(name);
      if (slot->data == nullptr)
         WARN(_("Ship '%s' has default outfit '%s' which does not exist."), temp->name.c_str(), name);
   }

   // Type and size are set only after the reset at the top.
   slot->slot.type = type;
   slot->slot.size = base_size;

   if (slot->required && slot->data == nullptr)
      WARN(_("Ship '%s' has required slot without a default outfit."), temp->name.c_str());
}

static void ship_parseSlots(Ship* temp, xmlNodePtr parent) {
   // The old arrays are freed, so a second "slots" block replaces the slots. The "stats" block
   // behaves differently and appends.
   array_free(temp->slots_structure);
   array_free(temp->slots_utility);
   array_free(temp->slots_weapon);
   temp->slots_structure = array_create<ShipOutfitSlot>();
   temp->slots_utility = array_create<ShipOutfitSlot>();
   temp->slots_weapon = array_create<ShipOutfitSlot>();
   // Each kind keeps its slots in element order.
   for (xmlNodePtr cur = parent->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(cur, "structure"))
         ship_parseSlot(temp, &array_grow(&temp->slots_structure), OUTFIT_SLOT_STRUCTURE, cur);
      else if (xml_isNode(cur, "utility"))
         ship_parseSlot(temp, &array_grow(&temp->slots_utility), OUTFIT_SLOT_UTILITY, cur);
      else if (xml_isNode(cur, "weapon"))
         ship_parseSlot(temp, &array_grow(&temp->slots_weapon), OUTFIT_SLOT_WEAPON, cur);
      else
         WARN(_("Ship '%s' has unknown slot node '%s'."), temp->name.c_str(), (const char*)cur->name);
   }
   array_shrink(&temp->slots_structure);
   array_shrink(&temp->slots_utility);
   array_shrink(&temp->slots_weapon);
}

/*
 * The file.
 */

// The three blocks of plain numbers: a table per block keeps the names beside
// their fields.
struct ShipNumber {
   const char* name;
   // A pointer to member, so one loop can write any double field of Ship.
   double Ship::*field;
};

// Each table ends with a null-name entry that stops the search.
static const ShipNumber ship_movement[] = {
   {"thrust", &Ship::thrust}, {"turn", &Ship::turn}, {"speed", &Ship::speed}, {nullptr, nullptr}};
static const ShipNumber ship_health[] = {
   {"absorb", &Ship::absorb},       {"armour", &Ship::armour}, {"armour_regen", &Ship::armour_regen},
   {"shield", &Ship::shield},       {"shield_regen", &Ship::shield_regen}, {"energy", &Ship::energy},
   {"energy_regen", &Ship::energy_regen}, {nullptr, nullptr}};
static const ShipNumber ship_characteristics[] = {
   {"mass", &Ship::mass},           {"cpu", &Ship::cpu},     {"fuel", &Ship::fuel},
   {"fuel_consumption", &Ship::fuel_consumption}, {"fuel_regen", &Ship::fuel_regen},
   {"cargo", &Ship::cargo},         {"rdr_range", &Ship::rdr_range}, {"rdr_jump_range", &Ship::rdr_jump_range},
   {nullptr, nullptr}};

// Reads a block's children into their fields; `unknown` is the warning for others.
static void ship_parseNumbers(Ship* temp, xmlNodePtr parent, const ShipNumber* table, const char* unknown) {
   for (xmlNodePtr cur = parent->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      const ShipNumber* n = table;
      // Linear search by element name.
      for (; n->name != nullptr; n++)
         if (xml_isNode(cur, n->name))
            break;
      // When the search reaches the null-name entry, the element is unknown. The format takes the
      // class name and the element name, in that order.
      if (n->name != nullptr)
         temp->*(n->field) = xml_getFloat(cur);
      else
         WARN_IN("ship_parse", unknown, temp->name.c_str(), (const char*)cur->name);
   }
}

// Fills temp from the root element. A later element of the same kind replaces an earlier one,
// except stats, which append. The function returns 0 in every case, and missing data only produces
// warnings.
int ship_parse(Ship* temp, xmlNodePtr parent) {
   ss_statsReset(&temp->stats_record);
   ship_prop(parent, "name", &temp->name);
   if (temp->name.empty())
      WARN(_("Ship in %s has invalid or no name"), SHIP_DATA_PATH);

   // Walks to the end of any list already present, so new stats are appended rather than
   // overwriting it.
   ShipStatList** stats_tail = &temp->stats;
   while (*stats_tail != nullptr)
      stats_tail = &(*stats_tail)->next;

   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;

      if (xml_isNode(node, "GFX")) {
         const char* buf = xml_get(node);
         if (buf == nullptr) {
            WARN(_("Ship '%s': GFX element is NULL"), temp->name.c_str());
            continue;
         }
         int sx, sy;
         if (!ship_readGrid(temp, node, &sx, &sy))
            continue;
         // "size" is read as the model scale, default 1.
         temp->model_scale = ship_propFloat(node, "size", 1.);
         int noengine = ship_propInt(node, "noengine", 0);
         ship_loadGFX(temp, buf, sx, sy, noengine);
      }
      else if (xml_isNode(node, "gfx_space")) {
         const char* buf = xml_get(node);
         if (buf == nullptr) {
            WARN(_("Ship '%s': gfx_space element is NULL"), temp->name.c_str());
            continue;
         }
         int sx, sy;
         if (!ship_readGrid(temp, node, &sx, &sy))
            continue;
         std::string path = std::string("gfx/") + buf;
         // Replaces only the sheet and target images. The engine sheet, comm image, polygons and
         // model are untouched.
         ship_loadSpaceImage(temp, path.c_str(), sx, sy);
      }
      else if (xml_isNode(node, "gfx_engine")) {
         const char* buf = xml_get(node);
         if (buf == nullptr) {
            WARN(_("Ship '%s': gfx_engine element is NULL"), temp->name.c_str());
            continue;
         }
         int sx, sy;
         if (!ship_readGrid(temp, node, &sx, &sy))
            continue;
         std::string path = std::string("gfx/") + buf;
         gl_freeTexture(temp->gfx_engine);
         temp->gfx_engine = gl_newSprite(path.c_str(), sx, sy, TEX_FLAG_MIPMAPS);
      }
      else if (xml_isNode(node, "gfx_comm")) {
         const char* buf = xml_get(node);
         if (buf == nullptr) {
            WARN(_("Ship '%s': gfx_comm element is NULL"), temp->name.c_str());
            continue;
         }
         temp->gfx_comm = std::string("gfx/") + buf;
      }
      else if (xml_isNode(node, "gfx_overlays")) {
         // The old overlays are freed, so a repeated "gfx_overlays" block replaces them. Textures
         // that fail to load are skipped.
         for (int i = 0; i < array_size(temp->gfx_overlays); i++)
            gl_freeTexture(temp->gfx_overlays[i]);
         array_free(temp->gfx_overlays);
         temp->gfx_overlays = array_create<glTexture*>();
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (!xml_isNode(cur, "gfx_overlay"))
               continue;
            glTexture* t = xml_parseTexture(cur, "gfx/overlays/%s", 1, 1, 0);
            if (t != nullptr)
               array_push_back(&temp->gfx_overlays, t);
         }
      }
      else if (xml_isNode(node, "GUI"))
         ship_setText(&temp->gui, node);
      else if (xml_isNode(node, "sound")) {
         const char* buf = xml_get(node);
         // The sound is set only when the element has text.
         if (buf != nullptr)
            temp->sound = sound_get(buf);
      }
      else if (xml_isNode(node, "base_type"))
         ship_setText(&temp->base_type, node);
      else if (xml_isNode(node, "class"))
         ship_setText(&temp->class_, node);
      else if (xml_isNode(node, "license"))
         ship_setText(&temp->license, node);
      else if (xml_isNode(node, "fabricator"))
         ship_setText(&temp->fabricator, node);
      else if (xml_isNode(node, "description"))
         ship_setText(&temp->description, node);
      else if (xml_isNode(node, "rdr_scale"))
         temp->rdr_scale = xml_getFloat(node);
      else if (xml_isNode(node, "time_mod"))
         temp->time_mod = xml_getFloat(node);
      else if (xml_isNode(node, "price")) {
         const char* s = xml_get(node);
         // Base 10. An empty element gives 0, which the check below reports as a missing price.
         temp->price = (s != nullptr) ? strtoll(s, nullptr, 10) : 0;
      }
      else if (xml_isNode(node, "rarity"))
         temp->rarity = xml_getInt(node);
      else if (xml_isNode(node, "trail_generator")) {
         const char* style = xml_get(node);
         // A missing style means "default". An unknown style skips the element without a warning.
         const TrailSpec* spec = trailSpec_getRaw(style != nullptr ? style : "default");
         if (spec == nullptr)
            continue;
         // Created on the first trail only, so a class with no trails keeps a null array.
         if (temp->trails == nullptr)
            temp->trails = array_create<ShipTrail>();
         ShipTrail& t = array_grow(&temp->trails);
         t.x = ship_propFloat(node, "x", 0.);
         t.y = ship_propFloat(node, "y", 0.);
         t.h = ship_propFloat(node, "h", 0.);
         t.always_under = ship_propInt(node, "always_under", 0);
         t.always_over = ship_propInt(node, "always_over", 0);
         t.trail_spec = spec;
      }
      else if (xml_isNode(node, "movement"))
         ship_parseNumbers(temp, node, ship_movement, _("Ship '%s' has unknown movement node '%s'."));
      else if (xml_isNode(node, "health"))
         ship_parseNumbers(temp, node, ship_health, _("Ship '%s' has unknown health node '%s'."));
      else if (xml_isNode(node, "characteristics"))
         ship_parseNumbers(temp, node, ship_characteristics, _("Ship '%s' has unknown characteristic node '%s'."));
      else if (xml_isNode(node, "slots"))
         ship_parseSlots(temp, node);
      else if (xml_isNode(node, "stats")) {
         // A second block continues the same list, in element order.
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (cur->type != XML_ELEMENT_NODE)
               continue;
            // A null result means the stat name is unknown. That element is skipped, and the rest
            // of the block is still read.
            ShipStatList* ll = ss_listFromXML(cur);
            if (ll == nullptr) {
               WARN(_("Ship '%s' has unknown stat '%s'."), temp->name.c_str(), (const char*)cur->name);
               continue;
            }
            *stats_tail = ll;
            stats_tail = &ll->next;
         }
         // Rebuilt from the whole list after each block, so the record covers every stat read so
         // far.
         ss_statsReset(&temp->stats_record);
         ss_statsModFromList(&temp->stats_record, temp->stats);
         temp->stats_desc.clear();
         if (temp->stats != nullptr) {
            char buf[SHIP_STATS_DESC_MAX];
            // When the text is empty (n below 1), stats_desc stays empty.
            int n = ss_statsListDesc(temp->stats, buf, sizeof(buf), 0);
            if (n >= 1)
               temp->stats_desc = buf;
         }
      }
   }

   // The file gives percent and degrees.
   temp->absorb *= 0.01;
   // Both conversions run once, after every element has been read. For example, absorb 30 becomes
   // 0.3 and turn 90 becomes π/2.
   temp->turn *= M_PI / 180.;

// A zero number or an empty string counts as missing, so a value genuinely written as 0 also
// warns.
#define MELEMENT(o, s) \
   if (o)              \
   WARN(_("Ship '%s' missing '%s' element"), temp->name.c_str(), s)
   MELEMENT(temp->name.empty(), "name");
   MELEMENT(temp->base_type.empty(), "base_type");
   // Passes when a sheet and a comm path both exist, whether they came from GFX or from gfx_space
   // together with gfx_comm.
   MELEMENT(temp->gfx_space == nullptr || temp->gfx_comm.empty(), "GFX");
   MELEMENT(temp->gui.empty(), "GUI");
   MELEMENT(temp->class_.empty(), "class");
   MELEMENT(temp->rdr_scale == 0., "rdr_scale");
   MELEMENT(temp->price == 0, "price");
   MELEMENT(temp->time_mod == 0., "time_mod");
   MELEMENT(temp->fabricator.empty(), "fabricator");
   MELEMENT(temp->description.empty(), "description");
   MELEMENT(temp->armour == 0., "armour");
   MELEMENT(temp->mass == 0., "mass");
   MELEMENT(temp->fuel_consumption == 0., "fuel_consumption");
   MELEMENT(temp->rdr_range == 0., "rdr_range");
   MELEMENT(temp->rdr_jump_range == 0., "rdr_jump_range");
#undef MELEMENT
   return 0;
}

static void ship_prefetchDoc(xmlDocPtr doc) {
   // Only documents whose root is "ship" have their graphics requested.
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root != nullptr && xml_isNode(root, "ship"))
      ship_prefetchGFX(root);
}

void ships_readAhead(void) {
   // Starts reading the folder ahead of time with ship_prefetchDoc as the callback. ships_load
   // later collects each document with xml_readAheadTake.
   xml_readAheadBegin(SHIP_DATA_PATH, ship_prefetchDoc);
}

int ships_load(void) {
   // The statistics table is checked once, before any ship file could use it.
   ss_check();

   // The list is released with PHYSFS_freeList once the first pass ends.
   char** names = PHYSFS_enumerateFiles(SHIP_DATA_PATH);
   int n = 0;
   // Every entry is counted, including ones skipped later, to size the array. The size is at least
   // 1, even for an empty folder.
   for (char** f = names; f != nullptr && *f != nullptr; f++)
      n++;
   ship_stack = array_create_size<Ship>(static_cast<size_t>(std::max(n, 1)));

   // Every file is parsed first, so that the sheets they name decode on the thread
   // pool while the ships are made one after another (uploads in file order).
   std::vector<xmlDocPtr> docs;
   for (char** f = names; f != nullptr && *f != nullptr; f++) {
      // Keeps the loading screen responsive. When quit is set, no further file is read.
      load_pollEvents();
      if (quit)
         break;
      const char* dot = strrchr(*f, '.');
      if (dot == nullptr || strcmp(dot, ".xml") != 0)
         continue;
      std::string file = std::string(SHIP_DATA_PATH) + *f;
      PHYSFS_Stat st;
      // An entry named like an XML file that is a directory is skipped. If the stat call fails,
      // the file is still tried.
      if (PHYSFS_stat(file.c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
         continue;
      bool named;
      xmlDocPtr doc = xml_readAheadTake(file.c_str(), &named);
      if (doc == nullptr)
         continue;
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr) {
         WARN(_("Malformed %s file: does not contain elements"), file.c_str());
         xmlFreeDoc(doc);
         continue;
      }
      if (xml_isNode(root, "ship")) {
         // When the read-ahead has not already handled this document's graphics, they are
         // requested here, before any class is built.
         if (!named)
            ship_prefetchGFX(root);
         docs.push_back(doc);
      } else
         xmlFreeDoc(doc);
   }
   PHYSFS_freeList(names);

   // Second pass: the classes are built in file order. After quit, the remaining documents are
   // freed without being parsed.
   for (xmlDocPtr doc : docs) {
      load_pollEvents();
      if (!quit)
         ship_parse(&array_grow(&ship_stack), xmlDocGetRootElement(doc));
      xmlFreeDoc(doc);
   }
   // Called only after every class has taken its sheets.
   gl_texPrefetchEnd();

   array_shrink(&ship_stack);
   return 0;
}

static void ship_freeOne(Ship* s) {
   // The list pointer is cleared so the later reset holds no stale pointer.
   ss_listFree(s->stats);
   s->stats = nullptr;
   array_free(s->slots_structure);
   array_free(s->slots_utility);
   array_free(s->slots_weapon);
   if (s->model != nullptr)
      object_free(s->model);
   gl_freeTexture(s->gfx_engine);
   // Frees the sheet, target and store images and clears their pointers.
   ship_freeSpaceImages(s);
   for (int i = 0; i < array_size(s->gfx_overlays); i++)
      gl_freeTexture(s->gfx_overlays[i]);
   array_free(s->gfx_overlays);
   array_free(s->trails);
   polygons_free(s->polygons);
   *s = Ship{};
}

void ships_free(void) {
   for (int i = 0; i < array_size(ship_stack); i++)
      ship_freeOne(&ship_stack[i]);
   array_free(ship_stack);
   // Cleared so a later ships_load starts a new array.
   ship_stack = nullptr;
}

/*
 * Lookups and prices.
 */

const Ship* ship_get(const char* name) {
   // Linear search comparing each class name exactly with name. A null name goes straight to the
   // warning, printed as "(null)".
   if (name != nullptr)
      for (int i = 0; i < array_size(ship_stack); i++)
         if (ship_stack[i].name == name)
            return &ship_stack[i];
   WARN(_("Ship %s does not exist"), name != nullptr ? name : "(null)");
   return nullptr;
}

const Ship* ship_getAll(void) {
   // Returns the raw array. Callers need array_size to know how many classes it holds.
   return ship_stack;
}

int64_t ship_basePrice(const Ship* s) {
   // A negative price gives a warning and counts as 0.
   if (s->price < 0) {
      WARN(_("Negative ship base price!"));
      return 0;
   }
   return s->price;
}

// Adds the price of every default outfit in the three slot kinds. A base of 100000 with default
// outfits at 20000 and 5000 gives 125000.
int64_t ship_buyPrice(const Ship* s) {
   int64_t price = ship_basePrice(s);
   for (const ShipOutfitSlot* slots : {s->slots_structure, s->slots_utility, s->slots_weapon})
      for (int i = 0; i < array_size(slots); i++)
         if (slots[i].data != nullptr)
            price += slots[i].data->price;
   return price;
}

// A qsort comparator over an array of Ship pointers: higher rarity first, then higher price, then
// higher mass, then name in ascending order.
int ship_compareTech(const void* arg1, const void* arg2) {
   const Ship* s1 = *static_cast<const Ship* const*>(arg1);
   const Ship* s2 = *static_cast<const Ship* const*>(arg2);
   if (s1->rarity != s2->rarity)
      return (s1->rarity > s2->rarity) ? -1 : 1;
   if (s1->price != s2->price)
      return (s1->price > s2->price) ? -1 : 1;
   if (s1->mass != s2->mass)
      return (s1->mass > s2->mass) ? -1 : 1;
   // The name order makes two classes compare equal only when their names match.
   return strcmp(s1->name.c_str(), s2->name.c_str());
}
