// Claims: collisions with the active claims (systems, byte-exact strings, an
// empty claim), destroying and rebuilding, and the "claims" element with a
// system that no longer exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/parser.h>

#include "array.hpp"
#include "claim.hpp"
#include "event.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "space.hpp"

namespace {

// Each test gets three systems, Alpha, Beta and Gamma, whose ids equal their index. It routes
// claim_misnGet to the owners vector, so the claims placed there are the mission slots the claim
// code reads. Log text is copied so that warnings can be read back.
struct ClaimTest : ::testing::Test {
   std::vector<Claim*> owners; // what claim_misnGet hands out, by slot
   // claim_misnGet is given a lambda that captures nothing, so it cannot hold this; it reaches the
   // running fixture through this static instead.
   static ClaimTest* current;

   void SetUp() override {
      systems_stack = array_create<StarSystem>();
      for (const char* name : {"Alpha", "Beta", "Gamma"}) {
         StarSystem& s = array_grow(&systems_stack);
         s.name = name;
         // The id is set from the size after growing, so Alpha is 0, Beta 1 and Gamma 2. claimed()
         // relies on this to index systems_stack by id.
         s.id = array_size(systems_stack) - 1;
      }
      claimed_strs.clear();
      current = this;
      // One slot per possible mission, all empty, so the lambda can read any index below
      // MISSION_MAX; an empty slot yields null.
      owners.assign(MISSION_MAX, nullptr);
      claim_misnGet = [](int i) { return current->owners[i]; };
      log_copy(1);
   }
   void TearDown() override {
      claim_misnGet = nullptr;
      // Frees the claims still held. Tests that destroy a claim themselves set its slot to null,
      // so no claim is destroyed twice.
      for (Claim* c : owners)
         if (c != nullptr)
            claim_destroy(c);
      claimed_strs.clear();
      array_free(systems_stack);
      systems_stack = nullptr;
      log_copy(0);
   }
   Claim* make(std::vector<int> systems, std::vector<const char*> strs) {
      Claim* c = claim_create();
      for (int s : systems)
         EXPECT_EQ(claim_addSys(c, s), 0);
      for (const char* s : strs)
         EXPECT_EQ(claim_addStr(c, s), 0);
      return c;
   }
   // Reads the SYSTEM_CLAIMED flag that activation sets and destruction clears, by the index that
   // equals the id.
   bool claimed(int sys) { return sys_isFlag(&systems_stack[sys], SYSTEM_CLAIMED); }
};
ClaimTest* ClaimTest::current = nullptr;

} // namespace

TEST_F(ClaimTest, Collisions) {
   owners[0] = make({1}, {"Harbour Heist", "convoy"});
   // The active claim holds Beta (1) and two strings. Each case below builds an inactive claim and
   // tests it against this one.
   claim_activate(owners[0]);
   struct Case {
      std::vector<int> systems;
      std::vector<const char*> strs;
      int collides;
   } cases[] = {
       {{}, {}, 0},
       {{1}, {}, 1},
       {{0, 2}, {}, 0},
       {{2, 1}, {}, 1},
       {{}, {"convoy"}, 1},
       {{}, {"Convoy"}, 0},  // byte for byte: case matters
       {{}, {"convoy "}, 0},
       {{}, {"harbour heist"}, 0},
       {{0}, {"Harbour Heist"}, 1},
   };
   for (const Case& c : cases) {
      Claim* t = make(c.systems, c.strs);
      // One shared entry is enough: {2, 1} collides through Beta although Gamma is free. Strings
      // match only byte for byte, so "Convoy" and "convoy " miss.
      EXPECT_EQ(claim_test(t), c.collides) << c.systems.size() << " " << c.strs.size();
      claim_destroy(t); // inactive: just freed, the active claim keeps its hold
   }
   // A null claim collides with nothing.
   EXPECT_EQ(claim_test(nullptr), 0);
   EXPECT_TRUE(claimed(1));
   EXPECT_EQ(claimed_strs.size(), 2u);
   EXPECT_EQ(claim_testSys(owners[0], 1), 1);
   EXPECT_EQ(claim_testSys(owners[0], 0), 0);
   // An active claim is never filled further.
   EXPECT_EQ(claim_addSys(owners[0], 2), -1);
   EXPECT_EQ(claim_addStr(owners[0], "more"), -1);
   EXPECT_EQ(owners[0]->systems.size(), 1u);
}

TEST_F(ClaimTest, EmptyClaimHoldsNothing) {
   owners[0] = make({}, {});
   claim_activate(owners[0]);
   // Activation sets the flag even when there is nothing to mark.
   EXPECT_EQ(owners[0]->active, 1);
   for (int i = 0; i < 3; i++)
      EXPECT_FALSE(claimed(i));
   EXPECT_TRUE(claimed_strs.empty());
   Claim* other = make({}, {});
   EXPECT_EQ(claim_test(other), 0);
   claim_destroy(other);
}

TEST_F(ClaimTest, DestroyThenRebuild) {
   owners[0] = make({2}, {"crate"});
   owners[3] = make({2}, {"crate"});
   // Walks the slots through claim_misnGet, so both owners[0] and owners[3] become active.
   claim_activateAll();
   EXPECT_TRUE(claimed(2));
   EXPECT_EQ(claimed_strs.size(), 2u); // one copy per claim
   // Two claims on one system: destroying one clears the mark until the rebuild.
   claim_destroy(owners[0]);
   owners[0] = nullptr;
   // Destroying one active claim clears Gamma's mark although owners[3] still lists Gamma. Its
   // string copy goes too, and one "crate" remains.
   EXPECT_FALSE(claimed(2));
   EXPECT_EQ(claimed_strs, std::vector<std::string>{"crate"});
   claim_activateAll();
   EXPECT_TRUE(claimed(2));
   EXPECT_EQ(claimed_strs, std::vector<std::string>{"crate"});
   claim_destroy(owners[3]);
   owners[3] = nullptr;
   claim_activateAll();
   EXPECT_FALSE(claimed(2));
   EXPECT_TRUE(claimed_strs.empty());
}

TEST_F(ClaimTest, XmlRoundTripSkipsUnknownSystems) {
   // Systems are saved in the order they were added, 2 then 0, giving Gamma before Alpha. The
   // writer escapes "a&b" as a&amp;b.
   Claim* c = make({2, 0}, {"Harbour Heist", "a&b"});
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "claims");
   EXPECT_EQ(claim_xmlSave(w, c), 0);
   // A null claim writes nothing and still succeeds.
   EXPECT_EQ(claim_xmlSave(w, nullptr), 0);
   xmlTextWriterEndElement(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   std::string xml = (const char*)buf->content;
   xmlBufferFree(buf);
   claim_destroy(c);
   EXPECT_NE(xml.find("<claims><sys>Gamma</sys><sys>Alpha</sys><str>Harbour Heist</str><str>a&amp;b</str></claims>"),
             std::string::npos)
       << xml;

   // A system removed since the game was saved.
   size_t at = xml.find("<sys>Alpha</sys>");
   // 16 is the length of "<sys>Alpha</sys>": 5 + 5 + 6 characters.
   xml.replace(at, 16, "<sys>Lost Reach</sys>");
   xmlDocPtr doc = xmlReadMemory(xml.data(), (int)xml.size(), "claims", nullptr, 0);
   ASSERT_NE(doc, nullptr);
   // Only log text written after this point is inspected, so the warning must come from this load.
   size_t before = std::string(log_copyText(stderr)).size();
   owners[0] = claim_xmlLoad(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
   std::string w2 = std::string(log_copyText(stderr)).substr(before);
   EXPECT_NE(w2.find("System Claim trying to load system 'Lost Reach' which doesn't exist"), std::string::npos);
   // The loaded claim comes back active, keeps only Gamma and marks it. It sits in owners[0] so
   // that TearDown frees it.
   EXPECT_EQ(owners[0]->active, 1);
   EXPECT_EQ(owners[0]->systems, std::vector<int>{2});
   EXPECT_EQ(owners[0]->strings, (std::vector<std::string>{"Harbour Heist", "a&b"}));
   EXPECT_TRUE(claimed(2));
   EXPECT_EQ(claimed_strs.size(), 2u);
}
