// The readers every outfit and ship file shares: slot sizes, slot and size names,
// and a weapon's "damage" element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <physfs.h>

#include "collision.hpp"
#include "outfit.hpp"

// Each case checks the returned size and the exact stderr text together. A null pointer gives
// OUTFIT_SLOT_SIZE_NA silently, while an empty or unknown name gives NA plus one warning that
// quotes it. "LARGE", "Large" and "mEdIuM" show that matching ignores case.
TEST(Outfit, SlotSizeNamesInAnyCase) {
   struct Case {
      const char* text;
      OutfitSlotSize size;
      bool warns;
   };
   const Case cases[] = {
      {"large", OUTFIT_SLOT_SIZE_LARGE, false}, {"LARGE", OUTFIT_SLOT_SIZE_LARGE, false},
      {"Large", OUTFIT_SLOT_SIZE_LARGE, false}, {"mEdIuM", OUTFIT_SLOT_SIZE_MEDIUM, false},
      {"small", OUTFIT_SLOT_SIZE_SMALL, false}, {"Huge", OUTFIT_SLOT_SIZE_NA, true},
      {"", OUTFIT_SLOT_SIZE_NA, true},          {nullptr, OUTFIT_SLOT_SIZE_NA, false},
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      // Capture starts just before the call, so err holds only what this one call printed. The
      // null case streams "(null)" because a null char pointer must not be streamed.
      EXPECT_EQ(outfit_toSlotSize(c.text), c.size) << (c.text ? c.text : "(null)");
      std::string err = ::testing::internal::GetCapturedStderr();
      // Every warning case has a non-null text, so it can be joined into the expected message,
      // trailing newline included.
      if (c.warns)
         EXPECT_EQ(err, std::string("Warning: [outfit_toSlotSize] '") + c.text +
                           "' does not match any outfit slot sizes.\n");
      else
         EXPECT_EQ(err, "") << c.text;
   }
}

TEST(Outfit, SlotDisplayNames) {
   // The loops cast plain indices to the enums, so these tables follow the enumerators' numeric
   // order. The last index of each table is expected to print "Unknown".
   const char* kinds[] = {"NULL", "N/A", "Structure", "Utility", "Weapon", "Unknown"};
   for (int i = 0; i < 6; i++) {
      OutfitSlot s;
      s.type = (OutfitSlotType)i;
      EXPECT_STREQ(outfit_slotName(&s), kinds[i]);
   }
   const char* sizes[] = {"N/A", "Small", "Medium", "Large", "Unknown"};
   for (int i = 0; i < 5; i++)
      EXPECT_STREQ(outfit_slotSize((OutfitSlotSize)i), sizes[i]);
   // A slot descriptor is four 32-bit fields.
   EXPECT_EQ(sizeof(OutfitSlot), 16u);
}

namespace {

// SetUp indexes each element of damage.xml by its "case" attribute. loadTypes mounts one
// damage-type pack and loads it. parse then runs outfit_parseDamage on one indexed element against
// whatever types were loaded.
class OutfitDamage : public ::testing::Test {
protected:
   // PhysicsFS must be running before loadTypes mounts into it. TearDown undoes this in reverse,
   // freeing the loaded damage types before PhysicsFS is shut down.
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      doc = xmlReadFile(VELK_TEST_DATA "/outfit/damage.xml", nullptr, XML_PARSE_NONET);
      ASSERT_NE(doc, nullptr);
      for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
         if (n->type != XML_ELEMENT_NODE)
            continue;
         // xmlGetProp returns an owned copy; the map key copies it into a std::string first, so
         // freeing it at once leaves the key intact. A repeated case name keeps the later element.
         xmlChar* name = xmlGetProp(n, (const xmlChar*)"case");
         cases[(const char*)name] = n;
         xmlFree(name);
      }
   }
   void TearDown() override {
      xmlFreeDoc(doc);
      dtype_free();
      PHYSFS_deinit();
   }
   void loadTypes(const char* pack) {
      // The last argument 1 appends the pack to the search path, and dtype_load then reads
      // whatever damage types it holds.
      ASSERT_NE(PHYSFS_mount((std::string(VELK_TEST_DATA "/damagetype/") + pack).c_str(), nullptr, 1), 0);
      ::testing::internal::CaptureStderr();
      // Load warnings are captured and dropped so they never reach the test output.
      dtype_load();
      ::testing::internal::GetCapturedStderr();
   }
   // Parses one case; returns what was warned.
   std::string parse(const char* name, Damage* d) {
      EXPECT_EQ(cases.count(name), 1u) << name;
      ::testing::internal::CaptureStderr();
      // Only the parse is inside the capture, so the returned text is just its warnings.
      outfit_parseDamage(d, cases[name]);
      return ::testing::internal::GetCapturedStderr();
   }
   xmlDocPtr doc = nullptr;
   std::map<std::string, xmlNodePtr> cases;
};

}  // namespace

TEST_F(OutfitDamage, ElementsIntoDamage) {
   loadTypes("good");  // split, normal, split, odd, bare
   struct Case {
      const char* name;
      int type;
      double penetration, damage, disable;
      const char* warning;  // expected in what was warned, or "" for nothing
   };
   const Case cases[] = {
      {"physical only", 1, 0., 10., 0., ""},
      {"everything", 0, 0.5, 7.5, 4., ""},
      {"unknown type", 0, 0., 3., 0., "[outfit_parseDamage] Unknown damage type 'laser'"},
      {"repeated", 1, 0., 2., 0., ""},
      {"unknown child", 1, 0., 1., 0., "[outfit_parseDamage] Damage has unknown node 'heat'"},
      {"empty", 1, 0., 0., 0., ""},
   };
   for (const Case& c : cases) {
      // Every field starts at a non-zero sentinel, so any field the parser leaves untouched shows
      // up as 7 or 9. The "empty" case expects type 1 and three zeros, so parsing resets all of
      // them. Type 1 is the place of "normal" in the "good" pack's list above, as the next test's
      // failed lookup of "normal" bears out.
      Damage d{7, 9., 9., 9.};
      std::string err = parse(c.name, &d);
      EXPECT_EQ(d.type, c.type) << c.name;
      EXPECT_DOUBLE_EQ(d.penetration, c.penetration) << c.name;
      EXPECT_DOUBLE_EQ(d.damage, c.damage) << c.name;
      EXPECT_DOUBLE_EQ(d.disable, c.disable) << c.name;
      // An empty warning means the case must print nothing. Otherwise a substring is searched for,
      // so the "Warning: " prefix and the newline need not be spelled out.
      if (c.warning[0] == '\0')
         EXPECT_EQ(err, "") << c.name;
      else
         EXPECT_NE(err.find(c.warning), std::string::npos) << c.name << ": " << err;
   }
}

// Without a "normal" type the parser still reads the amount of 10 but leaves type -1, and
// dtype_calcDamage then yields no damage at all.
TEST_F(OutfitDamage, PackWithoutNormalGivesNoTypeAndNoDamage) {
   loadTypes("nonormal");
   Damage d;
   std::string err = parse("physical only", &d);
   EXPECT_EQ(err, "Warning: [dtype_get] Damage type 'normal' not found in stack.\n");
   EXPECT_EQ(d.type, -1);
   EXPECT_EQ(d.damage, 10.);
   // The outputs start as NaN, which never compares equal to 0, so each must be written to pass.
   double sh = NAN, ar = NAN, kb = NAN;
   ::testing::internal::CaptureStderr();
   dtype_calcDamage(&sh, &ar, 1., &kb, &d, nullptr);
   ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(sh, 0.);
   EXPECT_EQ(ar, 0.);
   EXPECT_EQ(kb, 0.);
}

// The expected order shows the comparator's rules. Weapons come first, then utility, structure and
// slotless outfits. Among the small bolts the dearer one leads, and equal prices fall back to the
// name. The large, cheap booster precedes the small, dear one, so size outranks price. The active
// modification precedes the passive one despite being cheaper.
TEST(Outfit, CompareTechOrdersShops) {
   struct Spec {
      const char* name;
      OutfitType type;
      OutfitSlotType slot;
      OutfitSlotSize size;
      int64_t price;
      const char* typename_;
      int active;
   };
   // Listed in the expected order.
   const Spec specs[] = {
      {"Gun Dear", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 200, "", 0},
      {"Gun A", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 100, "", 0},
      {"Gun B", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 100, "", 0},
      {"Gun Named", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, 999, "Blaster", 0},
      {"Beam", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 100, "", 0},
      {"Booster Big", OUTFIT_TYPE_AFTERBURNER, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, 1, "", 0},
      {"Booster Small", OUTFIT_TYPE_AFTERBURNER, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL, 1000, "", 0},
      {"Mod Active", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_SMALL, 1, "", 1},
      {"Mod Passive", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_SMALL, 1000, "", 0},
      {"A Map", OUTFIT_TYPE_MAP, OUTFIT_SLOT_NA, OUTFIT_SLOT_SIZE_NA, 5, "", 0},
      {"A License", OUTFIT_TYPE_LICENSE, OUTFIT_SLOT_NA, OUTFIT_SLOT_SIZE_NA, 100000, "", 0},
   };
   const int n = sizeof(specs) / sizeof(specs[0]);
   // The vector is sized once, before any pointer is taken, so the addresses pushed into list
   // never move.
   std::vector<Outfit> outfits(n);
   std::vector<const Outfit*> list;
   for (int i = 0; i < n; i++) {
      Outfit& o = outfits[i];
      o.name = specs[i].name;
      o.type = specs[i].type;
      o.slot.type = specs[i].slot;
      o.slot.size = specs[i].size;
      o.price = specs[i].price;
      o.typename_ = specs[i].typename_;
      o.u.mod.active = specs[i].active;
   }
   // Sorted from the reverse order, so nothing is right by accident.
   for (int i = n - 1; i >= 0; i--)
      list.push_back(&outfits[i]);
   // qsort passes pointers to the array's elements, so outfit_compareTech receives two const
   // Outfit** values.
   qsort(list.data(), list.size(), sizeof(const Outfit*), outfit_compareTech);
   for (int i = 0; i < n; i++)
      EXPECT_EQ(list[i]->name, specs[i].name) << i;
}

// Every projectile sheet of the default pack agrees with its polygon file: one
// polygon per cell, and every pixel of a cell opaque enough to count for collisions
// (alpha above a tenth) inside its polygon or within one unit of it (polygons are
// in game units from the cell's centre, y upward).
TEST(OutfitGraphics, PackProjectilePixelsLieInTheirCellPolygons) {
   namespace fs = std::filesystem;
   const std::string dir = std::string(VELK_SOURCE_DAT) + "/gfx/outfit/";
   int sheets = 0;
   // Only .webp sheets are checked. Each one's polygons are read from space_polygon under the full
   // file name plus ".xml", so "a.webp" pairs with "a.webp.xml".
   for (const auto& e : fs::directory_iterator(dir + "space")) {
      if (e.path().extension() != ".webp")
         continue;
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      sheets++;
      std::vector<CollisionPolygon> polys;
      xmlDocPtr doc = xmlReadFile((dir + "space_polygon/" + name + ".xml").c_str(), nullptr, XML_PARSE_NONET);
      ASSERT_NE(doc, nullptr);
      for (xmlNodePtr p = xmlDocGetRootElement(doc)->children; p; p = p->next) {
         if (p->type != XML_ELEMENT_NODE || xmlStrcmp(p->name, BAD_CAST "polygon") != 0)
            continue;
         CollisionPolygon poly;
         EXPECT_EQ(LoadPolygon(&poly, p), 0);
         polys.push_back(std::move(poly));
      }
      xmlFreeDoc(doc);
      // The cell grid is square. 36 polygons give grid 6; 35 also round to 6, but then fail the
      // check that grid squared equals the count.
      int grid = (int)std::lround(std::sqrt((double)polys.size()));
      ASSERT_GT(grid, 0);
      ASSERT_EQ((size_t)(grid * grid), polys.size());

      SDL_Surface* raw = IMG_Load(e.path().c_str());
      ASSERT_NE(raw, nullptr) << IMG_GetError();
      // RGBA32 lays each pixel out as R, G, B, A bytes in memory on any byte order, which is why
      // px[3] below is alpha.
      SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
      ASSERT_NE(img, nullptr);
      // Integer division leaves any pixels past grid times the cell size, on the right or bottom,
      // unchecked. outside counts misses for this sheet only.
      int cw = img->w / grid, ch = img->h / grid, outside = 0;
      for (int k = 0; k < grid * grid; k++) {
         const CollisionPolygon& poly = polys[k];
         // Cells run row by row: with grid 6, k = 7 is column 1 of row 1.
         int c0 = (k % grid) * cw, r0 = (k / grid) * ch;
         for (int j = 0; j < ch; j++)
            for (int i = 0; i < cw; i++) {
               // Rows are stepped by pitch, which can exceed the width times 4.
               const Uint8* px = static_cast<const Uint8*>(img->pixels) + (r0 + j) * img->pitch + (c0 + i) * 4;
               if (px[3] <= 25) // the collision bitmap ignores fainter glow
                  continue;
               // Pixel centres are taken from the cell centre with y flipped. In a 32-pixel cell,
               // pixel 0 of row 0 sits at x = -15.5, y = 15.5.
               double x = i + 0.5 - cw / 2., y = ch / 2. - (j + 0.5);
               if (pointInPolygon(&poly, 0., 0., (float)x, (float)y))
                  continue;
               double best = INFINITY;
               // Each edge runs from vertex m to m+1, wrapping to close the polygon. The pixel is
               // projected onto it with t clamped to the segment, and a zero-length edge uses its
               // vertex.
               for (int m = 0; m < poly.npt; m++) {
                  double ax = poly.x[m], ay = poly.y[m];
                  double bx = poly.x[(m + 1) % poly.npt], by = poly.y[(m + 1) % poly.npt];
                  double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
                  double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0., 1.) : 0.;
                  best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
               }
               // The short-circuit makes outside count only pixels more than one unit out, yet at
               // most five are reported; the total shows in the check below.
               if (best > 1. && outside++ < 5)
                  ADD_FAILURE() << "cell " << k << ": pixel " << i << "," << j << " outside its polygon";
            }
      }
      SDL_FreeSurface(img);
      EXPECT_EQ(outside, 0);
   }
   // This keeps a wrong or empty directory from passing with nothing checked.
   EXPECT_GT(sheets, 0);
}
