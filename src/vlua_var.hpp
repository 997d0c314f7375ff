// Script variables: one global store of named nil, number, boolean and string
// values shared by every script environment through the Lua library "var",
// saved with the game as the section "vars".
#pragma once
#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vlua.hpp"

enum ScriptVarType : unsigned char {
   SCRIPTVAR_NIL = 0,
   SCRIPTVAR_NUM = 1,
   SCRIPTVAR_BOOL = 2,
   SCRIPTVAR_STR = 3,
};

struct ScriptVar {
   std::string name;
   ScriptVarType type = SCRIPTVAR_NIL;
   double num = 0.;  // SCRIPTVAR_NUM
   int b = 0;        // SCRIPTVAR_BOOL; any non-zero value is true
   std::string str;  // SCRIPTVAR_STR
};

extern const luaL_Reg var_methods[];

// Adds the variable, or replaces the one of the same name in place. Without
// sort the caller sorts the store once after a batch (loading).
void var_add(ScriptVar v, int sort);
// Byte-order comparison of the names (strcmp).
int var_cmp(const ScriptVar& a, const ScriptVar& b);
// Empties the store.
void var_cleanup(void);
// Writes the section "vars".
int var_save(xmlTextWriterPtr writer);
// Replaces the store by the variables of the root's "vars" sections.
int var_load(xmlNodePtr parent);
// Test support: the number of variables and the i-th of them.
int var_count(void);
const ScriptVar* var_at(int i);
