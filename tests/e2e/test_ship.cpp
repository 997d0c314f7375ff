// The real program on the default pack: every ship class loads with its graphics
// and no warning from the ship loader, and scripts list the classes with their
// slots.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "array.hpp"
#include "harness.hpp"
#include "object.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "shipstats.hpp"
#include "slots.hpp"
#include "space.hpp"
#include "tech.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

} // namespace

// Checks the run's captured stderr for any ship-loader message fragment, then walks every loaded
// class. Each class must be findable by name, carry its space, engine, target and store graphics,
// have one collision polygon per sprite frame, a comm picture and at least one trail.
TEST(ShipRun, PackShipsLoadWithoutWarnings) {
   ASSERT_TRUE(harness_running());
   std::string err = harness_stderr();
   // Each fragment found in stderr fails on its own, with the whole stderr printed for context.
   for (const char* w : {"[ship", "Ship '", "gfx/ship", "ships/", "Trail type"})
      EXPECT_EQ(err.find(w), std::string::npos) << w << "\n" << err;

   // At least four classes are needed, one for each of the four class names the scripts test below
   // looks for.
   ASSERT_GE(array_size(ship_stack), 4);
   int models = 0;
   for (int i = 0; i < array_size(ship_stack); i++) {
      const Ship& s = ship_stack[i];
      // The lookup must return the very element in ship_stack, so lookup by name and the stack
      // agree.
      EXPECT_EQ(ship_get(s.name.c_str()), &s);
      // This is an assertion because the polygon count below dereferences gfx_space.
      ASSERT_NE(s.gfx_space, nullptr) << s.name;
      EXPECT_NE(s.gfx_engine, nullptr) << s.name;
      EXPECT_NE(s.gfx_target, nullptr) << s.name;
      EXPECT_NE(s.gfx_store, nullptr) << s.name;
      ASSERT_NE(s.polygons, nullptr) << s.name;
      // One polygon per sprite frame: a sheet of sx columns by sy rows holds sx*sy frames, so an 8
      // by 8 sheet needs 64 polygons.
      EXPECT_EQ(array_size(s.polygons), (int)(s.gfx_space->sx * s.gfx_space->sy)) << s.name;
      EXPECT_FALSE(s.gfx_comm.empty()) << s.name;
      EXPECT_EQ(s.gui, "default") << s.name;
      EXPECT_GE(array_size(s.trails), 1) << s.name;
      EXPECT_GT(ship_buyPrice(&s), ship_basePrice(&s)) << s.name; // every class comes armed
      // Only classes with a 3D model have their mesh names checked, and the count after the loop
      // requires at least one such class.
      if (s.model != nullptr) {
         models++;
         bool body = false, engine = false;
         // A mesh named body and one named engine must both appear somewhere in the list, in any
         // order.
         for (int m = 0; m < array_size(s.model->meshes); m++) {
            body = body || s.model->meshes[m].name == "body";
            engine = engine || s.model->meshes[m].name == "engine";
         }
         EXPECT_TRUE(body && engine) << s.name;
      }
   }
   EXPECT_GE(models, 1);
}

// Has a script build one line per class, as "name: type/size[=outfit], ...", then checks that each
// class on the C side appears there with exactly as many entries as its structure, utility and
// weapon slot arrays hold together.
TEST(ShipRun, ScriptsListClassesWithSlots) {
   std::string out;
   // The script's return value lands in out; on failure out holds the error and is printed.
   ASSERT_TRUE(harness_lua(R"(
      local lines = {}
      for _, s in ipairs(ship.getAll()) do
         local slots = {}
         for _, sl in ipairs(s:getSlots()) do
            slots[#slots + 1] = sl.type .. "/" .. sl.size .. (sl.outfit and ("=" .. sl.outfit:nameRaw()) or "")
         end
         lines[#lines + 1] = s:nameRaw() .. ": " .. table.concat(slots, ", ")
      end
      return table.concat(lines, "\n")
   )",
                          &out))
      << out;
   for (int i = 0; i < array_size(ship_stack); i++) {
      const Ship& s = ship_stack[i];
      std::string line = s.name + ": ";
      size_t at = out.find(line);
      ASSERT_NE(at, std::string::npos) << s.name << "\n" << out;
      int n = array_size(s.slots_structure) + array_size(s.slots_utility) + array_size(s.slots_weapon);
      ASSERT_GT(n, 0) << s.name;
      // The text runs from after the "name: " prefix to the end of its line. On the last line find
      // returns npos, so the unsigned length is huge and substr takes everything that is left.
      std::string rest = out.substr(at + line.size(), out.find('\n', at) - at - line.size());
      // Entries are joined by ", ", so the count is the commas plus one, or zero for an empty
      // list: "weapon/small, utility/medium" has one comma and gives two.
      int listed = rest.empty() ? 0 : 1;
      for (char c : rest)
         listed += (c == ',');
      EXPECT_EQ(listed, n) << s.name << ": " << rest;
   }
   // The classes of the pack by name: a fighter, a small, a medium and a large one.
   for (const char* name : {"Wisp: ", "Dart: ", "Drover: ", "Citadel: "})
      EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
}

// Every class leaves the shipyard able to fly as delivered: each core slot kind is
// there, required and filled; every default outfit fits its slot; the defaults'
// CPU fits the ship's CPU plus what its reactor adds; the drives can push the
// fitted hull with full magazines and hangars; no two defaults share a limit group.
TEST(ShipRun, PackShipsAreFitForFlightAsDelivered) {
   ASSERT_TRUE(harness_running());
   std::string out;
   // The script lists every default outfit that its class's fitsSlot rejects, as
   // "name#index=outfit"; an empty result means all of them fit.
   ASSERT_TRUE(harness_lua(R"(
      local bad = {}
      for _, s in ipairs(ship.getAll()) do
         for i, sl in ipairs(s:getSlots()) do
            if sl.outfit and not s:fitsSlot(i, sl.outfit) then
               bad[#bad + 1] = s:nameRaw() .. "#" .. i .. "=" .. sl.outfit:nameRaw()
            end
         end
      end
      return table.concat(bad, " ")
   )",
                          &out))
      << out;
   EXPECT_EQ(out, "") << "defaults that do not fit their slots";

   // The spid of each core slot kind. Every one must turn up among the required slots that hold a
   // default.
   const unsigned int cores[] = {sp_get("core_reactor"), sp_get("core_drive"), sp_get("core_frame")};
   for (int i = 0; i < array_size(ship_stack); i++) {
      const Ship& s = ship_stack[i];
      // A copy of the class's base stats. The defaults' stat mods are added onto it, so the CPU
      // and mass limits below include what the outfits grant.
      ShipStats st = s.stats_record;
      double cpu = 0., mass = s.mass;
      std::set<unsigned int> filledCores;
      std::set<std::string> limits;
      for (const ShipOutfitSlot* slots : {s.slots_structure, s.slots_utility, s.slots_weapon})
         for (int j = 0; j < array_size(slots); j++) {
            const ShipOutfitSlot& sl = slots[j];
            if (sl.required) {
               EXPECT_NE(sl.data, nullptr) << s.name << ": an empty required slot";
            }
            const Outfit* o = sl.data;
            if (o == nullptr)
               continue;
            // Only required slots that hold a default count towards the core kinds, keyed by their
            // slot's spid.
            if (sl.required)
               filledCores.insert(sl.slot.spid);
            if (!o->limit.empty()) {
               // The second member of insert's result is false when the limit group is already in
               // the set, which means two defaults share it.
               EXPECT_TRUE(limits.insert(o->limit).second) << s.name << ": two defaults of limit " << o->limit;
            }
            // Each default's CPU is added by its magnitude, so the total does not depend on the
            // sign used for cpu.
            cpu += std::fabs(o->cpu);
            mass += o->mass;
            // Launchers and bays add a full load: amount times the mass of one ammo. For example,
            // 20 rounds of mass 2 add 40.
            if (outfit_isLauncher(o) && o->u.lau.ammo != nullptr)
               mass += o->u.lau.amount * o->u.lau.ammo->mass;
            if (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr)
               mass += o->u.bay.amount * o->u.bay.ammo->mass;
            if (o->stats != nullptr)
               ss_statsModFromList(&st, o->stats);
         }
      for (unsigned int core : cores)
         EXPECT_TRUE(filledCores.count(core)) << s.name << " lacks a filled " << sp_display(core) << " slot";
      // The CPU available is the base plus the outfits' cpu_max, scaled by cpu_mod and rounded
      // down. For example, 100 plus 20 at 1.05 gives floor(126) = 126.
      EXPECT_LE(cpu, std::floor((s.cpu + st.cpu_max) * st.cpu_mod)) << s.name;
      EXPECT_LE(mass, st.engine_limit * st.engine_limit_rel) << s.name;
      // A license name, when one is set, must resolve to an existing outfit of license type.
      if (!s.license.empty()) {
         const Outfit* lic = outfit_get(s.license.c_str());
         ASSERT_NE(lic, nullptr) << s.name;
         EXPECT_EQ(lic->type, OUTFIT_TYPE_LICENSE) << s.name;
      }
   }
}

// The pack's shipyards sell every class a pilot flies (the carrier's fighter only
// comes with its bay), and each outfitter sells outfits.
TEST(ShipRun, ShipyardsSellThePackShips) {
   ASSERT_TRUE(harness_running());
   std::set<std::string> sold;
   int yards = 0;
   // Every planet with an outfitter is checked, whether or not it also has a shipyard. Only
   // shipyards add to the sold set.
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet& p = planet_stack[i];
      if (planet_hasService(&p, PLANET_SERVICE_OUTFITS)) {
         // The list is an array that the caller frees right after counting it.
         const Outfit** outfits = tech_listOutfits(p.tech);
         EXPECT_GT(array_size(outfits), 0) << p.name;
         array_free(outfits);
      }
      if (!planet_hasService(&p, PLANET_SERVICE_SHIPYARD))
         continue;
      yards++;
      const Ship** ships = tech_listShips(p.tech);
      EXPECT_GT(array_size(ships), 0) << p.name;
      for (int j = 0; j < array_size(ships); j++)
         sold.insert(ships[j]->name);
      array_free(ships);
   }
   EXPECT_GE(yards, 1);
   // Wisp is deliberately not required here.
   for (const char* name : {"Dart", "Drover", "Citadel"})
      EXPECT_TRUE(sold.count(name)) << name << " is sold nowhere";
}

// Pushes a quit event, lets one 16 ms frame handle it and expects exit status 0. The tests above
// need the program running, so this one comes last in the file.
TEST(ShipRun, QuitEndsTheRun) {
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(harness_shutdown(), 0);
}
