// Script variables: peek, push, pop, replacement in place, type and read-only
// errors, and the "vars" section written and read back.
#include "xml_section.hpp"
#include <gtest/gtest.h>

#include <string>

#include <libxml/parser.h>

#include "lua_test.hpp"
#include "vlua_var.hpp"

namespace {

struct Var : ::testing::Test {
   LuaTestState lua;
   void SetUp() override {
      var_cleanup();
      vlua_loadStandard(lua.env);
   }
   void TearDown() override { var_cleanup(); }
};

std::string saveVars() {
   return xml_writeSection("velk_save", [](xmlTextWriterPtr w) { var_save(w); });
}

void loadVars(const std::string& xml) {
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr n) { var_load(n); }));
}

} // namespace

TEST_F(Var, PeekPushPop) {
   EXPECT_EQ(lua.eval("select('#', var.peek('none'))"), "0");
   ASSERT_EQ(lua.run("var.push('n', nil)"), "");
   EXPECT_EQ(lua.eval("select('#', var.peek('n'))"), "1");
   ASSERT_EQ(lua.run("var.push('s', '10'); var.push('b', true); var.push('x', 2.5)"), "");
   EXPECT_EQ(lua.eval("type(var.peek('s')) .. var.peek('s')"), "string10");
   EXPECT_EQ(lua.eval("(var.peek('b'))"), "true");
   EXPECT_EQ(lua.eval("(var.peek('x'))"), "2.5");
   ASSERT_EQ(lua.run("var.pop('s'); var.pop('never')"), "");
   EXPECT_EQ(lua.eval("(var.peek('s'))"), "nil");
   EXPECT_EQ(var_count(), 3);
}

TEST_F(Var, ReplacementInPlaceKeepsOrder) {
   ASSERT_EQ(lua.run("var.push('c', 1); var.push('a', 1); var.push('b', 'x'); var.push('b', false)"), "");
   ASSERT_EQ(var_count(), 3);
   const char* names[] = {"a", "b", "c"};
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(var_at(i)->name, names[i]);
   EXPECT_EQ(var_at(1)->type, SCRIPTVAR_BOOL);
   EXPECT_EQ(lua.eval("(var.peek('b'))"), "false");
}

TEST_F(Var, Errors) {
   EXPECT_NE(lua.run("var.push('t', {})").find("Invalid parameter for varL_push."), std::string::npos);
   EXPECT_NE(lua.run("var.push({}, 1)").find("string expected"), std::string::npos);
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("var.push('a', 1)").find("Cannot call varL_push in read-only environment."),
             std::string::npos);
   EXPECT_NE(ro.run("var.pop('a')").find("Cannot call varL_pop in read-only environment."), std::string::npos);
   EXPECT_EQ(ro.run("return var.peek('a')"), "");
}

TEST_F(Var, SaveAndLoad) {
   ASSERT_EQ(lua.run("var.push('num', 1/3); var.push('flag', true); var.push('empty', '');"
                     "var.push('nothing', nil); var.push('text', 'a<b')"),
             "");
   std::string xml = saveVars();
   EXPECT_NE(xml.find("<var name=\"num\" type=\"num\">0.333333</var>"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<var name=\"flag\" type=\"bool\">1</var>"), std::string::npos);
   EXPECT_NE(xml.find("<var name=\"nothing\" type=\"nil\"/>"), std::string::npos);

   // Loading replaces every variable of the game before.
   ASSERT_EQ(lua.run("var.push('stale', 1)"), "");
   loadVars(xml);
   EXPECT_EQ(lua.eval("(var.peek('stale'))"), "nil");
   EXPECT_EQ(lua.eval("(var.peek('num'))"), "0.333333");
   EXPECT_EQ(lua.eval("(var.peek('flag'))"), "true");
   EXPECT_EQ(lua.eval("type(var.peek('empty')) .. #var.peek('empty')"), "string0");
   EXPECT_EQ(lua.eval("select('#', var.peek('nothing'))"), "1");
   EXPECT_EQ(lua.eval("(var.peek('text'))"), "a<b");
}

// A variable XML cannot hold is left out; the rest of the section still reads.
TEST_F(Var, SaveLeavesOutBytesXmlCannotHold) {
   ASSERT_EQ(lua.run("var.push('bin', 'a\\0b'); var.push('bad', '\\255'); var.push('ctl\\1', 1);"
                     "var.push('ok', 'fine')"),
             "");
   std::string xml = saveVars();
   xmlDocPtr doc = xmlReadMemory(xml.data(), (int)xml.size(), "save", nullptr, XML_PARSE_NONET);
   ASSERT_NE(doc, nullptr) << xml;
   xmlFreeDoc(doc);
   loadVars(xml);
   EXPECT_EQ(var_count(), 1);
   EXPECT_EQ(lua.eval("(var.peek('ok'))"), "fine");
}

TEST_F(Var, LoadToleratesOddFiles) {
   loadVars("<velk_save><vars><var name=\"z\" type=\"num\">1</var><var name=\"a\" type=\"weird\">1</var>"
            "<var type=\"num\">1</var><var name=\"z\" type=\"str\">last</var>"
            "<var name=\"b\" type=\"bool\"/></vars></velk_save>");
   ASSERT_EQ(var_count(), 2);
   EXPECT_EQ(lua.eval("(var.peek('z'))"), "last");
   EXPECT_EQ(lua.eval("(var.peek('b'))"), "false");
   EXPECT_EQ(lua.eval("(var.peek('a'))"), "nil");
}
