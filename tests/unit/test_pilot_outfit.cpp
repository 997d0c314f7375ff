// Pilot outfits: exact statistics, the equipment check and the spaceworthiness
// report with their texts, ammunition and fighter docking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "conf.hpp"
#include "pilot_cargo.hpp"
#include "pilot_test.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "velk.hpp"

namespace {

// Each statistic list that stat builds is recorded here, so that TearDown frees them all once the
// test ends.
struct PilotOutfitTest : PilotFixture {
   std::vector<ShipStatList*> lists;
   void TearDown() override {
      // The recorded lists are freed before the base fixture is torn down.
      for (ShipStatList* l : lists)
         ss_listFree(l);
      PilotFixture::TearDown();
   }
   // A one-node statistic list (double statistics).
   ShipStatList* stat(const char* name, double v) {
      // The braces zero every member that the next two lines leave unset, including any link to a
      // further node, so the result is a single-node list.
      ShipStatList* l = new ShipStatList{};
      l->type = ss_typeFromName(name);
      // The value goes into the union's double member, so this helper suits only statistics read
      // as doubles.
      l->value.d = v;
      lists.push_back(l);
      return l;
   }
};

TEST_F(PilotOutfitTest, CalcStatsOutfitsAndIntrinsic) {
   // The last two arguments act as mass and CPU use: the plate adds 5 t and takes 10 of the CPU.
   Outfit* plate = outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE, 5., 10.);
   plate->stats = stat("armour", 50.);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_LARGE, plate);
   Pilot* p = make(s, id("Beta"));
   p->intrinsic_stats.shield = 30.;
   p->intrinsic_stats.thrust_mod = 2.;
   pilot_calcStats(p);
   // The expectations imply the fixture hull's defaults: armour 150 − 50 = 100, shield 80 − 30
   // intrinsic = 50, CPU 50, mass 100, thrust and speed 200.
   EXPECT_DOUBLE_EQ(p->armour_max, 150.);
   EXPECT_DOUBLE_EQ(p->shield_max, 80.);
   EXPECT_EQ(p->cpu_max, 50);
   // The free CPU is the maximum less the plate's use: 50 − 10 = 40.
   EXPECT_EQ(p->cpu, 40);
   EXPECT_DOUBLE_EQ(p->mass_outfit, 5.);
   EXPECT_DOUBLE_EQ(p->base_mass, 100.);
   // The solid's mass is the hull's base mass plus the outfits' mass: 100 + 5 = 105.
   EXPECT_DOUBLE_EQ(p->solid.mass, 105.);
   EXPECT_DOUBLE_EQ(p->thrust_base, 200.);
   // Thrust is kept scaled by total mass, here 200 × 105, not by base mass alone.
   EXPECT_DOUBLE_EQ(p->thrust, 200. * 105.);
   EXPECT_DOUBLE_EQ(p->speed, 200.);
   EXPECT_DOUBLE_EQ(p->solid.speed_max, 200.);
   // Heat capacity is derived from the base mass of 100, not the 105 t total.
   EXPECT_DOUBLE_EQ(p->heat_C, 490. * 100.);
   // The hull holds 10 t and nothing is loaded, so the whole hold is free.
   EXPECT_EQ(p->cargo_free, 10);
}

TEST_F(PilotOutfitTest, EngineLimitAndSpeedLimit) {
   // 100 t of engine on 200 t: thrust, turn and speed x 1/8.
   Ship* heavy = ship("Heavy", 200.);
   heavy->stats_record.engine_limit = 100.;
   Pilot* p = make(heavy, id("Beta"));
   EXPECT_DOUBLE_EQ(p->thrust, 100. * 200. / 8.);
   EXPECT_DOUBLE_EQ(p->turn, 2. / 8.);
   EXPECT_DOUBLE_EQ(p->speed, 200. / 8.);

   // A script's limit of 100 with too much thrust: speed 50, thrust 150 x mass.
   Ship* fast = ship("Fast");
   fast->thrust = 300.;
   Pilot* q = make(fast, id("Beta"));
   // The flag and the limit are set after make, which already computed stats without them, so
   // pilot_calcStats must run again.
   pilot_setFlag(q, PILOT_SPEED_LIMIT);
   q->speed_limit = 100.;
   pilot_calcStats(q);
   EXPECT_DOUBLE_EQ(q->speed, 50.);
   EXPECT_DOUBLE_EQ(q->thrust, 150. * q->solid.mass);
   // The limit caps speed plus a third of thrust per unit mass: 50 + 150 / 3 = 100.
   EXPECT_DOUBLE_EQ(q->speed + q->thrust / (3. * q->solid.mass), 100.);
}

TEST_F(PilotOutfitTest, CargoInertiaAndCargoSpace) {
   Ship* s = ship("Hull");
   s->stats_record.cargo_inertia = 0.5;
   Pilot* p = make(s, id("Beta"));
   // More than the hold takes, as after a refit that shrank it: added raw, which
   // keeps the hold's running total as every change of it must.
   ASSERT_EQ(pilot_cargoAddRaw(p, nullptr, 20, 0), 20);
   pilot_calcStats(p);
   EXPECT_DOUBLE_EQ(p->mass_cargo, 20.);
   // With cargo_inertia 0.5 the cargo counts at half its mass: 100 + 0.5 × 20 = 110.
   EXPECT_DOUBLE_EQ(p->solid.mass, 110.);
   EXPECT_EQ(p->cargo_free, -10);
   char buf[256];
   // The negative free space is the single fault, so the count is 1 and the text is that one line.
   EXPECT_EQ(pilot_reportSpaceworthy(p, buf, sizeof(buf)), 1);
   EXPECT_STREQ(buf, "!! Insufficient Cargo Space\n");
}

TEST_F(PilotOutfitTest, TwoAfterburners) {
   Outfit* a = outfit("Burner A", OUTFIT_TYPE_AFTERBURNER);
   Outfit* b = outfit("Burner B", OUTFIT_TYPE_AFTERBURNER);
   a->stats = stat("speed", 10.);
   b->stats = stat("speed", 40.);
   a->u.afb.energy = 3.;
   b->u.afb.energy = 5.;
   Ship* s = ship("Hull");
   s->energy_regen = 10.;
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, a);
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, b);
   Pilot* p = make(s, id("Beta"));
   EXPECT_EQ(p->nafterburners, 2);
   // With two afterburners mounted, the pilot's afterburner pointer goes to the one in the later
   // slot.
   EXPECT_EQ(p->afterburner, p->outfits[1]); // the later one
   EXPECT_FALSE(pilot_isFlag(p, PILOT_AFTERBURNER));
   // While none is on, neither burner's speed bonus nor its energy drain is applied.
   EXPECT_DOUBLE_EQ(p->speed_base, 200.);
   EXPECT_DOUBLE_EQ(p->energy_regen, 10.);
   // Only the one that is on counts.
   p->outfits[0]->state = PILOT_OUTFIT_ON;
   pilot_calcStats(p);
   EXPECT_TRUE(pilot_isFlag(p, PILOT_AFTERBURNER));
   // Only burner A is on, so its 10 raises the speed to 210 and its 3 lowers the regeneration to
   // 10 − 3 = 7; B's 40 and 5 stay out.
   EXPECT_DOUBLE_EQ(p->speed_base, 210.);
   EXPECT_DOUBLE_EQ(p->energy_regen, 7.);
   // The pointer stays on the later slot even though only the earlier burner is on.
   EXPECT_EQ(p->afterburner, p->outfits[1]);
   EXPECT_EQ(pilot_rmOutfit(p, p->outfits[1]), 0);
   EXPECT_EQ(p->nafterburners, 1);
   // Once slot 1 is emptied, the pointer falls back to the remaining burner in slot 0.
   EXPECT_EQ(p->afterburner, p->outfits[0]);
   // Removing from the now empty slot returns 1; a null slot returns −1.
   EXPECT_EQ(pilot_rmOutfit(p, p->outfits[1]), 1);
   EXPECT_EQ(pilot_rmOutfit(p, nullptr), -1);
}

TEST_F(PilotOutfitTest, CanEquipReasons) {
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_MEDIUM);
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE);
   ShipOutfitSlot* special = slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE);
   // spid 1 with exclusive set makes this slot accept only outfits carrying that same spid, as the
   // cases below show.
   special->slot.spid = 1;
   special->slot.exclusive = 1;
   Pilot* p = make(s, id("Beta"));
   PilotOutfitSlot* st = p->outfits[0];
   PilotOutfitSlot* ut = p->outfits[1];
   PilotOutfitSlot* ex = p->outfits[2];

   Outfit* util = outfit("Util", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* big = outfit("Big", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   big->slot.size = OUTFIT_SLOT_SIZE_LARGE;
   Outfit* sized0 = outfit("Sizeless", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   sized0->slot.size = OUTFIT_SLOT_SIZE_NA;
   Outfit* own = outfit("Own", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   own->slot.spid = 1;
   Outfit* na = outfit("Ammo", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   Outfit* lim1 = outfit("Lim1", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* lim2 = outfit("Lim2", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   lim1->limit = lim2->limit = "shieldgen";
   Outfit* uni = outfit("Uni", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   uni->properties |= OUTFIT_PROP_UNIQUE;
   // The raw installs skip pilot_canEquip, so the limit-group and unique checks have an installed
   // outfit to find.
   pilot_addOutfitRaw(p, lim1, ut);
   pilot_addOutfitRaw(p, uni, st);

   // A null outfit is accepted. For uni in ex, the fit reason comes back rather than the unique
   // one, so fit is checked before uniqueness.
   struct Case {
      const PilotOutfitSlot* slot;
      const Outfit* o;
      const char* reason; // null: allowed
   } cases[] = {
      {ut, nullptr, nullptr},
      {ex, own, nullptr},
      {ut, own, "Does not fit slot."},       // property outfit in a plain slot
      {ex, util, "Does not fit slot."},      // plain outfit in an exclusive slot
      {st, util, "Does not fit slot."},      // kind
      {st, big, "Does not fit slot."},       // size
      {ut, sized0, "Does not fit slot."},
      {ut, na, "Does not fit slot."},
      {ut, lim2, "Already have an outfit of this type installed"}, // same group, same slot
      {ex, uni, "Does not fit slot."},
      {st, uni, "Can only install unique outfit once."},
   };
   // A null result means the outfit may be equipped; otherwise the returned reason text is
   // compared.
   for (const Case& c : cases) {
      const char* r = pilot_canEquip(p, c.slot, c.o);
      if (c.reason == nullptr)
         EXPECT_EQ(r, nullptr) << (c.o ? c.o->name : "none");
      else
         EXPECT_STREQ(r, c.reason) << c.o->name;
   }
   // Either a null pilot or a null slot gives the same reason.
   EXPECT_STREQ(pilot_canEquip(nullptr, ut, util), "Nothing selected.");
   EXPECT_STREQ(pilot_canEquip(p, nullptr, util), "Nothing selected.");
   // A unique outfit is refused in a slot of another kind too.
   Outfit* uni2 = outfit("Uni2", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   uni2->properties |= OUTFIT_PROP_UNIQUE;
   // uni2 goes into the exclusive slot raw, so the unique refusal below holds for a slot other
   // than the one it occupies.
   pilot_addOutfitRaw(p, uni2, ex);
   EXPECT_STREQ(pilot_canEquip(p, ut, uni2), "Can only install unique outfit once.");
}

TEST_F(PilotOutfitTest, SpaceworthyReport) {
   Ship* s = ship("Hull");
   Pilot* ok = make(s, id("Beta"));
   char buf[512];
   // A clean pilot returns a count of 0 and the single word as its text.
   EXPECT_EQ(pilot_reportSpaceworthy(ok, buf, sizeof(buf)), 0);
   EXPECT_STREQ(buf, "Spaceworthy");
   // With no buffer and a size of 0, only the count is computed.
   EXPECT_EQ(pilot_reportSpaceworthy(ok, nullptr, 0), 0);

   Outfit* hog = outfit("Hog", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY, 1., 80.);
   hog->stats = stat("armour_regen_malus", 5.);
   Ship* t = ship("Core");
   // Both required structure slots are left empty, yet they yield a single report line.
   slot(t, OUTFIT_SLOT_STRUCTURE)->required = 1;
   slot(t, OUTFIT_SLOT_STRUCTURE)->required = 1;
   slot(t, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, hog);
   Pilot* p = make(t, id("Beta"));
   // The three faults are the empty core slots, CPU (80 used against 50) and armour regeneration
   // (the malus of 5 with no regeneration to offset it).
   EXPECT_EQ(pilot_reportSpaceworthy(p, buf, sizeof(buf)), 3);
   EXPECT_STREQ(buf, "!! Not All Core Slots are equipped\n"
                     "!! Insufficient CPU\n"
                     "!! Insufficient Armor Regeneration\n\n");
   // A buffer too small ends in "...".
   char small[20];
   // A short buffer still returns the full count. The text is cut to 19 characters so the
   // terminator fits, and its last three are "...".
   EXPECT_EQ(pilot_reportSpaceworthy(p, small, sizeof(small)), 3);
   EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
   EXPECT_STREQ(small + sizeof(small) - 4, "...");
   EXPECT_EQ(std::strncmp(small, "!! Not All Core", 15), 0);
}

TEST_F(PilotOutfitTest, Ammunition) {
   Outfit* missile = outfit("Missile", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA, 2.);
   Outfit* launcher = outfit("Launcher", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON, 3.);
   launcher->u.lau.ammo = missile;
   // The launcher holds at most 8 missiles.
   launcher->u.lau.amount = 8;
   Outfit* fighter = outfit("Wasp", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   Outfit* bay = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   bay->u.bay.ammo = fighter;
   bay->u.bay.amount = 2;
   Outfit* plate = outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_WEAPON);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, launcher);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, plate);
   slot(s, OUTFIT_SLOT_WEAPON);
   Pilot* p = make(s, id("Beta"));
   PilotOutfitSlot* ls = p->outfits[0];
   EXPECT_EQ(pilot_addAmmo(p, ls, missile, 5), 5);
   // Only 3 more fit after the first 5, so the call returns the amount actually added.
   EXPECT_EQ(pilot_addAmmo(p, ls, missile, 10), 3);
   EXPECT_EQ(ls->quantity, 8);
   // Outfit mass is launcher 3, bay 1, plate 1 and 8 missiles × 2 t = 16, which implies a default
   // outfit mass of 1.
   EXPECT_DOUBLE_EQ(p->mass_outfit, 3. + 1. + 1. + 16.);
   EXPECT_DOUBLE_EQ(p->solid.mass, 100. + 21.);
   // Removal is capped at the 8 held, but the slot keeps its ammunition type afterwards.
   EXPECT_EQ(pilot_rmAmmo(p, ls, 20), 8);
   EXPECT_EQ(ls->u.ammo, missile);
   EXPECT_DOUBLE_EQ(p->solid.mass, 105.);

   // Refusals change nothing.
   warnings();
   EXPECT_EQ(pilot_addAmmo(p, p->outfits[1], missile, 1), 0);
   EXPECT_EQ(pilot_addAmmo(p, ls, fighter, 1), 0);
   EXPECT_EQ(pilot_addAmmo(p, p->outfits[2], missile, 1), 0);
   EXPECT_EQ(pilot_addAmmo(p, p->outfits[3], missile, 1), 0);
   EXPECT_EQ(pilot_addAmmo(p, ls, plate, 1), 0);
   std::string w = warnings();
   for (const char* text : {"Trying to add ammo 'Missile' as fighter bay 'Hive' ammo",
                            "Trying to add fighter 'Wasp' as launcher 'Launcher' ammo",
                            "Trying to add ammo to non-launcher/fighterbay type outfit 'Plate'",
                            "Trying to add ammo to unequipped slot.",
                            "Trying to add non-ammo/fighter type outfit 'Plate' as ammo."})
      EXPECT_NE(w.find(text), std::string::npos) << text << "\n" << w;

   // The fill tops each ammunition slot to its outfit's amount: the launcher back to 8 and the bay
   // to 2.
   pilot_fillAmmo(p);
   EXPECT_EQ(ls->quantity, 8);
   EXPECT_EQ(p->outfits[1]->quantity, 2);
}

TEST_F(PilotOutfitTest, FighterDocks) {
   Outfit* fighter = outfit("Wasp", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   Outfit* bay = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   bay->u.bay.ammo = fighter;
   bay->u.bay.amount = 2;
   Ship* cs = ship("Carrier");
   slot(cs, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   Ship* fs = ship("Wasp", 5.);
   Pilot* carrier = make(cs, id("Beta"));
   pilot_fillAmmo(carrier);
   // One fighter is taken out of the bay before the fighter pilot below is created.
   pilot_rmAmmo(carrier, carrier->outfits[0], 1); // one is out
   PilotFlags f;
   flagsOf(f);
   // The fighter gets the carrier's id and 0 in the last two arguments, which the later deployed
   // counts depend on.
   unsigned int fid = pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, carrier->id, 0);
   Pilot* fp = pilot_get(fid);
   // The escort entry is added by hand; a successful dock must remove it again.
   carrier->escorts = array_create<Escort>();
   Escort& e = array_grow(&carrier->escorts);
   e.id = fid;
   e.type = ESCORT_TYPE_BAY;
   e.ship = "Wasp";

   // Too fast relative to the carrier: stays out.
   vect_cset(&fp->solid.vel, 30., 0.);
   // Docking is refused with −1 while the fighter moves at 30 relative to a carrier at rest.
   EXPECT_EQ(pilot_dock(fp, carrier), -1);
   vect_cset(&fp->solid.vel, 0., 0.);
   EXPECT_EQ(pilot_dock(fp, carrier), 0);
   EXPECT_TRUE(pilot_isFlag(fp, PILOT_DELETE));
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
   // The docked fighter returns to the bay, bringing it back to its amount of 2.
   EXPECT_EQ(carrier->outfits[0]->quantity, 2);
   EXPECT_EQ(array_size(carrier->escorts), 0);

   // Recall: every deployed fighter among the escorts goes; others stay.
   pilot_rmAmmo(carrier, carrier->outfits[0], 2);
   Pilot* f1 = pilot_get(pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, carrier->id, 0));
   Pilot* f2 = pilot_get(pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, carrier->id, 0));
   // plain gets 0 and −1 instead of the carrier's id and 0, so it is not counted as deployed,
   // although it is listed below as a bay escort like the other two.
   Pilot* plain = pilot_get(pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, 0, -1));
   for (Pilot* e : {f1, f2, plain}) {
      Escort& x = array_grow(&carrier->escorts);
      x.id = e->id;
      x.type = ESCORT_TYPE_BAY;
   }
   // Only f1 and f2 count as deployed.
   EXPECT_EQ(carrier->outfits[0]->deployed, 2);
   pilot_undeployAll(carrier);
   EXPECT_TRUE(pilot_isFlag(f1, PILOT_DELETE));
   EXPECT_TRUE(pilot_isFlag(f2, PILOT_DELETE));
   EXPECT_FALSE(pilot_isFlag(plain, PILOT_DELETE));
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
   // Recall removes the escort entries of the fighters it marks, so only plain's entry stays.
   ASSERT_EQ(array_size(carrier->escorts), 1);
   EXPECT_EQ(carrier->escorts[0].id, plain->id);
}

// The player's game speed follows a changed time_mod statistic: the configured
// speed times the statistic, the ship's time constant and the speed the player
// chose; cinematics keep only the chosen speed; an unchanged statistic leaves
// the game speed alone.
TEST_F(PilotOutfitTest, PlayerGameSpeedFollowsTimeMod) {
   // dt_mod is preset to 7 before each run, so a case expecting 7 proves pilot_calcStats left it
   // untouched. The "all four" case gives 2 × 0.5 × 1.5 × 2 = 3.
   struct Case {
      const char* what;
      double conf_dt, ship_time, time_mod, speed;
      bool cinematics, player_pilot;
      double dt_mod; // expected; 7 stands for "left alone"
   } cases[] = {
      {"plain", 1., 1., 0.5, 1., false, true, 0.5},
      {"configured and ship constant", 1.5, 0.8, 0.5, 1., false, true, 1.5 * 0.8 * 0.5},
      {"chosen speed 4", 1., 1., 0.5, 4., false, true, 2.},
      {"all four", 2., 0.5, 1.5, 2., false, true, 2. * 0.5 * 1.5 * 2.},
      {"cinematics: chosen speed alone", 1.5, 0.8, 0.5, 2., true, true, 2.},
      {"unchanged statistic", 1., 1., 1., 2., false, true, 7.},
      {"not the player", 1., 1., 0.5, 2., false, false, 7.},
   };
   // The configuration is saved here and restored after the loop, since every case overwrites
   // dt_mod in it.
   Config saved = conf;
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Ship* s = ship("Hull");
      s->time_mod = c.ship_time;
      // FACTION_PLAYER with a last argument of 1 makes the player's pilot; the other case uses the
      // Beta faction and 0.
      Pilot* p = make(s, c.player_pilot ? FACTION_PLAYER : id("Beta"), 0., 0., c.player_pilot ? 1 : 0);
      // time_mod must start at 1, so a case value other than 1 registers as a change.
      ASSERT_EQ(p->stats.time_mod, 1.);
      conf.dt_mod = c.conf_dt;
      player.speed = c.speed;
      if (c.cinematics)
         player_setFlag(PF_CINEMATICS);
      dt_mod = 7.;
      // The new value goes into the ship's record after make, so only the pilot_calcStats call
      // below sees it change.
      s->stats_record.time_mod = c.time_mod;
      pilot_calcStats(p);
      EXPECT_DOUBLE_EQ(dt_mod, c.dt_mod);
      player_rmFlag(PF_CINEMATICS);
      // All pilots are freed and player.p cleared, so each case starts with a fresh player pilot.
      pilots_free();
      player.p = nullptr;
   }
   conf = saved;
   dt_mod = 1.;
   player = Player{};
}

} // namespace
