// The mission computer tab: this landing's computer offers, listed in white when
// they have a marker in the system chosen on the embedded galaxy map (grey
// otherwise), the chosen offer's reward and description, and accepting it.
#include "land_misn.hpp"

#include <cstdlib>
#include <cstring>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "info.hpp"
#include "land.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "vtime.hpp"

// Owned by this file: filled by misn_genOffers, emptied by misn_clearOffers, and shrunk by
// misn_accept. mission_ncomputer mirrors its size.
Mission* mission_computer = nullptr;
int mission_ncomputer = 0;
// Remembers the Minimal Mode checkbox across landings; it is the box's initial state when the tab
// opens.
int mission_map_minimal = 0;
// Set while an accept follows a click on the embedded map. misn_accept clears it.
int map_clicked = 0;

namespace {

// The one row shown without offers. It is told apart from offers by having no
// offer behind it, never by its text: an offer may carry the same title.
const char* const NO_MISSIONS = N_("No Missions");

// Measured with the N/A placeholders, so the date box's height is fixed when the tab is built and
// does not change with the real values.
const char* const DATE_TEMPLATE = N_("#nDate:#0 N/A\n#nFree Space:#0 N/A\n#nMoney:#0 N/A");

int misn_dateHeight(int w) {
   return gl_printHeightRaw(&gl_defFont, w - 670, _(DATE_TEMPLATE));
}

// The offer of the selected row, none for the placeholder or no selection.
Mission* misn_selected(unsigned int wid, int* pos) {
   // The placeholder row is position 0 with no offers, so it maps to null just like -1 (no
   // selection).
   int p = toolkit_getListPos(wid, "lstMission");
   if (pos != nullptr)
      *pos = p;
   if (p < 0 || p >= mission_ncomputer)
      return nullptr;
   return &mission_computer[p];
}

// Returns 0 at the first slot that is null or holds no data; otherwise 1.
int misn_slotsFull(void) {
   for (const Mission* m : player_missions)
      if (m == nullptr || m->data == nullptr)
         return 0;
   return 1;
}

int misn_hasMarkerIn(const Mission* m, int sys) {
   for (int k = 0; k < array_size(m->markers); k++)
      if (m->markers[k].sys == sys)
         return 1;
   return 0;
}

// Whether this refresh follows a click on the embedded map: the star map flags its
// refresh of the landing tabs with `map_landClicked`, the accept path with our own.
int misn_mapClicked(void) {
   return map_clicked || map_landClicked;
}

// The list's scroll offset held between 0 and the rows that stay hidden.
void misn_restoreOffset(unsigned int wid, int off) {
   Widget* wgt = lst_getWgt(wid, "lstMission");
   if (wgt == nullptr)
      return;
   const int rowh = gl_smallFont.h + 2;
   // Example: a list 202 pixels high with 20-pixel rows shows 10 rows. With 25 offers the largest
   // offset is 15, so 18 becomes 15. When every row fits, maxoff is negative and the offset
   // becomes 0.
   const int visible = rowh > 0 ? (wgt->h - 2) / rowh : 0;
   const int maxoff = wgt->dat.lst.noptions - visible;
   if (off > maxoff)
      off = maxoff;
   if (off < 0)
      off = 0;
   toolkit_setListOffset(wid, "lstMission", off);
}

} // namespace

void misn_genOffers(int faction, const char* planet, const char* sysname) {
   // The old offers are released first, so a list that generates nothing leaves the computer
   // empty.
   misn_clearOffers();
   int n = 0;
   Mission* list = missions_genList(&n, faction, planet, sysname, MIS_AVAIL_COMPUTER);
   if (n > 0) {
      mission_computer = array_create_size<Mission>(n);
      for (int i = 0; i < n; i++) {
         // Each mission is moved into this file's array. A default Mission is left behind, so
         // missions_freeList only frees emptied entries.
         array_push_back(&mission_computer, std::move(list[i]));
         list[i] = Mission();
      }
   }
   missions_freeList(list, n);
   mission_ncomputer = array_size(mission_computer);
}

void misn_clearOffers(void) {
   Mission* offers = mission_computer;
   // The globals are emptied before any cleanup runs, so code reached from mission_cleanup already
   // sees no offers.
   mission_computer = nullptr;
   mission_ncomputer = 0;
   for (int i = 0; i < array_size(offers); i++)
      if (offers[i].data != nullptr)
         mission_cleanup(&offers[i]);
   array_free(offers);
}

void misn_open(unsigned int wid) {
   land_generated |= LAND_GEN_MISSION;
   window_onClose(wid, misn_close);
   int w, h;
   window_dimWindow(wid, &w, &h);
   const int th = misn_dateHeight(w);
   // Three equal buttons share the width left of the map column. Example: w = 1000 gives bw = 103.
   const int bw = (w - 690) / 3;
   window_addButtonKey(wid, -20, 20, bw, 40, "btnCloseMission", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(wid, -30 - bw, 20, bw, 40, "btnCurrentMissions", _("&Current Missions"), misn_currentList,
                       SDLK_c);
   window_addButtonKey(wid, -40 - 2 * bw, 20, bw, 40, "btnAcceptMission", _("&Accept Mission"), misn_accept,
                       SDLK_a);
   window_addText(wid, -20, -40, w - 670, th, 0, "txtDate", nullptr, nullptr, nullptr);
   map_show(wid, -20, 70, w - 670, h - th - 120, 0.75);
   const char* cap = _("Minimal Mode");
   const int tw = gl_printWidthRaw(&gl_defFont, cap);
   // The box's bottom-left corner is given; the toolkit places by that corner.
   window_addCheckbox(wid, w - tw - 40, h - 40 - th - 20, tw + 20, 20, "chkMinimal", cap, misn_chkMinimal,
                      mission_map_minimal);
   window_addText(wid, 20, 20, 610, 325, 0, "txtDesc", nullptr, nullptr, _("#nReward:#0 None"));
   // Built with first = 1, so the selection jumps to the first offer that matches the map.
   misn_genList(wid, 1);
   window_setFocus(wid, "lstMission");
}

void misn_genList(unsigned int wid, int first) {
   if (wid == 0)
      return;
   int w, h;
   window_dimWindow(wid, &w, &h);
   // 1.
   std::string focus = window_getFocus(wid);
   int prev = 0, off = 0;
   // On a refresh, the old list's position and scroll are kept before it is replaced.
   if (!first && widget_exists(wid, "lstMission")) {
      prev = toolkit_getListPos(wid, "lstMission");
      off = toolkit_getListOffset(wid, "lstMission");
      window_destroyWidget(wid, "lstMission");
   }
   // 2.
   for (int i = 0; i < array_size(systems_stack); i++) {
      // Computer marks are recounted from scratch below, so offers that are gone leave no marks.
      systems_stack[i].flags &= ~SYSTEM_CMARKED;
      systems_stack[i].marker_counts[MISN_COMPUTER_COUNT] = 0;
   }
   // 3.-4.
   char** rows;
   int nrows, sel = prev;
   if (mission_ncomputer > 0) {
      nrows = mission_ncomputer;
      rows = (char**)malloc(sizeof(char*) * nrows);
      // The map opens on the current system when nothing else is chosen: that is
      // where the player stands, not a choice of destination, so it filters nothing
      // (else every offer would be grey at every landing).
      int S = map_selected;
      if (cur_system != nullptr && S == cur_system->id)
         S = -1;
      int after = -1, firstElig = -1;
      for (int i = 0; i < mission_ncomputer; i++) {
         const Mission* m = &mission_computer[i];
         const int elig = (S < 0) || misn_hasMarkerIn(m, S);
         const char* title = m->title.empty() ? "NULL" : m->title.c_str();
         size_t len = strlen(title) + 8;
         rows[i] = (char*)malloc(len);
         // A row is "#w" or "#n", the title and "#0". The eight extra bytes cover these four
         // marker characters and the terminator.
         snprintf(rows[i], len, "#%c%s#0", elig ? 'w' : 'n', title);
         for (int k = 0; k < array_size(m->markers); k++) {
            int s = m->markers[k].sys;
            if (s >= 0 && s < array_size(systems_stack)) {
               systems_stack[s].marker_counts[MISN_COMPUTER_COUNT]++;
               systems_stack[s].flags |= SYSTEM_CMARKED;
            }
         }
         if (elig) {
            if (firstElig < 0)
               firstElig = i;
            if (after < 0 && i > prev)
               after = i;
         }
      }
      // After a first build or a map click, the selection moves to the next eligible offer after
      // the previous one, else to the first eligible, else it stays. Example: prev 1 with rows 0
      // and 3 eligible gives 3; with only row 0 eligible it gives 0.
      if (first || misn_mapClicked())
         sel = (after >= 0) ? after : (firstElig >= 0 ? firstElig : prev);
   } else {
      nrows = 1;
      rows = (char**)malloc(sizeof(char*));
      rows[0] = strdup(_(NO_MISSIONS));
   }
   // 5.
   window_addList(wid, 20, -40, 610, h - 395, "lstMission", rows, nrows, 0, misn_update, nullptr);
   // The details are written before focus, scroll and selection are restored on the new list.
   misn_update(wid, nullptr);
   if (!focus.empty())
      window_setFocus(wid, focus.c_str());
   misn_restoreOffset(wid, off);
   toolkit_setListPos(wid, "lstMission", sel);
}

void misn_update(unsigned int wid, const char* str) {
   (void)str;
   // 1.
   char date[64];
   vtime_prettyBuf(date, sizeof(date), vtime_get(), 2);
   const int free = player.p != nullptr ? player.p->cargo_free : 0;
   char space[64];
   snprintf(space, sizeof(space), n_("%d kt", "%d kt", free), free);
   char cred[ECON_CRED_STRLEN];
   credits2str(cred, player.p != nullptr ? player.p->credits : 0, 2);
   char buf[4096];
   snprintf(buf, sizeof(buf), _("#nDate:#0 %s\n#nFree Space:#0 %s\n#nMoney:#0 %s"), date, space, cred);
   window_modifyText(wid, "txtDate", buf);
   // 2.
   Mission* m = misn_selected(wid, nullptr);
   // With no offer, the reward reads None and accepting is disabled.
   if (m == nullptr) {
      window_modifyText(wid, "txtDesc", _("#nReward:#0 None"));
      window_disableButton(wid, "btnAcceptMission");
      return;
   }
   // 3.
   for (int i = 0; i < array_size(systems_stack); i++)
      systems_stack[i].flags &= ~SYSTEM_PMARKED;
   // Only the selected offer's systems get PMARKED. Marker systems outside systems_stack are
   // ignored.
   for (int k = 0; k < array_size(m->markers); k++) {
      int s = m->markers[k].sys;
      if (s >= 0 && s < array_size(systems_stack))
         systems_stack[s].flags |= SYSTEM_PMARKED;
   }
   // 4.-5.
   int n = snprintf(buf, sizeof(buf), _("#nReward:#0 %s"), m->reward.empty() ? _("None") : m->reward.c_str());
   // The description is appended only if the reward line fit in the buffer.
   if (n >= 0 && n < (int)sizeof(buf))
      snprintf(buf + n, sizeof(buf) - n, "\n\n%s", m->desc.c_str());
   window_modifyText(wid, "txtDesc", buf);
   window_enableButton(wid, "btnAcceptMission");
   // 6.-7.
   map_mode = 0;
   map_minimal = window_checkboxState(wid, "chkMinimal");
   // The map is centred on the first marker only when the user picked a row. A tab refresh or a
   // map click leaves the view where it is.
   if (array_size(m->markers) > 0 && !updating_tabs && !misn_mapClicked()) {
      int s = m->markers[0].sys;
      if (s >= 0 && s < array_size(systems_stack)) {
         map_xpos = systems_stack[s].pos.x * map_zoom;
         map_ypos = systems_stack[s].pos.y * map_zoom;
      }
   }
}

void misn_accept(unsigned int wid, const char* str) {
   (void)str;
   // 1.
   int p;
   Mission* m = misn_selected(wid, &p);
   if (m == nullptr)
      return;
   // 2.-3.
   if (misn_slotsFull()) {
      dialogue_alert("%s", _("You have too many active missions."));
      return;
   }
   // The question is asked only once there is a free slot. The offer is looked up again by
   // position afterwards.
   if (!dialogue_YesNo(_("Accept Mission"), "%s", _("Are you sure you want to accept this mission?")))
      return;
   // 4. The offer may have moved while the question was up.
   m = (p >= 0 && p < mission_ncomputer) ? &mission_computer[p] : nullptr;
   if (m == nullptr)
      return;
   const int off = toolkit_getListOffset(wid, "lstMission");
   misn_setEnv(m);
   vlua_getenv(m->env, "accept");
   int ret = misn_runFunc(m, "accept", 0);
   // 5.-6.
   if (ret == MISN_RUN_ERROR || ret == MISN_RUN_OK || ret == MISN_RUN_DELETED || ret == MISN_RUN_ACCEPTED) {
      if (ret == MISN_RUN_ERROR)
         mission_cleanup(m);
      // A script's take-off may already have cleared the offers.
      if (p < mission_ncomputer) {
         if (mission_computer[p].data != nullptr)
            mission_cleanup(&mission_computer[p]);
         array_erase(&mission_computer, &mission_computer[p], &mission_computer[p + 1]);
         mission_ncomputer--;
      }
      // Only while landed and this window is still the mission tab is the list rebuilt, keeping
      // the scroll and the position, so the next offer takes the accepted one's row.
      if (landed && land_getWid(LAND_WINDOW_MISSION) == wid) {
         updating_tabs = 1;
         misn_genList(wid, 0);
         misn_restoreOffset(wid, off);
         toolkit_setListPos(wid, "lstMission", p);
      }
      // Cleared again even when no rebuild happened.
      updating_tabs = 0;
      if (map_clicked && landed)
         land_updateTabs();
      map_clicked = 0;
   }
   // 7.
   mission_sysMark();
}

void misn_currentList(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // The button toggles: it opens the info menu when none is open and no dialogue is up, and
   // closes it when it is the top window, then refreshes the landing tabs.
   if (!(menu_open & MENU_INFO)) {
      if (dialogue_open == 0)
         menu_info(4);
      return;
   }
   unsigned int info = window_get("wdwInfo");
   const Window* top = toolkit_getActiveWindow();
   if (info != 0 && top != nullptr && top->id == info) {
      info_close();
      if (landed)
         land_updateTabs();
   }
}

void misn_chkMinimal(unsigned int wid, const char* str) {
   (void)str;
   // Stored twice: the saved state for the next time the tab opens, and the live setting the map
   // draws with.
   mission_map_minimal = window_checkboxState(wid, "chkMinimal");
   map_minimal = mission_map_minimal;
}

// Registered as the mission tab's close handler. It has nothing to release, since the offers
// belong to the landing.
void misn_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
