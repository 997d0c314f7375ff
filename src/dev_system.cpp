// The star-system XML writer: a system of the live universe model written back as
// the loader reads it (general data, map position, planets, jumps, asteroid fields
// and exclusion zones), so the developer editors' changes can be kept.
#include "dev_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dev_xml.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "space.hpp"
#include "uniedit.hpp"

std::string dsys_fileName(const StarSystem* sys, const char* func) {
   std::string file = uniedit_nameFilter(sys->name.c_str());
   if (file.empty()) {
      WARN_IN(func, _("Star system '%s' has no letters or digits to name its file after."), sys->name.c_str());
      return "";
   }
   // Two systems with one file form would overwrite each other's file.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* o = &systems_stack[i];
      if (o != sys && uniedit_nameFilter(o->name.c_str()) == file) {
         WARN_IN(func, _("Star systems '%s' and '%s' would share the file '%s.xml'."), sys->name.c_str(),
                 o->name.c_str(), file.c_str());
         return "";
      }
   }
   return file;
}

// Byte order of planet names and of jump targets' names.
static bool dsys_compPlanet(const Planet* a, const Planet* b) {
   return strcmp(a->name.c_str(), b->name.c_str()) < 0;
}

static bool dsys_compJump(const JumpPoint* a, const JumpPoint* b) {
   return strcmp(a->target->name.c_str(), b->target->name.c_str()) < 0;
}

static void dsys_writePosAttr(DevXml* x, const vec2& p) {
   dxml_start(x, "pos");
   dxml_attr(x, "x", "%f", p.x);
   dxml_attr(x, "y", "%f", p.y);
   dxml_end(x);
}

static void dsys_writeGeneral(DevXml* x, const StarSystem* sys) {
   dxml_start(x, "general");
   if (!sys->background.empty())
      dxml_elem(x, "background", "%s", sys->background.c_str());
   if (!sys->features.empty())
      dxml_elem(x, "features", "%s", sys->features.c_str());
   dxml_elem(x, "radius", "%f", sys->radius);
   dxml_elem(x, "stars", "%d", sys->stars);
   // The files hold the radar range as a percentage change.
   if (sys->rdr_range_mod != 1.)
      dxml_elem(x, "rdr_range_mod", "%f", (sys->rdr_range_mod - 1.) * 100.);
   dxml_start(x, "nebula");
   dxml_attr(x, "volatility", "%f", sys->nebula_volatility);
   // 260 degrees is what the loader takes when no hue is given.
   if (std::fabs(sys->nebula_hue * 360. - 260.) > 1e-5)
      dxml_attr(x, "hue", "%f", sys->nebula_hue * 360.);
   dxml_text(x, "%f", sys->nebula_density);
   dxml_end(x);
   dxml_end(x);
}

static void dsys_writeJump(DevXml* x, const JumpPoint* jp) {
   dxml_start(x, "jump");
   dxml_attr(x, "target", "%s", jp->target->name.c_str());
   if (jp_isFlag(jp, JP_AUTOPOS))
      dxml_empty(x, "autopos");
   else
      dsys_writePosAttr(x, jp->pos);
   // 200 is what the loader takes when no radius is given.
   if (jp->radius != 200.)
      dxml_elem(x, "radius", "%f", jp->radius);
   static const struct {
      unsigned int flag;
      const char* element;
   } flags[] = {{JP_HIDDEN, "hidden"}, {JP_EXITONLY, "exitonly"}, {JP_EXPRESS, "express"}, {JP_LONGRANGE, "longrange"}};
   for (const auto& f : flags)
      if (jp_isFlag(jp, f.flag))
         dxml_empty(x, f.element);
   if (jp->rdr_range_mod != 1.)
      dxml_elem(x, "rdr_range_mod", "%f", (jp->rdr_range_mod - 1.) * 100.);
   dxml_end(x);
}

static void dsys_writeAsteroids(DevXml* x, const StarSystem* sys) {
   if (array_size(sys->asteroid_fields) == 0 && array_size(sys->exclusions) == 0)
      return;
   dxml_start(x, "asteroids");
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      const AsteroidAnchor* a = &sys->asteroid_fields[i];
      dxml_start(x, "asteroid");
      // A field of the first kind alone is what the loader makes of a field
      // that names no kind.
      if (!(a->type_count == 1 && a->types[0] == 0))
         for (int t = 0; t < a->type_count; t++)
            if (a->types[t] >= 0 && a->types[t] < array_size(asteroid_types))
               dxml_elem(x, "type", "%s", asteroid_types[a->types[t]].name.c_str());
      dxml_elem(x, "radius", "%f", a->radius);
      dsys_writePosAttr(x, a->pos);
      dxml_elem(x, "density", "%f", a->density);
      dxml_end(x);
   }
   for (int i = 0; i < array_size(sys->exclusions); i++) {
      const AsteroidExclusionZone* z = &sys->exclusions[i];
      dxml_start(x, "exclusion");
      dxml_elem(x, "radius", "%f", z->radius);
      dsys_writePosAttr(x, z->pos);
      dxml_end(x);
   }
   dxml_end(x);
}

int dsys_saveSystem(StarSystem* sys) {
   if (sys == nullptr)
      return -1;
   std::string file = dsys_fileName(sys, __func__);
   if (file.empty())
      return -1;
   // Automatically placed jump points take their current places.
   system_reconstructJumps(sys);

   DevXml x;
   if (dxml_begin(&x, __func__) != 0)
      return -1;
   dxml_start(&x, "ssys");
   dxml_attr(&x, "name", "%s", sys->name.c_str());
   dsys_writeGeneral(&x, sys);

   dxml_start(&x, "pos");
   dxml_elem(&x, "x", "%f", sys->pos.x);
   dxml_elem(&x, "y", "%f", sys->pos.y);
   dxml_end(&x);

   std::vector<const Planet*> planets(sys->planets, sys->planets + array_size(sys->planets));
   std::stable_sort(planets.begin(), planets.end(), dsys_compPlanet);
   dxml_start(&x, "assets");
   for (const Planet* p : planets)
      dxml_elem(&x, "asset", "%s", p->name.c_str());
   dxml_end(&x);

   std::vector<const JumpPoint*> jumps;
   for (int i = 0; i < array_size(sys->jumps); i++)
      if (sys->jumps[i].target != nullptr)
         jumps.push_back(&sys->jumps[i]);
   std::stable_sort(jumps.begin(), jumps.end(), dsys_compJump);
   dxml_start(&x, "jumps");
   for (const JumpPoint* jp : jumps)
      dsys_writeJump(&x, jp);
   dxml_end(&x);

   dsys_writeAsteroids(&x, sys);
   dxml_end(&x); // ssys
   return dxml_finish(&x, conf.dev_save_sys, file);
}

int dsys_saveAll(void) {
   int failed = 0;
   for (int i = 0; i < array_size(systems_stack); i++)
      if (dsys_saveSystem(&systems_stack[i]) != 0)
         failed++;
   return failed;
}
