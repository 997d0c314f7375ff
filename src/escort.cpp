// Escorts. Fighters are ordinary pilots with the "escort" profile; a carrier's
// fighter-bay statistics scale the fighters it launches.
#include "escort.hpp"

#include <cstdio>

#include "array.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "ship.hpp"

// Flags start cleared; only escorts of the player's faction get PILOT_PERSIST and PILOT_NOJUMP,
// and only bay fighters get PILOT_CARRIED.
unsigned int escort_create(Pilot* leader, const char* ship, const vec2* pos, const vec2* vel, double dir, int type,
                           int add, int dockslot) {
   const Ship* s = ship_get(ship);
   if (s == nullptr)
      return 0;
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   if (leader->faction == FACTION_PLAYER) {
      f[PILOT_PERSIST] = 1;
      f[PILOT_NOJUMP] = 1;
   }
   if (type == ESCORT_TYPE_BAY)
      f[PILOT_CARRIED] = 1;
   char buf[1024];
   snprintf(buf, sizeof(buf), _("Escort %s"), _(s->name.c_str()));
   unsigned int id = pilot_create(s, buf, leader->faction, "escort", dir, pos, vel, f, leader->id, dockslot);
   // pilot_create gives 0 on failure; the lookup is skipped then, and nothing is recorded in the
   // leader's list.
   Pilot* pe = (id != 0) ? pilot_get(id) : nullptr;
   if (pe == nullptr)
      return 0;
   pe->parent = leader->id;
   pilot_seenChanged();
   // Only bay fighters are scaled: the carrier's fbay multipliers multiply the fighter's intrinsic
   // stats, so an fbay_damage of 1.5 turns a launch_damage of 1 into 1.5, and pilot_calcStats then
   // recomputes the derived stats from them.
   if (type == ESCORT_TYPE_BAY) {
      ShipStats& is = pe->intrinsic_stats;
      const ShipStats& ls = leader->stats;
      is.launch_damage *= ls.fbay_damage;
      is.fwd_damage *= ls.fbay_damage;
      is.tur_damage *= ls.fbay_damage;
      is.armour_mod *= ls.fbay_health;
      is.shield_mod *= ls.fbay_health;
      is.thrust_mod *= ls.fbay_movement;
      is.speed_mod *= ls.fbay_movement;
      is.turn_mod *= ls.fbay_movement;
      pilot_calcStats(pe);
   }
   // Only with add set is the escort remembered by the leader, always flagged persist; the list is
   // made on first use.
   if (add) {
      if (leader->escorts == nullptr)
         leader->escorts = array_create_size<Escort>(1);
      Escort& e = array_grow(&leader->escorts);
      e.ship = s->name;
      e.type = type;
      e.id = id;
      e.persist = 1;
   }
   return id;
}

int escort_command(const Pilot* leader, const char* cmd, int idx) {
   if (array_size(leader->escorts) == 0)
      return 1;
   // Escorts that are gone or marked for deletion are skipped; 0 comes back once the list is
   // non-empty, even if no escort was messaged.
   for (int i = 0; i < array_size(leader->escorts); i++) {
      Pilot* e = pilot_get(leader->escorts[i].id);
      if (e == nullptr || pilot_isFlag(e, PILOT_DELETE))
         continue;
      pilot_msg(leader, e, cmd, idx);
   }
   return 0;
}
