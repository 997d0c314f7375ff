// Lua module "news" (in every standard environment): publish articles for a
// faction or for everybody, find them by date or text, tag and remove them. A
// change made while landed shows in the bar's news at once.
#include "vlua_news.hpp"

#include <cmath>
#include <string>

#include "gettext.hpp"
#include "land.hpp"
#include "log.hpp"
#include "news.hpp"
#include "npc.hpp"
#include "space.hpp"
#include "vlua_time.hpp"

void lua_pushnews(lua_State* L, int id) {
   vlua_pushudata<int>(L, id, NEWS_METATABLE);
}

NewsArticle* luaL_validarticle(lua_State* L, int ind) {
   int id = *vlua_checkudata<int>(L, ind, NEWS_METATABLE);
   NewsArticle* a = news_get(id);
   if (a == nullptr)
      luaL_error(L, "%s", _("Article is old"));
   return a;
}

// The news text and the bar follow a change made while landed.
static void newsL_regen(void) {
   if (!landed || land_planet == nullptr)
      return;
   generate_news(land_planet->faction);
   bar_genListIfLoaded();
}

// A date argument: 1 with the date for a number (truncated, saturating past the
// 64-bit range as time.fromnumber does) or a time, else 0. NaN is no date.
static int newsL_optDate(lua_State* L, int ind, vtime_t* out) {
   if (lua_type(L, ind) == LUA_TNUMBER) {
      const double n = lua_tonumber(L, ind);
      if (std::isnan(n))
         luaL_error(L, _("Invalid parameter for %s."), "newsL_add");
      *out = vlua_numberToTime(n);
      return 1;
   }
   if (lua_istime(L, ind)) {
      *out = *lua_totime(L, ind);
      return 1;
   }
   return 0;
}

// One sub-table of the table form: strings fill faction, title and content in
// turn; numbers and times are dates.
static void newsL_addEntry(lua_State* L, int ind) {
   std::string s[3];
   int ns = 0;
   vtime_t rm = NEWS_FOREVER, date = velk_time;
   lua_pushnil(L);
   while (lua_next(L, ind) != 0) {
      int v = lua_gettop(L);
      vtime_t t;
      if (lua_type(L, v) == LUA_TSTRING) {
         if (ns < 3)
            s[ns++] = lua_tostring(L, v);
      } else if (newsL_optDate(L, v, &t)) {
         if (rm != 0)
            rm = t;
         else
            date = t;
      } else if (lua_getmetatable(L, v)) {
         lua_pop(L, 1);
         luaL_typerror(L, v, "time");
      }
      lua_pop(L, 1);
   }
   if (ns < 3) {
      WARN_IN("newsL_add", _("Bad arguments"));
      return;
   }
   new_article(s[1].c_str(), s[2].c_str(), s[0].c_str(), date, rm);
}

static int newsL_add(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_istable(L, 1)) {
      lua_pushnil(L);
      while (lua_next(L, 1) != 0) {
         if (lua_istable(L, -1))
            newsL_addEntry(L, lua_gettop(L));
         lua_pop(L, 1);
      }
      newsL_regen();
      return 0;
   }
   if (!lua_isstring(L, 1) || !lua_isstring(L, 2) || !lua_isstring(L, 3)) {
      WARN_IN("newsL_add",
              _("\nBad arguments, use addArticle(\"Faction\",\"Title\",\"Content\",[date,[date_to_rm]])"));
      return 0;
   }
   // The first optional date is the removal date, the second the publication date.
   vtime_t rm = NEWS_FOREVER, date = velk_time;
   newsL_optDate(L, 4, &rm);
   newsL_optDate(L, 5, &date);
   NewsArticle* a = new_article(lua_tostring(L, 2), lua_tostring(L, 3), lua_tostring(L, 1), date, rm);
   lua_pushnews(L, a->id);
   newsL_regen();
   return 1;
}

static int newsL_rm(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_istable(L, 1)) {
      lua_pushnil(L);
      while (lua_next(L, 1) != 0) {
         free_article(luaL_validarticle(L, lua_gettop(L))->id);
         lua_pop(L, 1);
      }
   } else
      free_article(luaL_validarticle(L, 1)->id);
   newsL_regen();
   return 0;
}

static int newsL_get(lua_State* L) {
   int type = lua_type(L, 1);
   double date = 0.;
   const char* s = nullptr;
   if (type == LUA_TNUMBER)
      date = lua_tonumber(L, 1);
   else if (type == LUA_TSTRING)
      s = lua_tostring(L, 1);
   else if (type != LUA_TNONE && type != LUA_TNIL)
      return luaL_error(L, _("Invalid parameter for %s."), "newsL_get");
   lua_newtable(L);
   int k = 1;
   for (NewsArticle* a = news_list; a != nullptr && a->next != nullptr; a = a->next) {
      if (type == LUA_TNUMBER && (double)a->date != date)
         continue;
      if (s != nullptr && a->title != s && a->desc != s && a->faction != s && (a->tag.empty() || a->tag != s))
         continue;
      lua_pushnews(L, a->id);
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int newsL_title(lua_State* L) {
   lua_pushstring(L, luaL_validarticle(L, 1)->title.c_str());
   return 1;
}
static int newsL_desc(lua_State* L) {
   lua_pushstring(L, luaL_validarticle(L, 1)->desc.c_str());
   return 1;
}
static int newsL_faction(lua_State* L) {
   lua_pushstring(L, luaL_validarticle(L, 1)->faction.c_str());
   return 1;
}
static int newsL_date(lua_State* L) {
   lua_pushnumber(L, (double)luaL_validarticle(L, 1)->date);
   return 1;
}

static int newsL_bind(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_type(L, 2) != LUA_TSTRING) {
      // The article is still checked: a stale value is an error, not a no-op.
      if (!lua_istable(L, 1))
         luaL_validarticle(L, 1);
      WARN_IN("newsL_bind", _("\n2nd argument is invalid, use a string"));
      return 0;
   }
   // The tag is the key news.get finds the articles by, after a load too: one
   // a saved game cannot keep as it stands is refused.
   const char* tag = vlua_checkName(L, 2, 0, VLUA_NAME_EMPTY | VLUA_NAME_TEXT);
   if (lua_istable(L, 1)) {
      lua_pushnil(L);
      while (lua_next(L, 1) != 0) {
         luaL_validarticle(L, lua_gettop(L))->tag = tag;
         lua_pop(L, 1);
      }
   } else
      luaL_validarticle(L, 1)->tag = tag;
   return 0;
}

static int newsL_eq(lua_State* L) {
   int a = *vlua_checkudata<int>(L, 1, NEWS_METATABLE);
   int b = *vlua_checkudata<int>(L, 2, NEWS_METATABLE);
   lua_pushboolean(L, a == b);
   return 1;
}

const luaL_Reg news_methods[] = {
   {"add", newsL_add},         {"rm", newsL_rm},     {"get", newsL_get},   {"title", newsL_title},
   {"desc", newsL_desc},       {"faction", newsL_faction}, {"date", newsL_date}, {"bind", newsL_bind},
   {"__eq", newsL_eq},         {nullptr, nullptr},
};
