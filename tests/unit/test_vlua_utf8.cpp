// The utf8 script module: positions, decoding rules, case mapping, widths,
// escapes and the pattern functions with their limits.
#include <gtest/gtest.h>

#include <cstring>

#include "lua_test.hpp"
#include "vlua_utf8.hpp"

// Fixture shared by every test below: each test gets a fresh LuaTestState with the module stored
// as the global utf8, the sample string s and the joining helper J. SetUp asserts that the setup
// chunk ran, so a test body never runs against a half-built state.
class Utf8Lua : public ::testing::Test {
protected:
   LuaTestState lua;
   void SetUp() override {
      // luaopen_utf8 leaves the module table on the stack and sets no global itself (ModuleTable
      // checks this), so the next line must pop it into the global utf8 before any chunk uses it.
      luaopen_utf8(lua.L);
      lua_setglobal(lua.L, "utf8");
      // s holds five characters in six bytes, with é at bytes 2 and 3, so character and byte
      // positions part after index 2. For example, utf8.offset(s, 3) is 4 and utf8.find(s, 'l') is
      // 3. J wraps select(i, ...) in parentheses to keep one value and passes it through tostring,
      // so nil and booleans join too, and zero results give "".
      ASSERT_EQ(lua.run("s = 'h\\195\\169llo'\n" // héllo
                        "function J(...) local t = {} for i = 1, select('#', ...) do\n"
                        "  t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end"),
                "");
   }
   // Every result of expr, joined with commas.
   std::string results(const std::string& expr) { return lua.eval("J(" + expr + ")"); }
   // The error text of expr, without the chunk's position.
   std::string error(const std::string& expr) {
      // The expression is assigned to a local so the text is a complete statement. run returns the
      // empty string when the chunk succeeds, so a call that raises nothing yields "".
      std::string err = lua.run("local r = J(" + expr + ")");
      // Errors raised inside the chunk named test start with the 8-character prefix "test:1: ".
      // rfind at 0 tests for that prefix and substr(8) drops it. Text without the prefix is
      // returned unchanged.
      return err.rfind("test:1: ", 0) == 0 ? err.substr(8) : err;
   }
};

// A Lua expression and the text J makes of its results. Expected texts hold raw UTF-8 bytes
// written as hex escapes.
struct Case {
   const char* expr;
   const char* expect;
};

TEST_F(Utf8Lua, LengthsPositionsAndDecoding) {
   // Counts, sub, byte, char, insert and remove take character indices; len, offset, codepoint,
   // charpos and next take byte positions. For example, utf8.charpos(s, 3) steps to the third
   // character and gives its byte 4 and code 108. charpos(s, 1, 1) moves one character forward
   // from byte 1, giving 2,233. charpos(s, 3, 0) moves back from a continuation byte to the start,
   // byte 2. offset(s, 6) gives 7, one past the end, and offset(s, 7) gives nil.
   const Case cases[] = {
      {"utf8.len(s)", "5"},
      {"utf8.len('ab\\255c')", "nil,3"},
      {"utf8.len('ab\\255c', 1, -1, true)", "4"},
      {"utf8.len(s, 3)", "nil,3"}, // byte 3 is inside é
      {"utf8.len(s, 2, 2)", "1"},   // é starts in range and is decoded whole
      {"utf8.len(s, 7)", "0"},
      {"utf8.sub(s, 2, 3)", "\xC3\xA9l"},
      {"utf8.sub(s, -2)", "lo"},
      {"utf8.sub(s, 4, 2)", ""},
      {"utf8.sub(s, -100, 2)", "h\xC3\xA9"},
      {"utf8.sub(s, 2, 100)", "\xC3\xA9llo"},
      {"utf8.byte(s, 2)", "233"},
      {"utf8.byte(s)", "104"},
      {"utf8.byte(s, 1, 3)", "104,233,108"},
      {"utf8.byte(s, 3, 2)", ""},
      {"utf8.char(72, 233)", "H\xC3\xA9"},
      {"utf8.char()", ""},
      {"utf8.offset(s, 3)", "4"},
      {"utf8.offset(s, 0, 3)", "2"},
      {"utf8.offset(s, -1)", "6"},
      {"utf8.offset(s, 6)", "7"},
      {"utf8.offset(s, 7)", "nil"},
      {"utf8.offset(s, -6)", "nil"},
      {"utf8.codepoint(s, 1, -1)", "104,233,108,108,111"},
      {"utf8.codepoint(s, 4, 3)", ""},
      {"utf8.codepoint('\\237\\160\\128', 1, 1, true)", "55296"},
      {"utf8.codepoint('\\252\\132\\128\\128\\128\\128', 1, 1, true)", "67108864"}, // 6-byte form
      {"utf8.len('\\237\\160\\128', 1, -1, true)", "1"},
      {"utf8.len('\\237\\160\\128')", "nil,1"},
      {"utf8.insert(s, 'X')", "h\xC3\xA9lloX"},
      {"utf8.insert(s, 0, 'X')", "h\xC3\xA9lloX"},
      {"utf8.insert(s, 2, 'X')", "hX\xC3\xA9llo"},
      {"utf8.insert(s, 6, 'X')", "h\xC3\xA9lloX"},
      {"utf8.insert(s, -1, 'X')", "h\xC3\xA9llXo"},
      {"utf8.remove(s)", "h\xC3\xA9ll"},
      {"utf8.remove(s, 2, 3)", "hlo"},
      {"utf8.remove(s, 3, 2)", "h\xC3\xA9llo"},
      {"utf8.charpos(s)", "1,104"},
      {"utf8.charpos(s, 0)", "1,104"},
      {"utf8.charpos(s, 3)", "4,108"},
      {"utf8.charpos(s, -1)", "6,111"},
      {"utf8.charpos(s, 1, 1)", "2,233"},
      {"utf8.charpos(s, 3, 0)", "2,233"},
      {"utf8.charpos(s, 6)", ""},
      {"utf8.charpos('a\\255', 2, 0)", "2,0"}, // malformed: code point 0, no error
      {"utf8.next(s)", "1,104"},
      {"utf8.next(s, 2)", "4,108"},
      {"utf8.next(s, 7)", ""},
      {"utf8.next(s, 1, 2)", "4,108"},
   };
   // Every case runs in the same state, and a failing case is reported with its expression.
   for (const Case& c : cases)
      EXPECT_EQ(results(c.expr), c.expect) << c.expr;
}

// codes yields the byte position and code point of each character, and its true flag lets the
// surrogate through. utf8.next also serves as a stateless iterator with s as the invariant state,
// so five steps cover the five characters.
TEST_F(Utf8Lua, CodesIterates) {
   EXPECT_EQ(lua.run("local t = {} for p, c in utf8.codes(s) do t[#t + 1] = p .. ':' .. c end\n"
                     "assert(table.concat(t, ' ') == '1:104 2:233 4:108 5:108 6:111', table.concat(t, ' '))\n"
                     "for p, c in utf8.codes('\\237\\160\\128', true) do assert(p == 1 and c == 55296) end\n"
                     "local n = 0 for p, c in utf8.next, s do n = n + 1 end assert(n == 5)"),
             "");
   // The loops run inside a function called at once, so the error is raised during iteration
   // rather than by the call that builds the iterator. Strict mode rejects both the surrogate and
   // the stray byte.
   EXPECT_EQ(error("(function() for p, c in utf8.codes('\\237\\160\\128') do end end)()"), "invalid UTF-8 code");
   EXPECT_EQ(error("(function() for p, c in utf8.codes('a\\255') do end end)()"), "invalid UTF-8 code");
}

// Argument checks use the standard "bad argument #n to 'name' (message)" form, while decoding
// failures give the bare "invalid UTF-8 code". The lax flag admits surrogates but not the overlong
// two-byte form. reverse decodes strictly as well, so a surplus continuation byte is refused.
TEST_F(Utf8Lua, ArgumentAndDecodingErrors) {
   const Case cases[] = {
      {"utf8.char(0x110000)", "bad argument #1 to 'char' (value out of range)"},
      {"utf8.char(65, -1)", "bad argument #2 to 'char' (value out of range)"},
      {"utf8.offset(s, 1, 3)", "initial position is a continuation byte"},
      {"utf8.offset(s, 1, 8)", "bad argument #3 to 'offset' (position out of range)"},
      {"utf8.codepoint('\\237\\160\\128')", "invalid UTF-8 code"},
      {"utf8.codepoint('\\192\\175')", "invalid UTF-8 code"},
      {"utf8.codepoint('\\192\\175', 1, 1, true)", "invalid UTF-8 code"},
      {"utf8.codepoint('\\244\\144\\128\\128')", "invalid UTF-8 code"}, // above U+10FFFF
      {"utf8.codepoint(s, 0)", "bad argument #2 to 'codepoint' (out of range)"},
      {"utf8.codepoint(s, 1, 7)", "bad argument #3 to 'codepoint' (out of range)"},
      {"utf8.len(s, 8)", "bad argument #2 to 'len' (initial position out of string)"},
      {"utf8.len(s, 1, 7)", "bad argument #3 to 'len' (final position out of string)"},
      {"utf8.byte('a\\255', 1, -1)", "invalid UTF-8 code"},
      {"utf8.upper('\\128')", "invalid UTF-8 code"},
      {"utf8.insert(s, 7, 'X')", "bad argument #2 to 'insert' (invalid index)"},
      {"utf8.insert(s, -6, 'X')", "bad argument #2 to 'insert' (invalid index)"},
      {"utf8.lower({})", "bad argument #1 to 'lower' (number/string expected, got table)"},
      {"utf8.width(true)", "bad argument #1 to 'width' (number/string expected, got boolean)"},
      {"utf8.reverse('\\237\\160\\128')", "invalid UTF-8 code"},
      {"utf8.reverse('\\195\\169\\169')", "invalid UTF-8 code"}, // an extra continuation byte
   };
   for (const Case& c : cases)
      EXPECT_EQ(error(c.expr), c.expect) << c.expr;
}

// For example, utf8.fold(0x1E9E) gives 223 while upper maps 0x1E9E to itself (7838), and upper
// leaves the ß in 'straße' alone. In widthindex('a日b', 3), column 3 falls on character 2 at its
// 2nd cell, and that character is 2 wide, hence 2,2,2. A column past the end gives the index after
// the last character, so 'ab' at 5 gives 3. The true flag of reverse drops the rule that keeps a
// combining mark after its base.
TEST_F(Utf8Lua, CaseWidthsAndComparison) {
   const Case cases[] = {
      {"utf8.upper('stra\\195\\159e')", "STRA\xC3\x9F" "E"},
      {"utf8.lower('H\\195\\137LLO')", "h\xC3\xA9llo"},
      {"utf8.fold(0x1E9E)", "223"},
      {"utf8.lower(0x1E9E)", "223"},
      {"utf8.upper(0x1E9E)", "7838"},
      {"utf8.title('\\199\\134a')", "\xC7\x85" "A"}, // U+01C6 a -> U+01C5 A
      {"utf8.title(0x1C4)", "453"},
      {"utf8.upper(97)", "65"},
      {"utf8.width('\\230\\151\\165\\230\\156\\172')", "4"}, // 日本
      {"utf8.width(0x300)", "1"},
      {"utf8.width(0x300, true)", "2"},
      {"utf8.width(0x20DD)", "0"},
      {"utf8.width(0x20DD, false, 1)", "1"},
      {"utf8.width(0xAD)", "1"},   // ambiguous before default-ignorable
      {"utf8.width(0x200B)", "0"}, // zero width space: default-ignorable
      {"utf8.width('abc')", "3"},
      {"utf8.widthindex('a\\230\\151\\165b', 3)", "2,2,2"},
      {"utf8.widthindex('a\\230\\151\\165b', 2)", "2,1,2"},
      {"utf8.widthindex('ab', 5)", "3"},
      {"utf8.ncasecmp('\\195\\132BC', '\\195\\164bc')", "0"},
      {"utf8.ncasecmp('ab', 'abc')", "-1"},
      {"utf8.ncasecmp('abc', 'ab')", "1"},
      {"utf8.ncasecmp('b', 'A')", "1"},
      {"utf8.ncasecmp('', '')", "0"},
      {"utf8.reverse(s)", "oll\xC3\xA9h"},
      {"utf8.reverse('no\\101\\204\\136l')", "l" "e\xCC\x88" "on"}, // noël -> lëon, mark after e
      {"utf8.reverse('no\\101\\204\\136l', true)", "l\xCC\x88" "eon"},
      {"utf8.reverse('\\204\\136ab')", "ba\xCC\x88"},
      {"utf8.escape('%233')", "\xC3\xA9"},
      {"utf8.escape('%x{E9}')", "\xC3\xA9"},
      {"utf8.escape('%u{233}')", "\xC3\xA9"},
      {"utf8.escape('%{233}')", "\xC3\xA9"},
      {"utf8.escape('%xe9z')", "\xC3\xA9z"},
      {"utf8.escape('%U233!')", "\xC3\xA9!"},
      {"utf8.escape('%%')", "%"},
      {"utf8.escape('%a')", "a"},
      {"utf8.escape('a%u')", "au"},
      {"utf8.escape('%x')", "x"},
      {"utf8.escape('%65%66')", "AB"},
      {"utf8.escape('%x{7FFFFFFF}'):byte(1, -1)", "253,191,191,191,191,191"},
   };
   // Each case is checked in the same fixture state, and a failing case is reported with its
   // expression.
   for (const Case& c : cases)
      EXPECT_EQ(results(c.expr), c.expect) << c.expr;
   // A non-digit inside braces is named in the error. An unclosed brace reports the brace itself.
   EXPECT_EQ(error("utf8.escape('%{23x}')"), "invalid escape 'x'");
   EXPECT_EQ(error("utf8.escape('%{23')"), "invalid escape '{'");
   // 0x7FFFFFFF is the largest escape and encodes to the six bytes checked above. One more is
   // refused.
   EXPECT_EQ(error("utf8.escape('%x{80000000}')"), "escape value out of range");
   // The copied characters are decoded too.
   EXPECT_EQ(results("utf8.escape('%\\195\\169\\195\\169')"), "\xC3\xA9\xC3\xA9");
   // Malformed bytes fail both in plain text and right after %.
   EXPECT_EQ(error("utf8.escape('a\\255')"), "invalid UTF-8 code");
   EXPECT_EQ(error("utf8.escape('%\\255')"), "invalid UTF-8 code");
}

// find and the position captures report character positions, not bytes: '%a+' from 2 spans
// characters 2 to 5 because é counts as a letter. An empty pattern at 6 matches at the end as 6,5.
// Character classes and bracket ranges work on whole code points, which is why the é to ÿ range
// matches é. gsub counts every match, including those whose table or function result keeps the
// original text. With no captures, %1 in the replacement stands for the whole match.
TEST_F(Utf8Lua, Patterns) {
   const Case cases[] = {
      {"utf8.find(s, 'l')", "3,3"},
      {"utf8.find(s, 'l', 4)", "4,4"},
      {"utf8.find(s, 'l', -1)", "nil"},
      {"utf8.find(s, 'l', 7)", "nil"},
      {"utf8.find(s, '', 6)", "6,5"},
      {"utf8.find(s, '\\195\\169l')", "2,3"},
      {"utf8.find(s, '%a+', 2)", "2,5"},
      {"utf8.find(s, '.', 1, true)", "nil"},
      {"utf8.find('a.b', '.', 1, true)", "2,2"},
      {"utf8.find(s, '(\\195\\169)(l+)')", "2,4,\xC3\xA9,ll"},
      {"utf8.match('d\\195\\173a 7', '%d')", "7"},
      {"utf8.match('x', '()')", "1"},
      {"type(utf8.match('x', '()'))", "number"},
      {"utf8.match(s, '()ll()')", "3,5"},
      {"utf8.match(s, '^h.')", "h\xC3\xA9"},
      {"utf8.match(s, '^\\195\\169')", "nil"},
      {"utf8.match(s, 'o$')", "o"},
      {"utf8.match(s, '[\\195\\160-\\195\\191]')", "\xC3\xA9"}, // range of code points
      {"utf8.match(s, '[^h]+')", "\xC3\xA9llo"},
      {"utf8.match(s, '%u')", "nil"},
      {"utf8.match('ab\\195\\137', '%u')", "\xC3\x89"},
      {"utf8.match(s, '.-l')", "h\xC3\xA9l"},
      {"utf8.match(s, '.*l')", "h\xC3\xA9ll"},
      {"utf8.match(s, 'h\\195\\169?x?')", "h\xC3\xA9"},
      {"utf8.match('f(a(b)c)d', '%b()')", "(a(b)c)"},
      {"utf8.match('\\194\\171x\\194\\187', '%b\\194\\171\\194\\187')", "\xC2\xAB" "x\xC2\xBB"},
      {"utf8.match('THE (quick) fox', '%f[%a]%a+', 5)", "quick"},
      {"utf8.match('abcabc', '(abc)%1')", "abc"},
      {"utf8.match('a b', '%S+%s%S')", "a b"},
      {"utf8.match('\\238\\128\\128', '%c')", "\xEE\x80\x80"},           // U+E000
      {"utf8.match('\\243\\176\\128\\128', '%c')", "\xF3\xB0\x80\x80"}, // U+F0000
      {"utf8.match('\\244\\128\\128\\128', '%c')", "\xF4\x80\x80\x80"}, // U+100000
      {"utf8.match('\\238\\128\\128', '%C')", "nil"},
      {"utf8.match('\\204\\129', '%t')", "\xCC\x81"},
      {"utf8.match('\\239\\188\\161', '%x')", "\xEF\xBC\xA1"}, // fullwidth A
      {"utf8.match('a\\0b', '%z'):byte()", "0"},
      {"utf8.match('a]b', '[]]')", "]"},
      {"utf8.match('a-b', '[a%-]+')", "a-"},
      {"utf8.gsub(s, '', '-')", "-h-\xC3\xA9-l-l-o-,6"},
      {"utf8.gsub(s, 'l', 'L', 1)", "h\xC3\xA9Llo,1"},
      {"utf8.gsub(s, '(l)(o)', '%2%1%%%0')", "h\xC3\xA9lol%lo,1"},
      {"utf8.gsub(s, '^h', 'H')", "H\xC3\xA9llo,1"},
      {"utf8.gsub(s, '%a', {h = 'H', l = false})", "H\xC3\xA9llo,5"},
      {"utf8.gsub(s, '%a', function(c) if c == '\\195\\169' then return 1 end end)", "h1llo,5"},
      {"utf8.gsub(s, '()l', '%1')", "h\xC3\xA9" "34o,2"},
      {"utf8.gsub('abc', '%w', '%1')", "abc,3"},
   };
   // The whole table runs in one state, with the expression reported on failure.
   for (const Case& c : cases)
      EXPECT_EQ(results(c.expr), c.expect) << c.expr;
   // gmatch with an empty pattern yields one empty match per character plus one at the end, which
   // is 3 for a two-character string. '^a' matching twice in '^a^a' shows that gmatch matches a
   // leading ^ as a literal character.
   EXPECT_EQ(lua.run("local t = {} for a, b in utf8.gmatch('k=v, x=\\195\\169', '(%w+)=(%w+)') do t[#t + 1] = a .. b end\n"
                     "assert(table.concat(t, ' ') == 'kv x\\195\\169')\n"
                     "local n = 0 for m in utf8.gmatch('h\\195\\169', '') do assert(m == '') n = n + 1 end\n"
                     "assert(n == 3, n)\n"
                     "n = 0 for m in utf8.gmatch('^a^a', '^a') do n = n + 1 end assert(n == 2)"),
             "");
}

// 33 captures exceed the capture limit, and 300 optional items exceed the matcher's complexity
// limit. The two checks after the loop show that 32 captures and 150 optional items still succeed.
TEST_F(Utf8Lua, PatternErrorsAndLimits) {
   const Case cases[] = {
      {"utf8.match('a', 'a%')", "malformed pattern (ends with '%')"},
      {"utf8.match('a', '[a')", "malformed pattern (missing ']')"},
      {"utf8.match('a', '%b')", "unbalanced pattern"},
      {"utf8.match('a', '%ba')", "unbalanced pattern"},
      {"utf8.match('a', '%fa')", "missing '[' after '%f' in pattern"},
      {"utf8.match('a', '(a)%2')", "invalid capture index"},
      {"utf8.match('a', '%0')", "invalid capture index"},
      {"utf8.match('a', '(a%1)')", "invalid capture index"},
      {"utf8.match('a', 'a)')", "invalid pattern capture"},
      {"utf8.match('a', '(a')", "unfinished capture"},
      {"utf8.gsub('a', 'a', '%2')", "invalid capture index"},
      {"utf8.gsub('a', 'a', '%x')", "invalid use of '%' in replacement string"},
      {"utf8.gsub('a', 'a', true)", "bad argument #3 to 'gsub' (string/function/table expected)"},
      {"utf8.gsub('a', 'a', {a = {}})", "invalid replacement value (a table)"},
      {"utf8.match('a\\255', '.+')", "invalid UTF-8 code"},
      {"utf8.match(string.rep('a', 33), string.rep('(a)', 33))", "too many captures"},
      {"utf8.match(string.rep('a', 300), string.rep('a?', 300))", "pattern too complex"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(error(c.expr), c.expect) << c.expr;
   // The limits themselves are allowed.
   EXPECT_EQ(results("select('#', utf8.match(string.rep('a', 32), string.rep('(a)', 32)))"), "32");
   // With 150 optional 'a' items against 150 a's, every item matches, so the match is all 150
   // bytes.
   EXPECT_EQ(results("#utf8.match(string.rep('a', 150), string.rep('a?', 150))"), "150");
}

// The module exports 24 functions. charpattern, used with the standard string.gmatch, splits 'a',
// é and the three-byte euro sign into three pieces.
TEST_F(Utf8Lua, ModuleTable) {
   EXPECT_EQ(lua.run("local n = 0 for k, v in pairs(utf8) do if type(v) == 'function' then n = n + 1 end end\n"
                     "assert(n == 24, n)\n"
                     "assert(utf8.charpattern == '[%z\\1-\\127\\194-\\244][\\128-\\191]*' and #utf8.charpattern == 16)\n"
                     "local t = {} for c in string.gmatch('a\\195\\169\\226\\130\\172', utf8.charpattern) do\n"
                     "t[#t + 1] = c end assert(#t == 3 and t[3] == '\\226\\130\\172')"),
             "");
   // Opening the module sets no global of its own.
   lua_pushnil(lua.L);
   // The global is cleared first, so the lua_getglobal below can only find nil if luaopen_utf8
   // leaves the global alone.
   lua_setglobal(lua.L, "utf8");
   luaopen_utf8(lua.L);
   EXPECT_TRUE(lua_istable(lua.L, -1));
   lua_getglobal(lua.L, "utf8");
   EXPECT_TRUE(lua_isnil(lua.L, -1));
   // The stack is emptied so the returned table and the nil left by lua_getglobal do not outlive
   // the test.
   lua_settop(lua.L, 0);
}

// Positions and columns at the ends of the number range (and what infinities
// and NaN convert to) are handled without signed overflow (the sanitizer build
// checks every call below); the results are those of any far position.
TEST_F(Utf8Lua, ExtremePositionsAndColumns) {
   // The far values are -2^63, 2^63 (beyond the largest integer), both infinities and NaN. Every V
   // in a call is replaced, and pcall swallows any Lua error. run therefore returns "" for every
   // call, and only a crash or a sanitizer report fails this loop.
   const char* far[] = {"-2^63", "2^63", "1/0", "-1/0", "0/0"};
   const char* calls[] = {"len('abc', V)", "len('abc', 1, V)", "len('abc', 1, -1, true)", "sub('abc', V, V)",
                          "sub('abc', 1, V)", "byte('abc', V, V)", "codepoint('abc', V, V)", "offset('abc', V)",
                          "offset('abc', 1, V)", "remove('abc', V, V)", "insert('abc', V, 'x')", "next('abc', V, V)",
                          "charpos('abc', V)", "charpos('abc', V, V)", "find('abc', 'b', V)", "match('abc', 'b', V)",
                          "gsub('abc', 'b', 'x', V)", "widthindex('abc', V)", "widthindex('a\\0', V, false, V)",
                          "width('a\\0', false, V)", "char(V)"};
   for (const char* v : far)
      for (const char* c : calls) {
         std::string call = std::string("utf8.") + c;
         for (size_t at; (at = call.find('V')) != std::string::npos;)
            call.replace(at, 1, v);
         EXPECT_EQ(lua.run("pcall(function() return " + call + " end)"), "") << call;
      }
   // These four far initial positions all count as outside the string. 2^63 is not in this list,
   // so its len result is not checked here.
   for (const char* v : {"-2^63", "1/0", "-1/0", "0/0"}) {
      std::string len = "utf8.len('abc', " + std::string(v) + ")";
      EXPECT_EQ(error(len), "bad argument #2 to 'len' (initial position out of string)") << len;
   }
   // A hugely negative column is taken as the first character, and the second result passes the
   // requested column back unchanged.
   EXPECT_EQ(results("utf8.widthindex('abc', -2^63) == 1"), "true");
   EXPECT_EQ(results("select(2, utf8.widthindex('abc', -2^63)) == -2^63"), "true");
   // Column 2 of 'abc' is the 2nd character at its 1st cell, 1 wide.
   EXPECT_EQ(results("utf8.widthindex('abc', 2)"), "2,1,1");
   // Any column past the last gives the index one past the end, 4 for three characters.
   EXPECT_EQ(results("utf8.widthindex('abc', 9)"), "4");
}

// A default width past the int's range is held to it: read with a cast,
// 2^32 + 2 was a width of 2 and -2^32 + 1 one of 1. NaN has no width.
TEST_F(Utf8Lua, WidthArgumentsPastTheirRangeAreClamped) {
   // The third argument of width, and the fourth of widthindex, is the width a zero-width code
   // such as 0x20DD takes. It is held to the int range and truncated toward zero, so 2.9 gives 2
   // and 1.9 gives 1. A code argument beyond every code point gets width 1 and is not reduced to a
   // smaller code.
   const Case cases[] = {
      {"utf8.width(0x20DD, false, 2^32 + 2)", "2147483647"},
      {"utf8.width(0x20DD, false, 1e300)", "2147483647"},
      {"utf8.width(0x20DD, false, -2^32 + 2)", "-2147483648"},
      {"utf8.width('\\226\\131\\157', false, -1/0)", "-2147483648"},
      {"utf8.width(0x20DD, false, 2.9)", "2"},
      {"utf8.widthindex('\\226\\131\\157b', 2, false, 2^32 + 1)", "1,2,2147483647"},
      {"utf8.widthindex('\\226\\131\\157b', 2, false, 1.9)", "2,1,1"},
      // A code past the largest there is names no character (a cast made 2^32 +
      // 0x3000 the wide U+3000).
      {"utf8.width(0x3000)", "2"},
      {"utf8.width(2^32 + 0x3000)", "1"},
      {"utf8.width(2^64)", "1"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(results(c.expr), c.expect) << c.expr;
   // NaN is the one value that is refused, with the standard integer-conversion argument error.
   EXPECT_EQ(error("utf8.width(0x20DD, false, 0/0)"),
             "bad argument #3 to 'width' (number has no integer representation)");
   EXPECT_EQ(error("utf8.widthindex('a', 1, false, 0/0)"),
             "bad argument #4 to 'widthindex' (number has no integer representation)");
}

// Malformed patterns raise the errors the string library raises for them, in
// every pattern function.
TEST_F(Utf8Lua, MalformedPatternsRaiseStringsErrors) {
   // For each function, the utf8 call must fail with the same text as the string library call,
   // with the position prefix stripped from both. gmatch checks its pattern only when the iterator
   // runs, so the call ends with (). gsub needs a replacement argument.
   const char* patterns[] = {")", "a)", "(()", "%", "a%", "[a", "[^", "[", "[%", "%b", "%ba", "%f", "%fa",
                             "(", "%1", "(a)%2", "%0"};
   for (const char* fn : {"find", "match", "gmatch", "gsub"})
      for (const char* p : patterns) {
         std::string args = std::string("('abc', '") + p + "'" + (strcmp(fn, "gsub") == 0 ? ", 'x')" : ")");
         std::string call = strcmp(fn, "gmatch") == 0 ? std::string(fn) + args + "()" : std::string(fn) + args;
         std::string want = error("string." + call);
         std::string got = error("utf8." + call);
         EXPECT_EQ(got, want) << call;
      }
}
