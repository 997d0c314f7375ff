// Lua value persistence: round trips through the "data" elements of a saved game,
// the __save rule, Base64 for bytes XML cannot hold, exact numbers, refused
// cycles, reserved names, and hostile saves (deep nesting, broken Base64).
#include "xml_section.hpp"
#include <gtest/gtest.h>

#include <string>

#include <libxml/parser.h>
#include <physfs.h>

#include "array.hpp"
#include "faction.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "log.hpp"
#include "lua_test.hpp"
#include "vlua_time.hpp"
#include "vlua_vec2.hpp"
#include "vxml_persist.hpp"

namespace {

// Writes the environment's globals inside a "lua" element and returns the XML.
std::string persist(vlua_env env) {
   return xml_writeSection("lua", [env](xmlTextWriterPtr w) { vxml_persistLua(env, w); });
}

// Reads the XML's root element into the environment.
void unpersist(vlua_env env, const std::string& xml) {
   ASSERT_TRUE(xml_readSection(xml, [env](xmlNodePtr n) { vxml_unpersistLua(env, n); }));
}

struct Persist : ::testing::Test {
   LuaTestState src;
   void SetUp() override {
      vlua_loadStandard(src.env);
      log_copy(1);
   }
   void TearDown() override { log_copy(0); }
   std::string warnings() { return log_copyText(stderr) ? log_copyText(stderr) : ""; }

   // Saves src and loads it into a fresh standard environment; the check runs there.
   std::string roundTrip(const std::string& setup, const std::string& check) {
      EXPECT_EQ(src.run(setup), "");
      std::string xml = persist(src.env);
      LuaTestState dst;
      vlua_loadStandard(dst.env);
      unpersist(dst.env, xml);
      return dst.eval(check);
   }
};

} // namespace

TEST_F(Persist, SaveRuleAndStructure) {
   ASSERT_EQ(src.run("t = {__save=true, a=1, {'x'}}; u = {a=2}; n = 3; s = 'str'; b = false"), "");
   std::string xml = persist(src.env);
   EXPECT_NE(xml.find("<data type=\"table\" name=\"t\">"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<data type=\"bool\" name=\"__save\">1</data>"), std::string::npos);
   EXPECT_NE(xml.find("<data type=\"table\" name=\"1\" keynum=\"1\"><data type=\"string\" name=\"1\" keynum=\"1\">x</data></data>"),
             std::string::npos) << xml;
   EXPECT_EQ(xml.find("name=\"u\""), std::string::npos); // top-level table without __save
   EXPECT_NE(xml.find("<data type=\"number\" name=\"n\">3</data>"), std::string::npos);
   EXPECT_NE(xml.find("<data type=\"bool\" name=\"b\">0</data>"), std::string::npos);

   LuaTestState dst;
   unpersist(dst.env, xml);
   EXPECT_EQ(dst.eval("t[1][1] .. t.a .. type(next(t[1]))"), "x1number");
   EXPECT_EQ(dst.eval("u"), "nil");
   EXPECT_EQ(dst.eval("s .. n .. tostring(b)"), "str3false");
}

TEST_F(Persist, NestedTableWithoutSaveIsWritten) {
   EXPECT_EQ(roundTrip("t = {__save=true, inner={k='v'}}", "t.inner.k"), "v");
}

TEST_F(Persist, RoundTripValues) {
   struct Case {
      const char* setup;
      const char* check;
      const char* want;
   };
   const Case cases[] = {
      {"v = 'a\\0b\\255'", "v == 'a\\0b\\255' and #v", "4"},
      {"t = {__save=true, ['k\\0\\254'] = 7}", "t['k\\0\\254']", "7"},
      {"v = ''", "type(v) .. #v", "string0"},
      {"v = 0.1 + 0.2", "v == 0.1 + 0.2", "true"},
      {"v = 1/3", "v == 1/3", "true"},
      {"t = {__save=true, [0.1] = 'a', [2^53] = 'b'}", "t[0.1] .. t[2^53]", "ab"},
      {"v = time.fromnumber(-5)", "v:tonumber()", "-5"},
      {"v = 'é ok'", "v", "é ok"},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.setup);
      LuaTestState s;
      vlua_loadStandard(s.env);
      ASSERT_EQ(s.run(c.setup), "");
      std::string xml = persist(s.env);
      LuaTestState d;
      vlua_loadStandard(d.env);
      unpersist(d.env, xml);
      EXPECT_EQ(d.eval(c.check), c.want) << xml;
   }
}

TEST_F(Persist, Base64ForBytesXmlCannotHold) {
   ASSERT_EQ(src.run("v = 'a\\0b'; t = {__save=true, ['\\1'] = 1}"), "");
   std::string xml = persist(src.env);
   EXPECT_NE(xml.find("type=\"string_base64\" name=\"v\""), std::string::npos) << xml;
   EXPECT_NE(xml.find("name_base64="), std::string::npos) << xml;
}

TEST_F(Persist, Vec2NarrowedToSinglePrecision) {
   ASSERT_EQ(src.run("v = vec2.new(0.1, 0.2)"), "");
   std::string xml = persist(src.env);
   EXPECT_NE(xml.find("x=\"0.100000\" y=\"0.200000\""), std::string::npos) << xml;
   LuaTestState dst;
   unpersist(dst.env, xml);
   vlua_getenv(dst.env, "v");
   vec2* v = lua_tovector(dst.L, -1);
   ASSERT_NE(v, nullptr);
   EXPECT_EQ(v->x, (double)0.1f);
   EXPECT_EQ(v->y, (double)0.2f);
   lua_pop(dst.L, 1);
}

TEST_F(Persist, CycleRefusedWithWarning) {
   ASSERT_EQ(src.run("t = {__save=true, a=1}; t.self = t; t.sub = {back=t}"), "");
   std::string xml = persist(src.env);
   EXPECT_NE(warnings().find("contains itself"), std::string::npos);
   LuaTestState dst;
   unpersist(dst.env, xml);
   EXPECT_EQ(dst.eval("t.a"), "1");
   EXPECT_EQ(dst.eval("t.self"), "nil");
   EXPECT_EQ(dst.eval("type(t.sub) .. tostring(t.sub.back)"), "tablenil");
   // A table shared (not cyclic) is written at each place.
   ASSERT_EQ(src.run("s = {1}; w = {__save=true, p=s, q=s}"), "");
   unpersist(dst.env, persist(src.env));
   EXPECT_EQ(dst.eval("w.p[1] + w.q[1]"), "2");
}

TEST_F(Persist, ReservedNamesNeitherSavedNorRestored) {
   std::string xml = persist(src.env);
   for (const char* name : {"\"__RW\"", "\"require\"", "\"corv\"", "\"vec2\"", "\"_G\""})
      EXPECT_EQ(xml.find(name), std::string::npos) << name << "\n" << xml;

   LuaTestState ro(false);
   unpersist(ro.env,
             "<lua><data type=\"bool\" name=\"__RW\">1</data>"
             "<data type=\"string\" name=\"require\">x</data>"
             "<data type=\"table\" name=\"_LOADED\"><data type=\"number\" name=\"a\">1</data></data>"
             "<data type=\"number\" name=\"vec2\">1</data>"
             "<data type=\"number\" name=\"ok\">1</data></lua>");
   EXPECT_EQ(ro.eval("__RW"), "false");
   EXPECT_EQ(ro.eval("type(require)"), "function");
   EXPECT_EQ(ro.eval("_LOADED"), "nil");
   EXPECT_EQ(ro.eval("type(vec2)"), "nil"); // not registered here, still a library name
   EXPECT_EQ(ro.eval("ok"), "1");
   EXPECT_FALSE(vlua_isrw(ro.L));
}

TEST_F(Persist, MissingObjectsWarnedAndSkipped) {
   LuaTestState dst;
   unpersist(dst.env,
             "<lua><data type=\"planet\" name=\"p\">Nowhere</data>"
             "<data type=\"jump\" name=\"j\" dest=\"B\">A</data>"
             "<data type=\"odd\" name=\"o\">1</data>"
             "<data type=\"number\" name=\"n\">2</data></lua>");
   EXPECT_EQ(dst.eval("tostring(p) .. tostring(j) .. tostring(o) .. n"), "nilnilnil2");
   std::string w = warnings();
   EXPECT_NE(w.find("Failed to load nonexistent planet 'Nowhere'"), std::string::npos) << w;
   EXPECT_NE(w.find("Failed to load nonexistent jump from 'A' to 'B'"), std::string::npos);
   EXPECT_NE(w.find("Unknown Lua data type: odd"), std::string::npos);
}

TEST_F(Persist, FactionValuesByName) {
   ASSERT_NE(PHYSFS_init(nullptr), 0);
   ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/faction/basic", nullptr, 1), 0);
   factions_load();
   warnings();
   // Saved by name ("Escort" for the player's faction); a faction whose name XML
   // cannot hold is left out.
   std::string setup = "f = faction.get('Alpha'); t = {__save=true, faction.get('Escort')};"
                       "bad = faction.dynAdd(nil, 'Bad\\1')";
   EXPECT_EQ(src.run(setup), "");
   std::string xml = persist(src.env);
   EXPECT_NE(xml.find("<data type=\"faction\" name=\"f\">Alpha</data>"), std::string::npos) << xml;
   EXPECT_EQ(xml.find("name=\"bad\""), std::string::npos) << xml;
   LuaTestState dst;
   vlua_loadStandard(dst.env);
   unpersist(dst.env, xml);
   EXPECT_EQ(dst.eval("f:nameRaw() .. ' ' .. t[1]:nameRaw() .. ' ' .. tostring(f == faction.get('Alpha'))"),
             "Alpha Escort true");

   // A name no longer in the pack: the lookup's warning, and a value that names
   // no faction.
   unpersist(dst.env, "<lua><data type=\"faction\" name=\"g\">Gone</data></lua>");
   EXPECT_NE(warnings().find("Faction 'Gone' not found in stack."), std::string::npos);
   EXPECT_NE(dst.eval("g:name()").find("(FID returned: 0)"), std::string::npos);
   factions_free();
   PHYSFS_deinit();
}

TEST_F(Persist, ShipAndOutfitValuesByName) {
   // Classes and outfits made by hand: their values need only the records' names.
   ship_stack = array_create<Ship>();
   array_grow(&ship_stack).name = "Skiff";
   outfit_stack = array_create<Outfit>();
   array_grow(&outfit_stack).name = "Pulse Gun";
   EXPECT_EQ(roundTrip("s = ship.get('Skiff'); t = {__save=true, outfit.get('Pulse Gun')}",
                       "s:nameRaw() .. ' ' .. t[1]:nameRaw() .. ' ' .. tostring(s == ship.get('Skiff'))"),
             "Skiff Pulse Gun true");
   std::string xml = persist(src.env);
   EXPECT_NE(xml.find("<data type=\"ship\" name=\"s\">Skiff</data>"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<data type=\"outfit\" name=\"1\" keynum=\"1\">Pulse Gun</data>"), std::string::npos) << xml;

   // Names no longer in the pack are left out with a warning.
   warnings();
   LuaTestState dst;
   vlua_loadStandard(dst.env);
   unpersist(dst.env, "<lua><data type=\"ship\" name=\"a\">Gone</data>"
                      "<data type=\"outfit\" name=\"b\">Lost</data></lua>");
   EXPECT_EQ(dst.eval("tostring(a) .. tostring(b)"), "nilnil");
   std::string w = warnings();
   EXPECT_NE(w.find("Failed to load nonexistent ship 'Gone'"), std::string::npos) << w;
   EXPECT_NE(w.find("Failed to load nonexistent outfit 'Lost'"), std::string::npos) << w;
   array_free(ship_stack);
   ship_stack = nullptr;
   array_free(outfit_stack);
   outfit_stack = nullptr;
}

TEST_F(Persist, HostileSaves) {
   // Nesting far deeper than the limit: refused at the limit, no stack overflow.
   // (Built as a tree: the parser itself stops at 256 levels unless told otherwise.)
   xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
   xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "lua");
   xmlDocSetRootElement(doc, root);
   xmlNodePtr cur = root;
   for (int i = 0; i < 5000; i++) {
      cur = xmlNewChild(cur, nullptr, BAD_CAST "data", nullptr);
      xmlNewProp(cur, BAD_CAST "type", BAD_CAST "table");
      xmlNewProp(cur, BAD_CAST "name", BAD_CAST "t");
   }
   xmlNodePtr after = xmlNewChild(root, nullptr, BAD_CAST "data", BAD_CAST "1");
   xmlNewProp(after, BAD_CAST "type", BAD_CAST "number");
   xmlNewProp(after, BAD_CAST "name", BAD_CAST "after");
   LuaTestState dst;
   vxml_unpersistLua(dst.env, root);
   xmlFreeDoc(doc);
   EXPECT_EQ(dst.eval("after"), "1");
   EXPECT_EQ(dst.eval("type(t)"), "table");
   EXPECT_NE(warnings().find("nested deeper"), std::string::npos);

   // Broken Base64 values and names, stray padding, missing attributes: skipped.
   unpersist(dst.env,
             "<lua><data type=\"string_base64\" name=\"a\">!!!!</data>"
             "<data type=\"string_base64\" name=\"b\">QQ==QQ==</data>"
             "<data type=\"string_base64\" name=\"c\">QQ=</data>"
             "<data type=\"number\" name_base64=\"@@\">1</data>"
             "<data type=\"number\">1</data>"
             "<data name=\"d\">1</data>"
             "<data type=\"number\" name=\"nan\" keynum=\"1\">1</data>"
             "<data type=\"string_base64\" name=\"e\">QUI=</data></lua>");
   EXPECT_EQ(dst.eval("tostring(a) .. tostring(b) .. tostring(c) .. tostring(d)"), "nilnilnilnil");
   EXPECT_EQ(dst.eval("e"), "AB");
}

// Saving runs no script code: a top-level table's __save is its own field or
// one inherited through tables set as __index; an __index function (which
// raised outside any protected call, ending the program) is not called.
TEST_F(Persist, SaveFlagReadWithoutRunningScriptCode) {
   ASSERT_EQ(src.run("called = 0\n"
                     "hostile = setmetatable({a = 1}, {__index = function() called = called + 1 error('boom') end})\n"
                     "Class = {__save = true}\n"
                     "obj = setmetatable({b = 2}, {__index = Class})\n"
                     "deep = setmetatable({c = 3}, {__index = setmetatable({}, {__index = Class})})\n"
                     "off = setmetatable({__save = false}, {__index = Class})"),
             "");
   std::string xml = persist(src.env);
   EXPECT_EQ(xml.find("name=\"hostile\""), std::string::npos) << xml;
   EXPECT_NE(xml.find("name=\"obj\""), std::string::npos) << xml;
   EXPECT_NE(xml.find("name=\"deep\""), std::string::npos) << xml;
   EXPECT_EQ(xml.find("name=\"off\""), std::string::npos) << xml;
   EXPECT_EQ(src.eval("called"), "0");
}

// A saved game cannot shadow what environments read from the global table:
// the base library and the engine's globals are not restored.
TEST_F(Persist, BaseNamesOfTheGlobalTableAreNotRestored) {
   LuaTestState dst;
   vlua_loadStandard(dst.env);
   unpersist(dst.env,
             "<lua><data type=\"string\" name=\"pairs\">x</data>"
             "<data type=\"number\" name=\"print\">1</data>"
             "<data type=\"table\" name=\"string\"><data type=\"number\" name=\"rep\">1</data></data>"
             "<data type=\"bool\" name=\"tostring\">1</data>"
             "<data type=\"string\" name=\"table\">x</data>"
             "<data type=\"string\" name=\"_\">x</data>"
             "<data type=\"number\" name=\"mine\">7</data></lua>");
   EXPECT_EQ(dst.eval("type(pairs) .. type(print) .. type(tostring) .. type(table.insert) .. type(_)"),
             "functionfunctionfunctionfunctionfunction");
   EXPECT_EQ(dst.eval("('a'):rep(2) .. string.rep('b', 2)"), "aabb");
   EXPECT_EQ(dst.eval("mine"), "7");
   // Nor are they written.
   ASSERT_EQ(dst.run("tostring = {__save = true}"), "");
   EXPECT_EQ(persist(dst.env).find("name=\"tostring\""), std::string::npos);
}

static int failing_gc_runs = 0;
static int failingGc(lua_State* L) {
   failing_gc_runs++;
   return luaL_error(L, "finalizer failed");
}

// Saving and restoring run protected: a finalizer that raises in a collection
// they start is logged, never a panic.
TEST_F(Persist, FailingFinalizerWhileSavingOrRestoringIsNotAPanic) {
   lua_State* L = src.L;
   ASSERT_EQ(src.run("t = {__save = true, 'a', 'b'}; n = 5"), "");
   std::string xml;
   for (int step = 0; step < 2; step++) {
      lua_gc(L, LUA_GCCOLLECT, 0);
      lua_newuserdata(L, 8);
      lua_newtable(L);
      lua_pushcfunction(L, failingGc);
      lua_setfield(L, -2, "__gc");
      lua_setmetatable(L, -2);
      lua_pop(L, 1);
      // Every allocation now runs a whole collection.
      lua_gc(L, LUA_GCSETPAUSE, 0);
      lua_gc(L, LUA_GCSETSTEPMUL, 1000000);
      lua_gc(L, LUA_GCRESTART, 0);
      if (step == 0)
         xml = persist(src.env);
      else
         unpersist(src.env, "<lua><data type=\"table\" name=\"u\"><data type=\"string\" name=\"1\" keynum=\"1\">x</data></data></lua>");
      lua_gc(L, LUA_GCSETPAUSE, 200);
      lua_gc(L, LUA_GCSETSTEPMUL, 200);
      EXPECT_EQ(failing_gc_runs, step + 1);
   }
   EXPECT_NE(warnings().find("finalizer failed"), std::string::npos);
}
