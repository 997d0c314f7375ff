// Tech groups.
#pragma once
#include <libxml/tree.h>

struct TechGroup;

int tech_load(void);
void tech_free(void);
// A new nameless group from a planet's "tech" element; none when it lists no item.
TechGroup* tech_groupFromXML(xmlNodePtr node);
void tech_groupFree(TechGroup* grp);
