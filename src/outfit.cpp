// Outfits (the catalogue is not built yet: the least its callers need), and the
// small readers every outfit and ship file shares: slot sizes and kinds, and the
// "damage" element of weapons.
#include "outfit.hpp"

#include <strings.h>

#include "log.hpp"
#include "vxml.hpp"

Outfit* outfit_stack = nullptr;
int outfit_compareTech(const void* outfit1, const void* outfit2) {
   const Outfit* a = *(const Outfit* const*)outfit1;
   const Outfit* b = *(const Outfit* const*)outfit2;
   return a->name.compare(b->name);
}

int outfit_load(void) {
   return 0;
}
int outfit_mapParse(void) {
   return 0;
}
void outfit_free(void) {
}

OutfitSlotSize outfit_toSlotSize(const char* s) {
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
         dmg->penetration = xml_getFloat(cur) * 0.01;
      } else if (xml_isNode(cur, "physical")) {
         dmg->damage = xml_getFloat(cur);
      } else if (xml_isNode(cur, "disable")) {
         dmg->disable = xml_getFloat(cur);
      } else {
         WARN(_("Damage has unknown node '%s'"), (const char*)cur->name);
      }
   }
}
