// Tech groups (not built yet: the least its callers need; a planet's group only
// counts its "item" elements).
#include "tech.hpp"

#include "vxml.hpp"

struct TechGroup {
   int items = 0;
};

int tech_load(void) {
   return 0;
}
void tech_free(void) {
}

TechGroup* tech_groupFromXML(xmlNodePtr node) {
   int n = 0;
   for (xmlNodePtr c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next)
      if (xml_isNode(c, "item"))
         n++;
   if (n == 0)
      return nullptr;
   TechGroup* grp = new TechGroup;
   grp->items = n;
   return grp;
}

void tech_groupFree(TechGroup* grp) {
   delete grp;
}
