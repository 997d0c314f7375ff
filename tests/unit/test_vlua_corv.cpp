// The corv library: version, key names, enabling keys, hook triggers queued with
// their parameter limit, conf() and cache(); the engine debug library.
#include <gtest/gtest.h>

#include <string>

#include "buildinfo.hpp"
#include "conf.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "lua_test.hpp"
#include "player.hpp"

// A UTF-8 no-break space. keyGet puts one on each side of the "+" between a modifier and a key.
#define NBSP "\u00a0"

namespace {

// input_init runs only while the keybind table is still null, so the table carries over from one
// test to the next. The player is reset before and after each test, and TearDown drains the hook
// queue.
struct Corv : ::testing::Test {
   LuaTestState lua;
   void SetUp() override {
      if (input_keybinds == nullptr)
         input_init();
      vlua_loadStandard(lua.env);
      player = Player{};
   }
   void TearDown() override {
      hook_exclusionEnd(0.);
      player = Player{};
   }
};

// Counts the entries of hook_queue by following next pointers until null.
int queued(void) {
   int n = 0;
   for (HookQueue_t* q = hook_queue; q != nullptr; q = q->next)
      n++;
   return n;
}

// Linear search of input_keybinds by name; returns nullptr when no bind has that name.
const Keybind* bind(const char* name) {
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(input_keybinds[i].name, name) == 0)
         return &input_keybinds[i];
   return nullptr;
}

} // namespace

// The second result of corv.version is nil until player.loaded is set. After that it is the engine
// version, unless player.loaded_version gives another one.
TEST_F(Corv, Version) {
   EXPECT_EQ(lua.eval("corv.version()"), VELK_VERSION);
   EXPECT_EQ(lua.eval("select(2, corv.version())"), "nil");
   player.loaded = 1;
   EXPECT_EQ(lua.eval("select(2, corv.version())"), VELK_VERSION);
   player.loaded_version = "0.11.2";
   EXPECT_EQ(lua.eval("select(2, corv.version())"), "0.11.2");
}

// Each case rebinds 'accel' and checks the text keyGet builds from it. A keyboard bind with
// MOD_ANY shows the key alone. Joystick binds name the axis, button or hat with its number.
// KEYBIND_NULL, like a command that does not exist, reads "Not bound".
TEST_F(Corv, KeyGet) {
   struct Case {
      KeybindType type;
      int key;
      unsigned int mod;
      const char* want;
   };
   const Case cases[] = {
      {KEYBIND_KEYBOARD, SDLK_a, MOD_CTRL, "Ctrl" NBSP "+" NBSP "A"},
      {KEYBIND_KEYBOARD, SDLK_a, MOD_ANY, "A"},
      {KEYBIND_KEYBOARD, SDLK_F1, MOD_NONE, "F1"},
      {KEYBIND_JAXISPOS, 2, MOD_ANY, "joy axis 2+"},
      {KEYBIND_JAXISNEG, 2, MOD_ANY, "joy axis 2-"},
      {KEYBIND_JBUTTON, 3, MOD_ANY, "joy button 3"},
      {KEYBIND_JHAT_LEFT, 1, MOD_ANY, "joy hat 1 left"},
      {KEYBIND_NULL, 0, MOD_ANY, "Not bound"},
   };
   for (const Case& c : cases) {
      input_setKeybind("accel", c.type, c.key, c.mod);
      EXPECT_EQ(lua.eval("corv.keyGet('accel')"), c.want);
   }
   EXPECT_EQ(lua.eval("corv.keyGet('no_such_command')"), "Not bound");
}

// keyEnable with no second argument disables the bind, as false does, and an unknown command name
// raises nothing.
TEST_F(Corv, KeyEnable) {
   ASSERT_EQ(lua.run("corv.keyEnable('accel', false)"), "");
   EXPECT_EQ(bind("accel")->disabled, 1);
   ASSERT_EQ(lua.run("corv.keyEnable('accel', true)"), "");
   EXPECT_EQ(bind("accel")->disabled, 0);
   ASSERT_EQ(lua.run("corv.keyEnable('accel')"), "");
   EXPECT_EQ(bind("accel")->disabled, 1);
   ASSERT_EQ(lua.run("corv.keyEnableAll()"), "");
   EXPECT_EQ(bind("accel")->disabled, 0);
   ASSERT_EQ(lua.run("corv.keyDisableAll()"), "");
   EXPECT_EQ(bind("left")->disabled, 1);
   ASSERT_EQ(lua.run("corv.keyEnableAll(); corv.keyEnable('nothing', false)"), "");

   // A read-only state refuses keyEnable, and debug.showEmitters fails there with its C name. In
   // the writable state, showEmitters(true) still fails outside a debug build.
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("corv.keyEnable('accel', false)").find("Cannot call corvL_keyEnable in read-only environment."),
             std::string::npos);
   EXPECT_NE(ro.run("debug.showEmitters()").find("debugL_showEmitters"), std::string::npos);
   EXPECT_NE(lua.run("debug.showEmitters(true)").find("Requires a debug build."), std::string::npos);
}

// hookTrigger queues only while player.p is non-null and the player is not destroyed. The
// reinterpret_cast exists only to give player.p a non-null value.
TEST_F(Corv, HookTriggerQueued) {
   // A hook on the stack, so that the run has one to carry out.
   Hook* hook = hook_new(HOOK_TYPE_FUNC, "custom");
   // No player pilot: nothing queued.
   ASSERT_EQ(lua.run("corv.hookTrigger('custom', 1)"), "");
   EXPECT_EQ(queued(), 0);

   Pilot* fake = reinterpret_cast<Pilot*>(&player);
   player.p = fake;
   // The string is built at run time, and garbage is collected before the queue is read, so the
   // queued "text1" must not depend on the Lua string. The queue keeps 1, the string and nil.
   // hparam[3] is already the sentinel, so the trailing 5 is not kept.
   ASSERT_EQ(lua.run("local s = 'text' .. 1; corv.hookTrigger('custom', 1, s, nil, 5)"), "");
   ASSERT_EQ(queued(), 1);
   lua_gc(lua.L, LUA_GCCOLLECT, 0);
   const HookQueue_t* q = hook_queue;
   EXPECT_EQ(q->stack, "custom");
   EXPECT_EQ(q->hparam[0].type, HOOK_PARAM_NUMBER);
   EXPECT_EQ(q->hparam[0].u.num, 1.);
   EXPECT_EQ(q->hparam[1].type, HOOK_PARAM_STRING);
   EXPECT_STREQ(q->hparam[1].u.str, "text1");
   EXPECT_EQ(q->hparam[2].type, HOOK_PARAM_NIL);
   EXPECT_EQ(q->hparam[3].type, HOOK_PARAM_SENTINEL);

   // A table parameter raises an error and queues nothing, so the count stays at 1.
   EXPECT_NE(lua.run("corv.hookTrigger('custom', {})").find("Unsupported Lua hook paramater type 'table'!"),
             std::string::npos);
   EXPECT_EQ(queued(), 1);

   // With PF_DESTROYED set, a trigger runs without error but is not queued.
   player_setFlag(PF_DESTROYED);
   ASSERT_EQ(lua.run("corv.hookTrigger('custom')"), "");
   EXPECT_EQ(queued(), 1);

   hook_exclusionEnd(0.); // the next game step's end runs and frees the queue
   EXPECT_EQ(queued(), 0);
   hook_rm(hook->id);
}

// conf() leaves out settings that have no value: an empty language reads nil, and so does
// resizable. The expected field count drops by one more for each of the four string settings that
// is empty.
TEST_F(Corv, ConfAndCache) {
   conf_setDefaults();
   conf.language = "";
   conf.width = 1234;
   conf.devmode = 1;
   EXPECT_EQ(lua.eval("corv.conf().width"), "1234");
   EXPECT_EQ(lua.eval("corv.conf().devmode"), "true");
   EXPECT_EQ(lua.eval("corv.conf().language"), "nil");
   EXPECT_EQ(lua.eval("corv.conf().resizable"), "nil");
   EXPECT_EQ(lua.eval("(function() local n = 0 for _ in pairs(corv.conf()) do n = n + 1 end return n end)()"),
             std::to_string(48 - 1 - (conf.data.empty() ? 1 : 0) - (conf.dev_save_sys.empty() ? 1 : 0) -
                            (conf.dev_save_map.empty() ? 1 : 0) - (conf.dev_save_asset.empty() ? 1 : 0)));

   // A key set in corv.cache() from one state is seen from another state, and two calls return the
   // same table.
   ASSERT_EQ(lua.run("corv.cache().k = 'shared'"), "");
   LuaTestState other;
   vlua_loadStandard(other.env);
   EXPECT_EQ(other.eval("corv.cache().k"), "shared");
   EXPECT_EQ(other.eval("corv.cache() == corv.cache()"), "true");
}

// Unknown event and mission names return false instead of raising an error.
TEST_F(Corv, EventAndMissionStartUnknown) {
   EXPECT_EQ(lua.eval("corv.eventStart('nothing')"), "false");
   EXPECT_EQ(lua.eval("corv.missionStart('nothing')"), "false");
   EXPECT_EQ(lua.eval("type(corv.ticks())"), "number");
}
