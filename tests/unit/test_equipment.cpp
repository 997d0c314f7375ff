// The equipment tab's logic on fixture ships made in code: the statistics
// summary, the ship panel's colours and markers, the slot widget's layout and
// hit tests, fitting and removing outfits, auto-equip, the fit hints and the
// weapon-set editing of the slot widget.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "equipment.hpp"
#include "info.hpp"
#include "pilot_test.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "slots.hpp"

namespace {

struct EquipmentTest : PilotFixture {
   void SetUp() override {
      PilotFixture::SetUp();
      eq_wgt = SlotWidgetState{};
   }
   void TearDown() override {
      eq_wgt = SlotWidgetState{};
      array_free(player_outfits);
      player_outfits = nullptr;
      PilotFixture::TearDown();
   }
   std::string stats(const Pilot* p, int* n = nullptr) {
      char buf[2048];
      int r = equipment_shipStats(buf, sizeof(buf), p);
      if (n != nullptr)
         *n = r;
      return buf;
   }
   // A pilot whose statistics are all neutral, with one empty weapon slot.
   Pilot* bare() {
      Ship* s = ship("Hull");
      slot(s, OUTFIT_SLOT_WEAPON);
      Pilot* p = make(s, id("Beta"));
      ss_statsReset(&p->stats);
      return p;
   }
   int owned(const Outfit* o) { return player_outfitOwned(o); }
};

TEST_F(EquipmentTest, ShipStatsSummary) {
   // Nothing to say: an empty text and 0.
   Pilot* p = bare();
   int n = -1;
   EXPECT_EQ(stats(p, &n), "");
   EXPECT_EQ(n, 0);

   // A flag alone is one line with no break before it.
   p->stats.misc_reverse_thrust = 1;
   EXPECT_EQ(stats(p, &n), "#GReverse Thrusters#0");
   EXPECT_EQ(n, (int)strlen("#GReverse Thrusters#0"));
   p->stats.misc_reverse_thrust = 0;

   // Weapon totals: (damage, energy) per second for each kind of weapon.
   Outfit* bolt = outfit("Bolt", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   bolt->u.blt.delay = 0.5;
   bolt->u.blt.dmg.damage = 10.;
   bolt->u.blt.energy = 2.;
   Outfit* beam = outfit("Beam", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON);
   beam->u.bem.delay = 3.;
   beam->u.bem.duration = 1.;
   beam->u.bem.dmg.damage = 40.;
   beam->u.bem.energy = 8.;
   Outfit* ammo = outfit("Dart", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   ammo->u.amm.dmg.damage = 30.;
   Outfit* launcher = outfit("Rack", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
   launcher->u.lau.delay = 2.;
   launcher->u.lau.ammo = ammo;
   Outfit* drain = outfit("Drain", OUTFIT_TYPE_TURRET_BOLT, OUTFIT_SLOT_WEAPON);
   drain->u.blt.delay = 1.;
   drain->u.blt.dmg.damage = 5.;
   drain->u.blt.energy = -4.; // gives energy back: counts as none

   struct Case {
      const Outfit* o;
      double fwd_firerate, launch_rate;
      const char* text;
   } cases[] = {
      // 1.5 / 0.5 s = 3 shots a second.
      {bolt, 1.5, 1., "30.0 GW Weapon Damage\n6.0 GW Weapon Energy\n#G+50% Fire Rate (Forward)#0"},
      // Duty 1 / (3 + 1).
      {beam, 1., 1., "10.0 GW Weapon Damage\n2.0 GW Weapon Energy"},
      // Through the ammunition, 2 × (1 / 2 s) × 30.
      {launcher, 1., 2., "30.0 GW Weapon Damage\n0.0 GW Weapon Energy\n#G+100% Fire Rate (Launcher)#0"},
      {drain, 1., 1., "5.0 GW Weapon Damage\n0.0 GW Weapon Energy"},
   };
   for (const Case& c : cases) {
      p->outfits[0]->outfit = c.o;
      p->stats.fwd_firerate = c.fwd_firerate;
      p->stats.launch_rate = c.launch_rate;
      EXPECT_EQ(stats(p), c.text) << c.o->name;
   }
   p->outfits[0]->outfit = nullptr;

   // Statistics follow the weapons line by line, in table order, each coloured
   // by whether it is better; a summary-less statistic is left out.
   ss_statsReset(&p->stats);
   p->stats.fwd_damage = 1.2;
   p->stats.jump_distance = -0.5;
   p->stats.speed_mod = 2.; // shown by the panel, not here
   std::string s = stats(p);
   EXPECT_EQ(s.find('\n'), s.rfind('\n')) << s;
   EXPECT_EQ(s.rfind("#G+20% Damage (Forward)#0", 0), 0u) << s;
   EXPECT_NE(s.find("\n#B* "), std::string::npos) << s;

   // A small buffer is never overrun and always terminated.
   char tiny[8];
   int w = equipment_shipStats(tiny, sizeof(tiny), p);
   EXPECT_LT(w, (int)sizeof(tiny));
   EXPECT_EQ(strlen(tiny), (size_t)w);
}

TEST_F(EquipmentTest, ShipPanelColoursAndMarkers) {
   Ship* s = ship("Hull");
   s->energy_regen = 2.; // above the least that counts as valid
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   player.p = p;
   char buf[4096];
   auto line = [&](const char* label) {
      equipment_shipPanel(buf, sizeof(buf), p);
      std::string t = buf;
      size_t a = t.find(label);
      return a == std::string::npos ? std::string("<none>") : t.substr(a, t.find('\n', a) - a);
   };
   // A bare class: every characteristic in the base colour.
   equipment_shipPanel(buf, sizeof(buf), p);
   std::string all = buf;
   std::string figures = all.substr(all.find("#nMass:"), all.find("#nShip Status:") - all.find("#nMass:"));
   EXPECT_EQ(figures.find("#G"), std::string::npos) << figures;
   EXPECT_EQ(figures.find("#B"), std::string::npos) << figures;
   EXPECT_EQ(figures.find("#D"), std::string::npos) << figures;

   // Too slow: red with "!! ".
   p->speed = 0.5;
   EXPECT_NE(line("#nSpeed:").find("#D!! 0#0"), std::string::npos) << line("#nSpeed:");
   pilot_calcStats(p);
   // A lower time constant is better: blue; a higher one yellow with "* ".
   p->stats.time_mod = 0.5;
   EXPECT_NE(line("#nTime Constant:").find("#G50%"), std::string::npos) << line("#nTime Constant:");
   p->stats.time_mod = 2.;
   EXPECT_NE(line("#nTime Constant:").find("#B* 200%"), std::string::npos) << line("#nTime Constant:");
   p->stats.time_mod = 1.;

   // A mass of 0 never shows "nan" or "inf".
   p->solid.mass = 0.;
   s->mass = 0.;
   equipment_shipPanel(buf, sizeof(buf), p);
   std::string t = buf;
   EXPECT_EQ(t.find("nan"), std::string::npos) << t;
   EXPECT_EQ(t.find("inf"), std::string::npos) << t;
   EXPECT_NE(line("#nAcceleration:").find("#D!! 0#0"), std::string::npos) << line("#nAcceleration:");
   player.p = nullptr;
}

TEST_F(EquipmentTest, SlotLayoutAndHitTests) {
   Ship* s = ship("Hull");
   for (int i = 0; i < 3; i++)
      slot(s, OUTFIT_SLOT_WEAPON);
   slot(s, OUTFIT_SLOT_UTILITY);
   slot(s, OUTFIT_SLOT_STRUCTURE);
   slot(s, OUTFIT_SLOT_STRUCTURE);
   Pilot* p = make(s, id("Beta"));
   // 180 × 300: columns of 60, rows of 100, so boxes of 40 from x 10.
   SlotLayout l = equipment_slotLayout(p, 0., 0., 180., 300.);
   EXPECT_DOUBLE_EQ(l.box, 40.);
   EXPECT_DOUBLE_EQ(l.x0, 10.);
   EXPECT_DOUBLE_EQ(l.top, 250.);
   // 300 × 120: columns of 100, rows of 40, so boxes of 20 centred in each column.
   l = equipment_slotLayout(p, 0., 0., 300., 120.);
   EXPECT_DOUBLE_EQ(l.box, 20.);
   EXPECT_DOUBLE_EQ(l.x0, 40.);
   EXPECT_DOUBLE_EQ(l.top, 90.);

   struct Hit {
      double x, y;
      int slot;
   } hits[] = {
      {30., 270., 0},   // first weapon
      {1., 270., 0},    // within the 10-pixel margin left of it
      {30., 200., 1},   // second weapon
      {30., 140., 2},   // third weapon
      {30., 60., -1},   // below the last box and its margin
      {90., 270., 3},   // the utility slot
      {90., 200., -1},  // below the only utility slot
      {150., 270., 4},  // structure slots
      {150., 200., 5},
      {185., 270., -1}, // right of every column
   };
   for (const Hit& h : hits)
      EXPECT_EQ(equipment_slotAt(p, 0., 0., 180., 300., h.x, h.y), h.slot) << h.x << "," << h.y;
   EXPECT_EQ(equipment_slotByIndex(p, 3), &p->outfit_utility[0]);
   EXPECT_EQ(equipment_slotByIndex(p, 5), &p->outfit_structure[1]);
   EXPECT_EQ(equipment_slotByIndex(p, 6), nullptr);
}

TEST_F(EquipmentTest, FitTable) {
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_MEDIUM);                          // 0
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL);                          // 1
   ShipOutfitSlot* typed = slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE);  // 2
   typed->slot.spid = 1;
   typed->slot.exclusive = 1;
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE);                          // 3
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   eq_wgt.selected = p;

   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Outfit* bigGun = outfit("Big Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   bigGun->slot.size = OUTFIT_SLOT_SIZE_LARGE;
   Outfit* box = outfit("Box", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* core = outfit("Core", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   core->slot.spid = 1;
   Outfit* sized0 = outfit("Shapeless", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   sized0->slot.size = OUTFIT_SLOT_SIZE_NA;
   Outfit* lim1 = outfit("Scoop A", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* lim2 = outfit("Scoop B", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   lim1->limit = lim2->limit = "scoop";
   Outfit* uniq = outfit("Crest", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   uniq->properties |= OUTFIT_PROP_UNIQUE;

   struct Case {
      const Outfit* o;
      int slot;
      int fits;
   } cases[] = {
      {gun, 0, 1},    {gun, 1, 0},    // slot type
      {bigGun, 0, 0},                 // larger than the slot
      {sized0, 3, 0},                 // no size
      {box, 2, 0},    {box, 3, 1},    // an exclusive typed slot takes only its own
      {core, 2, 1},   {core, 3, 0},   // a typed outfit only its own slot
   };
   for (const Case& c : cases) {
      player_addOutfit(c.o, 1);
      eq_wgt.outfit = c.o;
      PilotOutfitSlot* ps = equipment_slotByIndex(p, c.slot);
      equipment_swapSlot(0, p, ps);
      EXPECT_EQ(ps->outfit == c.o, c.fits == 1) << c.o->name << " in slot " << c.slot;
      EXPECT_EQ(owned(c.o), c.fits ? 0 : 1) << c.o->name;
      if (ps->outfit != nullptr)
         equipment_swapSlot(0, p, ps); // back to the inventory
      EXPECT_EQ(owned(c.o), 1);
      player_rmOutfit(c.o, 1);
   }

   // The limit group: a second outfit of the group is refused, with the yellow hint.
   player_addOutfit(lim1, 1);
   player_addOutfit(lim2, 1);
   eq_wgt.outfit = lim1;
   equipment_swapSlot(0, p, p->outfit_utility + 0);
   ASSERT_EQ(p->outfit_utility[0].outfit, lim1);
   eq_wgt.outfit = lim2;
   eq_wgt.canmodify = 1;
   eq_wgt.mouseover = 3; // the last utility slot
   int yellow = 0;
   EXPECT_STREQ(equipment_slotHint(&eq_wgt, &yellow), "Already have an outfit of this type installed");
   EXPECT_EQ(yellow, 1);
   equipment_swapSlot(0, p, p->outfit_utility + 2);
   EXPECT_EQ(p->outfit_utility[2].outfit, nullptr);
   EXPECT_EQ(owned(lim2), 1);
   eq_wgt.mouseover = 1;
   EXPECT_STREQ(equipment_slotHint(&eq_wgt, &yellow), "Right click to remove");
   EXPECT_EQ(yellow, 0);
   // Auto-equip replaces the outfit of the same group.
   equipment_rightClickOutfits(0, nullptr);
   EXPECT_EQ(p->outfit_utility[0].outfit, lim2);
   EXPECT_EQ(owned(lim1), 1);
   EXPECT_EQ(owned(lim2), 0);
   equipment_swapSlot(0, p, p->outfit_utility + 0);

   // A unique outfit stays listed once fitted and is not doubled when removed.
   player_addOutfit(uniq, 1);
   eq_wgt.outfit = uniq;
   equipment_swapSlot(0, p, p->outfit_utility + 2);
   EXPECT_EQ(p->outfit_utility[2].outfit, uniq);
   EXPECT_EQ(owned(uniq), 1);
   equipment_swapSlot(0, p, p->outfit_utility + 2);
   EXPECT_EQ(p->outfit_utility[2].outfit, nullptr);
   EXPECT_EQ(owned(uniq), 1);
}

TEST_F(EquipmentTest, RemovalTakesAmmunitionAndRecallsFighters) {
   Outfit* dart = outfit("Dart", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   Outfit* rack = outfit("Rack", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
   rack->u.lau.ammo = dart;
   rack->u.lau.amount = 6;
   Outfit* wasp = outfit("Wasp", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   Outfit* hive = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   hive->u.bay.ammo = wasp;
   hive->u.bay.amount = 2;
   Ship* s = ship("Carrier");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, rack);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, hive);
   Ship* fs = ship("Wasp", 5.);
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   eq_wgt.selected = p;
   pilot_fillAmmo(p);
   ASSERT_EQ(p->outfits[0]->quantity, 6);
   PilotOutfitSlot* bay = p->outfits[1];
   pilot_rmAmmo(p, bay, 1); // one fighter is out
   PilotFlags f;
   flagsOf(f);
   Pilot* out = pilot_get(pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, p->id, bay->id));
   p->escorts = array_create<Escort>();
   Escort& e = array_grow(&p->escorts);
   e.id = out->id;
   e.type = ESCORT_TYPE_BAY;

   equipment_swapSlot(0, p, p->outfits[0]);
   EXPECT_EQ(p->outfits[0]->outfit, nullptr);
   EXPECT_EQ(p->outfits[0]->quantity, 0);
   EXPECT_EQ(owned(rack), 1);
   EXPECT_EQ(owned(dart), 0); // the ammunition is not kept

   equipment_swapSlot(0, p, bay);
   EXPECT_EQ(bay->outfit, nullptr);
   EXPECT_TRUE(pilot_isFlag(out, PILOT_DELETE));
   EXPECT_EQ(owned(hive), 1);
}

TEST_F(EquipmentTest, AutoEquipPicksTheSlot) {
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE);
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL);
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_MEDIUM);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL);
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   eq_wgt.selected = p;
   Outfit* box = outfit("Box", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Outfit* gun2 = outfit("Gun Two", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Outfit* map = outfit("Dart", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   player_addOutfit(box, 3);
   player_addOutfit(gun, 1);
   player_addOutfit(gun2, 1);
   player_addOutfit(map, 1);

   // The smallest empty compatible slot, then the next smallest.
   eq_wgt.outfit = box;
   equipment_rightClickOutfits(0, nullptr);
   EXPECT_EQ(p->outfit_utility[1].outfit, box);
   eq_wgt.outfit = box;
   equipment_rightClickOutfits(0, nullptr);
   EXPECT_EQ(p->outfit_utility[2].outfit, box);
   // The only compatible slot is emptied first.
   eq_wgt.outfit = gun;
   equipment_rightClickOutfits(0, nullptr);
   eq_wgt.outfit = gun2;
   equipment_rightClickOutfits(0, nullptr);
   EXPECT_EQ(p->outfit_weapon[0].outfit, gun2);
   EXPECT_EQ(owned(gun), 1);
   // An outfit without a slot is never fitted.
   eq_wgt.outfit = map;
   equipment_rightClickOutfits(0, nullptr);
   EXPECT_EQ(owned(map), 1);
}

TEST_F(EquipmentTest, WeaponSetClicks) {
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   gun->u.blt.delay = 1.;
   gun->u.blt.speed = 100.;
   gun->u.blt.range = 500.;
   Outfit* shieldBoost = outfit("Booster", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   shieldBoost->u.mod.active = 1;
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, shieldBoost);
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   SlotWidgetState w;
   w.selected = p;
   w.weapons = 4;
   p->autoweap = 1;
   PilotWeaponSet* ws = &p->weapon_sets[4];
   auto level = [&](int slot) {
      for (int i = 0; i < array_size(ws->slots); i++)
         if (ws->slots[i].slot == equipment_slotByIndex(p, slot))
            return ws->slots[i].level;
      return -2;
   };
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      pilot_weapSetRmSlot(p, i, OUTFIT_SLOT_WEAPON);
      pilot_weapSetRmSlot(p, i, OUTFIT_SLOT_UTILITY);
   }
   ws->type = WEAPSET_TYPE_CHANGE;

   // Left adds as primary, right as secondary; the same button again removes.
   EXPECT_EQ(equipment_weapSetClick(&w, 0, SDL_BUTTON_LEFT), 1);
   EXPECT_EQ(level(0), 0);
   EXPECT_EQ(p->autoweap, 0);
   EXPECT_EQ(equipment_slotByIndex(p, 0)->weapset, 4);
   equipment_weapSetClick(&w, 1, SDL_BUTTON_RIGHT);
   EXPECT_EQ(level(1), 1);
   equipment_weapSetClick(&w, 0, SDL_BUTTON_RIGHT);
   EXPECT_EQ(level(0), 1);
   equipment_weapSetClick(&w, 0, SDL_BUTTON_RIGHT);
   EXPECT_EQ(level(0), -2);
   EXPECT_EQ(equipment_weapSetClick(&w, 0, SDL_BUTTON_MIDDLE), 0);
   EXPECT_EQ(level(0), -2);

   // A utility slot clears the weapons and makes a toggle set.
   equipment_weapSetClick(&w, 2, SDL_BUTTON_RIGHT);
   EXPECT_EQ(ws->type, WEAPSET_TYPE_ACTIVE);
   EXPECT_EQ(level(1), -2);
   EXPECT_EQ(level(2), 0);
   // A weapon turns it back into a switched set without the utility.
   equipment_weapSetClick(&w, 0, SDL_BUTTON_RIGHT);
   EXPECT_EQ(ws->type, WEAPSET_TYPE_CHANGE);
   EXPECT_EQ(level(2), -2);
   EXPECT_EQ(level(0), 1);
   // An instant set holds everything at level 0, and any click on a member removes it.
   ws->type = WEAPSET_TYPE_WEAPON;
   equipment_weapSetClick(&w, 1, SDL_BUTTON_RIGHT);
   EXPECT_EQ(level(0), 0);
   EXPECT_EQ(level(1), 0);
   equipment_weapSetClick(&w, 1, SDL_BUTTON_LEFT);
   EXPECT_EQ(level(1), -2);

   // On the active set the slots' current levels follow.
   p->active_set = 4;
   equipment_weapSetClick(&w, 1, SDL_BUTTON_LEFT);
   EXPECT_EQ(equipment_slotByIndex(p, 1)->level, 0);
}

} // namespace

TEST(InfoRange, JumpsTextTable) {
   struct Case {
      double fuel, per_jump;
      const char* text;
   } cases[] = {{300., 0., "∞ jumps"}, {100., 100., "1 jump"}, {199., 100., "1 jump"},
                {300., 100., "3 jumps"}, {50., 100., "0 jumps"}};
   for (const Case& c : cases) {
      char buf[64];
      EXPECT_STREQ(info_rangeText(buf, sizeof(buf), c.fuel, c.per_jump), c.text) << c.fuel << "/" << c.per_jump;
   }
}
