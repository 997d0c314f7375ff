// Pilots: ids and the stack, creation from ship classes, deletion and bays,
// messages, clean-up on system entry, and the shared queries.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include <lua.hpp>

#include "damagetype.hpp"
#include "hook.hpp"
#include "physfs.h"
#include "pilot_test.hpp"
#include "player.hpp"
#include "pilot_weapon.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vlua.hpp"

namespace {

struct PilotTest : PilotFixture {};

// pilot_id holds the last id handed out. Set to 10, it makes the next pilots get 11 and 12.
TEST_F(PilotTest, IdsGrowAndWrap) {
   Ship* s = ship("Hull");
   pilot_id = 10;
   Pilot* a = make(s, id("Beta"));
   Pilot* b = make(s, id("Beta"));
   EXPECT_EQ(a->id, 11u);
   EXPECT_EQ(b->id, 12u);

   // After the largest id the counter starts again at 2; a new pilot goes to its
   // place in id order, so every pilot is still found.
   pilot_id = UINT_MAX - 1;
   // From UINT_MAX - 1 the next id is UINT_MAX, and the one after wraps to 2, skipping 0 and
   // PLAYER_ID.
   Pilot* c = make(s, id("Beta"));
   Pilot* d = make(s, id("Beta"));
   EXPECT_EQ(c->id, UINT_MAX);
   EXPECT_EQ(d->id, 2u);
   for (Pilot* p : {a, b, c, d})
      EXPECT_EQ(pilot_get(p->id), p) << p->id;
   // The stack stays sorted by id after the wrap: d, with id 2, was put ahead of a and b.
   for (int i = 1; i < array_size(pilot_stack); i++)
      EXPECT_LT(pilot_stack[i - 1]->id, pilot_stack[i]->id);

   // Ids still in use are skipped.
   pilot_id = 10;
   // Counting on from 10, ids 11 and 12 are taken, so e gets 13.
   Pilot* e = make(s, id("Beta"));
   EXPECT_EQ(e->id, 13u);
   EXPECT_EQ(pilot_get(e->id), e);
}

// A structure slot holding Plate and an empty one give the pilot one outfit slot each. The empty
// one has a null outfit and its position as id.
TEST_F(PilotTest, CreateFromShipClass) {
   Outfit* armour = outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE, 5.);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_LARGE, armour);
   slot(s, OUTFIT_SLOT_STRUCTURE);
   // Created at (3, 4), hence the position's length of 5 checked below.
   Pilot* p = make(s, id("Alpha"), 3., 4.);
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->name, "Hull");
   EXPECT_EQ(p->ship, s);
   ASSERT_EQ(array_size(p->outfits), 2);
   EXPECT_EQ(p->outfits[0]->outfit, armour);
   EXPECT_EQ(p->outfits[1]->outfit, nullptr);
   EXPECT_EQ(p->outfits[1]->id, 1);
   // No utility or weapon slots: allocated, empty arrays.
   EXPECT_NE(p->outfit_utility, nullptr);
   EXPECT_NE(p->outfit_weapon, nullptr);
   EXPECT_EQ(array_size(p->outfit_utility), 0);
   EXPECT_EQ(array_size(p->outfit_weapon), 0);
   EXPECT_DOUBLE_EQ(p->solid.mass, 105.);
   EXPECT_DOUBLE_EQ(p->armour, p->armour_max);
   EXPECT_DOUBLE_EQ(p->heat_T, 250.);
   // A pilot targeting its own id counts as having no target.
   EXPECT_EQ(p->target, p->id);
   EXPECT_EQ(p->nav_planet, -1);
   EXPECT_DOUBLE_EQ(p->solid.pos.mod, 5.);
   EXPECT_EQ(p->render, pilot_render);

   // Without default outfits.
   PilotFlags f;
   flagsOf(f);
   f[PILOT_NOOUTFITS] = 1;
   // pilot_create returns an id, resolved through pilot_get. The name given replaces the ship's.
   Pilot* bare = pilot_get(pilot_create(s, "Bare", id("Alpha"), nullptr, 0., nullptr, nullptr, f, 0, -1));
   ASSERT_NE(bare, nullptr);
   EXPECT_EQ(bare->name, "Bare");
   EXPECT_EQ(bare->outfits[0]->outfit, nullptr);

   // The player's pilot: id 1, no render slots, becomes player.p.
   Pilot* me = make(s, FACTION_PLAYER, 0., 0., 1);
   EXPECT_EQ(me->id, (unsigned)PLAYER_ID);
   EXPECT_EQ(player.p, me);
   EXPECT_EQ(me->render, nullptr);
   EXPECT_EQ(pilot_stack[0], me);

   // A stored ship stays off the stack.
   f[PILOT_PLAYER] = 1;
   // The stored ship is not on the stack, so it is freed directly with pilot_free rather than by a
   // sweep.
   Pilot* stored = pilot_createEmpty(s, "Spare", FACTION_PLAYER, f);
   EXPECT_TRUE(pilot_isFlag(stored, PILOT_EMPTY));
   EXPECT_EQ(player.p, me);
   pilot_free(stored);
}

// Changing target restarts lock-on only for the seeking launcher: its timer goes back to the
// rack's 2.5 and inarc is cleared. The anchor and asteroid targets also reset to -1.
TEST_F(PilotTest, TargetRestartsLockOn) {
   Outfit* l1 = rack("L1", AMMO_AI_SEEK, 2.5);
   Outfit* l2 = rack("L2", AMMO_AI_UNGUIDED, 4.);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, l1);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, l2);
   Pilot* p = make(s, id("Beta"));
   Pilot* t = make(s, id("Beta"));
   for (PilotOutfitSlot* o : {p->outfits[0], p->outfits[1]}) {
      o->lockon_timer = -1.;
      o->inarc = 1;
   }
   p->nav_anchor = p->nav_asteroid = 3;
   pilot_setTarget(p, t->id);
   EXPECT_EQ(p->target, t->id);
   EXPECT_EQ(p->outfits[0]->lockon_timer, 2.5);
   EXPECT_EQ(p->outfits[0]->inarc, 0);
   EXPECT_EQ(p->outfits[1]->lockon_timer, -1.); // unguided: untouched
   EXPECT_EQ(p->nav_anchor, -1);
   EXPECT_EQ(p->nav_asteroid, -1);
   // The same target again changes nothing.
   p->outfits[0]->lockon_timer = 0.;
   pilot_setTarget(p, t->id);
   EXPECT_EQ(p->outfits[0]->lockon_timer, 0.);
}

// Deletion only marks the pilot. pilot_get stops finding it at once, but it stays on the stack
// until pilots_update sweeps it.
TEST_F(PilotTest, DeleteMarksThenFrees) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   unsigned int pid = p->id;
   pilot_delete(p);
   EXPECT_EQ(pilot_get(pid), nullptr);
   EXPECT_EQ(array_size(pilot_stack), 1);
   pilots_update(0.);
   EXPECT_EQ(array_size(pilot_stack), 0);
}

// A remembered lookup answers as pilot_get does while the stack moves under it:
// pilots before it leave (a few places, and more than its short walk looks at),
// its own pilot is marked and then freed, and a new pilot (possibly in the same
// record) takes the stack.
TEST_F(PilotTest, RememberedLookupsFollowTheStack) {
   // Sixty pilots let the removals below shift a remembered place by more than the short walk
   // covers.
   Ship* s = ship("Hull");
   std::vector<unsigned int> ids;
   for (int i = 0; i < 60; i++)
      ids.push_back(make(s, id("Beta"))->id);
   PilotRef last, mid;
   EXPECT_EQ(pilot_getRef(ids[59], &last), pilot_get(ids[59]));
   EXPECT_EQ(pilot_getRef(ids[50], &mid), pilot_get(ids[50]));
   // Leaving: 2, then 40 of the earlier pilots.
   for (int gone : {2, 40}) {
      for (int i = 0; i < gone; i++)
         pilot_delete(pilot_get(ids[(size_t)i + (gone == 2 ? 0 : 2)]));
      pilots_update(0.);
      Pilot* p = pilot_getRef(ids[59], &last);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p, pilot_get(ids[59]));
      // The ref's remembered position is brought to where the pilot now sits.
      EXPECT_EQ(pilot_stack[last.pos], p);
   }
   // Its pilot marked, then freed, then a new one made: never the old answer.
   Pilot* m = pilot_get(ids[50]);
   ASSERT_NE(pilot_getRef(ids[50], &mid), nullptr);
   pilot_delete(m);
   // A pilot that is marked but not yet freed already answers null, like pilot_get.
   EXPECT_EQ(pilot_getRef(ids[50], &mid), nullptr);
   pilots_update(0.);
   Pilot* fresh = make(s, id("Beta"));
   EXPECT_EQ(pilot_getRef(ids[50], &mid), nullptr);
   EXPECT_EQ(pilot_getRef(fresh->id, &mid), fresh);
   // Id 0 finds nothing.
   EXPECT_EQ(pilot_getRef(0, &mid), nullptr);
   // A gone id is remembered as gone, until the counter hands it out again.
   PilotRef gone;
   EXPECT_EQ(pilot_getRef(ids[0], &gone), nullptr);
   EXPECT_EQ(pilot_getRef(ids[0], &gone), nullptr);
   // Joining at the end moves nobody: the remembered place still holds.
   unsigned int gen = pilot_stackGen;
   make(s, id("Beta"));
   EXPECT_EQ(pilot_stackGen, gen);
   EXPECT_EQ(pilot_getRef(ids[59], &last), pilot_get(ids[59]));
   // The counter is wound back so the next pilot reuses ids[0]. Being lower than every other id,
   // it goes to the front and moves the rest up one.
   pilot_id = ids[0] - 1;
   Pilot* again = make(s, id("Beta"));
   ASSERT_EQ(again->id, ids[0]);
   EXPECT_EQ(pilot_getRef(ids[0], &gone), again);
   // Joining before the others moved them up a place.
   Pilot* p59 = pilot_getRef(ids[59], &last);
   EXPECT_EQ(p59, pilot_get(ids[59]));
   EXPECT_EQ(pilot_stack[last.pos], p59);
}

// A fighter created with the carrier as parent counts as deployed from the carrier's bay. Deleting
// it gives that place back once. A second delete of the same marked pilot, followed by the sweep,
// gives nothing back again.
TEST_F(PilotTest, FighterBayPlaceComesBackOnce) {
   Outfit* fighter = outfit("Wasp", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   Outfit* bay = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   bay->u.bay.ammo = fighter;
   bay->u.bay.amount = 4;
   Ship* cs = ship("Carrier");
   slot(cs, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   Ship* fs = ship("Wasp", 5.);
   Pilot* carrier = make(cs, id("Beta"));
   PilotFlags f;
   flagsOf(f);
   unsigned int fid = pilot_create(fs, nullptr, id("Beta"), nullptr, 0., nullptr, nullptr, f, carrier->id, 0);
   Pilot* fp = pilot_get(fid);
   EXPECT_EQ(fp->parent, carrier->id);
   EXPECT_EQ(carrier->outfits[0]->deployed, 1);
   pilot_delete(fp);
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
   pilot_delete(fp);
   pilots_update(0.);
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
}

// Each message is a Lua table appended to b's list in the registry: the sender id as userdata at
// 1, the type at 2, the data at 3. With index 0 no data is stored. With -1 the value on top of the
// Lua stack is taken, and the caller pops it afterwards.
TEST_F(PilotTest, MessagesAppend) {
   Ship* s = ship("Hull");
   Pilot* a = make(s, id("Beta"));
   Pilot* b = make(s, id("Beta"));
   lua_State* L = velkL;
   int top = lua_gettop(L);
   pilot_msg(a, b, "hello", 0);
   lua_pushnumber(L, 42.);
   pilot_msg(a, b, "number", -1);
   lua_pop(L, 1);
   lua_rawgeti(L, LUA_REGISTRYINDEX, b->messages);
   ASSERT_EQ((int)lua_objlen(L, -1), 2);
   lua_rawgeti(L, -1, 1);
   lua_rawgeti(L, -1, 1);
   EXPECT_EQ(*(unsigned int*)lua_touserdata(L, -1), a->id);
   // Indices -2 and -3 still reach the first message because each rawgeti pushed one more value.
   lua_rawgeti(L, -2, 2);
   EXPECT_STREQ(lua_tostring(L, -1), "hello");
   lua_rawgeti(L, -3, 3);
   EXPECT_TRUE(lua_isnil(L, -1));
   // Popping the four values leaves only the message list on top.
   lua_pop(L, 4);
   lua_rawgeti(L, -1, 2);
   lua_rawgeti(L, -1, 3);
   EXPECT_EQ(lua_tonumber(L, -1), 42.);
   lua_settop(L, top);
}

// Runs once with pilots_clean and once with pilots_cleanKeepPersistent. Both leave the player
// first, reset its outfit states, timers, lock-on and projectile counts, and drop global hooks.
// Only the second keeps the PILOT_PERSIST pilot.
TEST_F(PilotTest, CleanKeepsPlayerFirst) {
   Outfit* ab = outfit("Burner", OUTFIT_TYPE_AFTERBURNER, OUTFIT_SLOT_UTILITY);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, ab);
   for (int persist = 0; persist < 2; persist++) {
      Pilot* other = make(s, id("Beta"));
      Pilot* kept = make(s, id("Beta"));
      pilot_setFlag(kept, PILOT_PERSIST);
      // The second pass reuses the player's pilot from the first, since the clean at the end of
      // each pass keeps it.
      Pilot* me = (player.p != nullptr) ? player.p : make(s, FACTION_PLAYER, 0., 0., 1);
      (void)other;
      me->outfits[0]->state = PILOT_OUTFIT_ON;
      me->outfits[0]->timer = 3.;
      me->ptimer = me->stimer = me->dtimer = me->tcontrol = 1.;
      me->timer[0] = me->timer[1] = 2.;
      me->lockons = 2;
      me->projectiles = 4;
      pilot_globalHooks = array_create<PilotHook>();
      array_push_back(&pilot_globalHooks, PilotHook{PILOT_HOOK_DEATH, 5});

      if (persist)
         pilots_cleanKeepPersistent();
      else
         pilots_clean();
      ASSERT_EQ(array_size(pilot_stack), persist ? 2 : 1) << persist;
      EXPECT_EQ(pilot_stack[0], me);
      if (persist) {
         EXPECT_EQ(pilot_stack[1], kept);
      }
      EXPECT_EQ(me->outfits[0]->state, PILOT_OUTFIT_OFF);
      EXPECT_EQ(me->outfits[0]->timer, 0.);
      EXPECT_EQ(me->ptimer + me->stimer + me->dtimer + me->tcontrol + me->timer[0] + me->timer[1], 0.);
      EXPECT_EQ(me->lockons + me->projectiles, 0);
      EXPECT_EQ(array_size(pilot_globalHooks), 0);
      pilots_clean();
   }
   // Without a player's pilot the stack ends empty.
   pilots_free();
   make(s, id("Beta"));
   pilots_clean();
   EXPECT_EQ(array_size(pilot_stack), 0);
}

TEST_F(PilotTest, BrakeFaceAim) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   // Speed 3: nothing to do.
   vect_cset(&p->solid.vel, 3., 0.);
   // At speed 3 braking is already done, so it returns 1 without thrusting.
   EXPECT_EQ(pilot_brake(p), 1);
   EXPECT_EQ(p->solid.thrust, 0.);
   // Speed 10, pointing 30 degrees off the reverse: it only turns.
   vect_cset(&p->solid.vel, 10., 0.);
   p->solid.dir = M_PI - M_PI / 6.;
   // At speed 10 the ship is 30 degrees off facing against its motion along direction 0. It turns
   // at its full turn rate without thrust.
   EXPECT_EQ(pilot_brake(p), 0);
   EXPECT_EQ(p->solid.thrust, 0.);
   EXPECT_DOUBLE_EQ(p->solid.dir_vel, p->turn);
   // Facing the reverse: thrust.
   p->solid.dir = M_PI;
   EXPECT_EQ(pilot_brake(p), 0);
   EXPECT_DOUBLE_EQ(p->solid.thrust, p->thrust);

   // Facing the present heading stops at once.
   p->solid.dir = 1.;
   EXPECT_EQ(pilot_face(p, 1.), 0.);
   EXPECT_EQ(p->solid.dir_vel, 0.);
   EXPECT_EQ(p->solid.dir_target, 1.);

   // Same velocity: straight at the target.
   Pilot* t = make(s, id("Beta"), 30., 40.);
   p->weapon_sets[0].speed[0] = 500.;
   vect_cset(&p->solid.vel, 7., -3.);
   vect_cset(&t->solid.vel, 7., -3.);
   // Equal velocities cancel, so the aim is the plain bearing to (30, 40), atan2(40, 30) ≈ 0.927.
   EXPECT_NEAR(pilot_aimAngle(p, t), std::atan2(40., 30.), 1e-12);
   // A target moving across: aim ahead of it.
   vect_cset(&t->solid.vel, 0., 50.);
   vect_cset(&p->solid.vel, 0., 0.);
   // The target moves toward +y, so the lead swings the angle above the plain bearing.
   EXPECT_GT(pilot_aimAngle(p, t), std::atan2(40., 30.));
}

// Gamma pilots count as hostile here and Beta pilots do not. PILOT_HOSTILE makes a neutral pilot
// hostile, but PILOT_BRIBED or PILOT_FRIENDLY overrides it. The colour letter follows suit, and a
// disabled pilot shows 'I' even when friendly.
TEST_F(PilotTest, Hostility) {
   Ship* s = ship("Hull");
   int gamma = id("Gamma"), beta = id("Beta");
   Pilot* enemy = make(s, gamma);
   Pilot* neutral = make(s, beta);
   EXPECT_TRUE(pilot_isHostile(enemy));
   EXPECT_FALSE(pilot_isHostile(neutral));
   EXPECT_EQ(pilot_getFactionColourChar(enemy), 'H');
   pilot_setFlag(neutral, PILOT_HOSTILE);
   EXPECT_TRUE(pilot_isHostile(neutral));
   pilot_setFlag(enemy, PILOT_BRIBED);
   pilot_setFlag(enemy, PILOT_HOSTILE);
   EXPECT_FALSE(pilot_isHostile(enemy));
   pilot_rmFlag(enemy, PILOT_BRIBED);
   pilot_setFlag(enemy, PILOT_FRIENDLY);
   EXPECT_FALSE(pilot_isHostile(enemy));
   EXPECT_EQ(pilot_getFactionColourChar(enemy), 'F');
   pilot_setFlag(enemy, PILOT_DISABLED);
   EXPECT_EQ(pilot_getFactionColourChar(enemy), 'I');
   // The player's own faction is hostile only when flagged.
   Pilot* own = make(s, FACTION_PLAYER);
   EXPECT_FALSE(pilot_isHostile(own));
   pilot_setFlag(own, PILOT_HOSTILE);
   EXPECT_TRUE(pilot_isHostile(own));
}

TEST_F(PilotTest, NearestEnemy) {
   Ship* s = ship("Hull");
   int alpha = id("Alpha"), gamma = id("Gamma"), beta = id("Beta");
   Pilot* me = make(s, alpha);
   Pilot* far = make(s, gamma, 500., 0.);
   Pilot* near = make(s, gamma, 100., 0.);
   make(s, beta, 10., 0.); // neutral
   Pilot* out = make(s, gamma, 5000., 0.); // beyond detection
   (void)out;
   // The closer neutral Beta pilot and the one beyond detection are passed over.
   EXPECT_EQ(pilot_getNearestEnemy(me), near->id);
   pilot_setFlag(near, PILOT_INVISIBLE);
   EXPECT_EQ(pilot_getNearestEnemy(me), far->id);
   // A lone disabled enemy is ignored.
   pilot_setFlag(far, PILOT_DISABLED);
   // With the invisible one and the disabled one out, no enemy is left and 0 is returned.
   EXPECT_EQ(pilot_getNearestEnemy(me), 0u);
   // At equal distance the earlier pilot on the stack stays.
   Pilot* first = make(s, gamma, 0., 300.);
   make(s, gamma, 0., -300.);
   // Both are at distance 300; ties keep the pilot found first on the stack.
   EXPECT_EQ(pilot_getNearestEnemy(me), first->id);
   // A pilot on the player's side sees the player's enemies and hostile pilots.
   Pilot* own = make(s, FACTION_PLAYER, 0., 0.);
   Pilot* hostile = make(s, beta, 0., 200.);
   pilot_setFlag(hostile, PILOT_HOSTILE);
   EXPECT_EQ(pilot_getNearestEnemy(own), hostile->id);
   EXPECT_EQ(pilot_getNearestEnemy(hostile), own->id);
}

TEST_F(PilotTest, FollowersAndWorth) {
   Ship* s = ship("Hull");
   Pilot* a = make(s, id("Beta"));
   Pilot* b = make(s, id("Beta"));
   Pilot* c = make(s, id("Beta"));
   auto follow = [](Pilot* leader, Pilot* f) {
      if (leader->escorts == nullptr)
         leader->escorts = array_create<Escort>();
      Escort& e = array_grow(&leader->escorts);
      e.id = f->id;
      f->parent = leader->id;
   };
   follow(a, b);
   follow(b, c);
   follow(c, a); // a cycle no script should make, but walks must still end
   // The walk follows escorts from a, giving b then c. a itself is not listed, and the cycle back
   // to it adds nothing.
   unsigned int* fl = pilot_getRecursiveFollowers(a);
   ASSERT_EQ(array_size(fl), 2);
   EXPECT_EQ(fl[0], b->id);
   EXPECT_EQ(fl[1], c->id);
   array_free(fl);

   Outfit* unique = outfit("Relic", OUTFIT_TYPE_MODIFICATION);
   unique->properties |= OUTFIT_PROP_UNIQUE;
   unique->price = 500;
   Outfit* plain = outfit("Plain", OUTFIT_TYPE_MODIFICATION);
   plain->price = 70;
   Ship* ws = ship("Worthy");
   slot(ws, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, unique);
   slot(ws, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, plain);
   EXPECT_EQ(pilot_worth(make(ws, id("Beta"))), 1070);
}

TEST_F(PilotTest, RelDps) {
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   gun->u.blt.dmg.damage = 10.;
   gun->u.blt.delay = 0.5;
   Ship* armed = ship("Armed");
   slot(armed, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   Ship* bare = ship("Bare");
   Pilot* a = make(armed, id("Beta"));
   Pilot* b = make(bare, id("Beta"));
   Pilot* c = make(armed, id("Beta"));
   // b has no weapons, so a's share is whole. The results fit a's damage rate over the two pilots'
   // combined rate: a and c each do 20 per second (10 every 0.5 s), giving 20 / 40 = 0.5.
   EXPECT_EQ(pilot_reldps(a, b), 1.);
   EXPECT_EQ(pilot_reldps(b, a), 0.);
   EXPECT_DOUBLE_EQ(pilot_reldps(a, c), 0.5);
}

TEST_F(PilotTest, MountOfFrame) {
   Ship* s = ship("Hull");
   s->frame_angle = 2. * M_PI / 36.;
   ShipMount m{10., 8., 3.};
   vec2 v;
   // Frame 0 leaves the mount unturned: x = 10, while y is 8 scaled by 1/sqrt(2), plus the third
   // field, 3.
   pilot_getMount(s, 0, 0, &m, &v);
   EXPECT_DOUBLE_EQ(v.x, 10.);
   EXPECT_DOUBLE_EQ(v.y, 8. / std::sqrt(2.) + 3.);
   EXPECT_DOUBLE_EQ(v.mod, std::hypot(v.x, v.y));
   // A quarter turn (frame 9 of 36).
   pilot_getMount(s, 9, 0, &m, &v);
   // Frame 9, at 10 degrees a frame, turns (10, 8) into (-8, 10) before the same scaling and
   // offset of y.
   EXPECT_NEAR(v.x, -8., 1e-9);
   EXPECT_NEAR(v.y, 10. / std::sqrt(2.) + 3., 1e-9);
}

TEST_F(PilotTest, ChoosePointFallsBackToExitOnlyJump) {
   // Here <- There is exit-only; Here has no inhabited planet.
   StarSystem here, there;
   here.jumps = array_create<JumpPoint>();
   there.jumps = array_create<JumpPoint>();
   JumpPoint& out = array_grow(&here.jumps);
   JumpPoint& back = array_grow(&there.jumps);
   out.target = &there;
   out.return_jump = &back;
   back.target = &here;
   back.return_jump = &out;
   back.flags = JP_EXITONLY;
   cur_system = &here;
   // A fixed seed makes the random choice repeatable.
   rng_seed(7);
   vec2 v;
   Planet* pnt = nullptr;
   JumpPoint* jp = nullptr;
   // With the last argument 0 the pilot is given the exit-only jump from There, and no planet.
   pilot_choosePoint(&v, &pnt, &jp, id("Beta"), 0, 0);
   EXPECT_EQ(jp, &back);
   EXPECT_EQ(pnt, nullptr);
   // With guerilla and no way in, a point on 1.5 x the radius.
   here.radius = 1000.;
   pilot_choosePoint(&v, &pnt, &jp, id("Beta"), 0, 1);
   EXPECT_EQ(jp, nullptr);
   EXPECT_NEAR(v.mod, 1500., 1e-9);
   // cur_system and the jump arrays point at locals, so they are reset and freed before the test
   // ends.
   cur_system = nullptr;
   array_free(here.jumps);
   array_free(there.jumps);
   here.jumps = there.jumps = nullptr;
}

/*
 * Damage, disabling and death.
 */

struct DamageTest : PilotFixture {
   std::vector<std::string> order; // hook runs and stack runs, in order
   // Three hooks made after hook_cleanup get ids 1, 2 and 3, which the pilot hooks in the tests
   // name. The observer has no captures, so it reaches this test through the static current.
   void SetUp() override {
      PilotFixture::SetUp();
      ASSERT_EQ(dtype_load(), 0);
      // Three native hooks with the ids 1, 2 and 3.
      hook_cleanup();
      hook_id = 0;
      for (int i = 0; i < 3; i++)
         hook_new(HOOK_TYPE_FUNC, "p_test");
      hook_recording = 1;
      hook_runs.clear();
      claim_rebuilds = 0;
      current = this;
      hook_runObserver = [](unsigned int id, const HookParam*) {
         current->order.push_back("hook " + std::to_string(id));
      };
   }
   void TearDown() override {
      hook_runObserver = nullptr;
      hook_recording = 0;
      hook_runs.clear();
      hook_cleanup();
      dtype_free();
      // player is a global that these tests write into, so it is reset to keep tests apart.
      player = Player{};
      PilotFixture::TearDown();
   }
   Damage dmg(double amount, double pen = 0., double disable = 0.) {
      Damage d;
      // Every hit uses the "plain" damage type loaded in SetUp.
      d.type = dtype_get("plain");
      d.damage = amount;
      d.penetration = pen;
      d.disable = disable;
      return d;
   }
   static DamageTest* current;
};
DamageTest* DamageTest::current = nullptr;

// With PILOT_NODISABLE the 10 disable joins the 30 damage, so armour falls from 100 to 60. With
// PILOT_NODEATH a hit of 50 on 10 armour stops at 1. Absorption 1.6 against penetration 0.5 leaves
// no damage. Stress is compared only for survivors, but must never be NaN.
TEST_F(DamageTest, HitTable) {
   Ship* s = ship("Hull"); // shield 50, armour 100
   struct Case {
      const char* what;
      double shield, armour, absorb, pen, amount, disable;
      int flag; // -1 none
      double done, shield_after, armour_after, stress_after;
      bool dead;
   } cases[] = {
      {"shield only", 50, 100, 0, 0, 20, 0, -1, 20, 30, 100, 0, false},
      {"shield exactly emptied", 50, 100, 0, 0, 50, 0, -1, 50, 0, 100, 0, false},
      {"armour only", 0, 100, 0, 0, 30, 0, -1, 30, 0, 70, 0, false},
      {"penetration equals absorption", 0, 100, 0.5, 0.5, 30, 0, -1, 30, 0, 70, 0, false},
      {"absorption more than 1 above", 0, 100, 1.6, 0.5, 30, 0, -1, 0, 0, 100, 0, false},
      {"stress from disable", 0, 100, 0, 0, 30, 10, -1, 30, 0, 70, 10, false},
      {"nodisable turns it into armour", 0, 100, 0, 0, 30, 10, PILOT_NODISABLE, 40, 0, 60, 0, false},
      {"nodeath keeps 1", 0, 10, 0, 0, 50, 0, PILOT_NODEATH, 50, 0, 1, 1, false},
      {"old armour 0", 10, 0, 0, 0, 20, 5, -1, 20, 0, 0, 0, true},
      {"killed", 0, 10, 0, 0, 50, 0, -1, 50, 0, 0, 0, true},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Pilot* p = make(s, id("Beta"));
      p->shield = c.shield;
      p->armour = c.armour;
      p->dmg_absorb = c.absorb;
      // -1 marks a row with no flag.
      if (c.flag >= 0)
         pilot_setFlag(p, c.flag);
      Damage d = dmg(c.amount, c.pen, c.disable);
      // The return is the damage the hit did, compared with the done column.
      EXPECT_DOUBLE_EQ(pilot_hit(p, nullptr, 0, &d, 1), c.done);
      EXPECT_DOUBLE_EQ(p->shield, c.shield_after);
      EXPECT_DOUBLE_EQ(p->armour, c.armour_after);
      EXPECT_FALSE(std::isnan(p->stress));
      if (!c.dead) {
         EXPECT_DOUBLE_EQ(p->stress, c.stress_after);
      }
      EXPECT_EQ(pilot_isFlag(p, PILOT_DEAD), c.dead);
   }
}

TEST_F(DamageTest, DisableAndRecover) {
   Ship* s = ship("Hull", 125.);
   Pilot* p = make(s, id("Beta"));
   p->shield = 0.;
   p->armour = 20.;
   pilot_setFlag(p, PILOT_COOLDOWN);
   p->hooks = array_create<PilotHook>();
   array_push_back(&p->hooks, PilotHook{PILOT_HOOK_DISABLE, 1});
   array_push_back(&p->hooks, PilotHook{PILOT_HOOK_UNDISABLE, 2});
   Pilot* pl = make(s, FACTION_PLAYER, 0., 0., 1);
   ASSERT_EQ(player.p, pl);
   Damage d = dmg(5., 0., 30.);
   // The shooter is the player's id, so the 5 armour damage is credited to player.dmg_done_armour.
   // 30 stress against the 15 armour left disables the pilot, runs its disable hook (id 1) and
   // clears the cooldown flag.
   pilot_hit(p, nullptr, PLAYER_ID, &d, 1);
   EXPECT_TRUE(pilot_isDisabled(p));
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN));
   EXPECT_DOUBLE_EQ(p->dtimer, 8. * std::cbrt(p->solid.mass));
   EXPECT_EQ(order, std::vector<std::string>{"hook 1"});
   EXPECT_DOUBLE_EQ(player.dmg_done_armour, 5.);
   // The disable runs out in pilot_update.
   p->dtimer_accum = p->dtimer - 0.01;
   pilot_update(p, 0.02);
   EXPECT_FALSE(pilot_isDisabled(p));
   EXPECT_EQ(order, (std::vector<std::string>{"hook 1", "hook 2"}));
}

TEST_F(DamageTest, KillOrderAndStanding) {
   Ship* s = ship("Hull");
   Pilot* pl = make(s, FACTION_PLAYER, 0., 0., 1);
   Pilot* escort = make(s, FACTION_PLAYER);
   Pilot* victim = make(s, id("Beta"));
   (void)pl;
   escort->hooks = array_create<PilotHook>();
   array_push_back(&escort->hooks, PilotHook{PILOT_HOOK_KILL, 1});
   victim->hooks = array_create<PilotHook>();
   array_push_back(&victim->hooks, PilotHook{PILOT_HOOK_DEATH, 2});
   double before = faction_getPlayer(id("Beta"));
   victim->shield = 0.;
   victim->armour = 5.;
   Damage d = dmg(10.);
   // The escort's kill hook (1) runs before the victim's death hook (2). A single "death" stack
   // run carries the victim's id, then the killer's.
   pilot_hit(victim, nullptr, escort->id, &d, 0);
   EXPECT_TRUE(pilot_isFlag(victim, PILOT_DEAD));
   EXPECT_EQ(order, (std::vector<std::string>{"hook 1", "hook 2"}));
   std::vector<HookRun> deaths;
   for (const HookRun& r : hook_runs)
      if (r.stack == "death")
         deaths.push_back(r);
   ASSERT_EQ(deaths.size(), 1u);
   ASSERT_EQ(deaths[0].params.size(), 2u);
   EXPECT_EQ(deaths[0].params[0].u.lp, victim->id);
   EXPECT_EQ(deaths[0].params[1].u.lp, escort->id);
   double m = victim->base_mass;
   // Standing with Beta drops by trunc(2 (m^0.4 - 1)) of the victim's base mass. For m = 100,
   // 100^0.4 ≈ 6.31, so the drop is trunc(10.62) = 10.
   EXPECT_DOUBLE_EQ(faction_getPlayer(id("Beta")) - before, -std::trunc(2. * (std::pow(m, 0.4) - 1.)));
   EXPECT_EQ(player.ships_destroyed, 1u);
   EXPECT_GT(victim->ptimer, 0.);
   EXPECT_GT(claim_rebuilds, 0);
}

} // namespace
