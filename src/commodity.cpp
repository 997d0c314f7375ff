// Commodities and money texts: reads the catalogue of "commodities/", keeps the
// commodities missions make at run time, prints amounts of credits for every
// screen, and shows jettisoned cargo as "cargo" effects.
#include "commodity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "gettext.hpp"
#include "load.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define XML_COMMODITY_ID "commodity"
#define COMMODITY_PATH "commodities/"
#define COMMODITY_GFX_STORE "gfx/commodity/%s"
#define COMMODITY_GFX_SPACE "gfx/commodity/space/%s"
#define COMMODITY_DEFAULT_STORE "gfx/commodity/_default.webp"
#define COMMODITY_DEFAULT_SPACE "gfx/commodity/space/_default.webp"
#define COMMODITY_PERIOD_DEFAULT 200.

Commodity* commodity_stack = nullptr;
Commodity** commodity_temp = nullptr;
int* econ_comm = nullptr;

/*
 * The catalogue.
 */

static void commodity_freeModifiers(CommodityModifier* m) {
   while (m != nullptr) {
      CommodityModifier* next = m->next;
      delete m;
      m = next;
   }
}

void commodity_freeOne(Commodity* com) {
   gl_freeTexture(com->gfx_store);
   gl_freeTexture(com->gfx_space);
   commodity_freeModifiers(com->planet_modifier);
   commodity_freeModifiers(com->faction_modifier);
   *com = Commodity{};
}

// Replaces a text element's value, warning when an earlier one is overwritten.
static void commodity_setText(std::string* dst, xmlNodePtr node) {
   const char* v = xml_get(node);
   std::string val = (v != nullptr) ? v : "";
   if (!dst->empty())
      WARN_IN("commodity_parse", _("Node '%s' already loaded and being replaced from '%s' to '%s'"),
              (const char*)node->name, dst->c_str(), val.c_str());
   *dst = val;
}

// The image a "gfx_store" or "gfx_space" element names below its folder. An empty
// element names nothing, except for the store image, which then takes the default.
static glTexture* commodity_image(xmlNodePtr node, const char* format, const char* fallback) {
   const char* v = xml_get(node);
   if (v == nullptr || v[0] == '\0')
      return (fallback != nullptr) ? gl_newImage(fallback, 0) : nullptr;
   char path[1024];
   snprintf(path, sizeof(path), format, v);
   return gl_newImage(path, 0);
}

// Adds a "planet_modifier" or "faction_modifier" at the front of its list. One
// without "type" could never match a planet class or faction: it is left out.
static int commodity_addModifier(CommodityModifier** list, xmlNodePtr node) {
   xmlChar* type = xmlGetProp(node, (const xmlChar*)"type");
   if (type == nullptr)
      return -1;
   CommodityModifier* m = new CommodityModifier;
   m->name = (const char*)type;
   xmlFree(type);
   m->value = (float)xml_getFloat(node);
   m->next = *list;
   *list = m;
   return 0;
}

int commodity_parse(Commodity* temp, xmlNodePtr root) {
   int untyped = 0;
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "name"))
         commodity_setText(&temp->name, node);
      else if (xml_isNode(node, "description"))
         commodity_setText(&temp->description, node);
      else if (xml_isNode(node, "price"))
         temp->price = (double)xml_getLong(node);
      else if (xml_isNode(node, "gfx_store")) {
         gl_freeTexture(temp->gfx_store);
         temp->gfx_store = commodity_image(node, COMMODITY_GFX_STORE, COMMODITY_DEFAULT_STORE);
      }
      else if (xml_isNode(node, "gfx_space")) {
         gl_freeTexture(temp->gfx_space);
         temp->gfx_space = commodity_image(node, COMMODITY_GFX_SPACE, nullptr);
      }
      else if (xml_isNode(node, "standard"))
         temp->standard = 1;
      else if (xml_isNode(node, "population_modifier"))
         temp->population_modifier = xml_getFloat(node);
      else if (xml_isNode(node, "period"))
         temp->period = xml_getFloat(node);
      else if (xml_isNode(node, "planet_modifier"))
         untyped += (commodity_addModifier(&temp->planet_modifier, node) < 0);
      else if (xml_isNode(node, "faction_modifier"))
         untyped += (commodity_addModifier(&temp->faction_modifier, node) < 0);
   }

   if (temp->name.empty())
      WARN(_("Commodity from %s has invalid or no name"), COMMODITY_PATH);

   if (temp->price > 0.) {
      if (temp->gfx_store == nullptr) {
         WARN(_("No <gfx_store> node found, using default texture for commodity \"%s\""), temp->name.c_str());
         temp->gfx_store = gl_newImage(COMMODITY_DEFAULT_STORE, 0);
      }
      if (temp->gfx_space == nullptr)
         temp->gfx_space = gl_newImage(COMMODITY_DEFAULT_SPACE, 0);
   }

   if (untyped > 0)
      WARN(_("Commodity '%s' has %d modifiers without 'type'; they are ignored."), temp->name.c_str(), untyped);
   if (temp->price < 0.)
      WARN(_("Commodity '%s' has a negative price; it gets no price model."), temp->name.c_str());

#define MELEMENT(o, s) \
   if (o)              \
   WARN(_("Commodity '%s' missing '%s' element"), temp->name.c_str(), s)
   MELEMENT(temp->name.empty(), "name");
   MELEMENT(temp->description.empty(), "description");
   MELEMENT(temp->price == 0., "price");
   MELEMENT(temp->gfx_store == nullptr, "gfx_store");
#undef MELEMENT

   return 0;
}

// Reads one file into a new record at the end of the catalogue. A file that cannot
// be read or parsed is left out with its warning, and the files after it still
// load: one bad file should not silently take the rest of the catalogue with it.
// Names for decoding ahead (gl_texPrefetch) the images a commodity file names.
static void commodity_prefetch(xmlNodePtr root) {
   char path[1024];
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      const char* format = xml_isNode(node, "gfx_store") ? COMMODITY_GFX_STORE
                           : xml_isNode(node, "gfx_space") ? COMMODITY_GFX_SPACE
                                                           : nullptr;
      const char* v = (format != nullptr) ? xml_get(node) : nullptr;
      if (v == nullptr || v[0] == '\0')
         continue;
      snprintf(path, sizeof(path), format, v);
      gl_texPrefetch(path);
   }
}

static void commodity_prefetchDoc(xmlDocPtr doc) {
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root != nullptr && xml_isNode(root, XML_COMMODITY_ID))
      commodity_prefetch(root);
}

void commodity_readAhead(void) {
   xml_readAheadBegin(COMMODITY_PATH, commodity_prefetchDoc);
}

int commodity_load(void) {
   commodity_stack = array_create<Commodity>();
   econ_comm = array_create<int>();
   gatherable_stack = array_create<Gatherable>();

   // Every file is parsed first, so that the images they name decode on the thread
   // pool while the commodities are made one after another (uploads in file order).
   // PhysicsFS lists the folder of every search-path entry merged and sorted.
   std::vector<xmlDocPtr> docs;
   char** names = PHYSFS_enumerateFiles(COMMODITY_PATH);
   for (char** n = names; n != nullptr && *n != nullptr; n++) {
      load_pollEvents();
      if (quit)
         break;
      std::string file = std::string(COMMODITY_PATH) + *n;
      PHYSFS_Stat st;
      if (PHYSFS_stat(file.c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
         continue;
      bool named;
      xmlDocPtr doc = xml_readAheadTake(file.c_str(), &named);
      if (doc == nullptr)
         continue;
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root == nullptr || !xml_isNode(root, XML_COMMODITY_ID))
         ERR(_("Malformed %s file: missing root element '%s'"), COMMODITY_PATH, XML_COMMODITY_ID);
      if (!named)
         commodity_prefetch(root);
      docs.push_back(doc);
   }
   PHYSFS_freeList(names);

   for (xmlDocPtr doc : docs) {
      load_pollEvents();
      if (!quit) {
         Commodity& com = array_grow(&commodity_stack);
         com.period = COMMODITY_PERIOD_DEFAULT;
         commodity_parse(&com, xmlDocGetRootElement(doc));
         if (com.price > 0.)
            array_push_back(&econ_comm, array_size(commodity_stack) - 1);
      }
      xmlFreeDoc(doc);
   }
   gl_texPrefetchEnd();

   array_shrink(&commodity_stack);
   array_shrink(&econ_comm);
   return 0;
}

void commodity_free(void) {
   for (int i = 0; i < array_size(commodity_stack); i++)
      commodity_freeOne(&commodity_stack[i]);
   array_free(commodity_stack);
   commodity_stack = nullptr;

   for (int i = 0; i < array_size(commodity_temp); i++) {
      commodity_freeOne(commodity_temp[i]);
      delete commodity_temp[i];
   }
   array_free(commodity_temp);
   commodity_temp = nullptr;

   array_free(econ_comm);
   econ_comm = nullptr;
   array_free(gatherable_stack);
   gatherable_stack = nullptr;
   gatherable_edits++;
}

Commodity* commodity_getW(const char* name) {
   if (name == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(commodity_stack); i++)
      if (commodity_stack[i].name == name)
         return &commodity_stack[i];
   for (int i = 0; i < array_size(commodity_temp); i++)
      if (commodity_temp[i]->name == name)
         return commodity_temp[i];
   return nullptr;
}

Commodity* commodity_get(const char* name) {
   Commodity* c = commodity_getW(name);
   if (c == nullptr)
      WARN(_("Commodity '%s' not found in stack"), name != nullptr ? name : "");
   return c;
}

Commodity* commodity_newTemp(const char* name, const char* description) {
   if (commodity_temp == nullptr)
      commodity_temp = array_create<Commodity*>();
   Commodity* c = new Commodity;
   c->name = (name != nullptr) ? name : "";
   c->description = (description != nullptr) ? description : "";
   c->temporary = 1;
   array_push_back(&commodity_temp, c);
   return c;
}

/*
 * Jettisoned cargo.
 */

// Effects the jettisons of this game step may still show.
static int jettison_stepLeft = COMMODITY_JETTISON_MAX_EFFECTS;

void commodity_jettisonStep(void) {
   jettison_stepLeft = COMMODITY_JETTISON_MAX_EFFECTS;
}

void commodity_Jettison(unsigned int id, const Commodity* com, int quantity) {
   (void)com; // every commodity looks the same once thrown out
   Pilot* p = (id == PLAYER_ID) ? player.p : pilot_get(id);
   if (p == nullptr)
      return;
   // Effects load after the commodities, so the effect is looked up at each use.
   int effect = spfx_get("cargo");
   if (effect < 0)
      return;

   // A negative quantity would give bounds in the wrong order; it still shows one.
   // One effect per five to ten tonnes reads as a spill of that size; past a few
   // hundred, more add nothing on screen, and a hold of millions of tonnes would
   // otherwise stall the frame and fill the memory with effects.
   int lo = quantity / 10, hi = quantity / 5;
   int n = std::max(1, rng_int(std::min(lo, hi), std::max(lo, hi)));
   n = std::min({n, COMMODITY_JETTISON_MAX_EFFECTS, jettison_stepLeft});
   jettison_stepLeft -= n;
   for (int i = 0; i < n; i++) {
      double r = 25. * randfp() - 12.5;
      double a = 2. * M_PI * randfp();
      spfx_add(effect, p->solid.pos.x, p->solid.pos.y, p->solid.vel.x + r * cos(a), p->solid.vel.y + r * sin(a),
               SPFX_LAYER_BACK);
   }
}

/*
 * Money texts.
 */

int credits2str(char* str, credits_t credits, int decimals) {
   if (decimals < 0)
      return snprintf(str, ECON_CRED_STRLEN, _("%.*f\u00A0\u00A2"), 0, (double)credits);

   // The scales from the largest down. An amount that would round up to 1000 of a
   // scale is already written in the next one: with 2 decimals 999,500 is 1.00 M¢.
   struct Scale {
      int e;
      const char* format;
   };
   static const Scale scales[] = {
      {18, N_("%.*f\u00A0E\u00A2")}, {15, N_("%.*f\u00A0P\u00A2")}, {12, N_("%.*f\u00A0T\u00A2")},
      {9, N_("%.*f\u00A0G\u00A2")},  {6, N_("%.*f\u00A0M\u00A2")},  {3, N_("%.*f\u00A0k\u00A2")},
   };
   for (const Scale& s : scales) {
      credits_t S = 1;
      for (int i = 0; i < s.e; i++)
         S *= 10;
      // m = 5 x the integer part of 10^(e - 2 - decimals): 0 once that power is below 1.
      credits_t m = 0;
      int k = s.e - 2 - decimals;
      if (k >= 0) {
         m = 5;
         for (int i = 0; i < k; i++)
            m *= 10;
      }
      if (credits >= S - m)
         return snprintf(str, ECON_CRED_STRLEN, _(s.format), decimals, (double)credits / (double)S);
   }
   return snprintf(str, ECON_CRED_STRLEN, _("%.*f\u00A0\u00A2"), decimals, (double)credits);
}

void price2str(char* str, credits_t price, credits_t credits, int decimals) {
   int ret = credits2str(str, price, decimals);
   if (ret < 0) {
      WARN(_("Error writing %f credits."), (double)price);
      str[0] = '\0'; // the buffer's contents are undefined after a failed write
      return;
   }
   if (ret >= ECON_CRED_STRLEN)
      WARN(_("Credits output was truncated: %s"), str);
   if (price <= credits)
      return;
   std::string amount = str;
   snprintf(str, ECON_CRED_STRLEN, "#X* %s#0", amount.c_str());
}
