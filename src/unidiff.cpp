// Universe modifications: the listing of "unidiff/", applying a modification hunk
// by hunk, undoing it, the rebuild after every change and the saved-game section
// "diffs".
//
// A modification is undone newest hunk first, and each hunk restores exactly what
// it replaced (the former owner, relation, black-market bit or visibility, and
// where a removed planet, jump or tech item stood), so two hunks on one object
// return it to its state before the modification.
#include "unidiff.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "array.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "land_outfits.hpp"
#include "load.hpp"
#include "log.hpp"
#include "map.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vxml.hpp"

// Applied modifications, oldest first. diff_save writes them in this order, so a load re-applies
// them in the same order, and removal pops from the end.
UniDiff* diff_stack = nullptr;
// One name-and-file entry per listed file that had a name. diff_apply searches it linearly and
// takes the first entry whose name matches.
UniDiffData* diff_available = nullptr;
// Optional progress callback. diff_rebuild passes it one label per stage and finishes with "done".
void (*diff_rebuildHook)(const char* step) = nullptr;

// Reports a rebuild stage only when a hook is installed, so rebuilding works the same with or
// without a listener.
static void diff_step(const char* step) {
   if (diff_rebuildHook != nullptr)
      diff_rebuildHook(step);
}

// Text of an attribute, or "" (found = 0) when absent.
static std::string diff_attr(xmlNodePtr node, const char* name, int* found = nullptr) {
   // libxml2 returns an allocated string or null. The text is copied into the std::string before
   // the xmlFree below, so callers never have to free anything.
   xmlChar* v = xmlGetProp(node, (const xmlChar*)name);
   if (found != nullptr)
      *found = (v != nullptr);
   if (v == nullptr)
      return "";
   std::string s((const char*)v);
   xmlFree(v);
   return s;
}

/*
 * Listing.
 */

int diff_loadAvailable(void) {
   // Every file under the modification directory, subfolders included, is a candidate. Whether it
   // really is a modification is decided only by its root element and name.
   char** files = vdata_listRecursive(UNIDIFF_DATA_PATH);
   // Capacity is at least 1, so the array exists even when the directory is empty. It is shrunk to
   // fit at the end.
   diff_available = array_create_size<UniDiffData>(std::max(1, array_size(files)));
   for (int i = 0; i < array_size(files); i++) {
      if (quit)
         break;
      // Keeps the loading screen responsive between files. It can set quit, hence the second check
      // right after it.
      load_pollEvents();
      if (quit)
         break;
      // A file that cannot be read or parsed is warned about by the parser and
      // skipped; the files after it are still listed.
      xmlDocPtr doc = xml_parsePhysFS(files[i]);
      if (doc == nullptr)
         continue;
      xmlNodePtr root = xmlDocGetRootElement(doc);
      // Any readable file whose root is not the modification element is reported through ERR
      // rather than skipped like unreadable files.
      if (!xml_isNode(root, "unidiff"))
         ERR(_("Malformed XML header for '%s' UniDiff: missing root element '%s'"), files[i], "unidiff");
      int found;
      std::string name = diff_attr(root, "name", &found);
      // Only the name is kept, so the parsed document is freed at once. diff_apply parses the file
      // again from its stored filename.
      xmlFreeDoc(doc);
      // Without a name it could never be applied or removed.
      if (!found || name.empty()) {
         WARN(_("UniDiff '%s' has no name, not listing it."), files[i]);
         continue;
      }
      // The slot is appended only after the name check, so nameless files leave no empty entries
      // behind.
      UniDiffData& d = array_grow(&diff_available);
      d.name = name;
      d.filename = files[i];
   }
   vdata_freeList(files);
   array_shrink(&diff_available);
   return 0;
}

// Compares the std::string name with the C string by value. A null name matches nothing rather
// than being dereferenced.
UniDiff* diff_findApplied(const char* name) {
   if (name == nullptr)
      return nullptr;
   for (int i = 0; i < array_size(diff_stack); i++)
      if (diff_stack[i].name == name)
         return &diff_stack[i];
   return nullptr;
}

// Called for each hunk that diff_patchHunk accepted. What it recorded while running (old state,
// old faction, index, jump data) is what diff_revertHunk later undoes from. The list is created on
// the first success.
void diff_hunkSuccess(UniDiff* diff, const UniHunk* hunk) {
   if (diff == nullptr)
      return;
   if (diff->applied == nullptr)
      diff->applied = array_create<UniHunk>();
   array_push_back(&diff->applied, *hunk);
}

// Failed hunks are kept only so diff_apply can list them in its warning. They are never reverted.
void diff_hunkFailed(UniDiff* diff, const UniHunk* hunk) {
   if (diff == nullptr)
      return;
   if (diff->failed == nullptr)
      diff->failed = array_create<UniHunk>();
   array_push_back(&diff->failed, *hunk);
}

/*
 * Carrying out hunks.
 */

static Planet* diff_planet(const std::string& name) {
   return planet_get(name.c_str());
}

// Moves the last element of an Array to position idx (when idx is inside it).
template <typename T>
static void diff_moveLastTo(T* arr, int idx) {
   // Example: with five elements and idx 2, the rotate turns A B C D E into A B E C D. With idx 4
   // (already last), idx 5 or idx -1 nothing moves.
   int n = array_size(arr);
   if (idx < 0 || idx >= n - 1)
      return;
   std::rotate(arr + idx, arr + n - 1, arr + n);
}

static int diff_jumpAdd(UniHunk* h) {
   // target_name is the system that gets the jump, and object is the system it leads to.
   StarSystem* sys = system_get(h->target_name.c_str());
   if (sys == nullptr)
      return -1;
   StarSystem* dest = system_get(h->object.c_str());
   if (dest == nullptr) {
      WARN(_("JumpPoint node for system '%s' has invalid target '%s'."), sys->name.c_str(), h->object.c_str());
      return -1;
   }
   JumpPoint& jp = array_grow(&sys->jumps);
   jp = JumpPoint{};
   jp.from = sys;
   jp.flags = h->jump_flags;
   jp.rdr_range_mod = h->jump_rdr_range_mod;
   // With JP_AUTOPOS the position is left for the jump rebuild to compute. jump_pos is used only
   // for placed jumps.
   if (!(h->jump_flags & JP_AUTOPOS))
      jp.pos = h->jump_pos;
   // Both the id and the pointer are filled in, so the new jump is usable before the rebuild pass
   // runs.
   jp.target_id = dest->id;
   jp.target = dest;
   jp.radius = 200.;
   // A jump re-created by undoing its removal goes back where it stood.
   diff_moveLastTo(sys->jumps, h->index);
   return 0;
}

static int diff_jumpRemove(UniHunk* h) {
   StarSystem* sys = system_get(h->target_name.c_str());
   // The jump is found from its destination's side: jump_getTarget(dest, sys) yields the entry in
   // sys that leads to dest.
   StarSystem* dest = system_get(h->object.c_str());
   if (sys == nullptr) {
      WARN(_("Unable to remove jump point '%s' from NULL system."), h->object.c_str());
      return -1;
   }
   JumpPoint* jp = dest != nullptr ? jump_getTarget(dest, sys) : nullptr;
   if (jp == nullptr) {
      WARN(_("Jump point '%s' not found in system '%s' for removal."), h->object.c_str(), sys->name.c_str());
      return -1;
   }
   // What undoing needs to make it again.
   h->jump_flags = jp->flags;
   h->jump_rdr_range_mod = jp->rdr_range_mod;
   if (!jp_isFlag(jp, JP_AUTOPOS))
      h->jump_pos = jp->pos;
   // Position of the jump within sys->jumps. For example, the third jump gives 2, and diff_jumpAdd
   // restores it there on undo.
   h->index = (int)(jp - sys->jumps);
   array_erase(&sys->jumps, jp, jp + 1);
   // Losing a jump can change the system's faction and its economy, so the faction is recomputed
   // and an economy refresh is queued.
   system_setFaction(sys);
   econ_queued++;
   return 0;
}

static int diff_assetAdd(UniHunk* h) {
   Planet* p = planet_get(h->object.c_str());
   if (p == nullptr)
      return -1;
   // The planet's landing data is refreshed before it is placed into the system.
   planet_updateLand(p);
   StarSystem* sys = system_get(h->target_name.c_str());
   if (system_addPlanet(sys, h->object.c_str()) != 0)
      return -1;
   // planets and planet_ids are parallel arrays. Both get the same move, so entry i of each still
   // refers to the same planet.
   diff_moveLastTo(sys->planets, h->index);
   diff_moveLastTo(sys->planet_ids, h->index);
   return 0;
}

static int diff_assetRemove(UniHunk* h) {
   StarSystem* sys = system_get(h->target_name.c_str());
   // Records where the planet stood, for undo. With no break, the last matching entry wins. If
   // nothing matches, the hunk's index is left as it was.
   if (sys != nullptr)
      for (int i = 0; i < array_size(sys->planets); i++)
         if (sys->planets[i]->name == h->object)
            h->index = i;
   return system_rmPlanet(sys, h->object.c_str());
}

static int diff_techIndex(const char* group, const char* item) {
   // Looks up the item's position within its tech group. It returns -1 both for an unknown group
   // and for an item missing from a known group.
   for (int g = 0; g < array_size(tech_groups); g++) {
      if (tech_groups[g].name != group)
         continue;
      for (int i = 0; i < array_size(tech_groups[g].items); i++)
         if (strcmp(tech_itemName(&tech_groups[g].items[i]), item) == 0)
            return i;
      return -1;
   }
   return -1;
}

static void diff_techMoveLastTo(const char* group, int idx) {
   // Only the first group with that name is reordered, the same group that diff_techIndex
   // searched.
   for (int g = 0; g < array_size(tech_groups); g++)
      if (tech_groups[g].name == group) {
         diff_moveLastTo(tech_groups[g].items, idx);
         return;
      }
}

// Relation bits of two factions: 1 allies, 2 enemies, 0 neither.
static int diff_relation(int f1, int f2) {
   // Alliance is checked first, so a pair that is somehow both allies and enemies is recorded as 1
   // and restored as allies.
   if (areAllies(f1, f2))
      return 1;
   if (areEnemies(f1, f2))
      return 2;
   return 0;
}

// Puts a pair back into the state diff_relation recorded. Each side is set toward the other,
// because the hunks that change relations set both directions.
static void diff_setRelation(int f1, int f2, int rel) {
   switch (rel) {
   case 1:
      // A faction paired with itself keeps its enemy entries here and in the neutral case.
      if (f1 != f2) {
         faction_rmEnemy(f1, f2);
         faction_rmEnemy(f2, f1);
      }
      faction_addAlly(f1, f2);
      faction_addAlly(f2, f1);
      break;
   case 2:
      faction_rmAlly(f1, f2);
      faction_rmAlly(f2, f1);
      faction_addEnemy(f1, f2);
      faction_addEnemy(f2, f1);
      break;
   default:
      faction_rmAlly(f1, f2);
      faction_rmAlly(f2, f1);
      if (f1 != f2) {
         faction_rmEnemy(f1, f2);
         faction_rmEnemy(f2, f1);
      }
      break;
   }
}

// Hunks that name an object but whose file gave none never take effect.
static int diff_needsObject(int type) {
   // Only the visibility hunks act on the target faction alone. Every other type needs the object
   // named in the file.
   return type != HUNK_TYPE_FACTION_VISIBLE && type != HUNK_TYPE_FACTION_INVISIBLE;
}

// Carries out one hunk and returns 0 on success or -1. Before changing anything, most cases store
// in the hunk what they replace, which is what makes diff_revertHunk exact.
int diff_patchHunk(UniHunk* h) {
   // A hunk whose file lacked the object (for example an asset element with no name) fails here
   // before touching the universe, and diff_runHunk records it as failed.
   if (h->type != HUNK_TYPE_NONE && diff_needsObject(h->type) && !h->has_object)
      return -1;
   switch (h->type) {
   case HUNK_TYPE_ASSET_ADD:
      return diff_assetAdd(h);
   case HUNK_TYPE_ASSET_REMOVE:
      return diff_assetRemove(h);
   case HUNK_TYPE_ASSET_BLACKMARKET:
   case HUNK_TYPE_ASSET_LEGALMARKET: {
      Planet* p = diff_planet(h->object);
      if (p == nullptr)
         return -1;
      // The previous black-market bit. Example: a planet that already had the bit gets old_state 1
      // from a black-market hunk, so undoing it sets the bit again rather than clearing it.
      h->old_state = planet_hasService(p, PLANET_SERVICE_BLACKMARKET);
      if (h->type == HUNK_TYPE_ASSET_BLACKMARKET)
         p->services |= PLANET_SERVICE_BLACKMARKET;
      else
         p->services &= ~(unsigned int)PLANET_SERVICE_BLACKMARKET;
      return 0;
   }
   case HUNK_TYPE_JUMP_ADD:
      return diff_jumpAdd(h);
   case HUNK_TYPE_JUMP_REMOVE:
      return diff_jumpRemove(h);
   case HUNK_TYPE_TECH_ADD: {
      // tech_addItem appends, and a re-added item is then moved back to the slot its removal
      // recorded.
      if (tech_addItem(h->target_name.c_str(), h->object.c_str()) != 0)
         return -1;
      diff_techMoveLastTo(h->target_name.c_str(), h->index);
      return 0;
   }
   case HUNK_TYPE_TECH_REMOVE:
      // The index is taken before the removal, while the item still exists. For an unknown group
      // or item it is -1, and then a later re-add leaves the item at the end.
      h->index = diff_techIndex(h->target_name.c_str(), h->object.c_str());
      return tech_rmItem(h->target_name.c_str(), h->object.c_str());
   case HUNK_TYPE_ASSET_FACTION: {
      Planet* p = diff_planet(h->target_name);
      int f = faction_get(h->object.c_str());
      // An unknown owner would leave the planet with a faction that does not exist.
      if (p == nullptr || !faction_isFaction(f))
         return -1;
      // The former owner is stored by name, with "" for no owner (faction 0). The revert case
      // below turns it back into a faction with faction_get.
      const char* old = p->faction != 0 ? faction_name(p->faction) : nullptr;
      h->old_faction = old != nullptr ? old : "";
      p->faction = f;
      return 0;
   }
   // Reached through diff_revertHunk: the parsers here build only the ownership-setting type for
   // assets.
   case HUNK_TYPE_ASSET_FACTION_REMOVE: {
      Planet* p = diff_planet(h->target_name);
      if (p == nullptr)
         return -1;
      p->faction = h->old_faction.empty() ? 0 : faction_get(h->old_faction.c_str());
      return 0;
   }
   case HUNK_TYPE_FACTION_VISIBLE:
   case HUNK_TYPE_FACTION_INVISIBLE: {
      int f = faction_get(h->target_name.c_str());
      if (!faction_isFaction(f))
         return -1;
      // The old state is 1 when the faction was invisible before. The revert picks the type that
      // reproduces it.
      h->old_state = faction_isInvisible(f);
      return faction_setInvisible(f, h->type == HUNK_TYPE_FACTION_INVISIBLE) < 0 ? -1 : 0;
   }
   case HUNK_TYPE_FACTION_ALLY:
   case HUNK_TYPE_FACTION_ENEMY:
   case HUNK_TYPE_FACTION_NEUTRAL:
   case HUNK_TYPE_FACTION_REALIGN: {
      int f1 = faction_get(h->target_name.c_str());
      int f2 = faction_get(h->object.c_str());
      if (!faction_isFaction(f1) || !faction_isFaction(f2))
         return -1;
      // A realign carries the relation code recorded by the hunk it undoes and only reapplies it.
      // It records nothing new, because it is never reverted itself.
      if (h->type == HUNK_TYPE_FACTION_REALIGN) {
         diff_setRelation(f1, f2, h->old_state);
         return 0;
      }
      // Recorded before the change: 1 allies, 2 enemies, 0 neither. Note that ally and enemy hunks
      // add the new relation but do not remove the opposite one.
      h->old_state = diff_relation(f1, f2);
      if (h->type == HUNK_TYPE_FACTION_ALLY) {
         faction_addAlly(f1, f2);
         faction_addAlly(f2, f1);
      } else if (h->type == HUNK_TYPE_FACTION_ENEMY) {
         faction_addEnemy(f1, f2);
         faction_addEnemy(f2, f1);
      } else {
         faction_rmAlly(f1, f2);
         faction_rmAlly(f2, f1);
         if (f1 != f2) {
            faction_rmEnemy(f1, f2);
            faction_rmEnemy(f2, f1);
         }
      }
      return 0;
   }
   default:
      WARN(_("Unknown hunk type '%d'."), h->type);
      return -1;
   }
}

// Undoes one applied hunk.
static void diff_revertHunk(const UniHunk* applied) {
   // Works on a copy whose type is swapped to the opposite action. The applied record keeps its
   // original type and data, and the copy's changes are thrown away.
   UniHunk h = *applied;
   switch (applied->type) {
   case HUNK_TYPE_ASSET_ADD:
      h.type = HUNK_TYPE_ASSET_REMOVE;
      break;
   case HUNK_TYPE_ASSET_REMOVE:
      h.type = HUNK_TYPE_ASSET_ADD;
      break;
   case HUNK_TYPE_ASSET_BLACKMARKET:
   case HUNK_TYPE_ASSET_LEGALMARKET:
      // The bit it replaced, which may have been the same.
      h.type = applied->old_state ? HUNK_TYPE_ASSET_BLACKMARKET : HUNK_TYPE_ASSET_LEGALMARKET;
      break;
   case HUNK_TYPE_JUMP_ADD:
      h.type = HUNK_TYPE_JUMP_REMOVE;
      break;
   case HUNK_TYPE_JUMP_REMOVE:
      h.type = HUNK_TYPE_JUMP_ADD;
      break;
   case HUNK_TYPE_TECH_ADD:
      h.type = HUNK_TYPE_TECH_REMOVE;
      break;
   case HUNK_TYPE_TECH_REMOVE:
      h.type = HUNK_TYPE_TECH_ADD;
      break;
   case HUNK_TYPE_ASSET_FACTION:
      h.type = HUNK_TYPE_ASSET_FACTION_REMOVE;
      break;
   case HUNK_TYPE_FACTION_VISIBLE:
   case HUNK_TYPE_FACTION_INVISIBLE:
      h.type = applied->old_state ? HUNK_TYPE_FACTION_INVISIBLE : HUNK_TYPE_FACTION_VISIBLE;
      break;
   case HUNK_TYPE_FACTION_ALLY:
   case HUNK_TYPE_FACTION_ENEMY:
   case HUNK_TYPE_FACTION_NEUTRAL:
      h.type = HUNK_TYPE_FACTION_REALIGN;
      break;
   default:
      WARN(_("Unknown Hunk type '%d'."), applied->type);
      return;
   }
   // A failed undo is only warned about, and the remaining hunks are still undone.
   if (diff_patchHunk(&h) != 0)
      WARN(_("Failed to remove hunk type '%d'."), h.type);
}

// printf formats taking the target and the object, used only to describe failed hunks. Types
// without a text give null, which the caller handles with a generic line.
static const char* diff_hunkLogText(int type) {
   switch (type) {
   case HUNK_TYPE_ASSET_ADD:
      return N_("   [%s] asset add: '%s'");
   case HUNK_TYPE_ASSET_REMOVE:
      return N_("   [%s] asset remove: '%s'");
   case HUNK_TYPE_ASSET_BLACKMARKET:
      return N_("   [%s] asset blackmarket: '%s'");
   case HUNK_TYPE_ASSET_LEGALMARKET:
      return N_("   [%s] asset legalmarket: '%s'");
   case HUNK_TYPE_JUMP_ADD:
      return N_("   [%s] jump add: '%s'");
   case HUNK_TYPE_JUMP_REMOVE:
      return N_("   [%s] jump remove: '%s'");
   case HUNK_TYPE_TECH_ADD:
      return N_("   [%s] tech add: '%s'");
   case HUNK_TYPE_TECH_REMOVE:
      return N_("   [%s] tech remove: '%s'");
   case HUNK_TYPE_ASSET_FACTION:
      return N_("   [%s] asset faction: '%s'");
   case HUNK_TYPE_ASSET_FACTION_REMOVE:
      return N_("   [%s] asset faction removal: '%s'");
   case HUNK_TYPE_FACTION_VISIBLE:
      return N_("   [%s] faction visible: '%s'");
   case HUNK_TYPE_FACTION_INVISIBLE:
      return N_("   [%s] faction invisible: '%s'");
   case HUNK_TYPE_FACTION_ALLY:
      return N_("   [%s] faction set ally: '%s'");
   case HUNK_TYPE_FACTION_ENEMY:
      return N_("   [%s] faction set enemy: '%s'");
   case HUNK_TYPE_FACTION_NEUTRAL:
      return N_("   [%s] faction set neutral: '%s'");
   case HUNK_TYPE_FACTION_REALIGN:
      return N_("   [%s] faction alignment reset: '%s'");
   default:
      return nullptr;
   }
}

/*
 * Applying.
 */

// Planet and jump indices may have changed: nobody keeps a target into them.
static void diff_clearTargets(void) {
   // Nothing to clear before a game is running. Once it is, stored planet and jump indices may
   // point at different or missing entries after a change, so every pilot's targets and the
   // player's are reset.
   if (cur_system == nullptr || player.p == nullptr)
      return;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      pilot_stack[i]->nav_planet = -1;
      pilot_stack[i]->nav_hyperspace = -1;
   }
   player_targetPlanetSet(-1, 1);
   player_targetHyperspaceSet(-1);
}

// Jump geometry, presence, prices and the open equipment lists follow the change.
static void diff_rebuild(void) {
   // The order matters: jumps are rebuilt before presences, and presences before prices. Each
   // stage is announced first through diff_step.
   diff_step("jumps");
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   diff_step("presence");
   space_reconstructPresences();
   diff_step("prices");
   // With the economy already initialised, the queued refresh is dropped, because the prices are
   // recomputed at once on the next line.
   econ_queued++;
   if (econ_initialized)
      econ_queued = 0;
   economy_initialiseCommodityPrices();
   diff_step("lists");
   outfits_updateEquipmentOutfits();
   diff_step("done");
}

// Makes a hunk from an element, carries it out and records it.
static void diff_runHunk(UniDiff* diff, UniHunk* h) {
   // The result only decides which list the hunk goes to. One failed hunk never stops the rest of
   // the modification.
   if (diff_patchHunk(h) == 0)
      diff_hunkSuccess(diff, h);
   else
      diff_hunkFailed(diff, h);
}

static void diff_setObject(UniHunk* h, const char* text) {
   // has_object tells "no object given" apart from an empty name. diff_patchHunk rejects the first
   // case for types that need an object.
   h->has_object = (text != nullptr);
   h->object = text != nullptr ? text : "";
}

static void diff_parseSystem(UniDiff* diff, xmlNodePtr node) {
   int found;
   std::string sysname = diff_attr(node, "name", &found);
   // Without a system name, none of its children are turned into hunks.
   if (!found) {
      WARN(_("Unidiff '%s' has a system node without a 'name' tag, not applying."), diff->name.c_str());
      return;
   }
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      const char* text = xml_get(cur);
      UniHunk h;
      h.target_name = sysname;
      h.target_type = HUNK_TARGET_SYSTEM;
      if (xml_isNode(cur, "asset")) {
         if (text == nullptr) {
            WARN(_("Unidiff '%s': Null hunk type."), diff->name.c_str());
            continue;
         }
         int has;
         std::string pname = diff_attr(cur, "name", &has);
         // A missing name attribute still builds a hunk without an object, which then fails and is
         // listed as failed.
         diff_setObject(&h, has ? pname.c_str() : nullptr);
         if (strcmp(text, "add") == 0)
            h.type = HUNK_TYPE_ASSET_ADD;
         else if (strcmp(text, "remove") == 0)
            h.type = HUNK_TYPE_ASSET_REMOVE;
         else if (strcmp(text, "blackmarket") == 0)
            h.type = HUNK_TYPE_ASSET_BLACKMARKET;
         else if (strcmp(text, "legalmarket") == 0)
            h.type = HUNK_TYPE_ASSET_LEGALMARKET;
         else
            WARN(_("Unidiff '%s': Unknown hunk type '%s' for asset '%s'."), diff->name.c_str(), text,
                 h.object.c_str());
         diff_runHunk(diff, &h);
      } else if (xml_isNode(cur, "jump")) {
         if (text == nullptr) {
            WARN(_("Unidiff '%s': Null hunk type."), diff->name.c_str());
            continue;
         }
         int has;
         std::string target = diff_attr(cur, "target", &has);
         if (!has) {
            WARN(_("JumpPoint node for system '%s' has no target attribute."), sysname.c_str());
            continue;
         }
         diff_setObject(&h, target.c_str());
         if (strcmp(text, "add") == 0) {
            h.type = HUNK_TYPE_JUMP_ADD;
            int hx, hy;
            // Both coordinates must be present and finite to place the jump. Otherwise it is
            // positioned automatically. strtod reads text that is not a number as 0.
            std::string sx = diff_attr(cur, "x", &hx), sy = diff_attr(cur, "y", &hy);
            double x = hx ? strtod(sx.c_str(), nullptr) : NAN;
            double y = hy ? strtod(sy.c_str(), nullptr) : NAN;
            if (!hx || !hy || !std::isfinite(x) || !std::isfinite(y))
               h.jump_flags |= JP_AUTOPOS;
            else
               vect_cset(&h.jump_pos, x, y);
            if (diff_attr(cur, "hidden") == "yes")
               h.jump_flags |= JP_HIDDEN;
            if (diff_attr(cur, "exitonly") == "yes")
               h.jump_flags |= JP_EXITONLY;
            if (diff_attr(cur, "express") == "yes")
               h.jump_flags |= JP_EXPRESS;
            if (diff_attr(cur, "longrange") == "yes")
               h.jump_flags |= JP_LONGRANGE;
            int hr;
            std::string rdr = diff_attr(cur, "rdr_range_mod", &hr);
            // The attribute is a percentage change. Example: "20" gives (100 + 20) × 0.01 = 1.2,
            // and "-50" gives 0.5. Without the attribute the factor is 1.
            h.jump_rdr_range_mod = hr ? (100. + strtod(rdr.c_str(), nullptr)) * 0.01 : 1.;
         } else if (strcmp(text, "remove") == 0)
            h.type = HUNK_TYPE_JUMP_REMOVE;
         else
            WARN(_("Unidiff '%s': Unknown hunk type '%s' for jump '%s'."), diff->name.c_str(), text,
                 h.object.c_str());
         diff_runHunk(diff, &h);
      } else
         WARN(_("Unidiff '%s' has unknown node '%s'."), diff->name.c_str(), (const char*)cur->name);
   }
}

static void diff_parseTech(UniDiff* diff, xmlNodePtr node) {
   int found;
   std::string name = diff_attr(node, "name", &found);
   if (!found) {
      WARN(_("Unidiff '%s' has an target node without a 'name' tag"), diff->name.c_str());
      return;
   }
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      UniHunk h;
      h.target_name = name;
      h.target_type = HUNK_TARGET_TECH;
      if (xml_isNode(cur, "add"))
         h.type = HUNK_TYPE_TECH_ADD;
      else if (xml_isNode(cur, "remove"))
         h.type = HUNK_TYPE_TECH_REMOVE;
      else {
         WARN(_("Unidiff '%s' has unknown node '%s'."), diff->name.c_str(), (const char*)cur->name);
         continue;
      }
      // The element's text names the tech item. An empty element leaves the hunk without an
      // object, so it fails.
      diff_setObject(&h, xml_get(cur));
      diff_runHunk(diff, &h);
   }
}

static void diff_parseAsset(UniDiff* diff, xmlNodePtr node) {
   int found;
   std::string name = diff_attr(node, "name", &found);
   if (!found) {
      WARN(_("Unidiff '%s' has an target node without a 'name' tag"), diff->name.c_str());
      return;
   }
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      if (!xml_isNode(cur, "faction")) {
         WARN(_("Unidiff '%s' has unknown node '%s'."), diff->name.c_str(), (const char*)cur->name);
         continue;
      }
      UniHunk h;
      h.target_name = name;
      h.target_type = HUNK_TARGET_ASSET;
      h.type = HUNK_TYPE_ASSET_FACTION;
      // The element's text is the new owner. The target planet comes from the enclosing element's
      // name.
      diff_setObject(&h, xml_get(cur));
      diff_runHunk(diff, &h);
   }
}

static void diff_parseFaction(UniDiff* diff, xmlNodePtr node) {
   int found;
   std::string name = diff_attr(node, "name", &found);
   if (!found) {
      WARN(_("Unidiff '%s' has an target node without a 'name' tag"), diff->name.c_str());
      return;
   }
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      UniHunk h;
      h.target_name = name;
      h.target_type = HUNK_TARGET_FACTION;
      // Visibility elements need no object; diff_needsObject exempts them.
      if (xml_isNode(cur, "visible") || xml_isNode(cur, "invisible")) {
         h.type = xml_isNode(cur, "visible") ? HUNK_TYPE_FACTION_VISIBLE : HUNK_TYPE_FACTION_INVISIBLE;
      } else if (xml_isNode(cur, "faction")) {
         const char* text = xml_get(cur);
         if (text == nullptr) {
            WARN(_("Unidiff '%s': Null hunk type."), diff->name.c_str());
            continue;
         }
         int has;
         std::string other = diff_attr(cur, "name", &has);
         // target_name is the enclosing faction and object is the one named here. The hunk changes
         // the relation in both directions.
         diff_setObject(&h, has ? other.c_str() : nullptr);
         if (strcmp(text, "ally") == 0)
            h.type = HUNK_TYPE_FACTION_ALLY;
         else if (strcmp(text, "enemy") == 0)
            h.type = HUNK_TYPE_FACTION_ENEMY;
         else if (strcmp(text, "neutral") == 0)
            h.type = HUNK_TYPE_FACTION_NEUTRAL;
         else
            WARN(_("Unidiff '%s': Unknown hunk type '%s' for faction '%s'."), diff->name.c_str(), text,
                 h.object.c_str());
      } else {
         WARN(_("Unidiff '%s' has unknown node '%s'."), diff->name.c_str(), (const char*)cur->name);
         continue;
      }
      diff_runHunk(diff, &h);
   }
}

// Applying a name that is already applied is a no-op returning 0, so loading a save twice cannot
// stack a modification. Only listed names can be applied.
int diff_apply(const char* name) {
   if (diff_findApplied(name) != nullptr)
      return 0;
   const UniDiffData* data = nullptr;
   for (int i = 0; i < array_size(diff_available) && name != nullptr; i++)
      if (diff_available[i].name == name) {
         data = &diff_available[i];
         break;
      }
   if (data == nullptr || data->filename.empty()) {
      WARN(_("UniDiff '%s' not found in %s!"), name != nullptr ? name : "", UNIDIFF_DATA_PATH);
      return -1;
   }
   xmlDocPtr doc = xml_parsePhysFS(data->filename.c_str());
   if (doc == nullptr)
      return -1;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, "unidiff"))
      ERR(_("Malformed unidiff file: missing root element 'unidiff'"));

   // The stack is created on the first apply, including after diff_freeAll has released it.
   if (diff_stack == nullptr)
      diff_stack = array_create_size<UniDiff>(1);
   // Hunks are recorded into a local record: the stack may move while they run.
   UniDiff diff;
   // The recorded name comes from the file's root, which is the same attribute the listing indexed
   // it by.
   diff.name = diff_attr(root, "name");
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "system"))
         diff_parseSystem(&diff, node);
      else if (xml_isNode(node, "tech"))
         diff_parseTech(&diff, node);
      else if (xml_isNode(node, "asset"))
         diff_parseAsset(&diff, node);
      else if (xml_isNode(node, "faction"))
         diff_parseFaction(&diff, node);
      else
         WARN(_("Unidiff '%s' has unknown node '%s'."), diff.name.c_str(), (const char*)node->name);
   }
   int nfailed = array_size(diff.failed);
   if (nfailed > 0) {
      WARN(n_("Unidiff '%s' failed to apply %d hunk.", "Unidiff '%s' failed to apply %d hunks.", nfailed),
           diff.name.c_str(), nfailed);
      for (int i = 0; i < nfailed; i++) {
         const UniHunk* h = &diff.failed[i];
         const char* fmt = diff_hunkLogText(h->type);
         if (fmt != nullptr)
            WARN(_(fmt), h->target_name.c_str(), h->object.c_str());
         else
            WARN(_("   unknown hunk '%d'"), h->type);
      }
   }
   // The record joins the stack only after every hunk has run, including when some failed. Removal
   // then undoes just the applied list.
   array_push_back(&diff_stack, std::move(diff));

   diff_clearTargets();
   // Refreshes the overlay map while it is open, since planets or jumps may have changed.
   if (ovr_open)
      ovr_refresh();
   xmlFreeDoc(doc);
   diff_rebuild();
   return 0;
}

/*
 * Removing.
 */

int diff_removeDiff(UniDiff* diff) {
   // Undoes the newest hunk first, so two hunks on one object unwind in reverse order.
   for (int i = array_size(diff->applied) - 1; i >= 0; i--)
      diff_revertHunk(&diff->applied[i]);
   diff_rebuild();
   array_free(diff->applied);
   array_free(diff->failed);
   diff->applied = nullptr;
   diff->failed = nullptr;
   diff_clearTargets();
   // The record is erased from the stack last. diff must not be used after this, because the
   // elements above it shift down.
   array_erase(&diff_stack, diff, diff + 1);
   return 0;
}

void diff_removeAll(void) {
   // Always removes the top entry, so no other element moves. Each removal also runs a full
   // rebuild.
   while (array_size(diff_stack) > 0)
      diff_removeDiff(&diff_stack[array_size(diff_stack) - 1]);
   if (econ_queued && econ_initialized)
      econ_queued = 0;
}

void diff_freeAll(void) {
   diff_removeAll();
   // Called after diff_removeAll, so the universe is back in its unmodified state before the
   // records are freed.
   array_free(diff_stack);
   diff_stack = nullptr;
   array_free(diff_available);
   diff_available = nullptr;
}

/*
 * Saved games.
 */

int diff_save(xmlTextWriterPtr writer) {
   // A failure is the saved-game writer's to handle: it keeps the previous save.
   if (xmlTextWriterStartElement(writer, BAD_CAST "diffs") < 0)
      goto fail;
   // Only names are saved, oldest first. diff_load re-applies each one from its file, so hunks are
   // rebuilt from the current data rather than restored from the save.
   for (int i = 0; i < array_size(diff_stack); i++)
      if (xmlTextWriterWriteFormatElement(writer, BAD_CAST "diff", "%s", diff_stack[i].name.c_str()) < 0)
         goto fail;
   if (xmlTextWriterEndElement(writer) < 0)
      goto fail;
   return 0;
fail:
   WARN(_("xmlw: unable to write the universe modifications"));
   return -1;
}

int diff_load(xmlNodePtr parent) {
   // The current modifications are all undone first, so the loaded list replaces them rather than
   // adding to them.
   diff_removeAll();
   // A null parent reads as no diffs sections at all, and more than one section is accepted.
   for (xmlNodePtr node = parent != nullptr ? parent->children : nullptr; node != nullptr; node = node->next) {
      if (!xml_isNode(node, "diffs"))
         continue;
      for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
         if (!xml_isNode(cur, "diff"))
            continue;
         const char* name = xml_get(cur);
         if (name == nullptr) {
            WARN(_("Expected node \"diff\" to contain the name of a unidiff. Was empty."));
            continue;
         }
         // The return value is ignored, so a name that is no longer listed is warned about and
         // loading continues with the next one.
         diff_apply(name);
      }
   }
   return 0;
}
