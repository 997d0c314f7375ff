// Universe modifications on the universe of tests/data/universe: listing
// "unidiff/", every hunk kind applied and undone back to a snapshot of the
// universe, hunks on one object twice, failed hunks, cleared targets, applying
// twice, and the saved-game section "diffs".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/xmlwriter.h>

#include "economy.hpp"
#include "universe_test.hpp"

namespace {

// Everything a modification may touch, in table order.
std::string snapshot(void) {
   // Precision 12 keeps jump positions and presence values exact enough that a changed value shows
   // up as a changed string.
   std::ostringstream o;
   o.precision(12);
   // Per system: owner and presence, then each jump's target, flags, position, radar modifier,
   // radius, whether a return jump exists, and angle, in table order.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* s = &systems_stack[i];
      o << s->name << " owner " << s->faction << " " << s->owner_presence << "\n jumps";
      for (int j = 0; j < array_size(s->jumps); j++) {
         const JumpPoint* jp = &s->jumps[j];
         o << " " << jp->target->name << "/" << jp->flags << "/" << jp->pos.x << "," << jp->pos.y << "/"
           << jp->rdr_range_mod << "/" << jp->radius << "/" << (jp->return_jump != nullptr) << "/" << jp->angle;
      }
      o << "\n planets";
      for (int j = 0; j < array_size(s->planets); j++)
         o << " " << s->planets[j]->name << "#" << s->planet_ids[j];
      o << "\n presence";
      // Zero presences are dropped and the rest sorted by faction, so an entry that an undo leaves
      // at zero, or leaves in another order, still compares equal.
      std::vector<std::pair<int, double>> pres;
      for (int j = 0; j < array_size(s->presences); j++)
         if (s->presences[j].value != 0.)
            pres.push_back({s->presences[j].faction, s->presences[j].value});
      std::sort(pres.begin(), pres.end());
      for (auto& p : pres)
         o << " " << p.first << "=" << p.second;
      o << "\n";
   }
   // Planets outside any system print "-" as their system.
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet* p = &planet_stack[i];
      const char* in = planet_getSystem(p->name.c_str());
      o << p->name << " faction " << p->faction << " services " << p->services << " in " << (in ? in : "-");
      // Prices are kept only for planets of a system.
      for (int j = 0; in != nullptr && j < array_size(p->commodity_prices); j++)
         o << " " << p->commodity_prices[j].mean;
      o << "\n";
   }
   for (int i = 0; i < array_size(tech_groups); i++) {
      o << "tech " << tech_groups[i].name;
      for (int j = 0; j < array_size(tech_groups[i].items); j++)
         o << " " << tech_itemName(&tech_groups[i].items[j]);
      o << "\n";
   }
   // For each faction, invisibility and then two 0/1 digits (ally, enemy) against every faction
   // including itself, so a one-sided relation also shows.
   for (int i = 0; i < array_size(faction_stack); i++) {
      int f = faction_stack[i]->id;
      o << "faction " << faction_stack[i]->name << " invisible " << faction_isInvisible(f);
      for (int j = 0; j < array_size(faction_stack); j++) {
         int g = faction_stack[j]->id;
         o << " " << areAllies(f, g) << areEnemies(f, g);
      }
      o << "\n";
   }
   return o.str();
}

// Names of the applied diffs in diff_stack order, for checking duplicates and load order.
std::vector<std::string> stackNames(void) {
   std::vector<std::string> out;
   for (int i = 0; i < array_size(diff_stack); i++)
      out.push_back(diff_stack[i].name);
   return out;
}

}  // namespace

using UniDiffTest = UniverseTest;

// Three files from unidiff/ are listed; the broken file is only mentioned in the log, and the
// nameless one is refused with its own message.
TEST_F(UniDiffTest, ListingSkipsUnreadableFilesAndRefusesNamelessOnes) {
   std::vector<std::string> names;
   for (int i = 0; i < array_size(diff_available); i++)
      names.push_back(diff_available[i].name);
   EXPECT_EQ(names, (std::vector<std::string>{"Everything", "Failing", "Twice"}));
   std::string log = log_copyText(stderr);
   EXPECT_NE(log.find("a_broken.xml"), std::string::npos) << log;
   EXPECT_NE(log.find("UniDiff 'unidiff/b_noname.xml' has no name, not listing it."), std::string::npos) << log;
}

TEST_F(UniDiffTest, EveryHunkKindAppliesAndUndoesToTheSnapshot) {
   std::string before = snapshot();
   StarSystem* alpha = sys("Alpha");
   int red = faction("Red"), blue = faction("Blue"), green = faction("Green");
   // The only diff applied sits at diff_stack[0]; on failure its failed hunks are reported with
   // the collected warnings.
   ASSERT_EQ(diff_apply("Everything"), 0);
   EXPECT_EQ(array_size(diff_stack[0].failed), 0) << warnings();

   // Planets: Newport added (in Alpha), Barren removed, markets switched.
   EXPECT_STREQ(planet_getSystem("Newport"), "Alpha");
   EXPECT_EQ(planet_getSystem("Barren"), nullptr);
   EXPECT_TRUE(planet_hasService(planet("Aster"), PLANET_SERVICE_BLACKMARKET));
   EXPECT_FALSE(planet_hasService(planet("Market"), PLANET_SERVICE_BLACKMARKET));
   // Green gains presence in Alpha.
   EXPECT_GT(system_getPresence(alpha, green), 0.);
   // Jumps: Alpha>Beta gone, Alpha>Delta added as written, Gamma>Beta placed automatically.
   EXPECT_EQ(jump_getTarget(sys("Beta"), alpha), nullptr);
   const JumpPoint* ad = jump_getTarget(sys("Delta"), alpha);
   ASSERT_NE(ad, nullptr);
   EXPECT_EQ(ad->flags, (unsigned)(JP_HIDDEN | JP_LONGRANGE));
   EXPECT_EQ(ad->pos.x, 1000.);
   EXPECT_EQ(ad->pos.y, -2000.);
   EXPECT_DOUBLE_EQ(ad->rdr_range_mod, 1.5);
   EXPECT_EQ(ad->radius, 200.);
   EXPECT_EQ(ad->return_jump, nullptr); // Delta has no way back
   const JumpPoint* gb = jump_getTarget(sys("Beta"), sys("Gamma"));
   ASSERT_NE(gb, nullptr);
   // The automatically placed jump carries JP_AUTOPOS, a radar modifier of 0, and lies at distance
   // 5000 from the origin with positive x.
   EXPECT_EQ(gb->flags, (unsigned)(JP_AUTOPOS | JP_EXPRESS));
   EXPECT_DOUBLE_EQ(gb->rdr_range_mod, 0.);
   EXPECT_NEAR(std::hypot(gb->pos.x, gb->pos.y), 5000., 1e-6); // on Gamma's radius
   EXPECT_GT(gb->pos.x, 0.);
   // Tech, owners, visibility, relations.
   EXPECT_TRUE(tech_hasItem(&tech_groups[0], "Gems"));
   EXPECT_FALSE(tech_hasItem(&tech_groups[0], "Ore"));
   EXPECT_EQ(planet("Bluehold")->faction, red);
   EXPECT_FALSE(faction_isInvisible(green));
   EXPECT_TRUE(faction_isInvisible(blue));
   EXPECT_TRUE(areAllies(red, blue) && areAllies(blue, red));
   EXPECT_TRUE(areEnemies(red, green) && areEnemies(green, red));
   EXPECT_FALSE(areAllies(blue, green) || areEnemies(blue, green));
   // The change must show in the snapshot, or the later equality would prove nothing.
   EXPECT_NE(snapshot(), before);

   // Removing the diff empties the stack and restores every snapshotted field.
   ASSERT_EQ(diff_removeDiff(diff_findApplied("Everything")), 0);
   EXPECT_EQ(array_size(diff_stack), 0);
   EXPECT_EQ(snapshot(), before);
}

// "Twice" changes the same objects twice; after removal Aster's faction must be Red again, the
// value from before either hunk.
TEST_F(UniDiffTest, TwoHunksOnOneObjectUndoToTheOriginal) {
   std::string before = snapshot();
   int red = faction("Red"), green = faction("Green");
   ASSERT_EQ(diff_apply("Twice"), 0);
   EXPECT_EQ(planet("Aster")->faction, green);
   EXPECT_FALSE(areAllies(red, green) || areEnemies(red, green));
   EXPECT_NE(jump_getTarget(sys("Beta"), sys("Alpha")), nullptr);
   diff_removeAll();
   EXPECT_EQ(planet("Aster")->faction, red);
   EXPECT_EQ(snapshot(), before);
}

TEST_F(UniDiffTest, FailedHunksAreListedWhileTheRestApplies) {
   std::string before = snapshot();
   // Failed hunks do not make diff_apply fail: it still returns 0.
   ASSERT_EQ(diff_apply("Failing"), 0);
   std::string w = warnings();
   const char* lines[] = {
      "Unidiff 'Failing' failed to apply 6 hunks.", "   [Alpha] asset add: 'Nowhere'", "   [Alpha] asset add: ''",
      "   unknown hunk '0'",  "   [Shop] tech add: ''", "   [Bluehold] asset faction: ''",
      "   [Red] faction set ally: ''",
   };
   // Each expected line is searched from where the previous one was found, so the header and the
   // six hunk lines must appear in this order.
   size_t at = 0;
   for (const char* l : lines) {
      size_t pos = w.find(l, at);
      EXPECT_NE(pos, std::string::npos) << l << "\n" << w;
      if (pos != std::string::npos)
         at = pos;
   }
   // The unknown hunk type is reported in its own warning besides the listed failure.
   EXPECT_NE(w.find("Unidiff 'Failing': Unknown hunk type 'explode' for asset 'Bluehold'."), std::string::npos);
   EXPECT_TRUE(planet_hasService(planet("Aster"), PLANET_SERVICE_BLACKMARKET));
   EXPECT_TRUE(areAllies(faction("Green"), faction("Blue")));
   EXPECT_EQ(planet("Bluehold")->faction, faction("Blue"));
   // Two hunks applied and six failed; removal undoes only the applied ones and still restores the
   // snapshot.
   EXPECT_EQ(array_size(diff_stack[0].applied), 2);
   EXPECT_EQ(array_size(diff_stack[0].failed), 6);
   diff_removeAll();
   EXPECT_EQ(snapshot(), before);
}

TEST_F(UniDiffTest, TargetsAreClearedAfterApplyAndRemove) {
   // Alpha is made the current system so the two targets are set there before apply.
   cur_system = sys("Alpha");
   pilot.nav_planet = 1;
   pilot.nav_hyperspace = 0;
   ASSERT_EQ(diff_apply("Twice"), 0);
   // Both targets are reset to -1 after apply and, set again, after removal.
   EXPECT_EQ(pilot.nav_planet, -1);
   EXPECT_EQ(pilot.nav_hyperspace, -1);
   pilot.nav_planet = 1;
   pilot.nav_hyperspace = 0;
   diff_removeAll();
   EXPECT_EQ(pilot.nav_planet, -1);
   EXPECT_EQ(pilot.nav_hyperspace, -1);
}

TEST_F(UniDiffTest, ApplyingTwiceKeepsOneCopyAndUnknownNamesFail) {
   std::string before = snapshot();
   ASSERT_EQ(diff_apply("Twice"), 0);
   std::string once = snapshot();
   // A second apply of the same name returns 0 but adds no second copy and changes nothing.
   EXPECT_EQ(diff_apply("Twice"), 0);
   EXPECT_EQ(stackNames(), std::vector<std::string>{"Twice"});
   EXPECT_EQ(snapshot(), once);
   // An unknown name returns -1 with a warning and leaves the stack as it was.
   EXPECT_EQ(diff_apply("Nope"), -1);
   EXPECT_NE(warnings().find("UniDiff 'Nope' not found in unidiff/!"), std::string::npos);
   EXPECT_EQ(stackNames(), std::vector<std::string>{"Twice"});
   diff_removeAll();
   EXPECT_EQ(snapshot(), before);
}

TEST_F(UniDiffTest, SavedDiffsAreWrittenAndReadBackInOrder) {
   ASSERT_EQ(diff_apply("Twice"), 0);
   ASSERT_EQ(diff_apply("Failing"), 0);
   // The writer fills an in-memory buffer under a "velk_save" root; diff_save adds the "diffs"
   // section.
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr writer = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(writer, BAD_CAST "velk_save");
   diff_save(writer);
   xmlTextWriterEndElement(writer);
   xmlTextWriterEndDocument(writer);
   xmlFreeTextWriter(writer);
   // The text is copied out before the buffer is freed.
   std::string xml((const char*)buf->content);
   xmlBufferFree(buf);
   EXPECT_NE(xml.find("<diffs><diff>Twice</diff><diff>Failing</diff></diffs>"), std::string::npos) << xml;

   diff_removeAll();
   EXPECT_EQ(array_size(diff_stack), 0);
   // Read back, with an empty entry warned about and skipped.
   xml.replace(xml.find("</diffs>"), 0, "<diff/>");
   xmlDocPtr doc = xmlReadMemory(xml.data(), (int)xml.size(), "save", nullptr, XML_PARSE_NONET);
   ASSERT_NE(doc, nullptr);
   // Earlier warnings are taken and dropped so the search below sees only what loading reports.
   warnings();
   diff_load(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
   // The empty entry is skipped and the two names come back in their saved order.
   EXPECT_EQ(stackNames(), (std::vector<std::string>{"Twice", "Failing"}));
   EXPECT_NE(warnings().find("Expected node \"diff\" to contain the name of a unidiff. Was empty."),
             std::string::npos);
}
