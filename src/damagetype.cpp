// Damage types: the table read from "damagetype.xml" and the split of a damage
// into shield damage, armour damage and knockback.
#include "damagetype.hpp"

#include <cstring>
#include <string>

#include "array.hpp"
#include "load.hpp"
#include "log.hpp"
#include "shipstats.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define DTYPE_FILE "damagetype.xml"
#define DTYPE_ROOT "dtypes"

namespace {

struct DamageType {
   std::string name;
   double sdam = 0.;       // multiplier of shield damage
   double adam = 0.;       // multiplier of armour damage
   double knockback = 0.;  // knockback factor handed to whoever applies the hit
   // The statistics that resist shield or armour damage of this type. Kept as the
   // statistic's id rather than its field's offset: id 0 is no statistic, while
   // offset 0 is the first statistic of the record.
   ShipStatsType shield_stat = SS_NONE;
   ShipStatsType armour_stat = SS_NONE;
};

DamageType* dtype_types = nullptr;

// Reads the "stat" attribute of a "shield" or "armour" element: the statistic that
// resists that side, or none (an unknown name has been warned about by the lookup).
ShipStatsType dtype_readStat(xmlNodePtr node) {
   xmlChar* stat = xmlGetProp(node, (const xmlChar*)"stat");
   if (stat == nullptr)
      return SS_NONE;
   ShipStatsType t = ss_typeFromName((const char*)stat);
   xmlFree(stat);
   return t;
}

// Fills one type from a "dtype" element. Negative multipliers are reported and
// kept: the data pack decides.
int DTYPE_parse(DamageType* temp, xmlNodePtr parent) {
   *temp = DamageType{};
   xmlChar* name = xmlGetProp(parent, (const xmlChar*)"name");
   if (name != nullptr)
      temp->name = (const char*)name;
   xmlFree(name);
   if (temp->name.empty()) {
      WARN(_("'%s' has a damage type without a name; it is skipped."), DTYPE_FILE);
      return -1;
   }

   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "shield")) {
         temp->sdam = xml_getFloat(node);
         temp->shield_stat = dtype_readStat(node);
      } else if (xml_isNode(node, "armour")) {
         temp->adam = xml_getFloat(node);
         temp->armour_stat = dtype_readStat(node);
      } else if (xml_isNode(node, "knockback")) {
         temp->knockback = xml_getFloat(node);
      } else {
         WARN(_("Unknown node of type '%s' in damage node '%s'."), (const char*)node->name, temp->name.c_str());
      }
   }

   if (temp->sdam < 0.)
      WARN(_("DTYPE '%s' invalid 'shield' element"), temp->name.c_str());
   if (temp->adam < 0.)
      WARN(_("DTYPE '%s' invalid 'armour' element"), temp->name.c_str());
   if (temp->knockback < 0.)
      WARN(_("DTYPE '%s' invalid 'knockback' element"), temp->name.c_str());
   return 0;
}

// The type of an index, or null after a warning. Reported in the name of the
// public function that was given the index.
const DamageType* dtype_validType(int type, const char* caller) {
   if (type < 0 || type >= array_size(dtype_types)) {
      WARN_IN(caller, _("Damage type '%d' is invalid."), type);
      return nullptr;
   }
   return &dtype_types[type];
}

// The factor left by a resisting statistic: 1 - r, and nothing at all once the
// statistic resists more than everything.
double dtype_resist(ShipStatsType stat, const ShipStats* stats) {
   if (stat == SS_NONE || stats == nullptr)
      return 1.;
   double r = ss_statsGetRaw(stats, stat);
   return r > 1. ? 0. : 1. - r;
}

}  // namespace

int dtype_load(void) {
   xmlDocPtr doc = xml_parsePhysFS(DTYPE_FILE);
   if (doc == nullptr)
      return -1;

   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, DTYPE_ROOT))
      ERR(_("Malformed '%s' file: missing root element '%s'"), DTYPE_FILE, DTYPE_ROOT);
   if (root->children == nullptr)
      ERR(_("Malformed '%s' file: does not contain elements"), DTYPE_FILE);

   dtype_free();
   dtype_types = array_create_size<DamageType>(1);
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      load_pollEvents();
      if (quit)
         break;
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (!xml_isNode(node, "dtype")) {
         WARN(_("'%s' has unknown node '%s'."), DTYPE_FILE, (const char*)node->name);
         continue;
      }
      DamageType temp;
      if (DTYPE_parse(&temp, node) == 0)
         array_push_back(&dtype_types, std::move(temp));
   }
   array_shrink(&dtype_types);
   xmlFreeDoc(doc);
   return 0;
}

void dtype_free(void) {
   array_free(dtype_types);
   dtype_types = nullptr;
}

int dtype_get(const char* name) {
   if (name != nullptr)
      for (int i = 0; i < array_size(dtype_types); i++)
         if (dtype_types[i].name == name)
            return i;
   WARN(_("Damage type '%s' not found in stack."), name ? name : "(null)");
   return -1;
}

int dtype_count(void) {
   return array_size(dtype_types);
}

const char* dtype_name(int type) {
   const DamageType* dtype = dtype_validType(type, __func__);
   return dtype != nullptr ? dtype->name.c_str() : nullptr;
}

void dtype_calcDamage(double* dshield, double* darmour, double absorb, double* knockback, const Damage* dmg,
                      const ShipStats* stats) {
   const DamageType* dtype = dtype_validType(dmg->type, __func__);
   if (dtype == nullptr) {
      // A weapon of a pack without "normal" lands here: no caller may read an
      // unwritten value, so every output given says "no damage".
      if (dshield != nullptr)
         *dshield = 0.;
      if (darmour != nullptr)
         *darmour = 0.;
      if (knockback != nullptr)
         *knockback = 0.;
      return;
   }
   if (dshield != nullptr)
      *dshield = dmg->damage * absorb * dtype->sdam * dtype_resist(dtype->shield_stat, stats);
   if (darmour != nullptr)
      *darmour = absorb * dmg->damage * dtype->adam * dtype_resist(dtype->armour_stat, stats);
   if (knockback != nullptr)
      *knockback = dtype->knockback;
}
