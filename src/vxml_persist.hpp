// Lua value persistence: the globals of a mission or event environment written
// into a saved game as "data" elements, and read back into a new environment.
#pragma once
#include <cstddef>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vlua.hpp"

// Deepest nesting of tables written or read; deeper tables are refused with a warning.
#define VXML_PERSIST_MAXDEPTH 128

// Writes every own field of the environment table as one "data" element each.
// The caller opens and closes the enclosing element.
int vxml_persistLua(vlua_env env, xmlTextWriterPtr writer);
// With a key and a value on top of the stack, writes one element (or nothing) and
// pops the value, leaving the key. nested is 0 at top level, 1 inside tables.
int vxml_persistDataNode(lua_State* L, xmlTextWriterPtr writer, int nested);
// Reads the "data" elements among the children of `parent` into the environment.
int vxml_unpersistLua(vlua_env env, xmlNodePtr parent);
// Reads the "data" siblings starting at `node` into the table on top of the stack.
int vxml_unpersistDataNode(lua_State* L, xmlNodePtr node);

void vxml_saveData(xmlTextWriterPtr writer, const char* type, const char* name, size_t name_len,
                   const char* value, int keynum);
void vxml_saveNameAttribute(xmlTextWriterPtr writer, const char* name, size_t name_len);
// A jump value: the source system's name, the destination's in "dest".
void vxml_saveJump(xmlTextWriterPtr writer, const char* name, size_t name_len, int keynum, const char* src,
                   const char* dest);
void vxml_saveVec2(xmlTextWriterPtr writer, const char* name, size_t name_len, int keynum, double x,
                   double y);
