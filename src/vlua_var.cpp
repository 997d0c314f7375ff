// Script variables: the store var_stack, kept sorted by name for binary search,
// the Lua library "var" (peek, pop, push) and the saved-game section "vars".
#include "vlua_var.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "array.hpp"
#include "log.hpp"
#include "vxml.hpp"

// Sorted by name (strcmp); null while no variable exists.
static ScriptVar* var_stack = nullptr;

static int varL_peek(lua_State* L);
static int varL_pop(lua_State* L);
static int varL_push(lua_State* L);

const luaL_Reg var_methods[] = {
   {"peek", varL_peek},
   {"pop", varL_pop},
   {"push", varL_push},
   {nullptr, nullptr},
};

int var_cmp(const ScriptVar& a, const ScriptVar& b) {
   return strcmp(a.name.c_str(), b.name.c_str());
}

// Index of the variable named `name`, or -1.
static int var_find(const char* name) {
   int lo = 0, hi = array_size(var_stack) - 1;
   while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      int c = strcmp(name, var_stack[mid].name.c_str());
      if (c == 0)
         return mid;
      if (c < 0)
         hi = mid - 1;
      else
         lo = mid + 1;
   }
   return -1;
}

static void var_sort(void) {
   if (var_stack == nullptr)
      return;
   std::sort(array_begin(var_stack), array_end(var_stack),
             [](const ScriptVar& a, const ScriptVar& b) { return var_cmp(a, b) < 0; });
}

void var_add(ScriptVar v, int sort) {
   if (var_stack == nullptr)
      var_stack = array_create_size<ScriptVar>(1);
   // While loading unsorted, a binary search is not valid yet.
   int i = sort ? var_find(v.name.c_str()) : -1;
   if (i >= 0) {
      var_stack[i] = std::move(v);
      return;
   }
   array_push_back(&var_stack, std::move(v));
   if (sort)
      var_sort();
}

void var_cleanup(void) {
   array_free(var_stack);
   var_stack = nullptr;
}

int var_count(void) {
   return array_size(var_stack);
}

const ScriptVar* var_at(int i) {
   if (i < 0 || i >= array_size(var_stack))
      return nullptr;
   return &var_stack[i];
}

/*
 * Lua library.
 */

// The variable a name argument names, or -1. A name with a zero byte inside
// names none: push refuses such names, so none is stored, and the part before
// the zero byte is another variable.
static int varL_find(lua_State* L) {
   size_t len;
   const char* name = luaL_checklstring(L, 1, &len);
   return strlen(name) == len ? var_find(name) : -1;
}

static int varL_peek(lua_State* L) {
   int i = varL_find(L);
   if (i < 0)
      return 0;
   const ScriptVar& v = var_stack[i];
   switch (v.type) {
      case SCRIPTVAR_NIL:
         lua_pushnil(L);
         break;
      case SCRIPTVAR_NUM:
         lua_pushnumber(L, v.num);
         break;
      case SCRIPTVAR_BOOL:
         lua_pushboolean(L, v.b);
         break;
      case SCRIPTVAR_STR:
         lua_pushlstring(L, v.str.data(), v.str.size());
         break;
   }
   return 1;
}

static int varL_pop(lua_State* L) {
   VLUA_CHECKRW(L);
   int i = varL_find(L);
   if (i >= 0)
      array_erase(&var_stack, &var_stack[i], &var_stack[i + 1]);
   return 0;
}

// Every variable goes into saved games: a name or text the writer cannot keep
// whole (a zero byte, a control character other than tab and line breaks,
// broken UTF-8) is refused here, where the script hears of it, rather than
// left out of the save and lost at the next load.
static int varL_push(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* name = vlua_checkName(L, 1, 0, VLUA_NAME_EMPTY | VLUA_NAME_TEXT);
   ScriptVar v;
   v.name = name;
   switch (lua_type(L, 2)) {
      case LUA_TNIL:
      case LUA_TNONE:
         v.type = SCRIPTVAR_NIL;
         break;
      case LUA_TNUMBER:
         v.type = SCRIPTVAR_NUM;
         v.num = lua_tonumber(L, 2);
         break;
      case LUA_TBOOLEAN:
         v.type = SCRIPTVAR_BOOL;
         v.b = lua_toboolean(L, 2);
         break;
      case LUA_TSTRING:
         v.type = SCRIPTVAR_STR;
         v.str = vlua_checkName(L, 2, 0, VLUA_NAME_EMPTY | VLUA_NAME_TEXT);
         break;
      default:
         return luaL_error(L, "Invalid parameter for %s.", "varL_push");
   }
   var_add(std::move(v), 1);
   return 0;
}

/*
 * Saved games.
 */

#define XMLW_CHECK(expr, what)                 \
   do {                                       \
      if ((expr) < 0)                         \
         goto fail;                           \
   } while (0)

int var_save(xmlTextWriterPtr writer) {
   XMLW_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "vars"), "create start element");
   for (int i = 0; i < array_size(var_stack); i++) {
      const ScriptVar& v = var_stack[i];
      // Bytes XML cannot hold (a zero byte, control characters, invalid UTF-8)
      // would make the whole saved game unreadable. varL_push refuses them; a
      // variable engine code added with them is left out.
      if (!vxml_canWriteString(v.name.data(), v.name.size()) ||
          (v.type == SCRIPTVAR_STR && !vxml_canWriteString(v.str.data(), v.str.size()))) {
         WARN(_("Script variable '%s' holds bytes a saved game cannot keep, not saving it."), v.name.c_str());
         continue;
      }
      XMLW_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "var"), "create start element");
      XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST v.name.c_str()),
                 "write element attribute");
      const char* type = "nil";
      char buf[512];
      buf[0] = '\0';
      switch (v.type) {
         case SCRIPTVAR_NIL:
            break;
         case SCRIPTVAR_NUM:
            type = "num";
            snprintf(buf, sizeof(buf), "%f", v.num);
            break;
         case SCRIPTVAR_BOOL:
            type = "bool";
            snprintf(buf, sizeof(buf), "%d", v.b);
            break;
         case SCRIPTVAR_STR:
            type = "str";
            break;
      }
      XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "type", BAD_CAST type),
                 "write element attribute");
      if (v.type == SCRIPTVAR_STR)
         XMLW_CHECK(xmlTextWriterWriteString(writer, BAD_CAST v.str.c_str()), "write element data");
      else if (v.type != SCRIPTVAR_NIL)
         XMLW_CHECK(xmlTextWriterWriteString(writer, BAD_CAST buf), "write element data");
      XMLW_CHECK(xmlTextWriterEndElement(writer), "create end element");
   }
   XMLW_CHECK(xmlTextWriterEndElement(writer), "create end element");
   return 0;
fail:
   // The saved-game writer drops the document and keeps the previous save.
   WARN(_("xmlw: unable to write the script variables"));
   return -1;
}

int var_load(xmlNodePtr parent) {
   var_cleanup();
   if (parent == nullptr)
      return 0;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "vars"))
         continue;
      for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
         if (!xml_isNode(cur, "var"))
            continue;
         xmlChar* name = xmlGetProp(cur, BAD_CAST "name");
         xmlChar* type = xmlGetProp(cur, BAD_CAST "type");
         if (name == nullptr || type == nullptr) {
            WARN(_("Script variable without name or type, ignoring it."));
            xmlFree(name);
            xmlFree(type);
            continue;
         }
         const char* text = xml_get(cur);
         ScriptVar v;
         v.name = (const char*)name;
         const char* t = (const char*)type;
         int ok = 1;
         if (strcmp(t, "nil") == 0)
            v.type = SCRIPTVAR_NIL;
         else if (strcmp(t, "num") == 0) {
            v.type = SCRIPTVAR_NUM;
            v.num = text ? strtod(text, nullptr) : 0.;
         } else if (strcmp(t, "bool") == 0) {
            v.type = SCRIPTVAR_BOOL;
            v.b = text ? (int)strtol(text, nullptr, 10) : 0;
         } else if (strcmp(t, "str") == 0) {
            v.type = SCRIPTVAR_STR;
            v.str = text ? text : "";
         } else {
            WARN(_("Unknown var type '%s'"), t);
            ok = 0;
         }
         xmlFree(name);
         xmlFree(type);
         if (ok)
            var_add(std::move(v), 0);
      }
   }
   // A hand-edited file may name a variable twice: keep the last one, so the
   // store holds each name once and binary search stays valid.
   if (var_stack != nullptr) {
      std::stable_sort(array_begin(var_stack), array_end(var_stack),
                       [](const ScriptVar& a, const ScriptVar& b) { return var_cmp(a, b) < 0; });
      int out = 0;
      int n = array_size(var_stack);
      for (int i = 0; i < n; i++) {
         if (out > 0 && var_stack[out - 1].name == var_stack[i].name)
            var_stack[out - 1] = std::move(var_stack[i]);
         else {
            if (out != i)
               var_stack[out] = std::move(var_stack[i]);
            out++;
         }
      }
      if (out < n)
         array_erase(&var_stack, &var_stack[out], array_end(var_stack));
   }
   return 0;
}
