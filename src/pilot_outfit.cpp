// Pilot outfits: mounting, ammunition, the equipment and spaceworthiness checks,
// fighter docking, and the derivation of every pilot value (pilot_calcStats).
#include "pilot_outfit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "array.hpp"
#include "conf.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "opengl_tex.hpp"
#include "log.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "slots.hpp"
#include "velk.hpp"
#include "vstring.hpp"

/*
 * Mounting.
 */

int pilot_addOutfitRaw(Pilot* p, const Outfit* o, PilotOutfitSlot* s) {
   // Mounting clears the per-slot state the outfit kind uses. Launchers and bays start empty with
   // no ammunition type, and beams start with beam id 0. The slot is marked stale so the next
   // update pass rebuilds the live list.
   s->outfit = o;
   p->outfit_liveStale = 1;
   s->timer = 0.;
   if (outfit_isFighterBay(o) || outfit_isLauncher(o)) {
      s->u.ammo = nullptr;
      s->quantity = 0;
   } else if (outfit_isBeam(o))
      s->u.beamid = 0;

   // These counters go up here and down in pilot_rmOutfitRaw under the same type tests, so
   // mounting and emptying must both pass through this pair to keep the counts right.
   if (o->type == OUTFIT_TYPE_BOLT)
      p->ncannons++;
   else if (o->type == OUTFIT_TYPE_TURRET_BOLT || o->type == OUTFIT_TYPE_TURRET_BEAM ||
            o->type == OUTFIT_TYPE_TURRET_LAUNCHER)
      p->nturrets++;
   if (outfit_isAfterburner(o))
      p->nafterburners++;
   if (outfit_isBeam(o))
      p->nbeams++;

   // The active flag decides whether pilot_outfitLiveMake lists the slot for the per-frame walk.
   // Weapons, bays and afterburners always count as active. A modification counts only when it is
   // activatable or has a script environment.
   if (outfit_isBolt(o) || outfit_isBeam(o) || outfit_isLauncher(o) || outfit_isFighterBay(o) ||
       outfit_isAfterburner(o))
      s->active = 1;
   else if (outfit_isMod(o) && (o->u.mod.active || o->u.mod.lua_env != VLUA_NOENV))
      s->active = 1;
   else
      s->active = 0;

   // Every slot starts at 250 K. A near-massless outfit still gets a positive capacity (0.49), so
   // the update's heat_C > 0 tests hold; a mass of 2 gives 980. The area grows with mass to the
   // two-thirds power.
   s->heat_T = s->heat_start = 250.;
   s->heat_C = (o->mass > 0.001) ? 490. * o->mass : 0.49;
   s->heat_area = 2. * M_PI * std::pow(o->mass * 0.030295991705310027, 2. / 3.);
   return 0;
}

void pilot_outfitLiveMake(Pilot* p) {
   // Clearing instead of freeing keeps the array for reuse. Stale pointers to slots that were
   // emptied since the last build are dropped here.
   if (p->outfit_live != nullptr)
      array_clear(p->outfit_live);
   // Made only once there is a slot to list: a pilot without one owns nothing.
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      // Only mounted, active slots are listed, in slot order. The update pass relies on that order
      // when it resumes its walk after a rebuild.
      if (s->outfit == nullptr || !s->active)
         continue;
      if (p->outfit_live == nullptr)
         p->outfit_live = array_create<PilotOutfitSlot*>();
      array_push_back(&p->outfit_live, s);
   }
   p->outfit_liveStale = 0;
}

// Returns 1 without touching any counter when the slot is already empty, so a double removal
// cannot push ncannons and the others below their true values.
int pilot_rmOutfitRaw(Pilot* p, PilotOutfitSlot* s) {
   if (s->outfit == nullptr)
      return 1;
   // An outfit that is on is switched off first, so its effects are withdrawn while the slot still
   // names it.
   if (s->state == PILOT_OUTFIT_ON)
      pilot_outfitOff(p, s);
   const Outfit* o = s->outfit;
   if (o->type == OUTFIT_TYPE_BOLT)
      p->ncannons--;
   else if (o->type == OUTFIT_TYPE_TURRET_BOLT || o->type == OUTFIT_TYPE_TURRET_BEAM ||
            o->type == OUTFIT_TYPE_TURRET_LAUNCHER)
      p->nturrets--;
   if (outfit_isAfterburner(o))
      p->nafterburners--;
   if (outfit_isBeam(o))
      p->nbeams--;
   s->outfit = nullptr;
   p->outfit_liveStale = 1;
   // The pilot's afterburner pointer must not keep naming a slot that is now empty.
   if (p->afterburner == s)
      p->afterburner = nullptr;
   return 0;
}

int pilot_rmOutfit(Pilot* p, PilotOutfitSlot* s) {
   if (p == nullptr || s == nullptr) {
      WARN(_("Pilot '%s': Trying to remove outfit but %s"), (p != nullptr) ? p->name.c_str() : "",
           _("Nothing selected."));
      return -1;
   }
   // Statistics are recomputed even when the raw removal reports an already empty slot (ret 1).
   int ret = pilot_rmOutfitRaw(p, s);
   pilot_calcStats(p);
   return ret;
}

/*
 * Checks.
 */

int pilot_slotFits(const PilotOutfitSlot* s, const Outfit* o) {
   // Three tests in order: the slot kind, then the special property, then the size. Any one
   // failing rejects the outfit.
   const OutfitSlot& os = o->slot;
   const OutfitSlot& ss = s->sslot->slot;
   if (os.type == OUTFIT_SLOT_NULL || os.type == OUTFIT_SLOT_NA || os.type != ss.type)
      return 0;
   // An outfit with no special property fits a special slot only if that slot is not exclusive. An
   // outfit with a property needs a slot with exactly that property.
   if (os.spid == 0) {
      if (ss.spid != 0 && ss.exclusive)
         return 0;
   } else if (os.spid != ss.spid)
      return 0;
   // The outfit's size value may not exceed the slot's, so a smaller outfit fits a larger slot.
   if (os.size == OUTFIT_SLOT_SIZE_NA || os.size > ss.size)
      return 0;
   return 1;
}

const char* pilot_canEquip(const Pilot* p, const PilotOutfitSlot* s, const Outfit* o) {
   if (p == nullptr || s == nullptr)
      return _("Nothing selected.");
   // A null outfit means emptying the slot, which is always allowed.
   if (o == nullptr)
      return nullptr;
   if (!pilot_slotFits(s, o))
      return _("Does not fit slot.");
   if (!o->limit.empty()) {
      // The scan covers every slot, including the target one. An outfit with the same limit
      // already in the slot being replaced therefore also blocks the change.
      for (int i = 0; i < array_size(p->outfits); i++) {
         const Outfit* m = p->outfits[i]->outfit;
         if (m != nullptr && m->limit == o->limit)
            return _("Already have an outfit of this type installed");
      }
   }
   if (o->properties & OUTFIT_PROP_UNIQUE) {
      for (int i = 0; i < array_size(p->outfits); i++)
         if (p->outfits[i]->outfit == o)
            return _("Can only install unique outfit once.");
   }
   return nullptr;
}

// Returns the count of problems found. The text goes into buf only when a buffer with room is
// given, so a null buffer just counts.
int pilot_reportSpaceworthy(const Pilot* p, char* buf, int bufSize) {
   int ret = 0;
   int pos = 0;
   auto report = [&](const char* msg) {
      ret++;
      if (buf != nullptr && bufSize > 0)
         pos += scnprintf(&buf[pos], bufSize - pos, "!! %s\n", _(msg));
   };
   if (buf != nullptr && bufSize > 0)
      buf[0] = '\0';

   for (int i = 0; i < array_size(p->outfits); i++) {
      const PilotOutfitSlot* s = p->outfits[i];
      // These two scans stop at their first hit, so each of these problems is reported at most
      // once however many slots have it.
      if (s->outfit != nullptr && !pilot_slotFits(s, s->outfit)) {
         report(N_("Some outfits are in incompatible slots"));
         break;
      }
   }
   for (int i = 0; i < array_size(p->outfits); i++) {
      const PilotOutfitSlot* s = p->outfits[i];
      if (s->sslot->required && s->outfit == nullptr) {
         report(N_("Not All Core Slots are equipped"));
         break;
      }
   }
   // cpu holds the free CPU, not the used amount; see pilot_calcStats.
   if (p->cpu < 0)
      report(N_("Insufficient CPU"));
   if (p->thrust < 0.)
      report(N_("Insufficient Thrust"));
   if (p->speed < 0.)
      report(N_("Insufficient Speed"));
   if (p->turn < 0.)
      report(N_("Insufficient Turn"));
   // Armour alone fails at exactly zero; the other values fail only below zero.
   if (p->armour <= 0.)
      report(N_("Insufficient Armor"));
   if (p->armour_regen < 0.)
      report(N_("Insufficient Armor Regeneration\n"));
   if (p->shield < 0.)
      report(N_("Insufficient Shield"));
   if (p->shield_regen < 0.)
      report(N_("Insufficient Shield Regeneration"));
   if (p->energy_max < 0.)
      report(N_("Insufficient Energy"));
   if (p->energy_regen < 0.)
      report(N_("Insufficient Energy Regeneration"));
   if (p->fuel_max < 0.)
      report(N_("Insufficient Fuel Maximum"));
   if (p->fuel_consumption < 0.)
      report(N_("Insufficient Fuel Consumption"));
   if (p->fuel_regen < 0.)
      report(N_("Insufficient Fuel Regeneration"));
   if (p->cargo_free < 0)
      report(N_("Insufficient Cargo Space"));

   if (buf != nullptr && bufSize > 0) {
      // A full buffer says so at its end.
      if (pos >= bufSize - 1 && bufSize >= 4)
         std::memcpy(&buf[bufSize - 4], "...", 3);
      // With no problems the buffer is overwritten with the single word.
      if (ret == 0)
         scnprintf(buf, bufSize, "%s", _("Spaceworthy"));
   }
   return ret;
}

/*
 * Statistics.
 */

double pilot_updateMass(Pilot* p) {
   double m = p->solid.mass;
   double limit = p->stats.engine_limit;
   // Above the engine limit, thrust and turn fall with the cube of limit over mass. A limit of 100
   // and a mass of 200 give k = 0.125.
   double k = (limit > 0. && m > limit) ? std::pow(limit / m, 3.) : 1.;
   p->thrust = std::max(0.0001, p->thrust_base * m * k);
   p->turn = std::max(0.0001, p->turn_base * k);
   double s;
   // Under a speed limit the speed comes from the limit minus thrust over 3m, floored at half the
   // limit, and the thrust is refitted to match. With limit 100, m 10 and thrust 2000: 100 − 66.7
   // = 33.3 is below 50, so s = 50 and thrust = 1500.
   if (pilot_isFlag(p, PILOT_SPEED_LIMIT)) {
      s = p->speed_limit - p->thrust / (3. * m);
      if (s < p->speed_limit / 2.) {
         s = p->speed_limit / 2.;
         p->thrust = (p->speed_limit - s) * 3. * m;
      }
   } else
      s = p->speed_base * k;
   p->speed = std::max(0.0001, s);
   return p->thrust;
}

// Merges the script-given statistics into the effective ones, by data type.
static void pilot_mergeIntrinsic(ShipStats* stats, const ShipStats* in) {
   // Row 0 is skipped and row SS_COUNT is included. Each row gives the field's offset and type.
   // Percentages multiply (1.1 × 1.2 = 1.32), absolute values, points and integers add, and flags
   // combine as a logical or.
   for (int i = 1; i <= SS_COUNT; i++) {
      const ShipStatsLookup& row = ss_lookup[i];
      char* dst = (char*)stats + row.offset;
      const char* src = (const char*)in + row.offset;
      switch (row.data) {
         case SS_PERCENT:
            *(double*)dst *= *(const double*)src;
            break;
         case SS_ABSOLUTE:
         case SS_POINTS:
            *(double*)dst += *(const double*)src;
            break;
         case SS_INTEGER:
            *(int32_t*)dst += *(const int32_t*)src;
            break;
         case SS_FLAG:
            *(int32_t*)dst = (*(int32_t*)dst || *(const int32_t*)src) ? 1 : 0;
            break;
      }
   }
}

void pilot_calcStats(Pilot* p) {
   const Ship* ship = p->ship;
   ShipStats* s = &p->stats;

   // 1. The ship class.
   p->solid.mass = ship->mass;
   p->base_mass = ship->mass;
   p->cpu = 0;
   p->thrust_base = ship->thrust;
   p->turn_base = ship->turn;
   p->speed_base = ship->speed;
   p->cap_cargo = ship->cargo;
   p->armour_max = ship->armour;
   p->shield_max = ship->shield;
   p->fuel_max = ship->fuel;
   p->armour_regen = ship->armour_regen;
   p->shield_regen = ship->shield_regen;
   p->fuel_regen = ship->fuel_regen;
   p->fuel_consumption = ship->fuel_consumption;
   p->dmg_absorb = ship->absorb;
   p->energy_max = ship->energy;
   p->energy_regen = ship->energy_regen;
   p->rdr_range = ship->rdr_range;
   p->rdr_jump_range = ship->rdr_jump_range;
   // time_mod is saved before the stats are reset on the next line, so step 10 can tell whether it
   // changed.
   double time_mod_old = s->time_mod;
   *s = ship->stats_record;
   // The flag is cleared so that only an afterburner counted in the loop below can set it again.
   pilot_rmFlag(p, PILOT_AFTERBURNER);

   // 2. Outfits, in slot order.
   p->mass_outfit = 0.;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* slot = p->outfits[i];
      const Outfit* o = slot->outfit;
      if (o == nullptr)
         continue;
      p->cpu = (int)(p->cpu - std::fabs(o->cpu));
      p->mass_outfit += o->mass;
      // Base mass grows only by outfits in slots whose special property is required; it sizes the
      // hull's heat capacity and area in step 8.
      if (o->slot.spid != 0 && sp_required(o->slot.spid))
         p->base_mass += o->mass;
      // The mass of loaded ammunition or fighters is counted on top of the launcher or bay itself.
      if (outfit_isLauncher(o)) {
         if (o->u.lau.ammo != nullptr && slot->u.ammo != nullptr)
            p->mass_outfit += slot->quantity * slot->u.ammo->mass;
         ss_statsModFromList(s, o->stats);
      } else if (outfit_isFighterBay(o)) {
         if (o->u.bay.ammo != nullptr && slot->u.ammo != nullptr)
            p->mass_outfit += slot->quantity * slot->u.ammo->mass;
         ss_statsModFromList(s, o->stats);
      } else if (outfit_isAfterburner(o)) {
         // p->afterburner ends up naming the last afterburner in slot order. Its stats and energy
         // drain count when it is passive or switched on.
         p->afterburner = slot;
         if (!slot->active || slot->state == PILOT_OUTFIT_ON) {
            ss_statsModFromList(s, o->stats);
            pilot_setFlag(p, PILOT_AFTERBURNER);
            p->energy_regen -= o->u.afb.energy;
         }
      } else if (outfit_isMod(o) && slot->active && slot->state != PILOT_OUTFIT_ON) {
         // An activatable modification counts only while on.
      } else
         ss_statsModFromList(s, o->stats);
   }

   // 3. Script-given statistics last.
   pilot_mergeIntrinsic(s, &p->intrinsic_stats);

   // 4. Maxima and rates.
   p->armour_max = (p->armour_max + s->armour) * s->armour_mod;
   p->shield_max = (p->shield_max + s->shield) * s->shield_mod;
   p->armour_regen = (p->armour_regen + s->armour_regen) * s->armour_regen_mod - s->armour_regen_malus;
   p->shield_regen = (p->shield_regen + s->shield_regen) * s->shield_regen_mod - s->shield_regen_malus;
   p->energy_max = (p->energy_max + s->energy) * s->energy_mod;
   p->energy_regen = (p->energy_regen + s->energy_regen) * s->energy_regen_mod - s->energy_regen_malus;
   p->fuel_max += s->fuel;
   p->fuel_regen += s->fuel_regen;
   p->rdr_range = (p->rdr_range + s->rdr_range) * s->rdr_range_mod;
   p->rdr_jump_range = (p->rdr_jump_range + s->rdr_jump_range) * s->rdr_jump_range_mod;
   // The sum is scaled as a float and then floored, so a maximum of 25 with ×0.9 gives 22.
   float cpu_f = (float)(ship->cpu + s->cpu_max);
   p->cpu_max = (int)std::floor(cpu_f * s->cpu_mod);
   p->cpu += p->cpu_max;
   s->engine_limit *= s->engine_limit_rel;
   p->cap_cargo = (p->cap_cargo + s->cargo) * s->cargo_mod;
   p->thrust_base = std::max(0.0001, (p->thrust_base + s->thrust) * s->thrust_mod);
   // The turn bonus is given in degrees and converted to radians before it is added to the base.
   p->turn_base = std::max(0.0001, (p->turn_base + s->turn * M_PI / 180.) * s->turn_mod);
   p->speed_base = std::max(0.0001, (p->speed_base + s->speed) * s->speed_mod);
   // While the afterburner is on, the engine step of pilot_update sets speed_max instead.
   if (!pilot_isFlag(p, PILOT_AFTERBURNER))
      p->solid.speed_max = p->speed_base;
   p->dmg_absorb = std::clamp(p->dmg_absorb + s->absorb, 0., 1.);

   // 5. Current values within the new maxima.
   p->armour = std::max(0., std::min(p->armour, p->armour_max));
   p->shield = std::max(0., std::min(p->shield, p->shield_max));
   p->energy = std::max(0., std::min(p->energy, p->energy_max));
   p->fuel = std::min(p->fuel, p->fuel_max);

   // 6. Cargo.
   pilot_cargoRecount(p);

   // 7. Mass: the engines feel the mass before mass_mod, the body after it.
   p->solid.mass = ship->mass + p->mass_outfit + p->mass_cargo * s->cargo_inertia;
   pilot_updateMass(p);
   p->solid.mass = ship->mass * s->mass_mod + p->mass_outfit + p->mass_cargo * s->cargo_inertia;

   // 8. Heat.
   p->heat_emis = 0.8;
   // The hull's heat capacity and radiating area follow base_mass, and the area also scales with
   // heat_dissipation.
   p->heat_C = 0.49 * 1000. * p->base_mass;
   p->heat_cond = 54.;
   p->heat_area = 4. * M_PI * s->heat_dissipation * std::pow(1000. * p->base_mass * 3.029599170531003e-05, 2. / 3.);
   pilot_updateMass(p);
   pilot_ewChanged(p); // how far others see it follows its stats and heat capacity

   // 9. The GUI and the weapon sets' ranges.
   gui_setGeneric(p);
   // Every weapon set's range is refreshed, since outfits or stats may have changed.
   for (int i = 0; i < PILOT_WEAPON_SETS; i++)
      pilot_weapSetUpdateRange(p, i);

   // 10. The player's time flows with its time_mod and the speed the player
   // chose; sounds follow the chosen speed alone.
   if (pilot_isPlayer(p) && player.p == p && s->time_mod != time_mod_old) {
      if (player_isFlag(PF_CINEMATICS))
         dt_mod = player.speed;
      else
         dt_mod = conf.dt_mod * s->time_mod * ship->time_mod * player.speed;
      if (!sound_disabled)
         sound_setSpeed(player.speed);
   }
}

/*
 * Ammunition.
 */

int pilot_maxAmmoO(const Pilot* p, const Outfit* o) {
   if (o == nullptr)
      return 0;
   // The capacity is the outfit amount times the pilot's capacity stat, rounded; 20 × 1.25 gives
   // 25. Other outfit kinds hold nothing.
   if (outfit_isLauncher(o))
      return (int)std::round(o->u.lau.amount * p->stats.ammo_capacity);
   if (outfit_isFighterBay(o))
      return (int)std::round(o->u.bay.amount * p->stats.fbay_capacity);
   return 0;
}

int pilot_addAmmo(Pilot* p, PilotOutfitSlot* s, const Outfit* ammo, int quantity) {
   const char* name = p->name.c_str();
   if (s->outfit == nullptr) {
      WARN(_("Pilot '%s': Trying to add ammo to unequipped slot."), name);
      return 0;
   }
   const Outfit* o = s->outfit;
   if (!outfit_isLauncher(o) && !outfit_isFighterBay(o)) {
      WARN(_("Pilot '%s': Trying to add ammo to non-launcher/fighterbay type outfit '%s'"), name, o->name.c_str());
      return 0;
   }
   if (ammo == nullptr || (!outfit_isAmmo(ammo) && !outfit_isFighter(ammo))) {
      WARN(_("Pilot '%s': Trying to add non-ammo/fighter type outfit '%s' as ammo."), name,
           (ammo != nullptr) ? ammo->name.c_str() : "");
      return 0;
   }
   if (outfit_isFighterBay(o) && outfit_isAmmo(ammo)) {
      WARN(_("Pilot '%s': Trying to add ammo '%s' as fighter bay '%s' ammo"), name, ammo->name.c_str(),
           o->name.c_str());
      return 0;
   }
   if (outfit_isLauncher(o) && outfit_isFighter(ammo)) {
      WARN(_("Pilot '%s': Trying to add fighter '%s' as launcher '%s' ammo"), name, ammo->name.c_str(),
           o->name.c_str());
      return 0;
   }
   // A slot still holding some of a different ammunition refuses. An emptied slot takes the new
   // type.
   if (s->u.ammo != nullptr && s->u.ammo != ammo && s->quantity > 0) {
      WARN(_("Pilot '%s': Trying to add ammo to outfit that already has ammo."), name);
      return 0;
   }
   s->u.ammo = ammo;
   // Fighters that are out in space still occupy bay places. With a cap of 10, 3 deployed, 5 held
   // and 4 offered: min(9, 7) = 7, so 2 are added.
   int cap = pilot_maxAmmoO(p, o) - s->deployed;
   int q = std::min(s->quantity + quantity, cap);
   // A negative quantity adds nothing and never removes any.
   q = std::max(q, s->quantity); // never takes any away
   int added = q - s->quantity;
   s->quantity = q;
   // pilot_calcStats then recomputes the full mass from the slots anyway, along with everything
   // derived from it.
   p->mass_outfit += added * ammo->mass;
   pilot_updateMass(p);
   pilot_calcStats(p);
   return added;
}

int pilot_rmAmmo(Pilot* p, PilotOutfitSlot* s, int quantity) {
   const char* name = p->name.c_str();
   if (s->outfit == nullptr) {
      WARN(_("Pilot '%s': Trying to remove ammo from unequipped slot."), name);
      return 0;
   }
   const Outfit* o = s->outfit;
   if (!outfit_isLauncher(o) && !outfit_isFighterBay(o)) {
      WARN(_("Pilot '%s': Trying to remove ammo from non-launcher/fighter bay type outfit '%s'"), name,
           o->name.c_str());
      return 0;
   }
   // A slot with no ammunition type removes nothing. After a removal the type stays set, even at
   // zero quantity.
   if (s->u.ammo == nullptr)
      return 0;
   // The count removed is clamped to between zero and what the slot holds.
   int removed = std::max(0, std::min(quantity, s->quantity));
   s->quantity -= removed;
   p->mass_outfit -= removed * s->u.ammo->mass;
   pilot_updateMass(p);
   pilot_calcStats(p);
   return removed;
}

void pilot_fillAmmo(Pilot* p) {
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      const Outfit* o = s->outfit;
      if (o == nullptr)
         continue;
      // Only outfits that define their ammunition are filled. pilot_addAmmo caps each fill at the
      // room left.
      if (outfit_isLauncher(o) && o->u.lau.ammo != nullptr)
         pilot_addAmmo(p, s, o->u.lau.ammo, pilot_maxAmmoO(p, o) - s->quantity);
      else if (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr)
         pilot_addAmmo(p, s, o->u.bay.ammo, pilot_maxAmmoO(p, o) - s->deployed - s->quantity);
   }
}

/*
 * Fighters.
 */

int pilot_dock(Pilot* p, Pilot* target) {
   // p is the fighter and target the carrier; p must be linked to this carrier. Docking also needs
   // p within 0.8 of the carrier's sprite cell width (80 for a width of 100) and a relative speed
   // of at most 25, compared squared as 625.
   if (target->id != p->dockpilot)
      return -1;
   PilotOutfitSlot* dslot = pilot_getDockSlot(p);
   if (dslot == nullptr)
      return -1;
   double w = (target->ship->gfx_space != nullptr) ? target->ship->gfx_space->cell_w : 0.;
   if (vect_dist(&p->solid.pos, &target->solid.pos) > 0.8 * w)
      return -1;
   double rvx = p->solid.vel.x - target->solid.vel.x;
   double rvy = p->solid.vel.y - target->solid.vel.y;
   if (rvx * rvx + rvy * rvy > 625.)
      return -1;

   const Outfit* o = dslot->outfit;
   // The bay place is freed before the fighter is added back, so the cap in pilot_addAmmo has room
   // for it.
   if (o != nullptr && (outfit_isLauncher(o) || outfit_isFighterBay(o))) {
      dslot->deployed--;
      p->dockpilot = 0;
      p->dockslot = -1;
      const Outfit* fighter = outfit_isLauncher(o) ? o->u.lau.ammo : o->u.bay.ammo;
      if (fighter == nullptr || pilot_addAmmo(target, dslot, fighter, 1) != 1)
         return -1;
      // Success needs the fighter's bay escort entry on the carrier. It is erased and the fighter
      // deleted; without it the call returns −1 after the fighter was already added back.
      for (int i = 0; i < array_size(target->escorts); i++) {
         Escort* e = &target->escorts[i];
         if (e->type == ESCORT_TYPE_BAY && e->id == p->id) {
            array_erase(&target->escorts, e, e + 1);
            pilot_delete(p);
            return 0;
         }
      }
      return -1;
   }
   // A dock slot without a launcher or bay still frees the place and clears the link, but counts
   // as a failed dock.
   dslot->deployed--;
   p->dockpilot = 0;
   p->dockslot = -1;
   return -1;
}

void pilot_undeployAll(Pilot* p) {
   // The walk runs backwards, and the size is rechecked each round, so an escort list that shrinks
   // during the walk skips any index now past its end.
   for (int i = array_size(p->escorts) - 1; i >= 0; i--) {
      if (i >= array_size(p->escorts))
         continue;
      Pilot* e = pilot_get(p->escorts[i].id);
      if (e == nullptr || pilot_isFlag(e, PILOT_DEAD) || pilot_isFlag(e, PILOT_DELETE))
         continue;
      // Only escorts still linked to a dock slot are deleted; other escorts stay.
      if (e->dockpilot == 0 || e->dockslot == -1)
         continue;
      if (pilot_getDockSlot(e) != nullptr)
         pilot_delete(e);
   }
}
