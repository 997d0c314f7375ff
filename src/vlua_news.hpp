// Lua type "news" and the module of the same name: scripts publish, find, tag and
// remove news articles. A value holds only the article's id, looked up on every use.
#pragma once
#include "vlua.hpp"

struct NewsArticle;

#define NEWS_METATABLE "news"

extern const luaL_Reg news_methods[];

// Pushes a value of the article of that id.
void lua_pushnews(lua_State* L, int id);
// The article of the value at ind: the type error naming "news" for another value,
// "Article is old" once the article was removed.
NewsArticle* luaL_validarticle(lua_State* L, int ind);
