// Script variables: peek, push, pop, replacement in place, type and read-only
// errors, and the "vars" section written and read back.
#include "xml_section.hpp"
#include <gtest/gtest.h>

#include <string>

#include <libxml/parser.h>

#include "load.hpp"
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

// The section as a saved game holds it: written with the saved game's layout
// (indented by one blank) and read back as every reader reads a saved game.
void saveAndLoadAsASavedGame() {
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterSetIndentString(w, BAD_CAST " ");
   xmlTextWriterSetIndent(w, 1);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "velk_save");
   EXPECT_EQ(var_save(w), 0);
   xmlTextWriterEndElement(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   const std::string xml = (const char*)xmlBufferContent(buf);
   xmlBufferFree(buf);
   xmlDocPtr doc = load_parseSave(xml.data(), xml.size(), "vars");
   ASSERT_NE(doc, nullptr) << xml;
   var_load(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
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

// A variable XML cannot hold (one engine code added: scripts cannot push it)
// is left out; the rest of the section still reads.
TEST_F(Var, SaveLeavesOutBytesXmlCannotHold) {
   const struct {
      std::string name, str;
   } held[] = {{"bin", std::string("a\0b", 3)}, {"bad", "\xff"}, {"ctl\x01", "x"}};
   for (const auto& h : held) {
      ScriptVar v;
      v.name = h.name;
      v.type = SCRIPTVAR_STR;
      v.str = h.str;
      var_add(std::move(v), 1);
   }
   ASSERT_EQ(lua.run("var.push('ok', 'fine')"), "");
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

// A name or value the save could not keep whole is refused where the script
// pushes it, with an argument error, and changes nothing: left out of the save,
// it would be lost at the next load with only a line in the log.
TEST_F(Var, PushRefusesWhatASavedGameCannotKeep) {
   ASSERT_EQ(lua.run("var.push('v', 'before'); var.push('a', 'a')"), "");
   const struct {
      const char* code;
      const char* error;
   } cases[] = {
      {"var.push('v', 'x\\1y')", "bad argument #2 to 'push' (the text holds control characters"},
      {"var.push('v', 'x\\255y')", "bad argument #2 to 'push' (the text holds"},      // broken UTF-8
      {"var.push('v', 'x\\192\\128')", "bad argument #2 to 'push' (the text holds"}, // overlong
      {"var.push('v', '\\239\\191\\190')", "bad argument #2 to 'push' (the text holds"}, // U+FFFE
      {"var.push('v', 'x\\0y')", "bad argument #2 to 'push' (the text holds"},
      {"var.push('v', '\\27[1m')", "bad argument #2 to 'push' (the text holds"},
      {"var.push('v\\1', 1)", "bad argument #1 to 'push' (the text holds"},
      {"var.push('a\\0b', true)", "bad argument #1 to 'push' (the text holds"},
      {"var.push('\\237\\160\\128', nil)", "bad argument #1 to 'push' (the text holds"}, // a surrogate
   };
   for (const auto& c : cases) {
      const std::string e = lua.run(c.code);
      EXPECT_NE(e.find(c.error), std::string::npos) << c.code << ": " << e;
      EXPECT_EQ(var_count(), 2) << c.code;
      EXPECT_EQ(lua.eval("(var.peek('v'))"), "before") << c.code;
      EXPECT_EQ(lua.eval("(var.peek('a'))"), "a") << c.code;
   }
   // A name with a zero byte names no variable: not the one its first part names.
   EXPECT_EQ(lua.eval("select('#', var.peek('a\\0b'))"), "0");
   ASSERT_EQ(lua.run("var.pop('a\\0b')"), "");
   EXPECT_EQ(lua.eval("(var.peek('a'))"), "a");
}

// What push takes the save keeps byte for byte: text XML holds, tabs, line
// breaks (a carriage return too), blanks at either end, markup characters,
// any script's letters, the empty string, as names and as values.
TEST_F(Var, WhatPushTakesComesBackFromASavedGameWhole) {
   const char* texts[] = {
      "'a\\tb'", "'two\\nlines'", "'crlf\\r\\nend'", "'lone\\rcr'", "'  blanks  '", "'   '", "'\\n'",
      "']]>'", "'<&>\\\"\\''", "'del\\127'", "'\\194\\133'", "'白鷺 Olé \\240\\159\\154\\128'", "''", "'10'",
   };
   for (const char* t : texts)
      ASSERT_EQ(lua.run(std::string("var.push(") + t + ", " + t + ")"), "") << t;
   ASSERT_EQ(var_count(), (int)(sizeof(texts) / sizeof(texts[0])));
   ASSERT_NO_FATAL_FAILURE(saveAndLoadAsASavedGame());
   EXPECT_EQ(var_count(), (int)(sizeof(texts) / sizeof(texts[0])));
   for (const char* t : texts) {
      EXPECT_EQ(lua.eval(std::string("var.peek(") + t + ") == " + t), "true") << t;
      EXPECT_EQ(lua.eval(std::string("type(var.peek(") + t + "))"), "string") << t;
   }
}
