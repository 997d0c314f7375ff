// Pilot tests: ship classes and outfits made in code (no files, no images: one
// sprite frame), the factions of tests/data/pilot, and clean-up of the
// pilot stack.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "array.hpp"
#include "faction_test.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "ship.hpp"
#include "shipstats.hpp"

struct PilotFixture : FactionFixture {
   std::deque<Ship> ships;     // stable addresses
   std::deque<Outfit> outfits;

   void SetUp() override {
      FactionFixture::SetUp();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/pilot", nullptr, 1), 0);
      ASSERT_EQ(factions_load(), 0);
      factions_reset(); // standings start from the data, as in a new game
      player.p = nullptr;
   }
   void TearDown() override {
      pilots_free();
      player.p = nullptr;
      for (Ship& s : ships) {
         array_free(s.slots_structure);
         array_free(s.slots_utility);
         array_free(s.slots_weapon);
         array_free(s.trails);
      }
      ships.clear();
      outfits.clear();
      FactionFixture::TearDown();
   }

   // A ship class with plain values and no slots.
   Ship* ship(const char* name, double mass = 100.) {
      Ship& s = ships.emplace_back();
      s.name = name;
      s.mass = mass;
      s.thrust = 100.;
      s.turn = 2.;
      s.speed = 200.;
      s.cpu = 50.;
      s.cargo = 10.;
      s.armour = 100.;
      s.shield = 50.;
      s.energy = 80.;
      s.fuel = 300.;
      s.rdr_range = 1000.;
      s.time_mod = 1.;
      s.price = 1000;
      ss_statsReset(&s.stats_record);
      return &s;
   }
   // A slot of a kind and size with an optional default outfit.
   ShipOutfitSlot* slot(Ship* s, OutfitSlotType type, OutfitSlotSize size = OUTFIT_SLOT_SIZE_LARGE,
                        const Outfit* def = nullptr) {
      ShipOutfitSlot** arr = (type == OUTFIT_SLOT_STRUCTURE) ? &s->slots_structure
                             : (type == OUTFIT_SLOT_UTILITY) ? &s->slots_utility
                                                             : &s->slots_weapon;
      if (*arr == nullptr)
         *arr = array_create<ShipOutfitSlot>();
      ShipOutfitSlot& ss = array_grow(arr);
      ss.slot.type = type;
      ss.slot.size = size;
      ss.data = def;
      return &ss;
   }
   // An outfit of a type for a slot kind.
   Outfit* outfit(const char* name, OutfitType type, OutfitSlotType slot = OUTFIT_SLOT_UTILITY,
                  double mass = 1., double cpu = 0.) {
      Outfit& o = outfits.emplace_back();
      o.name = name;
      o.type = type;
      o.slot.type = slot;
      o.slot.size = OUTFIT_SLOT_SIZE_SMALL;
      o.mass = mass;
      o.cpu = cpu;
      return &o;
   }

   // A launcher with ammunition of its own of a guidance (OutfitAmmoAI) and a
   // lock-on time.
   Outfit* rack(const char* name, int ai, double lockon) {
      Outfit* ammo = outfit((std::string(name) + " ammunition").c_str(), OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
      ammo->u.amm.ai = ai;
      Outfit* l = outfit(name, OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
      l->u.lau.ammo = ammo;
      l->u.lau.lockon = lockon;
      return l;
   }

   static void flagsOf(PilotFlags f) { std::memset(f, 0, sizeof(PilotFlags)); }

   // A pilot on the stack of a ship class and faction.
   Pilot* make(const Ship* s, int faction, double x = 0., double y = 0., int player_flag = 0) {
      PilotFlags f;
      flagsOf(f);
      f[PILOT_PLAYER] = (unsigned char)player_flag;
      vec2 pos;
      vect_cset(&pos, x, y);
      unsigned int id = pilot_create(s, nullptr, faction, nullptr, 0., &pos, nullptr, f, 0, -1);
      return pilot_get(id);
   }
};
