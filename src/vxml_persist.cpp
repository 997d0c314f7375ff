// Lua value persistence: converts the globals of a mission or event environment
// into "data" elements of a saved game and back.
//
// Saved games are outside input: reading limits the nesting depth, decodes
// Base64 strictly and never restores the names the engine or the global table
// own in an environment. No script code runs while saving or restoring. Writing refuses tables that contain themselves and keeps numbers
// exact ("%.17g" reads back to the same double).
#include "vxml_persist.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "array.hpp"
#include "base64.hpp"
#include "faction.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "log.hpp"
#include "commodity.hpp"
#include "mission_save.hpp"
#include "space.hpp"
#include "vlua_commodity.hpp"
#include "vlua_faction.hpp"
#include "vlua_jump.hpp"
#include "vlua_planet.hpp"
#include "vlua_system.hpp"
#include "vlua_outfit.hpp"
#include "vlua_ship.hpp"
#include "vlua_time.hpp"
#include "vlua_vec2.hpp"
#include "vxml.hpp"

// Names the engine sets in an environment: never saved, never restored. Library
// tables (any name registered as a library) are recognised separately.
static const char* const persist_reserved[] = {
   "__RW", "require", "_LOADED", "_G", "corv", "__misn", "__evt", "__cli", "__VLUA_CURENV",
};

// Per-write state: the tables on the path from the top level, for cycle refusal.
struct PersistState {
   std::vector<const void*> path;
};

static int persist_isReservedName(lua_State* L, const char* name, size_t len) {
   // Every name of the global table (the base library: pairs, print, string,
   // tostring..., and the engine's own globals) reads through from there: a
   // saved game must not shadow it in the environment.
   lua_pushlstring(L, name, len);
   lua_rawget(L, LUA_GLOBALSINDEX);
   int global = !lua_isnil(L, -1);
   lua_pop(L, 1);
   if (global)
      return 1;
   if (strlen(name) != len)
      return 0;
   for (const char* r : persist_reserved)
      if (strcmp(name, r) == 0)
         return 1;
   // A registered library's name (its registry table exists).
   luaL_getmetatable(L, name);
   int lib = lua_istable(L, -1);
   lua_pop(L, 1);
   return lib;
}

// Formats a number so that strtod gives back the same double.
static void persist_numberText(char* buf, size_t sz, double n) {
   snprintf(buf, sz, "%.17g", n);
}

/*
 * Writing.
 */

// A write failure is remembered rather than fatal: the saved-game writer then
// drops the whole document and keeps the previous save.
static int persist_failed = 0;
#define XMLW_CHECK(expr, what)                                      \
   do {                                                            \
      if ((expr) < 0 && !persist_failed) {                         \
         WARN("xmlw: unable to %s", what);                         \
         persist_failed = 1;                                       \
      }                                                            \
   } while (0)

void vxml_saveNameAttribute(xmlTextWriterPtr writer, const char* name, size_t name_len) {
   if (vxml_canWriteString(name, name_len)) {
      XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST name),
                 "write element attribute");
      return;
   }
   size_t len;
   char* enc = base64_encode(&len, name, name_len);
   if (enc == nullptr) {
      XMLW_CHECK(-1, "write element attribute");
      return;
   }
   XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "name_base64", BAD_CAST enc),
              "write element attribute");
   free(enc);
}

// Opens a "data" element with its type, name and keynum attributes.
static void persist_open(xmlTextWriterPtr writer, const char* type, const char* name, size_t name_len,
                         int keynum) {
   XMLW_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "data"), "create start element");
   XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "type", BAD_CAST type),
              "write element attribute");
   vxml_saveNameAttribute(writer, name, name_len);
   if (keynum)
      XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "keynum", BAD_CAST "1"),
                 "write element attribute");
}

static void persist_close(xmlTextWriterPtr writer) {
   XMLW_CHECK(xmlTextWriterEndElement(writer), "create end element");
}

void vxml_saveData(xmlTextWriterPtr writer, const char* type, const char* name, size_t name_len,
                   const char* value, int keynum) {
   persist_open(writer, type, name, name_len, keynum);
   XMLW_CHECK(xmlTextWriterWriteString(writer, BAD_CAST value), "write element data");
   persist_close(writer);
}

void vxml_saveJump(xmlTextWriterPtr writer, const char* name, size_t name_len, int keynum, const char* src,
                   const char* dest) {
   persist_open(writer, "jump", name, name_len, keynum);
   XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "dest", BAD_CAST dest), "write element attribute");
   XMLW_CHECK(xmlTextWriterWriteString(writer, BAD_CAST src), "write element data");
   persist_close(writer);
}

void vxml_saveVec2(xmlTextWriterPtr writer, const char* name, size_t name_len, int keynum, double x,
                   double y) {
   char buf[64];
   persist_open(writer, "vec2", name, name_len, keynum);
   snprintf(buf, sizeof(buf), "%f", x);
   XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "x", BAD_CAST buf), "write element attribute");
   snprintf(buf, sizeof(buf), "%f", y);
   XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "y", BAD_CAST buf), "write element attribute");
   persist_close(writer);
}

static int persist_node(lua_State* L, xmlTextWriterPtr writer, int nested, PersistState* st);

// Writes every pair of the table on top of the stack in a fixed order (number
// keys ascending, then string keys in byte order): Lua's own order depends on
// how the table was filled, and a game saved, loaded and saved again must give
// the same document. Keys of other types are never saved.
static void persist_pairs(lua_State* L, xmlTextWriterPtr writer, int nested, PersistState* st) {
   struct Key {
      int num;
      double n;
      std::string s;
   };
   std::vector<Key> keys;
   lua_pushnil(L);
   while (lua_next(L, -2) != 0) {
      lua_pop(L, 1);
      if (lua_type(L, -1) == LUA_TNUMBER)
         keys.push_back(Key{1, lua_tonumber(L, -1), std::string()});
      else if (lua_type(L, -1) == LUA_TSTRING) {
         size_t len;
         const char* k = lua_tolstring(L, -1, &len);
         keys.push_back(Key{0, 0., std::string(k, len)});
      }
   }
   std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.num != b.num)
         return a.num > b.num;
      return a.num ? a.n < b.n : a.s < b.s;
   });
   for (const Key& k : keys) {
      if (k.num)
         lua_pushnumber(L, k.n);
      else
         lua_pushlstring(L, k.s.data(), k.s.size());
      lua_pushvalue(L, -1);
      lua_rawget(L, -3);
      persist_node(L, writer, nested, st);
      lua_pop(L, 1);
   }
}

// Whether the table at idx has a true "__save", its own or one inherited through
// tables set as __index. No script code runs while saving: an __index function
// is not called (it could raise, loop or change state), and the chain is bounded.
static int persist_wantsSave(lua_State* L, int idx) {
   lua_pushvalue(L, idx);
   for (int depth = 0; depth < VXML_PERSIST_MAXDEPTH; depth++) {
      lua_pushliteral(L, "__save");
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) {
         int save = lua_toboolean(L, -1);
         lua_pop(L, 2);
         return save;
      }
      lua_pop(L, 1);
      if (!lua_getmetatable(L, -1))
         break;
      lua_pushliteral(L, "__index");
      lua_rawget(L, -2);
      lua_remove(L, -2); // the metatable
      lua_remove(L, -2); // the table
      if (!lua_istable(L, -1))
         break;
   }
   lua_pop(L, 1);
   return 0;
}

// Writes the table at the top of the stack as one "table" element.
static void persist_table(lua_State* L, xmlTextWriterPtr writer, const char* name, size_t name_len,
                          int keynum, PersistState* st) {
   const void* self = lua_topointer(L, -1);
   for (const void* p : st->path)
      if (p == self) {
         WARN(_("Refusing to save table '%s' that contains itself."), name);
         return;
      }
   if (st->path.size() >= VXML_PERSIST_MAXDEPTH || !lua_checkstack(L, 8)) {
      WARN(_("Refusing to save table '%s' nested deeper than %d levels."), name, VXML_PERSIST_MAXDEPTH);
      return;
   }
   persist_open(writer, "table", name, name_len, keynum);
   st->path.push_back(self);
   persist_pairs(L, writer, 1, st);
   st->path.pop_back();
   persist_close(writer);
}

static int persist_node(lua_State* L, xmlTextWriterPtr writer, int nested, PersistState* st) {
   char keybuf[64];
   const char* name;
   size_t name_len;
   int keynum = 0;

   // Key: numbers by their exact text, strings as themselves. lua_tolstring on a
   // number key would change the key under lua_next, so format a copy.
   if (lua_type(L, -2) == LUA_TNUMBER) {
      persist_numberText(keybuf, sizeof(keybuf), lua_tonumber(L, -2));
      name = keybuf;
      name_len = strlen(keybuf);
      keynum = 1;
   } else if (lua_type(L, -2) == LUA_TSTRING) {
      name = lua_tolstring(L, -2, &name_len);
      if (!nested && persist_isReservedName(L, name, name_len)) {
         lua_pop(L, 1);
         return 0;
      }
   } else {
      lua_pop(L, 1);
      return 0;
   }

   char buf[64];
   switch (lua_type(L, -1)) {
      case LUA_TBOOLEAN:
         vxml_saveData(writer, "bool", name, name_len, lua_toboolean(L, -1) ? "1" : "0", keynum);
         break;
      case LUA_TNUMBER:
         persist_numberText(buf, sizeof(buf), lua_tonumber(L, -1));
         vxml_saveData(writer, "number", name, name_len, buf, keynum);
         break;
      case LUA_TSTRING: {
         size_t len;
         const char* s = lua_tolstring(L, -1, &len);
         if (vxml_canWriteString(s, len))
            vxml_saveData(writer, "string", name, name_len, s, keynum);
         else {
            size_t elen;
            char* enc = base64_encode(&elen, s, len);
            if (enc == nullptr) {
               WARN("xmlw: unable to write element data");
               persist_failed = 1;
               break;
            }
            vxml_saveData(writer, "string_base64", name, name_len, enc, keynum);
            free(enc);
         }
         break;
      }
      case LUA_TTABLE: {
         // A top-level table is saved only when it asks for it.
         if (!nested && !persist_wantsSave(L, lua_gettop(L)))
            break;
         persist_table(L, writer, name, name_len, keynum, st);
         break;
      }
      case LUA_TUSERDATA:
         if (vlua_isudata(L, -1, "time")) {
            snprintf(buf, sizeof(buf), "%" PRId64, (int64_t)*lua_totime(L, -1));
            vxml_saveData(writer, "time", name, name_len, buf, keynum);
         } else if (vlua_isudata(L, -1, VECTOR_METATABLE)) {
            vec2* v = lua_tovector(L, -1);
            vxml_saveVec2(writer, name, name_len, keynum, v->x, v->y);
         } else if (lua_isfaction(L, -1)) {
            // A faction that is gone, or whose name XML cannot hold, is left out.
            int f = lua_tofaction(L, -1);
            const char* fname = faction_isFaction(f) ? faction_name(f) : nullptr;
            if (fname != nullptr && vxml_canWriteString(fname, strlen(fname)))
               vxml_saveData(writer, "faction", name, name_len, fname, keynum);
         } else if (lua_isship(L, -1) || lua_isoutfit(L, -1)) {
            // Classes and outfits never go away: saved by name.
            const bool ship = lua_isship(L, -1);
            const std::string& n = ship ? (*static_cast<const Ship**>(lua_touserdata(L, -1)))->name
                                        : (*static_cast<const Outfit**>(lua_touserdata(L, -1)))->name;
            if (vxml_canWriteString(n.data(), n.size()))
               vxml_saveData(writer, ship ? "ship" : "outfit", name, name_len, n.c_str(), keynum);
         } else if (lua_isplanet(L, -1)) {
            // Universe objects are saved by name: ids change with the data pack.
            const Planet* p = planet_getIndex(lua_toplanet(L, -1));
            if (p == nullptr || p->name.empty())
               WARN(_("Failed to save invalid planet."));
            else if (vxml_canWriteString(p->name.data(), p->name.size()))
               vxml_saveData(writer, "planet", name, name_len, p->name.c_str(), keynum);
         } else if (lua_issystem(L, -1)) {
            int id = lua_tosystem(L, -1);
            if (id < 0 || id >= array_size(systems_stack))
               WARN(_("Failed to save invalid system."));
            else
               vxml_saveData(writer, "system", name, name_len, systems_stack[id].name.c_str(), keynum);
         } else if (lua_isjump(L, -1)) {
            const LuaJump* j = static_cast<const LuaJump*>(lua_touserdata(L, -1));
            int n = array_size(systems_stack);
            if (j->srcid < 0 || j->srcid >= n || j->destid < 0 || j->destid >= n)
               WARN(_("Failed to save invalid jump."));
            else
               vxml_saveJump(writer, name, name_len, keynum, systems_stack[j->srcid].name.c_str(),
                             systems_stack[j->destid].name.c_str());
         } else if (lua_iscommodity(L, -1)) {
            const Commodity* c = *static_cast<Commodity**>(lua_touserdata(L, -1));
            if (c == nullptr || c->name.empty())
               WARN(_("Failed to save invalid commodity."));
            else if (c->temporary) {
               // A mission's own commodity carries what makes it anew on loading.
               persist_open(writer, "commodity", name, name_len, keynum);
               XMLW_CHECK(xmlTextWriterWriteAttribute(writer, BAD_CAST "temp", BAD_CAST "1"),
                          "write element attribute");
               XMLW_CHECK(xmlTextWriterStartElement(writer, BAD_CAST "commodity"), "create start element");
               if (missions_saveTempCommodity(writer, c) < 0)
                  persist_failed = 1;
               XMLW_CHECK(xmlTextWriterEndElement(writer), "create end element");
               persist_close(writer);
            } else if (vxml_canWriteString(c->name.data(), c->name.size()))
               vxml_saveData(writer, "commodity", name, name_len, c->name.c_str(), keynum);
         }
         // Every other userdata is not saved.
         break;
      default:
         break;
   }
   lua_pop(L, 1);
   return 0;
}

int vxml_persistDataNode(lua_State* L, xmlTextWriterPtr writer, int nested) {
   PersistState st;
   persist_failed = 0;
   persist_node(L, writer, nested, &st);
   return persist_failed ? -1 : 0;
}

struct PersistCall {
   vlua_env env;
   xmlTextWriterPtr writer;
   xmlNodePtr parent;
   int ret;
};

// Body of vxml_persistLua, run under lua_cpcall: the values pushed on the way
// can start a collection, and an error of a finalizer then must not escape.
static int persist_envCall(lua_State* L) {
   PersistCall* c = static_cast<PersistCall*>(lua_touserdata(L, 1));
   lua_rawgeti(L, LUA_REGISTRYINDEX, c->env);
   if (!lua_istable(L, -1)) {
      WARN(_("Environment %d does not exist."), c->env);
      c->ret = -1;
      return 0;
   }
   PersistState st;
   // The environment itself is on the path: a saved table holding the
   // environment would otherwise write it again.
   st.path.push_back(lua_topointer(L, -1));
   persist_pairs(L, c->writer, 0, &st);
   c->ret = 0;
   return 0;
}

int vxml_persistLua(vlua_env env, xmlTextWriterPtr writer) {
   PersistCall c = {env, writer, nullptr, -1};
   persist_failed = 0;
   if (lua_cpcall(velkL, persist_envCall, &c) != 0) {
      WARN(_("Failed to save the Lua data of environment %d: %s"), env, lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
      return -1;
   }
   return persist_failed ? -1 : c.ret;
}

/*
 * Reading.
 */

// Attributes are held in XmlStr: pushing a value may run a finalizer whose
// error unwinds through these frames, and the attribute text must still be freed.

// Pushes the element's key; 0 when it has none (the element is skipped).
static int unpersist_key(lua_State* L, xmlNodePtr node) {
   XmlStr name = xml_getProp(node, "name");
   if (name.get() != nullptr) {
      XmlStr kn = xml_getProp(node, "keynum");
      if (kn.get() != nullptr)
         lua_pushnumber(L, strtod(name.get(), nullptr));
      else
         lua_pushstring(L, name.get());
      return 1;
   }
   XmlStr b64 = xml_getProp(node, "name_base64");
   if (b64.get() == nullptr)
      return 0;
   size_t len;
   std::unique_ptr<char, decltype(&free)> dec(base64_decode_cstr(&len, b64.get()), &free);
   if (dec == nullptr) {
      WARN(_("Failed to decode Base64 name of saved Lua data."));
      return 0;
   }
   lua_pushlstring(L, dec.get(), len);
   return 1;
}

static int unpersist_list(lua_State* L, xmlNodePtr node, int depth, int top);

// Pushes the element's value; 0 when the pair is to be left out.
static int unpersist_value(lua_State* L, xmlNodePtr node, const char* type, int depth) {
   const char* text = xml_get(node);
   if (strcmp(type, "table") == 0) {
      if (depth >= VXML_PERSIST_MAXDEPTH || !lua_checkstack(L, 8)) {
         WARN(_("Saved Lua data nested deeper than %d levels, ignoring it."), VXML_PERSIST_MAXDEPTH);
         return 0;
      }
      lua_newtable(L);
      unpersist_list(L, node->children, depth + 1, 0);
   } else if (strcmp(type, "number") == 0)
      lua_pushnumber(L, text ? strtod(text, nullptr) : 0.);
   else if (strcmp(type, "bool") == 0)
      lua_pushboolean(L, text ? strtol(text, nullptr, 10) != 0 : 0);
   else if (strcmp(type, "string") == 0)
      lua_pushstring(L, text ? text : "");
   else if (strcmp(type, "string_base64") == 0) {
      size_t len;
      std::unique_ptr<char, decltype(&free)> dec(base64_decode_cstr(&len, text ? text : ""), &free);
      if (dec == nullptr) {
         WARN(_("Failed to decode Base64 string of saved Lua data."));
         return 0;
      }
      lua_pushlstring(L, dec.get(), len);
   } else if (strcmp(type, "time") == 0)
      lua_pushtime(L, text ? (vtime_t)strtoll(text, nullptr, 10) : 0);
   else if (strcmp(type, "vec2") == 0) {
      XmlStr xs = xml_getProp(node, "x");
      XmlStr ys = xml_getProp(node, "y");
      float x = xs.get() ? (float)strtod(xs.get(), nullptr) : 0.f;
      float y = ys.get() ? (float)strtod(ys.get(), nullptr) : 0.f;
      vec2 v;
      vect_cset(&v, x, y);
      lua_pushvector(L, v);
   } else if (strcmp(type, "planet") == 0) {
      const Planet* p = (text != nullptr && planet_stack != nullptr) ? planet_get(text) : nullptr;
      if (p == nullptr) {
         WARN(_("Failed to load nonexistent %s '%s'"), type, text ? text : "");
         return 0;
      }
      lua_pushplanet(L, p->id);
   } else if (strcmp(type, "system") == 0) {
      const StarSystem* sys = (text != nullptr) ? system_get(text) : nullptr;
      if (sys == nullptr) {
         WARN(_("Failed to load nonexistent %s '%s'"), type, text ? text : "");
         return 0;
      }
      lua_pushsystem(L, sys->id);
   } else if (strcmp(type, "jump") == 0) {
      XmlStr dest = xml_getProp(node, "dest");
      const StarSystem* a = (text != nullptr) ? system_get(text) : nullptr;
      const StarSystem* b = (dest.get() != nullptr) ? system_get(dest.get()) : nullptr;
      if (a == nullptr || b == nullptr) {
         WARN(_("Failed to load nonexistent jump from '%s' to '%s'"), text ? text : "", dest.get() ? dest.get() : "");
         return 0;
      }
      lua_pushjump(L, LuaJump{a->id, b->id});
   } else if (strcmp(type, "faction") == 0) {
      // An unknown name warns in the lookup and gives a value that names no
      // faction, which the faction functions then refuse.
      lua_pushfaction(L, faction_get(text ? text : ""));
   } else if (strcmp(type, "ship") == 0) {
      const Ship* all = ship_getAll();
      const Ship* found = nullptr;
      for (int i = 0; i < array_size(all) && found == nullptr; i++)
         if (text != nullptr && all[i].name == text)
            found = &all[i];
      if (found == nullptr) {
         WARN(_("Failed to load nonexistent %s '%s'"), type, text ? text : "");
         return 0;
      }
      lua_pushship(L, found);
   } else if (strcmp(type, "outfit") == 0) {
      const Outfit* o = (text != nullptr) ? outfit_getW(text) : nullptr;
      if (o == nullptr) {
         WARN(_("Failed to load nonexistent %s '%s'"), type, text ? text : "");
         return 0;
      }
      lua_pushoutfit(L, o);
   } else if (strcmp(type, "commodity") == 0) {
      // A value must hold a record: a name that is gone leaves the pair out.
      XmlStr temp = xml_getProp(node, "temp");
      Commodity* c = nullptr;
      if (temp.get() != nullptr && strtol(temp.get(), nullptr, 10) != 0) {
         xmlNodePtr last = nullptr;
         for (xmlNodePtr k = node->children; k != nullptr; k = k->next)
            if (xml_isNode(k, "commodity"))
               last = k;
         c = (last != nullptr) ? missions_loadTempCommodity(last) : nullptr;
         if (c == nullptr)
            return 0;
         lua_pushcommodity(L, c);
         return 1;
      }
      c = (text != nullptr) ? commodity_get(text) : nullptr;
      if (c == nullptr) {
         WARN(_("Failed to load nonexistent %s '%s'"), type, text ? text : "");
         return 0;
      }
      lua_pushcommodity(L, c);
   } else {
      WARN(_("Unknown Lua data type: %s"), type);
      lua_pushnil(L);
   }
   return 1;
}

static int unpersist_list(lua_State* L, xmlNodePtr node, int depth, int top) {
   for (; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "data"))
         continue;
      XmlStr type = xml_getProp(node, "type");
      if (type.get() == nullptr) {
         WARN(_("Saved Lua data without type, ignoring it."));
         continue;
      }
      if (!lua_checkstack(L, 4) || !unpersist_key(L, node))
         continue;
      // Names the engine owns in an environment are never restored.
      if (top && lua_type(L, -1) == LUA_TSTRING) {
         size_t len;
         const char* k = lua_tolstring(L, -1, &len);
         if (persist_isReservedName(L, k, len)) {
            lua_pop(L, 1);
            continue;
         }
      }
      // A NaN key cannot index a table.
      if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != lua_tonumber(L, -1)) {
         lua_pop(L, 1);
         continue;
      }
      if (!unpersist_value(L, node, type.get(), depth)) {
         lua_pop(L, 1);
         continue;
      }
      lua_rawset(L, -3);
   }
   return 0;
}

int vxml_unpersistDataNode(lua_State* L, xmlNodePtr node) {
   return unpersist_list(L, node, 0, 0);
}

// Body of vxml_unpersistLua, under lua_cpcall for the same reason as saving.
static int unpersist_envCall(lua_State* L) {
   PersistCall* c = static_cast<PersistCall*>(lua_touserdata(L, 1));
   lua_rawgeti(L, LUA_REGISTRYINDEX, c->env);
   if (!lua_istable(L, -1) || c->parent == nullptr) {
      c->ret = -1;
      return 0;
   }
   unpersist_list(L, c->parent->children, 0, 1);
   c->ret = 0;
   return 0;
}

int vxml_unpersistLua(vlua_env env, xmlNodePtr parent) {
   PersistCall c = {env, nullptr, parent, -1};
   if (lua_cpcall(velkL, unpersist_envCall, &c) != 0) {
      WARN(_("Failed to load the Lua data of environment %d: %s"), env, lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
      return -1;
   }
   return c.ret;
}
