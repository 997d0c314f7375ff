// Commodity prices: the four passes over a small universe built in place (three
// systems, two of them joined), checked against values worked out by hand; prices
// at a time, planet and galaxy averages; planets the model cannot price.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "space.hpp"
#include "vlua.hpp"

namespace {

struct PlanetSpec {
   const char* name;
   const char* cls;
   const char* faction;  // none: no faction
   uint64_t population;
   int range;
   const char* space;     // file name, none for no image
   const char* exterior;  // file name, none for no image
   std::vector<int> commodities;
   int known;
};
struct SystemSpec {
   double radius, volatility, rdr;
   std::vector<int> jumps;  // targets; empty with `nojumps` for no jump list
   bool nojumps;
   std::vector<int> planets;
};

struct Economy : ::testing::Test {
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      if (velkL == nullptr)
         vlua_init();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/economy", nullptr, 1), 0);
      ASSERT_EQ(factions_load(), 0);

      // Ore: base 100, population-sensitive, dearer on class M, cheaper for Alpha.
      commodity_stack = array_create<Commodity>();
      Commodity& ore = array_grow(&commodity_stack);
      ore.name = "Ore";
      ore.price = 100.;
      ore.population_modifier = 0.5;
      ore.planet_modifier = new CommodityModifier{"M", 1.5f, nullptr};
      ore.faction_modifier = new CommodityModifier{"Alpha", 0.8f, nullptr};
      Commodity& food = array_grow(&commodity_stack);
      food.name = "Food";
      food.price = 40.;
      Commodity& gems = array_grow(&commodity_stack);  // no price: no model
      gems.name = "Gems";
      econ_comm = array_create<int>();
      array_push_back(&econ_comm, 0);
      array_push_back(&econ_comm, 1);
   }
   void TearDown() override {
      for (int i = 0; i < array_size(systems_stack); i++) {
         array_free(systems_stack[i].planets);
         array_free(systems_stack[i].jumps);
         array_free(systems_stack[i].average_prices);
      }
      array_free(systems_stack);
      systems_stack = nullptr;
      for (int i = 0; i < array_size(planet_stack); i++) {
         array_free(planet_stack[i].commodities);
         array_free(planet_stack[i].commodity_prices);
      }
      array_free(planet_stack);
      planet_stack = nullptr;
      for (int i = 0; i < array_size(commodity_stack); i++)
         commodity_freeOne(&commodity_stack[i]);
      array_free(commodity_stack);
      commodity_stack = nullptr;
      array_free(econ_comm);
      econ_comm = nullptr;
      factions_free();
      PHYSFS_deinit();
   }

   void build(const std::vector<PlanetSpec>& ps, const std::vector<SystemSpec>& ss) {
      planet_stack = array_create<Planet>();
      for (const PlanetSpec& s : ps) {
         Planet& p = array_grow(&planet_stack);
         p.id = array_size(planet_stack) - 1;
         p.name = s.name;
         p.class_name = s.cls;
         p.faction = s.faction ? faction_get(s.faction) : 0;
         p.population = s.population;
         p.presence_range = s.range;
         if (s.space)
            p.space_image_path = std::string("gfx/planet/space/") + s.space;
         if (s.exterior)
            p.exterior_image_path = std::string("gfx/planet/exterior/") + s.exterior;
         p.commodities = array_create<Commodity*>();
         p.commodity_prices = array_create<CommodityPrice>();
         for (int c : s.commodities) {
            array_push_back(&p.commodities, &commodity_stack[c]);
            array_grow(&p.commodity_prices);
         }
         p.flags = s.known ? PLANET_KNOWN : 0;
      }
      systems_stack = array_create<StarSystem>();
      for (const SystemSpec& s : ss) {
         StarSystem& sys = array_grow(&systems_stack);
         sys.id = array_size(systems_stack) - 1;
         sys.radius = s.radius;
         sys.nebula_volatility = s.volatility;
         sys.rdr_range_mod = s.rdr;
         sys.planets = array_create<Planet*>();
         for (int p : s.planets)
            array_push_back(&sys.planets, &planet_stack[p]);
      }
      for (int i = 0; i < (int)ss.size(); i++) {
         if (ss[i].nojumps)
            continue;
         systems_stack[i].jumps = array_create<JumpPoint>();
         for (int t : ss[i].jumps) {
            JumpPoint& j = array_grow(&systems_stack[i].jumps);
            j.target_id = t;
            j.target = &systems_stack[t];
         }
      }
   }

   // P1 (class M, Alpha, population 10^8, range 15) in A; P2 (Beta, no one living,
   // no images) in B, joined to A; P3 (unknown to the player) alone in C.
   void buildTwoPlanets() {
      build({{"P1", "M", "Alpha", 100000000ull, 15, "ab.png", "p1.png", {0, 1}, 1},
             {"P2", "K", "Beta", 0, 0, nullptr, nullptr, {0}, 1},
             {"P3", "M", "Beta", 10000000000ull, 0, "zz.png", "zz.png", {0}, 0}},
            {{10000., 60., 0.5, {1}, false, {0}}, {0., 0., 1., {0}, false, {1}}, {500., 0., 1., {}, true, {2}}});
   }
   const CommodityPrice& price(int planet, int k) { return planet_stack[planet].commodity_prices[k]; }
   static std::string warnings(const std::function<void()>& f) {
      ::testing::internal::CaptureStderr();
      f();
      return ::testing::internal::GetCapturedStderr();
   }
};

TEST_F(Economy, FirstPassOfOnePlanet) {
   buildTwoPlanets();
   // Range 15 halves the mean (before the floor of 1) and doubles the period;
   // population 10^8 gives the middle amplitude 0.25 and u = 1.
   CommodityPrice r;
   EXPECT_EQ(economy_calcPrice(&planet_stack[0], &commodity_stack[0], &r), 0);
   EXPECT_DOUBLE_EQ(r.mean, 100. * 1.5 * (double)0.8f * 0.5);  // factors are floats
   // p = ('a' % 32) * 32 + 'b' % 32 = 34; f = ((26 - 39) * 0.01 + 1) * 134.
   EXPECT_DOUBLE_EQ(r.local_period, 0.87 * 134. * 2.);
   EXPECT_DOUBLE_EQ(r.local_amplitude, 0.25);
   EXPECT_DOUBLE_EQ(r.regional_amplitude, 0.);

   // Nobody living: t = -1, amplitude 0.375, u = 0.5; no images: p = 0, L = 0.
   EXPECT_EQ(economy_calcPrice(&planet_stack[1], &commodity_stack[0], &r), 0);
   EXPECT_DOUBLE_EQ(r.mean, 50.);
   EXPECT_DOUBLE_EQ(r.local_period, 0.5 * 0.61 * 100.);
   EXPECT_DOUBLE_EQ(r.local_amplitude, 0.375);
}

TEST_F(Economy, FourPassesGiveTheHandComputedModels) {
   buildTwoPlanets();
   EXPECT_EQ(warnings([] { economy_initialiseCommodityPrices(); }), "");
   struct Want {
      int planet, k;
      double mean, lp, rp, la, ra;
   };
   const Want want[] = {
      {0, 0, 98.28750118520111, 245.43157894736842, 1000., 2.5419181341000288, 5.0838362682000575},
      {0, 1, 42.42, 245.43157894736842, 1000., 1.0970689655172416, 2.1941379310344833},
      {1, 0, 78.97250071112066, 30.5, 1000., 2.9614687766670253, 5.922937553334051},
      // C has no jumps: regional period 2000, its own mean as the neighbourhood's.
      {2, 0, 224.07363861386136, 1245.050547159979, 2000., 2.8611528426785227, 5.722305685357045},
   };
   for (const Want& w : want) {
      const CommodityPrice& r = price(w.planet, w.k);
      SCOPED_TRACE(planet_stack[w.planet].name + " " + planet_stack[w.planet].commodities[w.k]->name);
      EXPECT_NEAR(r.mean, w.mean, 1e-9);
      EXPECT_NEAR(r.local_period, w.lp, 1e-9);
      EXPECT_NEAR(r.regional_period, w.rp, 1e-9);
      EXPECT_NEAR(r.local_amplitude, w.la, 1e-9);
      EXPECT_NEAR(r.regional_amplitude, w.ra, 1e-9);
   }
   for (int i = 0; i < array_size(systems_stack); i++)
      EXPECT_EQ(systems_stack[i].average_prices, nullptr);
   // The modifiers were used up: a second run prices without them (Ore on P1 loses
   // its factor 1.5 × 0.8).
   EXPECT_EQ(commodity_stack[0].planet_modifier, nullptr);
   EXPECT_EQ(commodity_stack[0].faction_modifier, nullptr);
   EXPECT_EQ(econ_initialized, 1);
   economy_initialiseCommodityPrices();
   EXPECT_LT(price(0, 0).mean, 98.);
}

TEST_F(Economy, PricesAtATimeAndAverages) {
   buildTwoPlanets();
   economy_initialiseCommodityPrices();
   const Commodity* ore = &commodity_stack[0];
   EXPECT_EQ(economy_getPriceAtTime(ore, &planet_stack[0], 0), 98);
   EXPECT_EQ(economy_getPriceAtTime(ore, &planet_stack[1], 0), 79);
   EXPECT_EQ(economy_getPriceAtTime(ore, &planet_stack[0], 123456789012), 105);
   EXPECT_EQ(economy_getPriceAtTime(&commodity_stack[1], &planet_stack[0], 123456789012), 45);
   EXPECT_EQ(economy_getPriceAtTime(ore, &planet_stack[1], 123456789012), 81);

   int64_t mean;
   double spread;
   EXPECT_EQ(economy_getAveragePlanetPrice(ore, &planet_stack[0], &mean, &spread), 0);
   EXPECT_EQ(mean, 98);
   EXPECT_NEAR(spread, 2.5419181341000288 + 5.0838362682000575, 1e-9);
   EXPECT_EQ(economy_getAveragePlanetPrice(&commodity_stack[1], &planet_stack[1], &mean, &spread), 1);
   EXPECT_EQ(mean, 0);

   // P3 is dearer but unknown: only P1 (98 ± 7.6) and P2 (78 ± 8.9) count.
   economy_getAveragePrice(ore, &mean, &spread);
   EXPECT_EQ(mean, 88);
   EXPECT_DOUBLE_EQ(spread, 17.);
   planet_stack[0].flags = planet_stack[1].flags = 0;
   economy_getAveragePrice(ore, &mean, &spread);
   EXPECT_EQ(mean, 0);
   EXPECT_EQ(spread, 0.);

   // Gems have no price model; P2 sells no food.
   const Commodity* gems = &commodity_stack[2];
   std::string w = warnings([&] {
      EXPECT_EQ(economy_getPriceAtTime(gems, &planet_stack[0], 0), 0);
      EXPECT_EQ(economy_getPriceAtTime(&commodity_stack[1], &planet_stack[1], 0), 0);
      EXPECT_EQ(economy_getAveragePlanetPrice(gems, &planet_stack[0], &mean, &spread), -1);
   });
   EXPECT_NE(w.find("Price for commodity 'Gems' not known.\n"), std::string::npos) << w;
   EXPECT_NE(w.find("Price for commodity 'Food' not known on this planet.\n"), std::string::npos) << w;
   EXPECT_NE(w.find("Average price for commodity 'Gems' not known."), std::string::npos) << w;
}

TEST_F(Economy, PlanetsTheModelCannotPriceStayFinite) {
   // Q0 has no faction; Q1's presence range and Q1/Q2's system radius would make
   // the divisors 0 or negative; Q2's image name (bytes 0xDD 0xBC) makes p = -100,
   // a period of 0; Q3 has a two-letter image path. R0 is an ordinary neighbour.
   build({{"Q0", "M", nullptr, 1000, 0, "ab.png", "ab.png", {0}, 1},
          {"Q1", "M", "Beta", 1000, 45, "ab.png", "ab.png", {0, 1}, 1},
          {"Q2", "K", "Beta", 0, 30, "\xDD\xBC.png", "x.png", {0}, 1},
          {"Q3", "K", "Alpha", 5, 0, nullptr, nullptr, {1}, 1},
          {"R0", "K", "Beta", 1000000, 3, "cd.png", "cd.png", {0, 1}, 1}},
         {{400000., 10., 0., {1}, false, {0, 1, 2, 3}}, {100., 0., 1., {0}, false, {4}}});
   planet_stack[3].space_image_path = "gf";
   std::string w = warnings([] { economy_initialiseCommodityPrices(); });
   EXPECT_EQ(w,
             "Warning: [economy_calcPrice] Planet 'Q0' appears to have commodity 'Ore' defined, but no "
             "faction.\n");
   // The rest was computed all the same, modifiers consumed.
   EXPECT_EQ(commodity_stack[0].faction_modifier, nullptr);
   EXPECT_EQ(price(0, 0).mean, 0.);
   int64_t mean;
   double spread;
   economy_getAveragePrice(&commodity_stack[0], &mean, &spread);
   EXPECT_GT(mean, 0) << "the unpriced planet does not pull the average down";

   for (int p = 1; p < array_size(planet_stack); p++)
      for (int k = 0; k < array_size(planet_stack[p].commodity_prices); k++) {
         const CommodityPrice& r = price(p, k);
         SCOPED_TRACE(planet_stack[p].name + " " + std::to_string(k));
         for (double v : {r.mean, r.local_period, r.regional_period, r.local_amplitude, r.regional_amplitude})
            EXPECT_TRUE(std::isfinite(v)) << v;
         EXPECT_GE(r.mean, 1.);
         EXPECT_GE(r.local_amplitude, 0.);
         for (int64_t t : {0ll, 1ll, 987654321987ll}) {
            int64_t at = economy_getPriceAtTime(planet_stack[p].commodities[k], &planet_stack[p], t);
            EXPECT_GE(at, 1) << t;
         }
      }
   EXPECT_EQ(price(2, 0).local_period, 0.) << "the image name really gives a period of 0";
}

}  // namespace
