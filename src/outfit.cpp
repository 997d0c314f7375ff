// Outfits: the store of every outfit file of the data pack, the readers of each
// kind's "specific" part with their derived values, checks and summaries, the map
// step that fills star maps once the universe exists, and the lookups and derived
// values the rest of the engine reads. Also the readers every outfit and ship file
// shares: slot sizes and kinds, and the "damage" element of weapons.
#include "outfit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <glad/gl.h>
#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "colour.hpp"
#include "load.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "shaders.hpp"
#include "shipstats.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vstring.hpp"
#include "vxml.hpp"

#define OUTFIT_DATA_PATH "outfits/"
#define MAP_DATA_PATH "outfits/maps/"
#define OUTFIT_GFX_PATH "gfx/outfit/"
#define OVERLAY_GFX_PATH "gfx/overlays/"
#define OUTFIT_SHORTDESC_FMT_WARN N_("Outfit '%s' missing/invalid '%s' element")

// The projectile grid a sheet has unless its element says otherwise.
#define OUTFIT_SPRITE_SX 6
#define OUTFIT_SPRITE_SY 6

Outfit* outfit_stack = nullptr;

namespace {

struct TypeName {
   const char* text;    // the "type" attribute, compared without regard to case
   const char* display; // shown for the type (untranslated)
   const char* broad;   // the family of the type (untranslated)
};

// Indexed by OutfitType.
const TypeName outfit_typeNames[OUTFIT_TYPE_SENTINEL] = {
   {nullptr, N_("NULL"), N_("Unknown")},
   {"bolt", N_("Bolt Cannon"), N_("Bolt Weapon")},
   {"beam", N_("Beam"), N_("Beam Weapon")},
   {"turret bolt", N_("Bolt Turret"), N_("Bolt Weapon")},
   {"turret beam", N_("Turret Beam"), N_("Beam Weapon")},
   {"launcher", N_("Launcher"), N_("Launcher")},
   {"turret launcher", N_("Turret Launcher"), N_("Launcher")},
   {"ammo", N_("Ammunition"), N_("Ammo")},
   {"fighter bay", N_("Fighter Bay"), N_("Fighter Bay")},
   {"fighter", N_("Fighter"), N_("Fighter")},
   {"afterburner", N_("Afterburner"), N_("Afterburner")},
   {"modification", N_("Ship Modification"), N_("Modification")},
   {"map", N_("Star Map"), N_("Map")},
   {"localmap", N_("Local Map"), N_("Local Map")},
   {"license", N_("License"), N_("License")},
};

const double DEG2RAD = M_PI / 180.;
const double RAD2DEG = 57.29577951308232;

// Appends to a summary buffer without ever passing its end; returns the new length.
int sdesc_add(char* buf, int len, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Appends at offset len of a buffer of OUTFIT_SHORTDESC_MAX bytes. Once len reaches the last
// usable byte, nothing is written and len comes back unchanged. vsnprintf is given the space that
// remains, terminator included, so long text is cut at the buffer's end.
int sdesc_add(char* buf, int len, const char* fmt, ...) {
   if (len >= OUTFIT_SHORTDESC_MAX - 1)
      return len;
   va_list ap;
   va_start(ap, fmt);
   // vsnprintf returns the length the text would have had, not what it wrote. With a maximum of
   // 1024, len 1000 and a 50-character line, 23 characters are written and n is 50.
   int n = vsnprintf(&buf[len], OUTFIT_SHORTDESC_MAX - len, fmt, ap);
   va_end(ap);
   // An encoding error writes nothing that counts, so the length stays where it was.
   if (n < 0)
      return len;
   // Clamping to MAX-1 keeps the returned length at the real end of the text. Later calls then see
   // a full buffer and return at once. In the example above this returns 1023, not 1050.
   return std::min(len + n, OUTFIT_SHORTDESC_MAX - 1);
}

// The buffer starts zeroed, so a summary no reader adds to is already a valid empty string. It is
// released with free, as outfit_freeOne and parseSpecific do.
char* sdesc_new(void) {
   return static_cast<char*>(calloc(OUTFIT_SHORTDESC_MAX, 1));
}

// The translated name shown for an outfit's type.
const char* typeShown(const Outfit* o) {
   // A custom typename wins over the table's label (see outfit_getType); either one passes through
   // _() for the player's language.
   return _(outfit_getType(o));
}

// Reads a text element into an owned string; a second one replaces the first with
// a warning naming both texts.
void readText(xmlNodePtr node, std::string* dst, const char* func) {
   // An element without text stores the empty string, so a later repeat of it does not count as a
   // replacement and gives no warning.
   const char* s = xml_get(node);
   if (!dst->empty())
      WARN_IN(func, _("Node '%s' already loaded and being replaced from '%s' to '%s'"), (const char*)node->name,
              dst->c_str(), s ? s : "");
   *dst = s ? s : "";
}

// A numeric attribute; `def` when absent.
double attrFloat(xmlNodePtr node, const char* name, double def) {
   // strtod reads text that is no number as 0, so a malformed attribute gives 0 rather than def.
   // Only an absent attribute gives def.
   xmlChar* a = xmlGetProp(node, (const xmlChar*)name);
   if (a == nullptr)
      return def;
   double v = strtod((const char*)a, nullptr);
   xmlFree(a);
   return v;
}

// An id looked up by the element's text; an element without text gives no id.
int soundOf(xmlNodePtr node) {
   // An element without text gives -1, the same value the readers' checks test for as missing;
   // text is passed to the sound lookup.
   const char* s = xml_get(node);
   return s ? sound_get(s) : -1;
}
int spfxOf(xmlNodePtr node) {
   const char* s = xml_get(node);
   return s ? spfx_get(s) : -1;
}

// The "blowup" attribute of a bolt's "range" or an ammunition's "duration".
void readBlowup(Outfit* temp, xmlNodePtr node, const char* func) {
   // Each recognised value ORs its bit in, so repeated elements that name both targets leave both
   // bits set. Unknown values only warn and set nothing.
   xmlChar* a = xmlGetProp(node, (const xmlChar*)"blowup");
   if (a == nullptr)
      return;
   if (strcmp((const char*)a, "armour") == 0)
      temp->properties |= OUTFIT_PROP_WEAP_BLOWUP_ARMOUR;
   else if (strcmp((const char*)a, "shield") == 0)
      temp->properties |= OUTFIT_PROP_WEAP_BLOWUP_SHIELD;
   else
      WARN_IN(func, _("Outfit '%s' has invalid blowup property: '%s'"), temp->name.c_str(), (const char*)a);
   // The attribute is freed on every path once it was found, the warning path included.
   xmlFree(a);
}

// Appends one statistic to a list being built in document order; false when the
// element is no statistic.
bool appendStat(ShipStatList** head, ShipStatList** tail, xmlNodePtr node) {
   // ss_listFromXML gives null for an element that names no statistic. Each node it accepts goes
   // at the tail, so the list keeps document order.
   ShipStatList* ll = ss_listFromXML(node);
   if (ll == nullptr)
      return false;
   // An empty list takes the first node as its head.
   if (*tail == nullptr)
      *head = ll;
   else
      (*tail)->next = ll;
   *tail = ll;
   return true;
}

// A list built in one place replaces the list of the other place, but only once it
// holds something.
void replaceStats(Outfit* temp, ShipStatList* list) {
   // An empty list leaves temp->stats as it is, so a part with no statistic keeps the ones read
   // from "stats" elements.
   if (list == nullptr)
      return;
   // The old list is freed here, so the new list must not reuse any of its nodes.
   ss_listFree(temp->stats);
   temp->stats = list;
}

// Helper for the per-type readers: the kind's own child, else a statistic, else a
// warning.
struct StatCollector {
   Outfit* temp;
   const char* func;
   // Head and tail of the list built from the children a reader did not claim, in the order they
   // appear.
   ShipStatList* head = nullptr;
   ShipStatList* tail = nullptr;
   // Called for every child the reader's own chain of names did not match; a child that is no
   // statistic either only warns.
   void other(xmlNodePtr node) {
      if (!appendStat(&head, &tail, node))
         WARN_IN(func, _("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)node->name);
   }
   // Must run after the reader's loop; it installs the collected list only when at least one
   // statistic was found.
   void finish() { replaceStats(temp, head); }
};

// Also used for values that are present but out of range, such as a falloff beyond the range, so
// the message says "missing/invalid".
void warnMissing(const Outfit* o, const char* elem, const char* func) {
   WARN_IN(func, _(OUTFIT_SHORTDESC_FMT_WARN), o->name.c_str(), elem);
}
void warnShouldNot(const Outfit* o, const char* elem, const char* func) {
   WARN_IN(func, _("Outfit '%s' should not have '%s' element"), o->name.c_str(), elem);
}

// Reads a projectile sheet ("gfx" or "gfx_end") with the outfit grid and the
// collision bitmap.
glTexture* readSheet(xmlNodePtr node) {
   // The element's text names an image under gfx/outfit/space/, cut into the default grid of
   // cells. TEX_FLAG_COLLISION keeps the bitmap used for hit tests; TEX_FLAG_MIPMAPS asks for
   // mipmaps.
   return xml_parseTexture(node, OUTFIT_GFX_PATH "space/%s", OUTFIT_SPRITE_SX, OUTFIT_SPRITE_SY,
                           TEX_FLAG_COLLISION | TEX_FLAG_MIPMAPS);
}

// The projectile grid of a "gfx" element: the sheet's own when it loaded, else the
// element's attributes over the default.
void sheetGrid(xmlNodePtr node, const glTexture* gfx, int* sx, int* sy) {
   // A sheet that loaded gives its own grid, so the polygons line up with the cells that are
   // actually drawn.
   if (gfx != nullptr) {
      *sx = (int)gfx->sx;
      *sy = (int)gfx->sy;
      return;
   }
   *sx = (int)attrFloat(node, "sx", OUTFIT_SPRITE_SX);
   *sy = (int)attrFloat(node, "sy", OUTFIT_SPRITE_SY);
}

// The collision polygons of a bolt's or an ammunition's sheet, one per cell, or none
// (the weapon code then tests the sheet's collision bitmap).
CollisionPolygon* outfit_loadPLG(const Outfit* temp, xmlNodePtr node, const glTexture* gfx) {
   // The polygon file is named by the same text as the sheet, so an element without text gives no
   // polygons.
   const char* name = xml_get(node);
   if (name == nullptr)
      return nullptr;
   int sx, sy;
   sheetGrid(node, gfx, &sx, &sy);
   // Asks for one polygon per grid cell, sx × sy of them: 36 for the default 6 × 6 grid.
   return polygons_loadFile(POLYGON_OWNER_OUTFIT, name, temp->name.c_str(), sx, sy, __func__);
}

/*
 * Bolts.
 */

void outfit_parseSBolt(Outfit* temp, xmlNodePtr parent) {
   // parent is the first child of "specific"; the loop walks its siblings with next and skips text
   // and comment nodes.
   OutfitBoltData* b = &temp->u.blt;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "range")) {
         // The blowup attribute is read before the range value, from the same element.
         readBlowup(temp, node, __func__);
         b->range = xml_getFloat(node);
      } else if (xml_isNode(node, "falloff"))
         b->falloff = xml_getFloat(node);
      else if (xml_isNode(node, "delay"))
         b->delay = xml_getFloat(node);
      else if (xml_isNode(node, "speed"))
         b->speed = xml_getFloat(node);
      else if (xml_isNode(node, "ew_lockon"))
         b->ew_lockon = xml_getFloat(node);
      else if (xml_isNode(node, "energy"))
         b->energy = xml_getFloat(node);
      else if (xml_isNode(node, "heatup"))
         b->heatup = xml_getFloat(node);
      else if (xml_isNode(node, "rdr_range"))
         b->rdr_range = xml_getFloat(node);
      else if (xml_isNode(node, "rdr_range_max"))
         b->rdr_range_max = xml_getFloat(node);
      else if (xml_isNode(node, "swivel"))
         b->swivel = xml_getFloat(node);
      else if (xml_isNode(node, "damage"))
         outfit_parseDamage(&b->dmg, node);
      else if (xml_isNode(node, "gfx")) {
         // A spin attribute, whatever its value, sets the spin flag and the rate; without the
         // attribute both keep what they had.
         xmlChar* spin = xmlGetProp(node, (const xmlChar*)"spin");
         if (spin != nullptr) {
            temp->properties |= OUTFIT_PROP_WEAP_SPIN;
            b->spin = strtod((const char*)spin, nullptr);
            xmlFree(spin);
         }
         // A repeated "gfx" frees the previous sheet and polygons first, so only the last one is
         // kept and nothing leaks.
         gl_freeTexture(b->gfx_space);
         polygons_free(b->polygon);
         b->gfx_space = readSheet(node);
         // The polygons are read after the new sheet because their grid comes from it (see
         // sheetGrid).
         b->polygon = outfit_loadPLG(temp, node, b->gfx_space);
      } else if (xml_isNode(node, "gfx_end")) {
         gl_freeTexture(b->gfx_end);
         b->gfx_end = readSheet(node);
      } else if (xml_isNode(node, "sound"))
         b->sound = soundOf(node);
      else if (xml_isNode(node, "sound_hit"))
         b->sound_hit = soundOf(node);
      else if (xml_isNode(node, "spfx_armour"))
         b->spfx_armour = spfxOf(node);
      else if (xml_isNode(node, "spfx_shield"))
         b->spfx_shield = spfxOf(node);
      else
         stats.other(node);
   }
   stats.finish();

   // Derived values.
   if (b->falloff < 0.)
      b->falloff = b->range;
   // Turrets always get pi whatever the file says; fixed bolts have their file degrees turned to
   // radians.
   if (outfit_isTurret(temp))
      b->swivel = M_PI;
   else
      b->swivel *= DEG2RAD;
   // No heat-up time means the weapon does not heat (rather than infinite heat).
   b->heat = (b->heatup > 0.) ? outfit_heatBase(temp->mass) * b->delay / b->heatup : 0.;
   // Runs after mass is known from "general"; a missing size is then derived from mass, with a
   // warning.
   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   // Summary.
   temp->summary = sdesc_new();
   char* d = temp->summary;
   // Each call appends at l, so the order of the calls below is the order of the lines the player
   // sees.
   int l = sdesc_add(d, 0, "%s\n", typeShown(temp));
   if (temp->cpu != 0.)
      l = sdesc_add(d, l, _("%.0f TFLOPS CPU Usage\n"), fabs(temp->cpu));
   if (b->dmg.penetration > 0.)
      l = sdesc_add(d, l, _("%G%% Penetration\n"), b->dmg.penetration * 100.);
   if (b->dmg.damage > 0.) {
      double dshield, darmour, knockback;
      // Splits the per-shot damage into its shield, armour and knockback parts. The per-second
      // lines divide these by delay: 20 GJ per shot at delay 0.5 s shows as 40 GW.
      dtype_calcDamage(&dshield, &darmour, 1., &knockback, &b->dmg, nullptr);
      if (dshield > 0.)
         l = sdesc_add(d, l, _("%.2f GW Shield Damage [%.1f GJ/shot]\n"), dshield / b->delay, dshield);
      if (darmour > 0.)
         l = sdesc_add(d, l, _("%.2f GW Armor Damage [%.1f GJ/shot]\n"), darmour / b->delay, darmour);
      if (knockback > 0.)
         l = sdesc_add(d, l, _("%G%% Knockback\n"), knockback * 100.);
   }
   if (b->dmg.disable > 0.)
      l = sdesc_add(d, l, _("%.2f GW Disable [%G GJ/shot]\n"), b->dmg.disable / b->delay, b->dmg.disable);
   if (b->energy > 0.)
      l = sdesc_add(d, l, _("%.1f GW Energy Usage [%G GJ/shot]\n"), b->energy / b->delay, b->energy);
   // Fire rate is 1/delay: delay 0.25 s shows 4.0 RPS. A delay of 0 prints an infinite rate, and
   // the delay check below warns about it.
   l = sdesc_add(d, l, _("%.1f RPS Fire Rate\n"), 1. / b->delay);
   l = sdesc_add(d, l, _("%G mAU Range [%G mAU Optimal Range]\n"), b->range, b->falloff);
   l = sdesc_add(d, l, _("%G mAU/s Speed\n"), b->speed);
   // This line has no trailing break. Every later line starts with its own, so the summary never
   // ends in a line break before the statistics are appended.
   l = sdesc_add(d, l, _("%G s Heat Up"), b->heatup);
   if (b->rdr_range > 0.)
      l = sdesc_add(d, l, _("\n%G mAU Radar Optimal Range"), b->rdr_range);
   if (b->rdr_range_max > 0.)
      l = sdesc_add(d, l, _("\n%G mAU Radar Maximum Range"), b->rdr_range_max);
   // Turrets leave this line out because their swivel is always pi.
   if (!outfit_isTurret(temp) && b->swivel != 0.)
      l = sdesc_add(d, l, _("\n%G° Swivel"), b->swivel * RAD2DEG);

   // Checks.
   const char* f = __func__;
   if (b->gfx_space == nullptr)
      warnMissing(temp, "gfx", f);
   if (b->spfx_shield == -1)
      warnMissing(temp, "spfx_shield", f);
   if (b->spfx_armour == -1)
      warnMissing(temp, "spfx_armour", f);
   if (sound_disabled && b->sound == -1)
      warnMissing(temp, "sound", f);
   if (temp->mass == 0.)
      warnMissing(temp, "mass", f);
   if (b->delay == 0.)
      warnMissing(temp, "delay", f);
   if (b->speed == 0.)
      warnMissing(temp, "speed", f);
   if (b->range == 0.)
      warnMissing(temp, "range", f);
   if (b->dmg.damage == 0.)
      warnMissing(temp, "damage", f);
   if (b->energy == 0.)
      warnMissing(temp, "energy", f);
   // The negated comparison also catches a CPU value of zero, a negative one or NaN.
   if (!(temp->cpu > 0.))
      warnMissing(temp, "cpu", f);
   // A falloff beyond the range is reported under the falloff element's name.
   if (b->falloff > b->range)
      warnMissing(temp, "falloff", f);
   if (b->heatup == 0.)
      warnMissing(temp, "heatup", f);
   // Radar ranges are required only for weapons that can aim: turrets, or fixed bolts with a
   // positive swivel.
   if (outfit_isTurret(temp) || b->swivel > 0.) {
      if (b->rdr_range == 0.)
         warnMissing(temp, "rdr_range", f);
      if (b->rdr_range_max == 0.)
         warnMissing(temp, "rdr_range_max", f);
   }
}

/*
 * Beams.
 */

void outfit_parseSBeam(Outfit* temp, xmlNodePtr parent) {
   OutfitBeamData* b = &temp->u.bem;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "range"))
         b->range = xml_getFloat(node);
      else if (xml_isNode(node, "turn"))
         b->turn = xml_getFloat(node);
      else if (xml_isNode(node, "energy"))
         b->energy = xml_getFloat(node);
      else if (xml_isNode(node, "delay"))
         b->delay = xml_getFloat(node);
      else if (xml_isNode(node, "warmup"))
         b->warmup = xml_getFloat(node);
      else if (xml_isNode(node, "heatup"))
         b->heatup = xml_getFloat(node);
      else if (xml_isNode(node, "swivel"))
         b->swivel = xml_getFloat(node);
      else if (xml_isNode(node, "duration")) {
         // The min attribute is read before the duration value; it is 0 when absent.
         b->min_duration = attrFloat(node, "min", 0.);
         b->duration = xml_getFloat(node);
      } else if (xml_isNode(node, "damage"))
         outfit_parseDamage(&b->dmg, node);
      else if (xml_isNode(node, "shader")) {
         // Colours are authored as sRGB and kept as linear light, like every glColour.
         b->colour[0] = (float)col_gammaToLinear(attrFloat(node, "r", 0.));
         b->colour[1] = (float)col_gammaToLinear(attrFloat(node, "g", 0.));
         b->colour[2] = (float)col_gammaToLinear(attrFloat(node, "b", 0.));
         b->colour[3] = (float)attrFloat(node, "a", 0.);
         b->width = (float)attrFloat(node, "width", 0.);
         // The element's text names the shader subroutine the beam is drawn with.
         const char* func = xml_get(node);
         // Only when subroutines are supported and the beam program exists. Otherwise b->shader
         // keeps whatever value it already had.
         if ((gl_screen.flags & SCREEN_SUBROUTINES) && shaders.beam.program != 0) {
            GLuint idx = glGetSubroutineIndex(shaders.beam.program, GL_FRAGMENT_SHADER, func ? func : "");
            if (idx == GL_INVALID_INDEX) {
               WARN(_("Beam outfit '%s' has unknown shader function '%s'"), temp->name.c_str(), func ? func : "");
               // Drawn with the default function rather than an index GL refuses.
               idx = shaders.beam.beam_default;
            }
            b->shader = (int)idx;
         }
      } else if (xml_isNode(node, "spfx_armour"))
         b->spfx_armour = spfxOf(node);
      else if (xml_isNode(node, "spfx_shield"))
         b->spfx_shield = spfxOf(node);
      else if (xml_isNode(node, "sound_warmup"))
         b->sound_warmup = soundOf(node);
      else if (xml_isNode(node, "sound"))
         b->sound = soundOf(node);
      else if (xml_isNode(node, "sound_off"))
         b->sound_off = soundOf(node);
      else
         stats.other(node);
   }
   stats.finish();

   // Unlike bolts, beam turrets also get their file swivel converted here instead of a fixed pi.
   b->swivel *= DEG2RAD;
   b->turn *= DEG2RAD;
   // Beams divide the heat base by heatup with no delay factor: heatup 10 s gives a tenth of
   // outfit_heatBase(mass).
   b->heat = (b->heatup > 0.) ? outfit_heatBase(temp->mass) / b->heatup : 0.;
   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   // Summary: per-second values, with their average over a whole firing cycle.
   double cycle = b->duration + b->delay;
   auto avg = [&](double v) { return (cycle > 0.) ? v * b->duration / cycle : 0.; };
   temp->summary = sdesc_new();
   char* d = temp->summary;
   int l = sdesc_add(d, 0, "%s\n", typeShown(temp));
   if (temp->cpu != 0.)
      l = sdesc_add(d, l, _("%.0f TFLOPS CPU Usage\n"), fabs(temp->cpu));
   if (b->dmg.penetration > 0.)
      l = sdesc_add(d, l, _("%G%% Penetration\n"), b->dmg.penetration * 100.);
   if (b->dmg.damage > 0.) {
      double dshield, darmour, knockback;
      dtype_calcDamage(&dshield, &darmour, 1., &knockback, &b->dmg, nullptr);
      if (dshield > 0.)
         l = sdesc_add(d, l, _("%.2f GW Shield Damage [%.0f GW avg.]\n"), dshield, avg(dshield));
      if (darmour > 0.)
         l = sdesc_add(d, l, _("%.2f GW Armor Damage [%.0f GW avg.]\n"), darmour, avg(darmour));
      if (knockback > 0.)
         l = sdesc_add(d, l, _("%G%% Knockback\n"), knockback * 100.);
   }
   if (b->dmg.disable > 0.)
      l = sdesc_add(d, l, _("%G GW Disable [%.0f GW avg.]\n"), b->dmg.disable, avg(b->dmg.disable));
   // Unlike the other lines, energy is printed even when it is 0.
   l = sdesc_add(d, l, _("%G GW Energy Usage [%.0f GW avg.]\n"), b->energy, avg(b->energy));
   l = sdesc_add(d, l, _("%G s Duration\n"), b->duration);
   l = sdesc_add(d, l, _("%G s Cooldown\n"), b->delay);
   l = sdesc_add(d, l, _("%G mAU Range\n"), b->range);
   l = sdesc_add(d, l, _("%G s Heat Up"), b->heatup);
   if (!outfit_isTurret(temp) && b->swivel > 0.)
      l = sdesc_add(d, l, _("\n%G° Swivel"), b->swivel * RAD2DEG);

   const char* f = __func__;
   // A zero width is reported under the name "shader width", since width is an attribute of
   // "shader".
   if (b->width == 0.f)
      warnMissing(temp, "shader width", f);
   if (b->spfx_shield == -1)
      warnMissing(temp, "spfx_shield", f);
   if (b->spfx_armour == -1)
      warnMissing(temp, "spfx_armour", f);
   if (sound_disabled) {
      if (b->warmup > 0. && b->sound_warmup == -1)
         warnMissing(temp, "sound_warmup", f);
      if (b->sound == -1)
         warnMissing(temp, "sound", f);
      if (b->sound_off == -1)
         warnMissing(temp, "sound_off", f);
   }
   if (b->delay == 0.)
      warnMissing(temp, "delay", f);
   // A negative minimum duration is reported under "duration", as is a zero duration.
   if (b->duration == 0. || b->min_duration < 0.)
      warnMissing(temp, "duration", f);
   if (b->range == 0.)
      warnMissing(temp, "range", f);
   if (b->turn == 0.)
      warnMissing(temp, "turn", f);
   if (b->energy == 0.)
      warnMissing(temp, "energy", f);
   if (!(temp->cpu > 0.))
      warnMissing(temp, "cpu", f);
   if (b->dmg.damage == 0.)
      warnMissing(temp, "damage", f);
   if (b->heatup == 0.)
      warnMissing(temp, "heatup", f);
}

/*
 * Launchers: read here, completed by outfit_load once their ammunition exists.
 */

void outfit_parseSLauncher(Outfit* temp, xmlNodePtr parent) {
   OutfitLauncherData* L = &temp->u.lau;
   // Turrets do not read "arc" or "swivel": those elements fall through to the statistics and warn
   // as unknown unless they name a statistic.
   bool turret = temp->type == OUTFIT_TYPE_TURRET_LAUNCHER;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "delay"))
         L->delay = xml_getFloat(node);
      else if (xml_isNode(node, "ammo"))
         readText(node, &L->ammo_name, __func__);
      else if (xml_isNode(node, "amount"))
         L->amount = xml_getInt(node);
      else if (xml_isNode(node, "reload_time"))
         L->reload_time = xml_getFloat(node);
      else if (xml_isNode(node, "lockon"))
         L->lockon = xml_getFloat(node);
      else if (xml_isNode(node, "rdr_range"))
         L->rdr_range = xml_getFloat(node);
      else if (xml_isNode(node, "rdr_range_max"))
         L->rdr_range_max = xml_getFloat(node);
      else if (!turret && xml_isNode(node, "arc"))
         L->arc = xml_getFloat(node);
      else if (!turret && xml_isNode(node, "swivel"))
         L->swivel = xml_getFloat(node);
      else
         stats.other(node);
   }
   stats.finish();

   // The file gives the full arc in degrees. Multiplying by pi/360 gives half of it in radians: 30
   // becomes pi/12, about 0.262.
   L->arc *= M_PI / 360.;  // stored as half the arc
   L->swivel *= DEG2RAD;
   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   const char* f = __func__;
   // The launcher's own wording, without "invalid", takes the place of warnMissing for these
   // checks.
   auto missing = [&](const char* elem) {
      WARN_IN(f, _("Outfit '%s' missing '%s' element"), temp->name.c_str(), elem);
   };
   if (L->ammo_name.empty())
      missing("ammo");
   if (L->delay == 0.)
      missing("delay");
   if (!(temp->cpu > 0.))
      missing("cpu");
   if (L->amount == 0)
      missing("amount");
   if (L->reload_time == 0.)
      missing("reload_time");
   // Radar ranges are required only for turrets or launchers with a positive swivel; fixed seekers
   // are checked again in outfit_load.
   if (turret || L->swivel > 0.) {
      if (L->rdr_range == 0.)
         missing("rdr_range");
      if (L->rdr_range_max == 0.)
         missing("rdr_range_max");
   }
}

// The radar and swivel lines shared by bolts and launchers.
int radarLines(char* d, int l, double rdr_range, double rdr_range_max) {
   if (rdr_range > 0.)
      l = sdesc_add(d, l, _("\n%G mAU Radar Optimal Range"), rdr_range);
   if (rdr_range_max > 0.)
      l = sdesc_add(d, l, _("\n%G mAU Radar Maximum Range"), rdr_range_max);
   return l;
}

}  // namespace

// A launcher's summary from the launcher and its ammunition. A launcher whose
// ammunition names no outfit gets the lines about itself only.
void outfit_launcherDesc(Outfit* o) {
   // Runs once per launcher in outfit_load's second pass. parseSpecific leaves launchers without a
   // summary, so one found here is kept and only warned about.
   if (o->summary != nullptr) {
      WARN(_("Outfit '%s' already has a short description"), o->name.c_str());
      return;
   }
   const OutfitLauncherData* L = &o->u.lau;
   // Set by outfit_load; null when no name was given, the name is unknown, or the outfit it names
   // is not ammunition.
   const Outfit* ammo = L->ammo;
   const OutfitAmmoData* A = ammo ? &ammo->u.amm : nullptr;
   o->summary = sdesc_new();
   char* d = o->summary;
   int l;
   // The heading says Seeker or Unguided only when there is ammunition to ask.
   if (A != nullptr)
      l = sdesc_add(d, 0, "%s (%s)\n", typeShown(o), outfit_isSeeker(ammo) ? _("Seeker") : _("Unguided"));
   else
      l = sdesc_add(d, 0, "%s\n", typeShown(o));
   if (o->cpu != 0.)
      l = sdesc_add(d, l, _("%.0f TFLOPS CPU Usage\n"), fabs(o->cpu));
   if (L->lockon > 0.)
      l = sdesc_add(d, l, _("%G s Lock-on\n"), L->lockon);
   if (A != nullptr) {
      // n_ picks the singular or plural form from the amount; a negative amount counts as 0 for
      // that choice but is printed as it is.
      l = sdesc_add(d, l, n_("Holds %d %s:\n", "Holds %d %s:\n", (uint64_t)std::max(L->amount, 0)), L->amount,
                    _(L->ammo_name.c_str()));
      if (A->dmg.penetration > 0.)
         l = sdesc_add(d, l, _("%G%% Penetration\n"), A->dmg.penetration * 100.);
      if (A->dmg.damage > 0.) {
         double dshield, darmour, knockback;
         dtype_calcDamage(&dshield, &darmour, 1., &knockback, &A->dmg, nullptr);
         // The per-shot values come from the ammunition and the rate from the launcher: 30 GJ per
         // shot at delay 2 s shows as 15 GW.
         if (dshield > 0.)
            l = sdesc_add(d, l, _("%.2f GW Shield Damage [%.1f GJ/shot]\n"), dshield / L->delay, dshield);
         if (darmour > 0.)
            l = sdesc_add(d, l, _("%.2f GW Armor Damage [%.1f GJ/shot]\n"), darmour / L->delay, darmour);
         if (knockback > 0.)
            l = sdesc_add(d, l, _("%G%% Knockback\n"), knockback * 100.);
      }
      if (A->dmg.disable > 0.)
         l = sdesc_add(d, l, _("%.1f GW Disable [%G GJ/shot]\n"), A->dmg.disable / L->delay, A->dmg.disable);
      if (A->energy > 0.)
         l = sdesc_add(d, l, _("%.1f GW Energy Usage [%G GJ/shot]\n"), A->energy / L->delay, A->energy);
   }
   l = sdesc_add(d, l, _("%.1f RPS Fire Rate\n"), 1. / L->delay);
   l = sdesc_add(d, l, _("%.1f s/round Reload Time\n"), L->reload_time);
   if (A != nullptr) {
      // The range shown is that of the ammunition, its speed × duration (see outfit_range).
      l = sdesc_add(d, l, _("%.0f mAU Range [%G duration]\n"), outfit_range(ammo), A->duration);
      l = sdesc_add(d, l, _("%G mAU/s Maximum Speed"), A->speed);
   } else if (l > 0 && d[l - 1] == '\n') {
      d[--l] = '\0';  // the lines below start with their own line break
   }
   l = radarLines(d, l, L->rdr_range, L->rdr_range_max);
   if (o->type != OUTFIT_TYPE_TURRET_LAUNCHER && L->swivel != 0.)
      l = sdesc_add(d, l, _("\n%G° Swivel"), L->swivel * RAD2DEG);
}

namespace {

/*
 * Ammunition.
 */

void outfit_parseSAmmo(Outfit* temp, xmlNodePtr parent) {
   // Ammunition has no StatCollector: every unclaimed child only warns, so statistics are not read
   // here.
   OutfitAmmoData* a = &temp->u.amm;
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "duration")) {
         readBlowup(temp, node, __func__);
         a->duration = xml_getFloat(node);
      } else if (xml_isNode(node, "resist"))
         a->resist = xml_getFloat(node);
      else if (xml_isNode(node, "ai")) {
         // An unknown or missing ai text only warns and leaves ai as it was.
         const char* s = xml_get(node);
         if (s != nullptr && strcmp(s, "unguided") == 0)
            a->ai = AMMO_AI_UNGUIDED;
         else if (s != nullptr && strcmp(s, "seek") == 0)
            a->ai = AMMO_AI_SEEK;
         else if (s != nullptr && strcmp(s, "smart") == 0)
            a->ai = AMMO_AI_SMART;
         else
            WARN(_("Ammo '%s' has unknown ai type '%s'."), temp->name.c_str(), s ? s : "");
      } else if (xml_isNode(node, "speed"))
         a->speed = xml_getFloat(node);
      else if (xml_isNode(node, "turn"))
         a->turn = xml_getFloat(node);
      else if (xml_isNode(node, "thrust"))
         a->thrust = xml_getFloat(node);
      else if (xml_isNode(node, "energy"))
         a->energy = xml_getFloat(node);
      else if (xml_isNode(node, "damage"))
         outfit_parseDamage(&a->dmg, node);
      else if (xml_isNode(node, "gfx")) {
         // Unlike bolts, the flag is set only for a nonzero spin; an absent attribute reads as 0.
         a->spin = attrFloat(node, "spin", 0.);
         if (a->spin != 0.)
            temp->properties |= OUTFIT_PROP_WEAP_SPIN;
         gl_freeTexture(a->gfx_space);
         polygons_free(a->polygon);
         a->gfx_space = readSheet(node);
         // As for bolts, a repeated "gfx" frees the earlier sheet and polygons, then reads the
         // polygons on the new sheet's grid.
         a->polygon = outfit_loadPLG(temp, node, a->gfx_space);
      } else if (xml_isNode(node, "sound"))
         a->sound = soundOf(node);
      else if (xml_isNode(node, "sound_hit"))
         a->sound_hit = soundOf(node);
      else if (xml_isNode(node, "spfx_armour"))
         a->spfx_armour = spfxOf(node);
      else if (xml_isNode(node, "spfx_shield"))
         a->spfx_shield = spfxOf(node);
      else if (xml_isNode(node, "trail_generator")) {
         // The x attribute, 0 when absent, is stored with the trail spec named by the text; an
         // element without text uses "default".
         a->trail_x = attrFloat(node, "x", 0.);
         const char* s = xml_get(node);
         a->trail_spec = trailSpec_getRaw(s ? s : "default");
      } else
         WARN(_("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)node->name);
   }

   // Turn rate is stored in radians; the ai check below still sees 0 when none was given.
   a->turn *= DEG2RAD;
   // The summary starts empty; parseSpecific then writes the statistics and the extra text into
   // it.
   temp->summary = sdesc_new();  // filled with the statistics and extra text only

   const char* f = __func__;
   if (temp->mass == 0.)
      warnMissing(temp, "mass", f);
   if (a->gfx_space == nullptr)
      warnMissing(temp, "gfx", f);
   if (a->spfx_shield == -1)
      warnMissing(temp, "spfx_shield", f);
   if (a->spfx_armour == -1)
      warnMissing(temp, "spfx_armour", f);
   if (sound_disabled && a->sound == -1)
      warnMissing(temp, "sound", f);
   // Thrust and turn are required only for guided ammunition, so unguided rounds may leave both at
   // 0.
   if (a->ai != AMMO_AI_UNGUIDED) {
      if (a->thrust == 0.)
         warnMissing(temp, "thrust", f);
      if (a->turn == 0.)
         warnMissing(temp, "turn", f);
   }
   if (a->speed == 0.)
      warnMissing(temp, "speed", f);
   if (a->duration == 0.)
      warnMissing(temp, "duration", f);
   if (a->dmg.damage == 0.)
      warnMissing(temp, "damage", f);
   // Ammunition is checked for CPU the other way round: any nonzero value warns.
   if (temp->cpu != 0.)
      warnShouldNot(temp, "cpu", f);
}

/*
 * Afterburners.
 */

void outfit_parseSAfterburner(Outfit* temp, xmlNodePtr parent) {
   OutfitAfterburnerData* a = &temp->u.afb;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "sound_on"))
         a->sound_on = soundOf(node);
      else if (xml_isNode(node, "sound"))
         a->sound = soundOf(node);
      else if (xml_isNode(node, "sound_off"))
         a->sound_off = soundOf(node);
      else if (xml_isNode(node, "thrust"))
         a->thrust = xml_getFloat(node);
      else if (xml_isNode(node, "speed"))
         a->speed = xml_getFloat(node);
      else if (xml_isNode(node, "energy"))
         a->energy = xml_getFloat(node);
      else if (xml_isNode(node, "mass_limit"))
         a->mass_limit = xml_getFloat(node);
      else if (xml_isNode(node, "heatup"))
         a->heatup = xml_getFloat(node);
      else if (xml_isNode(node, "heat_cap"))
         a->heat_cap = xml_getFloat(node);
      else if (xml_isNode(node, "heat_base"))
         a->heat_base = xml_getFloat(node);
      else
         stats.other(node);
   }
   stats.finish();

   // Summary, from the file's percentages.
   temp->summary = sdesc_new();
   char* d = temp->summary;
   // Afterburners always show the "Activated Outfit" line, unlike modifications, which show it
   // only when they can be switched on.
   int l = sdesc_add(d, 0, _("%s\nActivated Outfit\n"), typeShown(temp));
   if (temp->cpu != 0.)
      l = sdesc_add(d, l, _("%.0f TFLOPS CPU Usage\n"), fabs(temp->cpu));
   // The limit text is shown only when "general" set one.
   if (!temp->limit.empty())
      l = sdesc_add(d, l, _("%s (limit 1 per ship)\n"), _(temp->limit.c_str()));
   l = sdesc_add(d, l, _("%G kt Mass Limit\n"), a->mass_limit);
   // The thrust bonus is a percentage of the ship's own acceleration, like
   // the speed bonus below (not an acceleration of its own).
   bool bad = a->thrust < 0.;
   l = sdesc_add(d, l, _("#%c%s%+G%% Acceleration#0\n"), bad ? 'B' : 'G', bad ? "* " : "", a->thrust);
   bad = a->speed < 0.;
   l = sdesc_add(d, l, _("#%c%s%+G%% Maximum Speed#0\n"), bad ? 'B' : 'G', bad ? "* " : "", a->speed);
   // For energy the sign is the other way round: drawing energy, a positive value, counts as bad.
   bad = a->energy > 0.;
   l = sdesc_add(d, l, _("#%c%s%+G GW Energy Usage#0\n"), bad ? 'B' : 'G', bad ? "* " : "", a->energy);
   // The summary is written before the scaling below, so the file's percentages are shown: thrust
   // 50 prints +50% and is then stored as 0.5.
   l = sdesc_add(d, l, _("%G s Heat Up"), a->heatup);

   // Must follow the summary, or it would show 0.5% instead of 50%.
   a->thrust *= 0.01;
   a->speed *= 0.01;
   // Same continuous heat rule as beams: the heat base divided by heatup, or 0 without heatup.
   a->heat = (a->heatup > 0.) ? outfit_heatBase(temp->mass) / a->heatup : 0.;
   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   const char* f = __func__;
   // Checks after scaling still see a zero exactly where the file gave none.
   if (a->thrust == 0.)
      warnMissing(temp, "thrust", f);
   if (a->speed == 0.)
      warnMissing(temp, "speed", f);
   if (a->energy == 0.)
      warnMissing(temp, "energy", f);
   if (a->mass_limit == 0.)
      warnMissing(temp, "mass_limit", f);
   if (a->heatup == 0.)
      warnMissing(temp, "heatup", f);
   if (!(temp->cpu > 0.))
      warnMissing(temp, "cpu", f);
}

/*
 * Modifications.
 */

void modFreeLua(OutfitModData* m) {
   // Releases every callback reference and then the environment, but only while velkL exists. All
   // fields end at VLUA_NOENV either way, so a second call releases nothing more.
   int* refs[] = {&m->lua_init,    &m->lua_cleanup,     &m->lua_update,  &m->lua_ontoggle,
                  &m->lua_onhit,   &m->lua_outofenergy, &m->lua_cooldown};
   for (int* r : refs) {
      if (*r != VLUA_NOENV && velkL != nullptr)
         luaL_unref(velkL, LUA_REGISTRYINDEX, *r);
      *r = VLUA_NOENV;
   }
   if (m->lua_env != VLUA_NOENV && velkL != nullptr)
      vlua_freeEnv(m->lua_env);
   m->lua_env = VLUA_NOENV;
}

// Runs the modification's script once in its own read-write environment and keeps
// references to the callbacks it defines.
void modLoadLua(Outfit* temp, const char* file, const char* func) {
   OutfitModData* m = &temp->u.mod;
   // A repeated "lua" element releases the earlier script's environment and callbacks first.
   modFreeLua(m);
   size_t size;
   // A missing file name or no Lua state takes the same path as a failed read; the warning then
   // prints an empty name.
   char* buf = (file != nullptr && velkL != nullptr) ? vdata_read(file, &size) : nullptr;
   if (buf == nullptr) {
      WARN_IN(func, _("Outfit '%s' failed to read Lua '%s'!"), temp->name.c_str(), file ? file : "");
      return;
   }
   lua_State* L = velkL;
   // The stack height is saved so that whatever the script leaves on the stack, or its error
   // message, can be dropped afterwards.
   int top = lua_gettop(L);
   m->lua_env = vlua_newEnv(1);
   vlua_loadStandard(m->lua_env);
   // On failure the error message is on top of the stack. The environment is freed and the outfit
   // is left with no script and no callbacks.
   if (vlua_dobufenv(m->lua_env, buf, size, file) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN_IN(func, _("Outfit '%s' Lua error:\n%s"), temp->name.c_str(), err ? err : "");
      lua_settop(L, top);
      free(buf);
      vlua_freeEnv(m->lua_env);
      m->lua_env = VLUA_NOENV;
      return;
   }
   lua_settop(L, top);
   // The buffer is no longer needed once the chunk has run.
   free(buf);

   // Only what the script itself defines counts: read the environment raw, so a
   // global of the same name is never taken for a callback.
   struct {
      const char* name;
      int* ref;
   } cbs[] = {{"init", &m->lua_init},       {"cleanup", &m->lua_cleanup},         {"update", &m->lua_update},
              {"ontoggle", &m->lua_ontoggle}, {"onhit", &m->lua_onhit}, {"outofenergy", &m->lua_outofenergy},
              {"cooldown", &m->lua_cooldown}};
   // Each pass pushes the environment table, then its raw value for the name. luaL_ref pops and
   // stores a function, or lua_pop drops the value. The last pop removes the table, so the stack
   // ends as it began.
   for (auto& cb : cbs) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, m->lua_env);
      lua_pushstring(L, cb.name);
      lua_rawget(L, -2);
      if (lua_isfunction(L, -1))
         *cb.ref = luaL_ref(L, LUA_REGISTRYINDEX);
      else
         lua_pop(L, 1);
      lua_pop(L, 1);
   }
}

void outfit_parseSMod(Outfit* temp, xmlNodePtr parent) {
   OutfitModData* m = &temp->u.mod;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "active")) {
         // A present "active" element makes the modification switchable, whatever its contents.
         m->active = 1;
         // The cooldown comes from the attribute, 0 when absent; the duration comes from the
         // element's text.
         m->cooldown = attrFloat(node, "cooldown", 0.);
         m->duration = xml_getFloat(node);
         // A zero or missing duration means the effect lasts until switched off: the duration
         // becomes INFINITY, which outfit_duration returns.
         if (m->duration == 0.)
            m->duration = INFINITY;
      } else if (xml_isNode(node, "lua"))
         modLoadLua(temp, xml_get(node), __func__);
      else
         stats.other(node);
   }
   stats.finish();

   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   temp->summary = sdesc_new();
   char* d = temp->summary;
   // "Activated Outfit" is shown for an active modification or one whose script defines ontoggle.
   // This line and the ones after it carry no trailing break.
   int l = sdesc_add(d, 0, "%s%s", typeShown(temp),
                     (m->active || m->lua_ontoggle != VLUA_NOENV) ? _("\nActivated Outfit") : "");
   if (temp->cpu != 0.)
      l = sdesc_add(d, l, _("\n%.0f TFLOPS CPU Usage"), fabs(temp->cpu));
   if (!temp->limit.empty())
      l = sdesc_add(d, l, _("\n%s (limit 1 per ship)"), _(temp->limit.c_str()));
}

/*
 * Fighter bays and fighters.
 */

void outfit_parseSFighterBay(Outfit* temp, xmlNodePtr parent) {
   OutfitFighterBayData* b = &temp->u.bay;
   StatCollector stats{temp, __func__};
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "ammo"))
         readText(node, &b->ammo_name, __func__);
      else if (xml_isNode(node, "delay"))
         b->delay = (double)xml_getInt(node);  // whole seconds
      else if (xml_isNode(node, "amount"))
         b->amount = xml_getInt(node);
      else if (xml_isNode(node, "reload_time"))
         b->reload_time = xml_getFloat(node);
      else
         stats.other(node);
   }
   stats.finish();

   if (temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      outfit_setDefaultSize(temp);

   // The launch rate is 1/delay: a 2 s delay shows 0.50 LPS, and a zero delay prints an infinite
   // rate, which is warned about below. The "Holds" line is added only when a fighter is named.
   temp->summary = sdesc_new();
   if (!b->ammo_name.empty())
      sdesc_add(temp->summary, 0,
                _("%s\n%.0f TFLOPS CPU Usage\n%.2f LPS Launch Rate\n%.1f s/fighter Rebuild Time\nHolds %d %s"),
                typeShown(temp), fabs(temp->cpu), 1. / b->delay, b->reload_time, b->amount,
                _(b->ammo_name.c_str()));
   else
      sdesc_add(temp->summary, 0, _("%s\n%.0f TFLOPS CPU Usage\n%.2f LPS Launch Rate\n%.1f s/fighter Rebuild Time"),
                typeShown(temp), fabs(temp->cpu), 1. / b->delay, b->reload_time);

   const char* f = __func__;
   if (b->delay == 0.)
      warnMissing(temp, "delay", f);
   if (b->reload_time == 0.)
      warnMissing(temp, "reload_time", f);
   if (!(temp->cpu > 0.))
      warnMissing(temp, "cpu", f);
   if (b->ammo_name.empty())
      warnMissing(temp, "ammo", f);
   if (b->amount == 0)
      warnMissing(temp, "amount", f);
}

void outfit_parseSFighter(Outfit* temp, xmlNodePtr parent) {
   // A fighter reads only its ship name. Every other child warns, so statistics are not read here.
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "ship"))
         readText(node, &temp->u.fig.ship, __func__);
      else
         WARN(_("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)node->name);
   }
   temp->summary = sdesc_new();
   sdesc_add(temp->summary, 0, "%s", typeShown(temp));
   if (temp->u.fig.ship.empty())
      warnMissing(temp, "ship", __func__);
   if (temp->cpu != 0.)
      warnShouldNot(temp, "cpu", __func__);
}

// Local maps and licences: no part of their own.
void parseSNoPart(Outfit* temp, xmlNodePtr parent, const char* func) {
   // Any child element at all is reported as unknown for these kinds.
   for (xmlNodePtr node = parent; node != nullptr; node = node->next)
      if (node->type == XML_ELEMENT_NODE)
         WARN_IN(func, _("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)node->name);
   temp->summary = sdesc_new();
   sdesc_add(temp->summary, 0, "%s", typeShown(temp));
   if (temp->mass != 0.)
      warnShouldNot(temp, "mass", func);
   if (temp->cpu != 0.)
      warnShouldNot(temp, "cpu", func);
}
void outfit_parseSLocalMap(Outfit* temp, xmlNodePtr parent) {
   parseSNoPart(temp, parent, __func__);
}
void outfit_parseSLicense(Outfit* temp, xmlNodePtr parent) {
   parseSNoPart(temp, parent, __func__);
}

// The fields are set back to nullptr so that a later mapNewLists or outfit_freeOne never frees
// these lists twice.
void mapFreeLists(OutfitMapData* m) {
   array_free(m->systems);
   array_free(m->jumps);
   array_free(m->assets);
   m->systems = nullptr;
   m->jumps = nullptr;
   m->assets = nullptr;
}

// Starts empty lists, each with room for one, and clears the all flag. It runs at the type switch
// and again in outfit_parseSMap, so every map part starts empty.
void mapNewLists(OutfitMapData* m) {
   mapFreeLists(m);
   m->systems = array_create_size<StarSystem*>(1);
   m->jumps = array_create_size<JumpPoint>(1);
   m->assets = array_create_size<Planet*>(1);
   m->all = 0;
}

/*
 * The common part of an outfit file.
 */

void parseGeneral(Outfit* temp, xmlNodePtr parent, std::string* desc_extra) {
   // Warnings from this part name outfit_parse, the caller a modder sees.
   const char* func = "outfit_parse";
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "rarity"))
         temp->rarity = xml_getInt(node);
      else if (xml_isNode(node, "license"))
         readText(node, &temp->license, func);
      else if (xml_isNode(node, "mass"))
         temp->mass = xml_getFloat(node);
      else if (xml_isNode(node, "cpu"))
         temp->cpu = xml_getFloat(node);
      else if (xml_isNode(node, "price"))
         temp->price = xml_get(node) ? strtoll(xml_get(node), nullptr, 10) : 0;
      else if (xml_isNode(node, "limit"))
         readText(node, &temp->limit, func);
      else if (xml_isNode(node, "description"))
         readText(node, &temp->description, func);
      else if (xml_isNode(node, "desc_extra"))
         readText(node, desc_extra, func);
      else if (xml_isNode(node, "typename"))
         readText(node, &temp->typename_, func);
      else if (xml_isNode(node, "priority"))
         temp->priority = xml_getInt(node);
      else if (xml_isNode(node, "unique"))
         temp->properties |= OUTFIT_PROP_UNIQUE;
      else if (xml_isNode(node, "gfx_store")) {
         // A repeated "gfx_store" frees the earlier picture, so only the last is kept.
         gl_freeTexture(temp->gfx_store);
         temp->gfx_store = xml_parseTexture(node, OUTFIT_GFX_PATH "store/%s", 1, 1, TEX_FLAG_MIPMAPS);
      } else if (xml_isNode(node, "gfx_overlays")) {
         // The overlay list is created once and grows across repeated "gfx_overlays" elements.
         // Images that fail to load are skipped.
         if (temp->gfx_overlays == nullptr)
            temp->gfx_overlays = array_create_size<glTexture*>(2);
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (!xml_isNode(c, "gfx_overlay"))
               continue;
            glTexture* t = xml_parseTexture(c, OVERLAY_GFX_PATH "%s", 1, 1, TEX_FLAG_MIPMAPS);
            if (t != nullptr)
               array_push_back(&temp->gfx_overlays, t);
         }
      } else if (xml_isNode(node, "slot")) {
         // An unknown or empty slot type only warns and leaves the type as it was, which may then
         // be warned about again at the end of outfit_parse.
         const char* s = xml_get(node);
         if (s == nullptr)
            WARN_IN(func, _("Outfit '%s' has an slot type invalid."), temp->name.c_str());
         else if (strcmp(s, "structure") == 0)
            temp->slot.type = OUTFIT_SLOT_STRUCTURE;
         else if (strcmp(s, "utility") == 0)
            temp->slot.type = OUTFIT_SLOT_UTILITY;
         else if (strcmp(s, "weapon") == 0)
            temp->slot.type = OUTFIT_SLOT_WEAPON;
         else
            WARN_IN(func, _("Outfit '%s' has unknown slot type '%s'."), temp->name.c_str(), s);
         xmlChar* prop = xmlGetProp(node, (const xmlChar*)"prop");
         if (prop != nullptr) {
            // The prop attribute, when present, is passed through sp_get and kept as the slot's
            // spid, which outfit_compareTech reads.
            temp->slot.spid = sp_get((const char*)prop);
            xmlFree(prop);
         }
      } else if (xml_isNode(node, "size"))
         temp->slot.size = outfit_toSlotSize(xml_get(node));
      else
         WARN_IN(func, _("Outfit '%s' has unknown general node '%s'"), temp->name.c_str(), (const char*)node->name);
   }
}

// Types whose outfits are never mounted.
bool typeUnmounted(OutfitType t) {
   // Ammunition, fighters, maps, local maps and licences go in no slot; parseSpecific clears their
   // slot after reading.
   return t == OUTFIT_TYPE_AMMO || t == OUTFIT_TYPE_FIGHTER || t == OUTFIT_TYPE_MAP ||
          t == OUTFIT_TYPE_LOCALMAP || t == OUTFIT_TYPE_LICENSE;
}

void parseSpecific(Outfit* temp, xmlNodePtr node, const std::string& desc_extra) {
   const char* func = "outfit_parse";
   xmlChar* prop = xmlGetProp(node, (const xmlChar*)"type");
   // A missing type is reported with ERR; outfit_strToOutfitType also takes a null text, warning
   // and giving OUTFIT_TYPE_NULL.
   if (prop == nullptr)
      ERR(_("Outfit '%s' element 'specific' missing property 'type'"), temp->name.c_str());
   temp->type = outfit_strToOutfitType((const char*)prop);
   xmlFree(prop);

   prop = xmlGetProp(node, (const xmlChar*)"secondary");
   if (prop != nullptr) {
      // Any nonzero integer sets the secondary flag. "0" or text that is no number leaves the flag
      // as it was.
      if (atoi((const char*)prop) != 0)
         temp->properties |= OUTFIT_PROP_WEAP_SECONDARY;
      xmlFree(prop);
   }
   prop = xmlGetProp(node, (const xmlChar*)"group");
   if (prop != nullptr) {
      // Groups above 9 are clamped with a warning, and negative ones are ignored: 12 becomes 9,
      // while -1 leaves the group as it was.
      int group = atoi((const char*)prop);
      xmlFree(prop);
      if (group > 9) {
         WARN_IN(func, _("Outfit '%s' has group '%d', should be in the 0–%d range"), temp->name.c_str(), group, 9);
         group = 9;
      }
      if (group >= 0)
         temp->group = group;
   }

   // A repeated "specific" starts its summary afresh.
   free(temp->summary);
   temp->summary = nullptr;
   // The readers get the first child and walk its siblings themselves.
   xmlNodePtr first = node->children;
   switch (temp->type) {
   case OUTFIT_TYPE_NULL:
      WARN_IN(func, _("Outfit '%s' is of type NONE"), temp->name.c_str());
      break;
   case OUTFIT_TYPE_BOLT:
   case OUTFIT_TYPE_TURRET_BOLT:
      outfit_parseSBolt(temp, first);
      break;
   case OUTFIT_TYPE_BEAM:
   case OUTFIT_TYPE_TURRET_BEAM:
      outfit_parseSBeam(temp, first);
      break;
   case OUTFIT_TYPE_LAUNCHER:
   case OUTFIT_TYPE_TURRET_LAUNCHER:
      outfit_parseSLauncher(temp, first);
      break;
   case OUTFIT_TYPE_AMMO:
      outfit_parseSAmmo(temp, first);
      break;
   case OUTFIT_TYPE_FIGHTER_BAY:
      outfit_parseSFighterBay(temp, first);
      break;
   case OUTFIT_TYPE_FIGHTER:
      outfit_parseSFighter(temp, first);
      break;
   case OUTFIT_TYPE_AFTERBURNER:
      outfit_parseSAfterburner(temp, first);
      break;
   case OUTFIT_TYPE_MODIFICATION:
      outfit_parseSMod(temp, first);
      break;
   // The map step fills this later; outfit_parseSMap starts the lists again anyway.
   case OUTFIT_TYPE_MAP:
      // Filled by the map step; until then it shows its type, like a map without
      // its own text.
      mapNewLists(&temp->u.map);
      temp->summary = sdesc_new();
      sdesc_add(temp->summary, 0, "%s", typeShown(temp));
      break;
   case OUTFIT_TYPE_LOCALMAP:
      outfit_parseSLocalMap(temp, first);
      break;
   case OUTFIT_TYPE_LICENSE:
      outfit_parseSLicense(temp, first);
      break;
   // outfit_strToOutfitType never returns the sentinel; the case is listed only so the switch
   // names every value.
   case OUTFIT_TYPE_SENTINEL:
      break;
   }
   // The slot is cleared whatever "general" set, so the slot and size checks of outfit_parse do
   // not warn for these kinds. That holds only when "general" comes before "specific", because a
   // later "general" writes the slot again.
   if (typeUnmounted(temp->type)) {
      temp->slot.type = OUTFIT_SLOT_NA;
      temp->slot.size = OUTFIT_SLOT_SIZE_NA;
   }

   // The statistics and extra text end every summary built here; launchers get
   // theirs later and star maps from their map file.
   if (temp->summary != nullptr && !outfit_isLauncher(temp) && !outfit_isMap(temp)) {
      // ss_statsListDesc writes into the rest of the buffer and its return is added to l. If l
      // reaches the end, sdesc_add then treats the buffer as full.
      int l = (int)strlen(temp->summary);
      if (l < OUTFIT_SHORTDESC_MAX - 1)
         l += ss_statsListDesc(temp->stats, &temp->summary[l], OUTFIT_SHORTDESC_MAX - l, 1);
      // The extra text goes on a new line after the statistics; it is read from "general" elements
      // that came before this "specific".
      if (!desc_extra.empty())
         l = sdesc_add(temp->summary, l, "\n%s", desc_extra.c_str());
   }
}

// The test looks only at the last path part and needs the exact lowercase extension "xml" after a
// dot that is not the name's first character. "a/b.xml" counts; "a/.xml" and "b.xml.bak" do not.
bool isXmlFile(const char* path) {
   const char* base = strrchr(path, '/');
   base = base ? base + 1 : path;
   const char* dot = strrchr(base, '.');
   return dot != nullptr && dot != base && strcmp(dot + 1, "xml") == 0;
}

}  // namespace

/*
 * Loading and freeing.
 */

// The body of outfit_parse on a parsed file (its warnings name outfit_parse).
static void outfit_parse(Outfit* temp, xmlDocPtr doc);

// Returns -1 only when the file does not parse as XML; any other problem gives warnings and 0.
int outfit_parse(Outfit* temp, const char* file) {
   xmlDocPtr doc = xml_parsePhysFS(file);
   if (doc == nullptr)
      return -1;
   outfit_parse(temp, doc);
   xmlFreeDoc(doc);
   return 0;
}

// Names for decoding ahead (gl_texPrefetch) the images an outfit file's elements
// will load: the store picture, overlays and projectile sheets.
static void outfit_prefetchGFX(xmlDocPtr doc) {
   // Uses the same flags and paths as the loaders, so each early decode matches the texture the
   // outfit later asks for.
   xmlNodePtr parent = xmlDocGetRootElement(doc);
   if (parent == nullptr)
      return;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (xml_isNode(node, "general")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (xml_isNode(c, "gfx_store"))
               xml_prefetchTexture(c, OUTFIT_GFX_PATH "store/%s", TEX_FLAG_MIPMAPS);
            else if (xml_isNode(c, "gfx_overlays"))
               for (xmlNodePtr o = c->children; o != nullptr; o = o->next)
                  if (xml_isNode(o, "gfx_overlay"))
                     xml_prefetchTexture(o, OVERLAY_GFX_PATH "%s", TEX_FLAG_MIPMAPS);
         }
      } else if (xml_isNode(node, "specific")) {
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
            if (xml_isNode(c, "gfx") || xml_isNode(c, "gfx_end"))
               xml_prefetchTexture(c, OUTFIT_GFX_PATH "space/%s", TEX_FLAG_MIPMAPS | TEX_FLAG_COLLISION);
      }
   }
}

static void outfit_parse(Outfit* temp, xmlDocPtr doc) {
   xmlNodePtr parent = xmlDocGetRootElement(doc);
   // Reported with ERR naming the folder, since the file's path is not known here.
   if (parent == nullptr)
      ERR(_("Malformed '%s' file: does not contain elements"), OUTFIT_DATA_PATH);

   xmlChar* name = xmlGetProp(parent, (const xmlChar*)"name");
   if (name == nullptr)
      WARN(_("Outfit in %s has invalid or no name"), OUTFIT_DATA_PATH);
   else {
      temp->name = (const char*)name;
      xmlFree(name);
   }

   // Filled by "general"; parseSpecific reads it when it meets "specific", so only extra text that
   // comes first in the file reaches the summary.
   std::string desc_extra;
   // The list of the "stats" elements: every one of them adds to it, until one read
   // in "specific" replaces it.
   ShipStatList *stats_head = nullptr, *stats_tail = nullptr;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "general"))
         parseGeneral(temp, node, &desc_extra);
      else if (xml_isNode(node, "stats")) {
         // Consecutive "stats" elements chain onto the list that is still installed. Once a
         // specific part has replaced temp->stats, the old nodes are freed and a new list is
         // started, so nothing is appended to freed nodes.
         if (stats_head == nullptr || temp->stats != stats_head)
            stats_head = stats_tail = nullptr;
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
               continue;
            // Only statistics are accepted here; any other child warns.
            if (!appendStat(&stats_head, &stats_tail, c))
               WARN(_("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)c->name);
         }
         // Installs a newly started list. Appending to a list that is already installed changes
         // temp->stats in place and needs no replacing.
         if (temp->stats != stats_head)
            replaceStats(temp, stats_head);
      } else if (xml_isNode(node, "specific"))
         parseSpecific(temp, node, desc_extra);
      else
         WARN(_("Outfit '%s' has unknown node '%s'"), temp->name.c_str(), (const char*)node->name);
   }

   // These checks run once the whole file is read, so an element may come in any order.
   const char* n = temp->name.c_str();
   if (temp->name.empty())
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "name");
   if (temp->slot.type == OUTFIT_SLOT_NULL)
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "slot");
   // Any outfit that goes in a slot needs a size, one with a missing slot type included.
   if (temp->slot.type != OUTFIT_SLOT_NA && temp->slot.size == OUTFIT_SLOT_SIZE_NA)
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "size");
   if (temp->gfx_store == nullptr)
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "gfx_store");
   if (temp->type == OUTFIT_TYPE_NULL)
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "type");
   if (temp->description.empty())
      WARN(_(OUTFIT_SHORTDESC_FMT_WARN), n, "description");
}

// Each pointer is set back to nullptr after its release, so freeing an outfit twice releases
// nothing twice.
void outfit_freeOne(Outfit* o) {
   polygons_free(o->u.blt.polygon);
   o->u.blt.polygon = nullptr;
   gl_freeTexture(o->u.blt.gfx_space);
   gl_freeTexture(o->u.blt.gfx_end);
   o->u.blt.gfx_space = o->u.blt.gfx_end = nullptr;
   polygons_free(o->u.amm.polygon);
   o->u.amm.polygon = nullptr;
   gl_freeTexture(o->u.amm.gfx_space);
   o->u.amm.gfx_space = nullptr;
   modFreeLua(&o->u.mod);
   mapFreeLists(&o->u.map);
   ss_listFree(o->stats);
   o->stats = nullptr;
   free(o->summary);
   o->summary = nullptr;
   gl_freeTexture(o->gfx_store);
   o->gfx_store = nullptr;
   // Each overlay texture is freed before the list that holds it.
   for (int i = 0; i < array_size(o->gfx_overlays); i++)
      gl_freeTexture(o->gfx_overlays[i]);
   array_free(o->gfx_overlays);
   o->gfx_overlays = nullptr;
}

// Starts reading the outfit folder ahead. outfit_prefetchGFX is the hook for each file, and
// outfit_load collects the documents with xml_readAheadTake.
void outfit_readAhead(void) {
   xml_readAheadBegin(OUTFIT_DATA_PATH, outfit_prefetchGFX);
}

int outfit_load(void) {
   // Frees any earlier store first, so loading can run again.
   outfit_free();
   outfit_stack = array_create_size<Outfit>(1);

   // Every file is parsed first, so that the images they name decode on the thread
   // pool while the outfits are made one after another (uploads in file order).
   char** files = vdata_listRecursive(OUTFIT_DATA_PATH);
   std::vector<xmlDocPtr> docs;
   for (int i = 0; i < array_size(files); i++) {
      load_pollEvents();
      // Quitting stops the listing; documents already collected are still freed below.
      if (quit)
         break;
      if (!isXmlFile(files[i]))
         continue;
      bool named;
      // named tells whether the read-ahead already passed the images to the prefetch hook. If not,
      // that is done here before any outfit is built.
      xmlDocPtr doc = xml_readAheadTake(files[i], &named);
      if (doc == nullptr)
         continue;
      if (!named)
         outfit_prefetchGFX(doc);
      docs.push_back(doc);
   }
   vdata_freeList(files);
   for (xmlDocPtr doc : docs) {
      load_pollEvents();
      // When quitting, parsing is skipped but every document is still freed.
      if (!quit)
         outfit_parse(&array_grow(&outfit_stack), doc);
      xmlFreeDoc(doc);
   }
   // Ends the prefetch only after the last outfit has taken its textures.
   gl_texPrefetchEnd();
   // The store is not resized after this, so the ammunition and fighter pointers taken below stay
   // valid.
   array_shrink(&outfit_stack);

   // Second pass: launchers and fighter bays name outfits of other files.
   for (int i = 0; i < array_size(outfit_stack); i++) {
      load_pollEvents();
      if (quit)
         break;
      Outfit* o = &outfit_stack[i];
      if (outfit_isLauncher(o)) {
         OutfitLauncherData* L = &o->u.lau;
         if (!L->ammo_name.empty()) {
            // outfit_get warns for an unknown name and leaves the pointer null.
            L->ammo = outfit_get(L->ammo_name.c_str());
            // Only ammunition can be launched; anything else leaves the launcher empty.
            if (L->ammo != nullptr && !outfit_isAmmo(L->ammo)) {
               WARN(_("Outfit '%s' has ammunition '%s' that is not ammunition"), o->name.c_str(),
                    L->ammo_name.c_str());
               L->ammo = nullptr;
            }
         }
         // Seeker launchers need a lock-on time. Fixed ones also need an arc, and radar ranges
         // when they do not swivel; swivelling ones were already checked by their reader.
         if (L->ammo != nullptr && outfit_isSeeker(L->ammo)) {
            if (L->lockon == 0.)
               WARN(_(OUTFIT_SHORTDESC_FMT_WARN), o->name.c_str(), "lockon");
            if (!outfit_isTurret(o)) {
               if (L->arc == 0.)
                  WARN(_(OUTFIT_SHORTDESC_FMT_WARN), o->name.c_str(), "arc");
               if (L->swivel == 0.) {
                  if (L->rdr_range == 0.)
                     WARN(_(OUTFIT_SHORTDESC_FMT_WARN), o->name.c_str(), "rdr_range");
                  if (L->rdr_range_max == 0.)
                     WARN(_(OUTFIT_SHORTDESC_FMT_WARN), o->name.c_str(), "rdr_range_max");
               }
            }
         }
         // Built here because the summary needs the resolved ammunition.
         outfit_launcherDesc(o);
      } else if (outfit_isFighterBay(o)) {
         OutfitFighterBayData* b = &o->u.bay;
         if (!b->ammo_name.empty()) {
            b->ammo = outfit_get(b->ammo_name.c_str());
            // Only a fighter can go in a bay; anything else is warned about and leaves the bay
            // empty.
            if (b->ammo != nullptr && !outfit_isFighter(b->ammo)) {
               WARN(_("Outfit '%s' has fighter '%s' that is not a fighter"), o->name.c_str(),
                    b->ammo_name.c_str());
               b->ammo = nullptr;
            }
         }
      }
   }
   // Always 0, even when quitting cut the load short.
   return 0;
}

void outfit_free(void) {
   for (int i = 0; i < array_size(outfit_stack); i++)
      outfit_freeOne(&outfit_stack[i]);
   array_free(outfit_stack);
   outfit_stack = nullptr;
}

/*
 * Star maps.
 */

int outfit_parseSMap(Outfit* temp, xmlNodePtr parent) {
   // Called by outfit_mapParse with the first child of each "specific" element of the outfit's map
   // file.
   OutfitMapData* m = &temp->u.map;
   // The lists start over, so a later map part for the same outfit replaces the earlier one.
   mapNewLists(m);
   const char* n = temp->name.c_str();

   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      // Events are polled once per element; quitting leaves the lists as far as they got.
      load_pollEvents();
      if (quit)
         break;
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "sys")) {
         xmlChar* sname = xmlGetProp(node, (const xmlChar*)"name");
         StarSystem* sys = system_get((const char*)sname);
         if (sys == nullptr) {
            WARN(_("Map '%s' has invalid system '%s'"), n, sname ? (const char*)sname : "");
            xmlFree(sname);
            continue;
         }
         xmlFree(sname);
         // The system is listed before its children, and jumps are looked up within this system.
         array_push_back(&m->systems, sys);
         for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
               continue;
            const char* text = xml_get(c);
            if (xml_isNode(c, "asset")) {
               Planet* p = text ? planet_get(text) : nullptr;
               if (p == nullptr)
                  WARN(_("Map '%s' has invalid asset '%s'"), n, text ? text : "");
               else
                  array_push_back(&m->assets, p);
            } else if (xml_isNode(c, "jump")) {
               JumpPoint* jp = text ? jump_get(text, sys) : nullptr;
               if (jp == nullptr)
                  WARN(_("Map '%s' has invalid jump point '%s'"), n, text ? text : "");
               else
                  array_push_back(&m->jumps, *jp);
            } else
               WARN(_("Outfit '%s' has unknown node '%s'"), n, (const char*)c->name);
         }
      } else if (xml_isNode(node, "short_desc")) {
         // A "short_desc" replaces the whole summary, so a map shows neither statistics nor extra
         // text.
         free(temp->summary);
         temp->summary = sdesc_new();
         const char* s = xml_get(node);
         sdesc_add(temp->summary, 0, "%s", s ? s : "");
      } else if (xml_isNode(node, "all"))
         m->all = 1;
      else
         WARN(_("Outfit '%s' has unknown node '%s'"), n, (const char*)node->name);
   }

   array_shrink(&m->systems);
   array_shrink(&m->jumps);
   array_shrink(&m->assets);

   // Without any summary, the map shows its type label.
   if (temp->summary == nullptr) {
      temp->summary = sdesc_new();
      sdesc_add(temp->summary, 0, "%s", typeShown(temp));
   }
   if (temp->mass != 0.)
      WARN(_("Outfit '%s' should not have '%s' element"), n, "mass");
   if (temp->cpu != 0.)
      WARN(_("Outfit '%s' should not have '%s' element"), n, "cpu");
   return 0;
}

// Meant to run once systems, planets and jumps exist. Only the folder itself is listed, not its
// subfolders.
int outfit_mapParse(void) {
   char** files = PHYSFS_enumerateFiles(MAP_DATA_PATH);
   // A folder that cannot be listed is no error.
   if (files == nullptr)
      return 0;
   std::vector<std::string> names;
   for (char** f = files; *f != nullptr; f++)
      names.emplace_back(*f);
   PHYSFS_freeList(files);
   // Names are sorted so files apply in a set order. A later file naming the same outfit replaces
   // the earlier file's lists.
   std::sort(names.begin(), names.end());

   for (const std::string& fname : names) {
      if (quit)
         break;
      std::string path = std::string(MAP_DATA_PATH) + fname;
      // Only the outfit files of the folder are map files (the same rule as outfit_load).
      PHYSFS_Stat st;
      // Skips anything that is not a regular .xml file, or that cannot be stat'ed.
      if (!PHYSFS_stat(path.c_str(), &st) || st.filetype != PHYSFS_FILETYPE_REGULAR || !isXmlFile(path.c_str()))
         continue;
      xmlDocPtr doc = xml_parsePhysFS(path.c_str());
      if (doc == nullptr) {
         WARN(_("%s file is invalid xml!"), path.c_str());
         continue;
      }
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr) {
         WARN(_("Malformed '%s' file: does not contain elements"), OUTFIT_DATA_PATH);
         xmlFreeDoc(doc);
         continue;
      }
      // outfit_get warns for an unknown name; an outfit that exists but is no map is skipped
      // without a warning.
      xmlChar* name = xmlGetProp(root, (const xmlChar*)"name");
      // The store never changes after loading; the map step is its one late writer.
      Outfit* o = const_cast<Outfit*>(outfit_get((const char*)name));
      xmlFree(name);
      if (o != nullptr && outfit_isMap(o)) {
         for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
            if (xml_isNode(node, "specific"))
               outfit_parseSMap(o, node->children);
      }
      xmlFreeDoc(doc);
   }
   return 0;
}

/*
 * Lookups and derived values.
 */

const Outfit* outfit_getW(const char* name) {
   // A linear search that returns the first entry of that name; null names and entries with an
   // empty name never match.
   if (name == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(outfit_stack); i++)
      if (!outfit_stack[i].name.empty() && outfit_stack[i].name == name)
         return &outfit_stack[i];
   return nullptr;
}

// The same search as outfit_getW, warning when nothing is found.
const Outfit* outfit_get(const char* name) {
   const Outfit* o = outfit_getW(name);
   if (o == nullptr)
      WARN(_("Outfit '%s' not found in stack."), name ? name : "");
   return o;
}

// The store array itself; array_size gives its count, and it is null before loading.
const Outfit* outfit_getAll(void) {
   return outfit_stack;
}

// Starts at 1 so the null row, whose text is nullptr, is never compared. The comparison ignores
// case, so "Bolt" matches "bolt".
OutfitType outfit_strToOutfitType(const char* buf) {
   for (int i = 1; i < OUTFIT_TYPE_SENTINEL; i++)
      if (buf != nullptr && strcasecmp(buf, outfit_typeNames[i].text) == 0)
         return (OutfitType)i;
   WARN(_("Invalid outfit type: '%s'"), buf ? buf : "");
   return OUTFIT_TYPE_NULL;
}

const char* outfit_getType(const Outfit* o) {
   if (!o->typename_.empty())
      return o->typename_.c_str();
   // A type outside the table falls back to row 0.
   int t = (o->type >= 0 && o->type < OUTFIT_TYPE_SENTINEL) ? o->type : 0;
   return outfit_typeNames[t].display;
}

const char* outfit_getTypeBroad(const Outfit* o) {
   // A custom typename is not used here; only the type's family is returned.
   int t = (o->type >= 0 && o->type < OUTFIT_TYPE_SENTINEL) ? o->type : 0;
   return outfit_typeNames[t].broad;
}

// A qsort comparator over an array of Outfit pointers. Maps, local maps and licences go last, then
// outfits whose slot property is required (sp_required nonzero). Higher slot types come first,
// then lower type values, then active before passive modifications. Outfits without a typename
// come before ones with a custom typename, which sort alphabetically. Then come larger size,
// higher priority and higher price; the name breaks any tie.
int outfit_compareTech(const void* outfit1, const void* outfit2) {
   const Outfit* a = *static_cast<const Outfit* const*>(outfit1);
   const Outfit* b = *static_cast<const Outfit* const*>(outfit2);
   // Relies on map, local map and licence being consecutive in the type order, as in
   // outfit_typeNames.
   auto late = [](const Outfit* o) { return o->type >= OUTFIT_TYPE_MAP && o->type <= OUTFIT_TYPE_LICENSE; };
   if (late(a) != late(b))
      return late(a) ? 1 : -1;
   int ra = sp_required(a->slot.spid), rb = sp_required(b->slot.spid);
   if ((ra != 0) != (rb != 0))
      return ra ? 1 : -1;
   if (a->slot.type != b->slot.type)
      return (a->slot.type > b->slot.type) ? -1 : 1;
   if (a->type != b->type)
      return (a->type < b->type) ? -1 : 1;
   if (outfit_isMod(a) && outfit_isMod(b) && a->u.mod.active != b->u.mod.active)
      return a->u.mod.active ? -1 : 1;
   if (a->typename_.empty() != b->typename_.empty())
      return a->typename_.empty() ? -1 : 1;
   if (!a->typename_.empty()) {
      int c = strcmp(a->typename_.c_str(), b->typename_.c_str());
      if (c != 0)
         return c;
   }
   if (a->slot.size != b->slot.size)
      return (a->slot.size > b->slot.size) ? -1 : 1;
   if (a->priority != b->priority)
      return (a->priority > b->priority) ? -1 : 1;
   if (a->price != b->price)
      return (a->price > b->price) ? -1 : 1;
   return strcmp(a->name.c_str(), b->name.c_str());
}

// -1 for every kind without an energy cost per shot.
double outfit_energy(const Outfit* o) {
   if (outfit_isBolt(o))
      return o->u.blt.energy;
   if (outfit_isBeam(o))
      return o->u.bem.energy;
   if (outfit_isAmmo(o))
      return o->u.amm.energy;
   return -1.;
}

double outfit_range(const Outfit* o) {
   if (outfit_isBolt(o))
      return o->u.blt.falloff + (o->u.blt.range - o->u.blt.falloff) * 0.5;
   if (outfit_isBeam(o))
      return o->u.bem.range;
   if (outfit_isLauncher(o))
      return (o->u.lau.ammo != nullptr) ? outfit_range(o->u.lau.ammo) : -1.;
   // Speed × duration: 500 mAU/s for 2 s gives 1000.
   if (outfit_isAmmo(o))
      return o->u.amm.speed * o->u.amm.duration;
   if (outfit_isFighterBay(o))
      return INFINITY;
   return -1.;
}

double outfit_duration(const Outfit* o) {
   // Flight time over the full range: range 800 at speed 400 gives 2 s; a zero speed gives an
   // infinite or NaN result.
   if (outfit_isBolt(o))
      return o->u.blt.range / o->u.blt.speed;
   if (outfit_isBeam(o))
      return o->u.bem.duration;
   if (outfit_isLauncher(o))
      return (o->u.lau.ammo != nullptr) ? o->u.lau.ammo->u.amm.duration : -1.;
   if (outfit_isAmmo(o))
      return o->u.amm.duration;
   if (outfit_isFighterBay(o) || outfit_isAfterburner(o))
      return INFINITY;
   // Only active modifications have a duration, which may be INFINITY; passive ones give -1.
   if (outfit_isMod(o) && o->u.mod.active)
      return o->u.mod.duration;
   return -1.;
}

void outfit_setDefaultSize(Outfit* o) {
   // At most 10 is small, at most 30 is medium, anything above is large: mass 25 gives medium.
   // Every call warns.
   if (o->mass <= 10.)
      o->slot.size = OUTFIT_SLOT_SIZE_SMALL;
   else if (o->mass <= 30.)
      o->slot.size = OUTFIT_SLOT_SIZE_MEDIUM;
   else
      o->slot.size = OUTFIT_SLOT_SIZE_LARGE;
   WARN(_("Outfit '%s' has implicit slot size, setting to '%s'."), o->name.c_str(), outfit_slotSize(o->slot.size));
}

double outfit_heatBase(double mass) {
   // The second term is linear in mass, except at or below 0.001, where it is fixed; the first
   // term grows with mass to the two-thirds power.
   double k = (mass > 0.001) ? 269500. * mass : 269.5;
   return 186610.6036232337 * pow(mass * 0.030295991705310027, 2. / 3.) + k;
}

int outfit_isBolt(const Outfit* o) {
   return o->type == OUTFIT_TYPE_BOLT || o->type == OUTFIT_TYPE_TURRET_BOLT;
}
int outfit_isBeam(const Outfit* o) {
   return o->type == OUTFIT_TYPE_BEAM || o->type == OUTFIT_TYPE_TURRET_BEAM;
}
int outfit_isLauncher(const Outfit* o) {
   return o->type == OUTFIT_TYPE_LAUNCHER || o->type == OUTFIT_TYPE_TURRET_LAUNCHER;
}
int outfit_isAmmo(const Outfit* o) {
   return o->type == OUTFIT_TYPE_AMMO;
}
int outfit_isSeeker(const Outfit* o) {
   // Any ai other than unguided counts as seeking.
   if (outfit_isAmmo(o))
      return o->u.amm.ai != AMMO_AI_UNGUIDED;
   // A launcher seeks only through its resolved ammunition, so a launcher without any gives 0.
   if (outfit_isLauncher(o))
      return o->u.lau.ammo != nullptr && outfit_isSeeker(o->u.lau.ammo);
   return 0;
}
int outfit_isTurret(const Outfit* o) {
   return o->type == OUTFIT_TYPE_TURRET_BOLT || o->type == OUTFIT_TYPE_TURRET_BEAM ||
          o->type == OUTFIT_TYPE_TURRET_LAUNCHER;
}
int outfit_isFighterBay(const Outfit* o) {
   return o->type == OUTFIT_TYPE_FIGHTER_BAY;
}
int outfit_isFighter(const Outfit* o) {
   return o->type == OUTFIT_TYPE_FIGHTER;
}
int outfit_isAfterburner(const Outfit* o) {
   return o->type == OUTFIT_TYPE_AFTERBURNER;
}
int outfit_isMod(const Outfit* o) {
   return o->type == OUTFIT_TYPE_MODIFICATION;
}
int outfit_isMap(const Outfit* o) {
   return o->type == OUTFIT_TYPE_MAP;
}
int outfit_isLocalMap(const Outfit* o) {
   return o->type == OUTFIT_TYPE_LOCALMAP;
}
int outfit_isLicense(const Outfit* o) {
   return o->type == OUTFIT_TYPE_LICENSE;
}

/*
 * Readers shared with ship files.
 */

OutfitSlotSize outfit_toSlotSize(const char* s) {
   // Absent text gives OUTFIT_SLOT_SIZE_NA without a warning. Matching ignores case, and unknown
   // text warns.
   if (s == nullptr)
      return OUTFIT_SLOT_SIZE_NA;
   if (strcasecmp(s, "Large") == 0)
      return OUTFIT_SLOT_SIZE_LARGE;
   if (strcasecmp(s, "Medium") == 0)
      return OUTFIT_SLOT_SIZE_MEDIUM;
   if (strcasecmp(s, "Small") == 0)
      return OUTFIT_SLOT_SIZE_SMALL;
   WARN(_("'%s' does not match any outfit slot sizes."), s);
   return OUTFIT_SLOT_SIZE_NA;
}

// The labels are returned untranslated; a type outside the enum gives "Unknown".
const char* outfit_slotName(const OutfitSlot* s) {
   switch (s->type) {
   case OUTFIT_SLOT_NULL:
      return "NULL";
   case OUTFIT_SLOT_NA:
      return "N/A";
   case OUTFIT_SLOT_STRUCTURE:
      return "Structure";
   case OUTFIT_SLOT_UTILITY:
      return "Utility";
   case OUTFIT_SLOT_WEAPON:
      return "Weapon";
   }
   return "Unknown";
}

// Untranslated, like outfit_slotName; it feeds the implicit-size warning.
const char* outfit_slotSize(OutfitSlotSize size) {
   switch (size) {
   case OUTFIT_SLOT_SIZE_NA:
      return "N/A";
   case OUTFIT_SLOT_SIZE_SMALL:
      return "Small";
   case OUTFIT_SLOT_SIZE_MEDIUM:
      return "Medium";
   case OUTFIT_SLOT_SIZE_LARGE:
      return "Large";
   }
   return "Unknown";
}

void outfit_parseDamage(Damage* dmg, xmlNodePtr node) {
   // Without a "type" a weapon does plain damage; a pack without "normal" gives -1
   // here (after the lookup's warning), which dtype_calcDamage turns into no damage.
   dmg->type = dtype_get("normal");
   // Every field is reset first, so a repeated "damage" element keeps nothing from the earlier
   // one.
   dmg->penetration = 0.;
   dmg->damage = 0.;
   dmg->disable = 0.;

   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(cur, "type")) {
         const char* name = xml_get(cur);
         // An unknown name falls back to the pack's first type, so the weapon still
         // does damage; the warning tells the modder which name is wrong.
         dmg->type = dtype_get(name);
         if (dmg->type < 0) {
            WARN(_("Unknown damage type '%s'"), name ? name : "");
            dmg->type = 0;
         }
      } else if (xml_isNode(cur, "penetrate")) {
         // File percentages become fractions: penetrate 25 is stored as 0.25 and shown again as
         // 25% in summaries.
         dmg->penetration = xml_getFloat(cur) * 0.01;
      } else if (xml_isNode(cur, "physical")) {
         dmg->damage = xml_getFloat(cur);
      } else if (xml_isNode(cur, "disable")) {
         dmg->disable = xml_getFloat(cur);
      } else {
         // Unknown children only warn; the values read so far are kept.
         WARN(_("Damage has unknown node '%s'"), (const char*)cur->name);
      }
   }
}
