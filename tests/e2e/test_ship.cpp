// The real program on the default pack: every ship class loads with its graphics
// and no warning from the ship loader, and scripts list the classes with their
// slots.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "harness.hpp"
#include "object.hpp"
#include "opengl_tex.hpp"
#include "ship.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

} // namespace

TEST(ShipRun, PackShipsLoadWithoutWarnings) {
   ASSERT_TRUE(harness_running());
   std::string err = harness_stderr();
   for (const char* w : {"[ship", "Ship '", "gfx/ship", "ships/", "Trail type"})
      EXPECT_EQ(err.find(w), std::string::npos) << w << "\n" << err;

   ASSERT_GE(array_size(ship_stack), 4);
   int models = 0;
   for (int i = 0; i < array_size(ship_stack); i++) {
      const Ship& s = ship_stack[i];
      EXPECT_EQ(ship_get(s.name.c_str()), &s);
      ASSERT_NE(s.gfx_space, nullptr) << s.name;
      EXPECT_NE(s.gfx_engine, nullptr) << s.name;
      EXPECT_NE(s.gfx_target, nullptr) << s.name;
      EXPECT_NE(s.gfx_store, nullptr) << s.name;
      ASSERT_NE(s.polygons, nullptr) << s.name;
      EXPECT_EQ(array_size(s.polygons), (int)(s.gfx_space->sx * s.gfx_space->sy)) << s.name;
      EXPECT_FALSE(s.gfx_comm.empty()) << s.name;
      EXPECT_EQ(s.gui, "default") << s.name;
      EXPECT_GE(array_size(s.trails), 1) << s.name;
      EXPECT_GT(ship_buyPrice(&s), ship_basePrice(&s)) << s.name; // every class comes armed
      if (s.model != nullptr) {
         models++;
         bool body = false, engine = false;
         for (int m = 0; m < array_size(s.model->meshes); m++) {
            body = body || s.model->meshes[m].name == "body";
            engine = engine || s.model->meshes[m].name == "engine";
         }
         EXPECT_TRUE(body && engine) << s.name;
      }
   }
   EXPECT_GE(models, 1);
}

TEST(ShipRun, ScriptsListClassesWithSlots) {
   std::string out;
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
      std::string rest = out.substr(at + line.size(), out.find('\n', at) - at - line.size());
      int listed = rest.empty() ? 0 : 1;
      for (char c : rest)
         listed += (c == ',');
      EXPECT_EQ(listed, n) << s.name << ": " << rest;
   }
   // The classes of the pack by name: a fighter, a small, a medium and a large one.
   for (const char* name : {"Wisp: ", "Dart: ", "Drover: ", "Citadel: "})
      EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
}

TEST(ShipRun, QuitEndsTheRun) {
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(harness_shutdown(), 0);
}
