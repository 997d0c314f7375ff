// The spaceport bar: the store of bar characters (givers of this landing's bar
// offers, and the characters of running missions and events), the offered bar
// missions, and the bar tab with its portrait list and approach.
#include "npc.hpp"

#include <physfs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "event.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "land.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "news.hpp"
#include "opengl_tex.hpp"
#include "rng.hpp"
#include "toolkit.hpp"
#include "vlua.hpp"

NPC* npc_array = nullptr;
unsigned int npc_array_idgen = 0;
Mission* npc_missions = nullptr;
glTexture* mission_portrait = nullptr;

namespace {

const char* const NEWS_PORTRAIT = "gfx/portraits/news.webp";
const char* const EXCLAMATION = "gfx/overlays/portrait_exclamation.webp";
const char* const BACKGROUNDS = "gfx/portraits/backgrounds/";

// Appends a character to the store and gives it its id.
unsigned int npc_append(NPC&& npc) {
   npc.id = ++npc_array_idgen;
   if (npc_array == nullptr)
      npc_array = array_create_size<NPC>(1);
   unsigned int id = npc.id;
   array_push_back(&npc_array, std::move(npc));
   return id;
}

// Removes the character at index i, freeing what it holds.
void npc_eraseAt(int i) {
   npc_free(&npc_array[i]);
   array_erase(&npc_array, &npc_array[i], &npc_array[i + 1]);
}

unsigned int npc_addScript(int type, unsigned int parent, const char* func, const char* name, int priority,
                           glTexture* portrait, const char* desc, glTexture* background) {
   if (!landed) {
      gl_freeTexture(portrait);
      gl_freeTexture(background);
      return 0;
   }
   NPC npc;
   npc.type = type;
   npc.parent = parent;
   npc.func = func != nullptr ? func : "";
   npc.name = name != nullptr ? name : "";
   npc.priority = priority;
   npc.portrait = portrait;
   npc.background = background;
   npc.desc = desc != nullptr ? desc : "";
   return npc_append(std::move(npc));
}

int npc_rmTyped(int type, unsigned int id, unsigned int parent) {
   int found = -1;
   for (int i = 0; i < array_size(npc_array); i++)
      if (npc_array[i].id == id) {
         if (npc_array[i].type == type && npc_array[i].parent == parent) {
            npc_eraseAt(i);
            found = 0;
         }
         break;
      }
   bar_genListIfLoaded();
   return found;
}

int npc_rmParentTyped(int type, unsigned int parent) {
   for (int i = array_size(npc_array) - 1; i >= 0; i--)
      if (npc_array[i].type == type && npc_array[i].parent == parent)
         npc_eraseAt(i);
   bar_genListIfLoaded();
   return 0;
}

// The offer or accepted mission with that id: the player's slots first.
Mission* npc_findMission(unsigned int id) {
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->id == id)
         return m;
   for (int i = 0; i < array_size(npc_missions); i++)
      if (npc_missions[i].data != nullptr && npc_missions[i].id == id)
         return &npc_missions[i];
   return nullptr;
}

int npc_missionSlotsFull(void) {
   for (const Mission* m : player_missions)
      if (m == nullptr || m->data == nullptr)
         return 0;
   return 1;
}

// Height of the bar's description in the small font.
int bar_descHeight(void) {
   if (land_planet == nullptr || land_planet->bar_description.empty())
      return 0;
   return gl_printHeightRaw(&gl_smallFont, 516, _(land_planet->bar_description.c_str()));
}

int npc_index(unsigned int id) {
   for (int i = 0; i < array_size(npc_array); i++)
      if (npc_array[i].id == id)
         return i;
   return -1;
}

} // namespace

int npc_compare(const NPC* a, const NPC* b) {
   if (a->priority != b->priority)
      return a->priority < b->priority ? -1 : 1;
   int c = strcmp(a->name.c_str(), b->name.c_str());
   if (c != 0)
      return c;
   if (a->id != b->id)
      return a->id < b->id ? -1 : 1;
   return 0;
}

void npc_sort(void) {
   if (npc_array == nullptr)
      return;
   auto less = [](const NPC& a, const NPC& b) { return npc_compare(&a, &b) < 0; };
   NPC* first = npc_array;
   NPC* last = npc_array + array_size(npc_array);
   // The store stays sorted and characters are appended one by one, and the
   // bar sorts after every change: most sorts find it in order, or in order
   // but for a sorted tail just added, which a merge puts in place in linear
   // time. The order is total (ids differ), so every way gives the same one.
   NPC* mid = std::is_sorted_until(first, last, less);
   if (mid == last)
      return;
   if (std::is_sorted(mid, last, less))
      std::inplace_merge(first, mid, last, less);
   else
      std::sort(first, last, less);
}

void npc_genOffers(int faction, const char* planet, const char* sysname) {
   if (npc_missions == nullptr)
      npc_missions = array_create<Mission>();
   int n = 0;
   Mission* list = missions_genList(&n, faction, planet, sysname, MIS_AVAIL_BAR);
   for (int i = 0; i < n; i++) {
      // The record moves into the store; the list keeps an empty one.
      array_push_back(&npc_missions, std::move(list[i]));
      list[i] = Mission();
   }
   for (int i = 0; i < array_size(npc_missions); i++)
      if (npc_missions[i].data != nullptr && !npc_missions[i].npc.empty())
         npc_add_giver(&npc_missions[i]);
   missions_freeList(list, n);
   npc_sort();
}

unsigned int npc_add_giver(Mission* misn) {
   const char* name = misn->data != nullptr ? misn->data->name.c_str() : "";
   if (misn->npc.empty()) {
      WARN(_("Mission '%s' trying to create NPC with no name!"), name);
      return 0;
   }
   if (misn->portrait == nullptr) {
      WARN(_("Mission '%s' trying to create NPC with no portrait!"), name);
      return 0;
   }
   if (misn->npc_desc.empty()) {
      WARN(_("Mission '%s' trying to create NPC with no description!"), name);
      return 0;
   }
   if (!landed)
      return 0;
   NPC npc;
   npc.type = NPC_TYPE_GIVER;
   npc.name = misn->npc;
   npc.priority = misn->data != nullptr ? misn->data->priority : 50;
   npc.portrait = gl_dupTexture(misn->portrait);
   npc.desc = misn->npc_desc;
   npc.parent = misn->id;
   npc.func = "accept";
   return npc_append(std::move(npc));
}

glTexture* npc_texture(const char* name) {
   if (name == nullptr)
      return nullptr;
   std::string path = std::string("gfx/portraits/") + name;
   PHYSFS_Stat st;
   if (path.size() > 260 || !PHYSFS_stat(path.c_str(), &st) || st.filetype != PHYSFS_FILETYPE_REGULAR)
      path = name;
   if (path.size() > 260)
      return nullptr;
   return gl_newImage(path.c_str(), 0);
}

unsigned int npc_add_mission(unsigned int mid, const char* func, const char* name, int priority,
                             glTexture* portrait, const char* desc, glTexture* background) {
   return npc_addScript(NPC_TYPE_MISSION, mid, func, name, priority, portrait, desc, background);
}
unsigned int npc_add_event(unsigned int evt, const char* func, const char* name, int priority,
                           glTexture* portrait, const char* desc, glTexture* background) {
   return npc_addScript(NPC_TYPE_EVENT, evt, func, name, priority, portrait, desc, background);
}

int npc_rm_mission(unsigned int id, unsigned int mid) {
   return npc_rmTyped(NPC_TYPE_MISSION, id, mid);
}
int npc_rm_event(unsigned int id, unsigned int evt) {
   return npc_rmTyped(NPC_TYPE_EVENT, id, evt);
}
int npc_rm_parentMission(unsigned int mid) {
   return npc_rmParentTyped(NPC_TYPE_MISSION, mid);
}
int npc_rm_parentEvent(unsigned int evt) {
   return npc_rmParentTyped(NPC_TYPE_EVENT, evt);
}

glTexture* npc_getBackground(int index) {
   if (index < 0 || index >= array_size(npc_array))
      return nullptr;
   NPC* npc = &npc_array[index];
   if (npc->background != nullptr)
      return npc->background;
   char** files = PHYSFS_enumerateFiles(BACKGROUNDS);
   if (files == nullptr)
      return nullptr;
   std::vector<std::string> names;
   for (char** f = files; *f != nullptr; f++) {
      std::string path = std::string(BACKGROUNDS) + *f;
      PHYSFS_Stat st;
      if (path.size() <= 260 && PHYSFS_stat(path.c_str(), &st) && st.filetype == PHYSFS_FILETYPE_REGULAR)
         names.push_back(path);
   }
   PHYSFS_freeList(files);
   if (names.empty())
      return nullptr;
   int n = (int)names.size();
   int i = std::min((int)(n * randfp()), n - 1);
   npc->background = gl_newImage(names[i].c_str(), 0);
   return npc->background;
}

void npc_free(NPC* npc) {
   if (npc->type < NPC_TYPE_GIVER || npc->type > NPC_TYPE_EVENT)
      WARN(_("Freeing NPC of invalid type."));
   gl_freeTexture(npc->portrait);
   npc->portrait = nullptr;
   gl_freeTexture(npc->background);
   npc->background = nullptr;
   npc->name.clear();
   npc->desc.clear();
   npc->func.clear();
}

void npc_clear(void) {
   for (int i = 0; i < array_size(npc_array); i++)
      npc_free(&npc_array[i]);
   array_free(npc_array);
   npc_array = nullptr;
   // Cleaning an offer may remove characters: the store is already gone.
   Mission* offers = npc_missions;
   npc_missions = nullptr;
   for (int i = 0; i < array_size(offers); i++)
      if (offers[i].data != nullptr)
         mission_cleanup(&offers[i]);
   array_free(offers);
}

void bar_genListIfLoaded(void) {
   if (landed && land_loaded && land_windowsMap[LAND_WINDOW_BAR] >= 0)
      bar_genList(land_getWid(LAND_WINDOW_BAR));
}

/*
 * The bar tab.
 */

void bar_open(unsigned int wid) {
   land_generated |= LAND_GEN_BAR;
   window_onClose(wid, bar_close);
   window_setAccept(wid, bar_approach);
   int w, h;
   window_dimWindow(wid, &w, &h);
   const int th = bar_descHeight();
   window_addButtonKey(wid, -10, 20, 263, 40, "btnCloseBar", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(wid, -283, 20, 263, 40, "btnApproach", _("&Approach"), bar_approach, SDLK_a);
   window_addText(wid, w - 536, -40, 516, th, 0, "txtDescription", &gl_smallFont, nullptr,
                  land_planet != nullptr && !land_planet->bar_description.empty()
                     ? _(land_planet->bar_description.c_str())
                     : nullptr);
   window_addText(wid, w - 536, -(80 + th), 516, gl_defFont.h, 1, "txtPortrait", nullptr, nullptr, nullptr);
   window_addText(wid, w - 516, -(290 + th), 476, h - th - 430, 0, "txtMission", &gl_smallFont, nullptr, nullptr);
   bar_genList(wid);
   window_setFocus(wid, "iarMissions");
}

namespace {

// The list the bar shows: the window and widget it was made in, and the id of
// the character of each cell after "News". A rebuild keeps the cells of the
// characters it still shows (what a cell shows never changes while its
// character lives: name, portrait, background once drawn, priority) and makes
// only the new ones, so a change costs what changed, not the whole bar.
struct BarShown {
   unsigned int wid = 0;
   int widget = -1;
   std::vector<unsigned int> ids;
   std::vector<unsigned int> spare; // the ids before a refresh, while it runs
};
BarShown bar_shown;

// The cell of character j of the sorted store.
void bar_makeCell(ImageArrayCell* c, int j) {
   c->caption = npc_array[j].name;
   glTexture* bg = npc_getBackground(j);
   const NPC* npc = &npc_array[j];
   if (bg != nullptr) {
      c->image = gl_dupTexture(bg);
      c->layers = array_create<glTexture*>();
      array_push_back(&c->layers, gl_dupTexture(npc->portrait));
   } else
      c->image = gl_dupTexture(npc->portrait);
   if (npc->priority <= 50) {
      if (c->layers == nullptr)
         c->layers = array_create<glTexture*>();
      array_push_back(&c->layers, gl_newImage(EXCLAMATION, 0));
   }
   c->nlayers = array_size(c->layers);
}

void bar_makeNewsCell(ImageArrayCell* c) {
   c->image = gl_dupTexture(mission_portrait);
   c->caption = _("News");
}

// The list shown in the widget iar refreshed from the store; false when it is
// not the list made last (the caller makes a new widget then).
bool bar_refreshList(unsigned int wid, Widget* iar) {
   WidgetImageArrayData* d = &iar->dat.iar;
   const int n = array_size(npc_array);
   if (bar_shown.wid != wid || bar_shown.widget != iar->id || d->images == nullptr ||
       d->nelements != (int)bar_shown.ids.size() + 1)
      return false;
   if (d->images[0].image != mission_portrait) {
      d->images[0] = ImageArrayCell();
      bar_makeNewsCell(&d->images[0]);
   }
   bool same = n == (int)bar_shown.ids.size();
   for (int j = 0; same && j < n; j++)
      same = npc_array[j].id == bar_shown.ids[j];
   if (same) {
      toolkit_resetImageArray(wid, "iarMissions", d->images, d->nelements);
      return true;
   }
   // A character comes in with an id above every id shown (ids only grow, and a
   // removed character never returns), and those that stay keep their relative
   // order (what orders them never changes): one walk over both lists pairs each
   // of them with its cell. One not found gets a new cell, which is just slower.
   unsigned int newest = 0;
   for (unsigned int id : bar_shown.ids)
      newest = std::max(newest, id);
   bar_shown.spare.swap(bar_shown.ids);
   const std::vector<unsigned int>& old = bar_shown.spare;
   bar_shown.ids.resize(n);
   ImageArrayCell* cells = array_create_size<ImageArrayCell>(n + 1);
   array_grow(&cells) = std::move(d->images[0]);
   size_t k = 0;
   for (int j = 0; j < n; j++) {
      const unsigned int id = npc_array[j].id;
      ImageArrayCell& c = array_grow(&cells);
      if (id <= newest)
         while (k < old.size() && old[k] != id)
            k++;
      if (id <= newest && k < old.size())
         c = std::move(d->images[++k]);
      else
         bar_makeCell(&c, j);
      bar_shown.ids[j] = id;
   }
   toolkit_resetImageArray(wid, "iarMissions", cells, n + 1);
   return true;
}

} // namespace

void bar_genList(unsigned int wid) {
   if (wid == 0)
      return;
   // 1.
   std::string focus = window_getFocus(wid);
   int pos = -1;
   Widget* iar = nullptr;
   if (widget_exists(wid, "iarMissions")) {
      iar = iar_getWidget(wid, "iarMissions");
      pos = toolkit_getImageArrayPos(wid, "iarMissions");
   }
   // 2.-3.
   npc_sort();
   if (mission_portrait == nullptr)
      mission_portrait = gl_newImage(NEWS_PORTRAIT, 0);
   // 4.-5. The widget of the list made last keeps its place and the cells that
   // did not change; it is left as a new one would be. Without a focused widget
   // a new one would take the focus: that case makes a new one.
   if (iar == nullptr || focus.empty() || !bar_refreshList(wid, iar)) {
      if (iar != nullptr)
         window_destroyWidget(wid, "iarMissions");
      const int n = array_size(npc_array);
      ImageArrayCell* cells = array_create_size<ImageArrayCell>(n + 1);
      bar_makeNewsCell(&array_grow(&cells));
      bar_shown.ids.resize(n);
      for (int j = 0; j < n; j++) {
         bar_makeCell(&array_grow(&cells), j);
         bar_shown.ids[j] = npc_array[j].id;
      }
      int w, h;
      window_dimWindow(wid, &w, &h);
      window_addImageArray(wid, 20, -40, w - 576, h - 60, "iarMissions", 128, 96, cells, n + 1, bar_update,
                           bar_approach, bar_approach);
      Widget* made = widget_exists(wid, "iarMissions") ? iar_getWidget(wid, "iarMissions") : nullptr;
      bar_shown.wid = wid;
      bar_shown.widget = made != nullptr ? made->id : -1;
   }
   // 6.
   toolkit_setImageArrayPos(wid, "iarMissions", pos);
   bar_update(wid, nullptr);
   if (!focus.empty())
      window_setFocus(wid, focus.c_str());
}

void bar_update(unsigned int wid, const char* str) {
   (void)str;
   if (wid == 0)
      return;
   int w, h;
   window_dimWindow(wid, &w, &h);
   const int th = bar_descHeight();
   const int p = widget_exists(wid, "iarMissions") ? toolkit_getImageArrayPos(wid, "iarMissions") : -2;
   // The "News" cell: the ticker in place of a portrait.
   if (p == 0) {
      if (widget_exists(wid, "cstNews"))
         window_destroyWidget(wid, "cstNews");
      if (widget_exists(wid, "imgPortrait"))
         window_destroyWidget(wid, "imgPortrait");
      if (widget_exists(wid, "imgPortraitBG"))
         window_destroyWidget(wid, "imgPortraitBG");
      window_disableButton(wid, "btnApproach");
      window_modifyText(wid, "txtPortrait", nullptr);
      window_modifyText(wid, "txtMission", nullptr);
      news_tickerReset(h - th - 160);
      window_addCust(wid, w - 516, -(80 + th), 476, h - th - 160, "cstNews", 1, news_render, news_mouse, nullptr);
      window_custSetClipping(wid, "cstNews", 1);
      return;
   }
   // A character.
   const int j = p - 1;
   const NPC* npc = (j >= 0 && j < array_size(npc_array)) ? &npc_array[j] : nullptr;
   if (widget_exists(wid, "cstNews"))
      window_destroyWidget(wid, "cstNews");
   const int y = -(th + gl_defFont.h + 100);
   if (!widget_exists(wid, "imgPortraitBG"))
      window_addImage(wid, w - 378, y, 200, 150, "imgPortraitBG", nullptr, 1);
   if (!widget_exists(wid, "imgPortrait"))
      window_addImage(wid, w - 378, y, 200, 150, "imgPortrait", nullptr, 1);
   window_enableButton(wid, "btnApproach");
   window_modifyText(wid, "txtPortrait", npc != nullptr ? npc->name.c_str() : nullptr);
   window_modifyImage(wid, "imgPortrait", npc != nullptr ? npc->portrait : nullptr, 200, 150);
   window_modifyImage(wid, "imgPortraitBG", npc != nullptr ? npc_getBackground(j) : nullptr, 200, 150);
   window_modifyText(wid, "txtMission", npc != nullptr ? npc->desc.c_str() : nullptr);
}

void bar_approach(unsigned int wid, const char* str) {
   (void)str;
   const int p = toolkit_getImageArrayPos(wid, "iarMissions");
   if (p <= 0)
      return;
   const int before = array_size(npc_array);
   const int j = p - 1;
   if (j < array_size(npc_array)) {
      // Scripts may change the store during the call: work from copies.
      const NPC npc_copy = npc_array[j];
      const unsigned int id = npc_copy.id;
      switch (npc_copy.type) {
         case NPC_TYPE_MISSION: {
            Mission* m = npc_findMission(npc_copy.parent);
            if (m == nullptr) {
               WARN(_("Unable to find mission '%d' in npc_missions for mission npc '%s'!"), (int)npc_copy.parent,
                    npc_copy.name.c_str());
               break;
            }
            misn_setEnv(m);
            vlua_getenv(m->env, npc_copy.func.c_str());
            lua_pushnumber(velkL, id);
            misn_runFunc(m, npc_copy.func.c_str(), 1);
            break;
         }
         case NPC_TYPE_EVENT:
            if (event_runStart(npc_copy.parent, npc_copy.func.c_str()) == 0) {
               lua_pushnumber(velkL, id);
               event_runFunc(npc_copy.parent, npc_copy.func.c_str(), 1);
            }
            break;
         case NPC_TYPE_GIVER: {
            if (npc_missionSlotsFull()) {
               dialogue_alert("%s", _("You have too many active missions."));
               break;
            }
            Mission* m = npc_findMission(npc_copy.parent);
            if (m == nullptr) {
               WARN(_("Unable to find mission '%d' in npc_missions for giver npc '%s'!"), (int)npc_copy.parent,
                    npc_copy.name.c_str());
               break;
            }
            misn_setEnv(m);
            vlua_getenv(m->env, "accept");
            int ret = misn_runFunc(m, "accept", 0);
            if (ret == MISN_RUN_ERROR)
               mission_cleanup(m);
            if (ret == MISN_RUN_ERROR || ret == MISN_RUN_DELETED || ret == MISN_RUN_ACCEPTED) {
               int i = npc_index(id);
               if (i >= 0)
                  npc_eraseAt(i);
            }
            break;
         }
         default:
            WARN(_("Unknown NPC type!"));
            break;
      }
   }
   // A script may have taken the player off.
   if (land_planet == nullptr)
      return;
   bar_genList(wid);
   if (array_size(npc_array) != before)
      toolkit_setImageArrayPos(wid, "iarMissions", 0);
   mission_sysMark();
   if (land_takeoff)
      takeoff(0);
}

void bar_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (land_regen > 0) {
      land_regen--;
      return;
   }
   gl_freeTexture(mission_portrait);
   mission_portrait = nullptr;
}
