// Universe modifications: named, reversible changes to the loaded universe kept
// in "unidiff/" (planets appearing or vanishing, black markets, jump points, tech
// items, owners, faction visibility and relations). Each applied one is recorded
// hunk by hunk with what undoing it needs; the derived data (jump geometry,
// presence, prices, equipment lists) are rebuilt after every change.
#pragma once

#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vec2.hpp"

#define UNIDIFF_DATA_PATH "unidiff/"

// What the enclosing target element names.
enum UniHunkTargetType {
   HUNK_TARGET_NONE = 0,
   HUNK_TARGET_SYSTEM = 1,
   HUNK_TARGET_ASSET = 2,
   HUNK_TARGET_TECH = 3,
   HUNK_TARGET_FACTION = 4,
};

// The kinds of change; 0 is no valid kind.
enum UniHunkType {
   HUNK_TYPE_NONE = 0,
   HUNK_TYPE_ASSET_ADD = 1,
   HUNK_TYPE_ASSET_REMOVE = 2,
   HUNK_TYPE_ASSET_BLACKMARKET = 3,
   HUNK_TYPE_ASSET_LEGALMARKET = 4,
   HUNK_TYPE_JUMP_ADD = 5,
   HUNK_TYPE_JUMP_REMOVE = 6,
   HUNK_TYPE_TECH_ADD = 7,
   HUNK_TYPE_TECH_REMOVE = 8,
   HUNK_TYPE_ASSET_FACTION = 9,
   HUNK_TYPE_ASSET_FACTION_REMOVE = 10, // only as an inverse
   HUNK_TYPE_FACTION_VISIBLE = 11,
   HUNK_TYPE_FACTION_INVISIBLE = 12,
   HUNK_TYPE_FACTION_ALLY = 13,
   HUNK_TYPE_FACTION_ENEMY = 14,
   HUNK_TYPE_FACTION_NEUTRAL = 15,
   HUNK_TYPE_FACTION_REALIGN = 16,      // only as an inverse
};

// One elementary change and what undoing it needs.
struct UniHunk {
   std::string object;      // what the change is about
   int has_object = 0;      // 0: the file gave no object (the hunk cannot take effect)
   std::string target_name;
   int target_type = HUNK_TARGET_NONE;
   int type = HUNK_TYPE_NONE;
   vec2 jump_pos{};           // a jump addition with a given position
   double jump_rdr_range_mod = 1.;
   int jump_flags = 0;        // JumpFlag bits
   // Former state: relation bits (1 allies, 2 enemies, 0 neither) of a faction
   // hunk, the black-market bit or the invisibility the hunk replaced.
   int old_state = 0;
   std::string old_faction;   // the planet's former owner ("" none)
   int index = -1;            // where a removed planet, jump or tech item stood
};

// One applied modification.
struct UniDiff {
   std::string name;
   UniHunk* applied = nullptr; // Array, in the order applied
   UniHunk* failed = nullptr;  // Array
};

// A modification of the data pack that can be applied.
struct UniDiffData {
   std::string name;
   std::string filename;
};

extern UniDiff* diff_stack;          // Array: the applied ones, in the order applied
extern UniDiffData* diff_available;  // Array: the listed ones, in file order

// Called with the name of each rebuild step ("jumps", "presence", "prices",
// "lists") as it starts, and "done" after the last, when set: the benchmark
// times them.
extern void (*diff_rebuildHook)(const char* step);

int diff_loadAvailable(void);
int diff_apply(const char* name);
int diff_patchHunk(UniHunk* hunk);
void diff_hunkSuccess(UniDiff* diff, const UniHunk* hunk);
void diff_hunkFailed(UniDiff* diff, const UniHunk* hunk);
int diff_removeDiff(UniDiff* diff);
UniDiff* diff_findApplied(const char* name);
void diff_removeAll(void);
void diff_freeAll(void);
int diff_save(xmlTextWriterPtr writer);
int diff_load(xmlNodePtr parent);
