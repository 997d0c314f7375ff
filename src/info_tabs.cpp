// The ship computer's Cargo, Missions and Standings tabs: the hold with
// jettisoning (or giving up the mission that owns a piece of cargo), the
// accepted missions with their texts and the abort, and the player's standing
// with every known faction. Cargo and Missions embed the galaxy map.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "claim.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui_osd.hpp"
#include "vlua.hpp"
#include "info.hpp"
#include "info_tabs.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "npc.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

// Rebuilt by every info_openStandings after the previous one is freed, and freed and set to null
// by standings_close; standings_update turns a list position into a faction id through it, after
// checking the position against its size.
int* info_factions = nullptr;
// The slot of each row of "lstMission"; empty while the list shows its
// placeholder, so a row is a mission only by being in this list.
static std::vector<int> misn_rows;

// Yields 1 only while the player has a pilot and that pilot carries the manual-control flag. The
// Jettison and Abort handlers then refuse with an alert, while the updates only soft-disable their
// buttons.
static int info_manualControl(void) {
   return player.p != nullptr && pilot_isFlag(player.p, PILOT_MANUAL_CONTROL);
}

static void info_dims(unsigned int wid, int* w, int* h) {
   window_dimWindow(wid, w, h);
}

// A malloc'd row for the list widgets.
static char* info_row(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte stack buffer, so vsnprintf cuts longer output, then returns a strdup
// copy; the rows made here are passed to window_addList and not freed in this file.
static char* info_row(const char* fmt, ...) {
   char buf[512];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   return strdup(buf);
}

// The height of a wrapped text in the default font, without the widget's extra pixel.
static int info_textHeight(int width, const char* text) {
   // mission_menu_place adds the pixel back when it resizes the widget: a text measured at 34
   // pixels gives 33 here and a widget 34 high, and the caller stacks the next text on the 33.
   int h = gl_printHeightRaw(&gl_defFont, width, text);
   return (h > 0) ? h - 1 : 0;
}

/*
 * Cargo.
 */

static void cargo_text(char* buf, int size, const PilotCommodity* pc) {
   // The "*" marks mission cargo, whose id is nonzero; the no-break space keeps number and unit on
   // one line, as in "Food* (10 kt)" for 10 kt of mission food.
   snprintf(buf, size, _("%s%s (%d\u00A0kt)"), _(pc->commodity->name.c_str()), (pc->id != 0) ? "*" : "",
            pc->quantity);
}

// Jettison starts disabled; cargo_update enables it once a real row is selected. The name text is
// added before the list so that the list's callback, which returns early without "txtCargoName",
// finds it.
void info_openCargo(unsigned int wid) {
   int w, h;
   info_dims(wid, &w, &h);
   window_addButton(wid, -20, 20, 180, 30, "closeCargo", _("Close"), info_close);
   window_addButton(wid, -220, 20, 180, 30, "btnJettisonCargo", _("Jettison"), cargo_jettison);
   window_disableButton(wid, "btnJettisonCargo");
   window_addText(wid, 340, -40, w - 360, 60, 1, "txtCargoName", nullptr, &cFontWhite, nullptr);
   map_show(wid, -20, 70, w - 360, h - 170, 0.75);
   cargo_genList(wid);
}

// Row i of "lstCargo" is commodities[i], which cargo_update and cargo_jettison rely on when they
// index by list position; the old list is destroyed first so its name can be used again.
void cargo_genList(unsigned int wid) {
   int w, h;
   info_dims(wid, &w, &h);
   if (widget_exists(wid, "lstCargo"))
      window_destroyWidget(wid, "lstCargo");
   int n = (player.p != nullptr) ? array_size(player.p->commodities) : 0;
   // At least one slot, so an empty hold still has room for the "None" placeholder row.
   char** rows = (char**)malloc(sizeof(char*) * std::max(n, 1));
   char buf[512];
   for (int i = 0; i < n; i++) {
      cargo_text(buf, sizeof(buf), &player.p->commodities[i]);
      rows[i] = strdup(buf);
   }
   if (n == 0) {
      rows[0] = strdup(_("None"));
      n = 1;
   }
   window_addList(wid, 20, -40, 300, h - 60, "lstCargo", rows, n, 0, cargo_update, nullptr);
}

// The name text is cleared on every call, so it stays empty when nothing valid is selected. An
// empty hold fully disables Jettison; manual control only soft-disables it, and cargo_jettison
// then explains the refusal.
void cargo_update(unsigned int wid, const char* str) {
   (void)str;
   if (!widget_exists(wid, "txtCargoName"))
      return;
   window_modifyText(wid, "txtCargoName", nullptr);
   int n = (player.p != nullptr) ? array_size(player.p->commodities) : 0;
   if (n == 0) {
      window_disableButton(wid, "btnJettisonCargo");
      return;
   }
   if (info_manualControl())
      window_disableButtonSoft(wid, "btnJettisonCargo");
   else
      window_enableButton(wid, "btnJettisonCargo");
   int pos = toolkit_getListPos(wid, "lstCargo");
   // No selection, or a position beyond the hold, leaves the text empty and the map as it was.
   if (pos < 0 || pos >= n)
      return;
   const PilotCommodity* pc = &player.p->commodities[pos];
   char buf[512];
   cargo_text(buf, sizeof(buf), pc);
   window_modifyText(wid, "txtCargoName", buf);
   // A selected commodity switches the embedded map to its trade view for that commodity.
   map_mode = MAPMODE_TRADE;
   cur_commod_mode = 0;
   map_minimal = 1;
   map_setCommodity(pc->commodity);
}

// Aborts the mission of a slot: its script's "abort", cleanup and the slots
// closed up, marks and claims rebuilt, the lists that show missions refreshed.
static void mission_abortSlot(unsigned int wid, int slot) {
   // Runs the script's "abort" only if that global is a function; otherwise the fetched value is
   // popped so the Lua stack stays balanced. When the run reports MISN_RUN_DELETED, cleanup and
   // the slot shift are skipped and only the marks and claims are recomputed.
   Mission* m = player_missions[slot];
   int ret = MISN_RUN_OK;
   misn_setEnv(m);
   vlua_getenv(m->env, "abort");
   if (lua_isfunction(velkL, -1))
      ret = misn_runFunc(m, "abort", 0);
   else
      lua_pop(velkL, 1);
   if (ret != MISN_RUN_DELETED) {
      mission_cleanup(m);
      mission_shiftSlots(m);
   }
   mission_sysMark();
   claim_activateAll();
   (void)wid;
}

// After an abort: the mission list (without moving the map), the cargo list
// and the bar's characters.
static void info_afterAbort(void) {
   // info_updating is raised around the mission list so mission_menu_update leaves the map where
   // it is, then restored to its earlier value rather than cleared. The ship and cargo tabs are
   // rebuilt because an abort can remove mission cargo.
   if (info_windows != nullptr) {
      int was = info_updating;
      info_updating = 1;
      mission_menu_genList(info_windows[INFO_WIN_MISN], 0);
      info_updating = was;
      ship_update(info_windows[INFO_WIN_SHIP]);
      cargo_genList(info_windows[INFO_WIN_CARGO]);
   }
   bar_genListIfLoaded();
}

// Plain cargo (id 0) is dropped into space only when flying, and leaves the hold in either case.
// Mission cargo is never dropped alone: after a confirmation, the mission whose cargo list holds
// its id is aborted.
void cargo_jettison(unsigned int wid, const char* str) {
   (void)str;
   if (info_manualControl()) {
      dialogue_alert("%s", _("You cannot jettison cargo right now as your ship is being controlled by a mission "
                             "or event."));
      return;
   }
   int n = (player.p != nullptr) ? array_size(player.p->commodities) : 0;
   int pos = toolkit_getListPos(wid, "lstCargo");
   if (n == 0 || pos < 0 || pos >= n)
      return;
   // A copy: the confirmation runs a modal loop and pilot_cargoRm changes the hold, so the entry's
   // fields are never read back through the array.
   PilotCommodity pc = player.p->commodities[pos];
   if (pc.id == 0) {
      if (!landed)
         commodity_Jettison(player.p->id, pc.commodity, pc.quantity);
      pilot_cargoRm(player.p, pc.commodity, pc.quantity);
      if (info_windows != nullptr)
         ship_update(info_windows[INFO_WIN_SHIP]);
      cargo_genList(wid);
      return;
   }
   if (!dialogue_YesNoRaw(_("Abort Mission"), _("Are you sure you want to abort this mission?")))
      return;
   int slot = -1;
   // The inner break leaves only the cargo loop; the outer condition slot < 0 then ends the slot
   // search at the first owning mission.
   for (int i = 0; i < MISSION_MAX && slot < 0; i++) {
      const Mission* m = player_missions[i];
      if (m == nullptr || m->id == 0)
         continue;
      for (int k = 0; k < array_size(m->cargo); k++)
         if (m->cargo[k] == pc.id) {
            slot = i;
            break;
         }
   }
   if (slot < 0) {
      WARN(_("Cargo '%d' does not belong to any active mission."), pc.id);
      return;
   }
   mission_abortSlot(wid, slot);
   info_afterAbort();
   // Without the info windows, info_afterAbort rebuilt nothing, so this window's cargo list is
   // rebuilt here.
   if (info_windows == nullptr)
      cargo_genList(wid);
}

void info_updateCargo(unsigned int wid) {
   cargo_genList(wid);
}

/*
 * Missions.
 */

void info_openMissions(unsigned int wid) {
   // The "&Abort" label goes with SDLK_a as its shortcut. The three texts are created at fixed
   // spots and then moved and resized by mission_menu_update through mission_menu_place.
   int w, h;
   info_dims(wid, &w, &h);
   window_addButton(wid, -20, 20, 180, 30, "closeMissions", _("Close"), info_close);
   window_addButtonKey(wid, -220, 20, 180, 30, "btnAbortMission", _("&Abort"), mission_menu_abort, SDLK_a);
   if (info_manualControl())
      window_disableButton(wid, "btnAbortMission");
   window_addText(wid, 340, -60, w - 380, 40, 0, "txtReward", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 340, -100, w - 380, 40, 0, "txtActiveOSD", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 340, -140, w - 380, h - 170, 0, "txtDesc", nullptr, &cFontWhite, nullptr);
   map_show(wid, 20, 20, 300, 260, 0.75);
   mission_menu_genList(wid, 1);
}

// White when no system is selected or one of the mission's markers names it.
static int mission_marksSelected(const Mission* m) {
   // With no system selected (map_selected < 0) every mission is white; otherwise only those with
   // a marker on that system, so selecting system 12 greys each mission with no marker on 12.
   if (map_selected < 0)
      return 1;
   for (int i = 0; i < array_size(m->markers); i++)
      if (m->markers[i].sys == map_selected)
         return 1;
   return 0;
}

// Selection, scroll offset and keyboard focus survive the rebuild. misn_rows gets the slots of
// live missions in slot order, each row is colour-coded "#w" or "#n", and a mission with an empty
// title shows as "NULL".
void mission_menu_genList(unsigned int wid, int first) {
   int w, h;
   info_dims(wid, &w, &h);
   std::string focus = window_getFocus(wid);
   int sel = 0, offset = 0;
   if (!first && widget_exists(wid, "lstMission")) {
      sel = toolkit_getListPos(wid, "lstMission");
      offset = toolkit_getListOffset(wid, "lstMission");
      window_destroyWidget(wid, "lstMission");
   }
   misn_rows.clear();
   std::vector<int> white;
   for (int i = 0; i < MISSION_MAX; i++) {
      const Mission* m = player_missions[i];
      if (m == nullptr || m->id == 0)
         continue;
      misn_rows.push_back(i);
      white.push_back(mission_marksSelected(m));
   }
   int n = (int)misn_rows.size();
   char** rows = (char**)malloc(sizeof(char*) * std::max(n, 1));
   for (int k = 0; k < n; k++) {
      const Mission* m = player_missions[misn_rows[k]];
      rows[k] = info_row("#%c%s#0", white[k] ? 'w' : 'n', m->title.empty() ? "NULL" : m->title.c_str());
   }
   // A click on the map steps through the missions that mark the clicked system.
   if (first || map_infoClicked) {
      int next = -1;
      // Example: with white = {0,1,0,1} and sel 1, this search finds 3; with sel 3 it finds
      // nothing and the next search wraps round to 1. With no white row, sel is kept.
      for (int k = sel + 1; k < n && next < 0; k++)
         if (white[k])
            next = k;
      for (int k = 0; k < n && next < 0; k++)
         if (white[k])
            next = k;
      if (next >= 0)
         sel = next;
   }
   // The placeholder goes into rows only; misn_rows stays empty, so mission_menu_selected yields
   // no mission for it.
   if (n == 0) {
      rows[0] = strdup(_("No Missions"));
      sel = 0;
   }
   window_addList(wid, 20, -40, 300, h - 340, "lstMission", rows, std::max(n, 1), 0, mission_menu_update,
                  nullptr);
   // The focus is given back by name, and only if that widget still exists after the rebuild.
   if (!focus.empty() && widget_exists(wid, focus.c_str()))
      window_setFocus(wid, focus.c_str());
   toolkit_setListOffset(wid, "lstMission", offset);
   toolkit_setListPos(wid, "lstMission", sel);
}

// The mission of the selected row, none for the placeholder or no selection.
static Mission* mission_menu_selected(unsigned int wid, int* slot) {
   // Returns null for no selection, the placeholder, or a slot that no longer holds a live
   // mission; *slot is written only when a mission is returned.
   int pos = toolkit_getListPos(wid, "lstMission");
   if (pos < 0 || pos >= (int)misn_rows.size())
      return nullptr;
   Mission* m = player_missions[misn_rows[pos]];
   if (m == nullptr || m->id == 0)
      return nullptr;
   if (slot != nullptr)
      *slot = misn_rows[pos];
   return m;
}

// Sets a text, sizes it to the text and puts its top |y| below the window's top.
static int mission_menu_place(unsigned int wid, const char* name, const char* text, int y) {
   // The width stays as it was and only the height follows the text. The returned height places
   // the next text: at y -60 with a height of 20, the next one goes to -81 - 20 = -101.
   int w, h;
   window_dimWidget(wid, name, &w, &h);
   window_modifyText(wid, name, text);
   int th = info_textHeight(w, text);
   window_resizeWidget(wid, name, w, th + 1);
   window_moveWidget(wid, name, 340, y);
   return th;
}

// Lays out the right column top down: reward at -60, the current objective 21 pixels below it when
// there is one, then the description. With no mission it shows "None", a notice and a disabled
// Abort button.
void mission_menu_update(unsigned int wid, const char* str) {
   (void)str;
   if (!widget_exists(wid, "txtReward"))
      return;
   int ww, wh;
   info_dims(wid, &ww, &wh);
   map_mode = MAPMODE_TRAVEL;
   map_minimal = 1;
   Mission* m = mission_menu_selected(wid, nullptr);
   char buf[4096];
   if (m == nullptr) {
      snprintf(buf, sizeof(buf), "%s", _("#nReward:#0 None"));
      int th = mission_menu_place(wid, "txtReward", buf, -60);
      window_modifyText(wid, "txtActiveOSD", nullptr);
      mission_menu_place(wid, "txtDesc", _("You currently have no active missions."), -81 - th);
      window_disableButton(wid, "btnAbortMission");
      return;
   }
   if (m->reward.empty())
      snprintf(buf, sizeof(buf), "%s", _("#nReward:#0 None"));
   else
      snprintf(buf, sizeof(buf), _("#nReward:#0 %s"), m->reward.c_str());
   int y = -81 - mission_menu_place(wid, "txtReward", buf, -60);

   window_modifyText(wid, "txtActiveOSD", nullptr);
   if (m->osd != 0) {
      const std::vector<std::string>* items = osd_getItems(m->osd);
      int active = osd_getActive(m->osd);
      // The objective is shown only when the OSD has items and its active index falls inside them;
      // otherwise "txtActiveOSD" stays empty.
      if (items != nullptr && active >= 0 && active < (int)items->size()) {
         snprintf(buf, sizeof(buf), _("#nCurrent Objective:#0 %s"), (*items)[active].c_str());
         int th = mission_menu_place(wid, "txtActiveOSD", buf, y);
         // Example: y -101 and a 20-pixel objective move the description to -142.
         y -= th + 21;
      }
   }

   // The description fills the column down to 60 pixels above the bottom, so a
   // long one never runs below the window.
   int dw, dh;
   window_dimWidget(wid, "txtDesc", &dw, &dh);
   window_modifyText(wid, "txtDesc", m->desc.c_str());
   // With a window 600 high and y -142, the description gets 600 - 142 - 60 = 398 pixels; a
   // negative result is clamped to 0.
   window_resizeWidget(wid, "txtDesc", dw, std::max(0, wh + y - 60));
   window_moveWidget(wid, "txtDesc", 340, y);

   if (info_manualControl())
      window_disableButtonSoft(wid, "btnAbortMission");
   else
      window_enableButton(wid, "btnAbortMission");

   // The map is recentred on the first marker's system, scaled by map_zoom, except during rebuilds
   // after an abort (info_updating) and when the selection came from a map click, so the view the
   // player clicked on stays put.
   if (array_size(m->markers) > 0 && !info_updating && !map_infoClicked) {
      int s = m->markers[0].sys;
      if (s >= 0 && s < array_size(systems_stack)) {
         map_xpos = systems_stack[s].pos.x * map_zoom;
         map_ypos = systems_stack[s].pos.y * map_zoom;
      }
   }
}

void mission_menu_abort(unsigned int wid, const char* str) {
   (void)str;
   if (info_manualControl()) {
      dialogue_alert("%s", _("You cannot abort missions right now as your ship is being controlled by a mission "
                             "or event."));
      return;
   }
   int slot = -1;
   if (mission_menu_selected(wid, &slot) == nullptr)
      return;
   if (!dialogue_YesNoRaw(_("Abort Mission"), _("Are you sure you want to abort this mission?")))
      return;
   // The question ran a modal loop: the mission may have ended meanwhile.
   if (player_missions[slot] == nullptr || player_missions[slot]->id == 0)
      return;
   mission_abortSlot(wid, slot);
   info_afterAbort();
   // Without the info windows, info_afterAbort rebuilt no mission list, so this one is rebuilt
   // here, with info_updating set so the map is not moved.
   if (info_windows == nullptr) {
      info_updating = 1;
      mission_menu_genList(wid, 0);
      info_updating = 0;
   }
}

void info_updateMissions(unsigned int wid) {
   mission_menu_genList(wid, 0);
}

/*
 * Standings.
 */

int info_standingRound(double standing) {
   // std::lround rounds halves away from zero: 2.5 shows as 3 and -2.5 as -3.
   return (int)std::lround(standing);
}

// The logo and texts are created empty at the origin and placed by standings_update. Only known,
// visible factions are listed, in faction_stack order, and the player's own faction is named
// "Escort"; a row reads like "Name   [ +12% ]".
void info_openStandings(unsigned int wid) {
   int w, h;
   info_dims(wid, &w, &h);
   window_onClose(wid, standings_close);
   window_addButton(wid, -20, 20, 180, 30, "closeMissions", _("Close"), info_close);
   window_addImage(wid, 0, 0, 0, 0, "imgLogo", nullptr, 0);
   window_addText(wid, w - 320, 0, 300, 20, 1, "txtName", nullptr, &cFontWhite, nullptr);
   window_addText(wid, w - 320, 0, 300, 20, 1, "txtStanding", &gl_smallFont, &cFontWhite, nullptr);
   // The array left from an earlier opening is freed before a new one is made.
   array_free(info_factions);
   info_factions = array_create<int>();
   for (int i = 0; i < array_size(faction_stack); i++) {
      int f = faction_stack[i]->id;
      if (faction_isKnown(f) && !faction_isInvisible(f))
         array_push_back(&info_factions, f);
   }
   int n = array_size(info_factions);
   char** rows = (char**)malloc(sizeof(char*) * std::max(n, 1));
   for (int i = 0; i < n; i++) {
      int f = info_factions[i];
      const char* name = (f == FACTION_PLAYER) ? _("Escort") : _(faction_name(f));
      rows[i] = info_row("%s   [ %+d%% ]", name, info_standingRound(faction_getPlayer(f)));
   }
   window_addList(wid, 20, -40, w - 360, h - 60, "lstStandings", rows, n, 0, standings_update, nullptr);
}

void standings_update(unsigned int wid, const char* str) {
   (void)str;
   if (!widget_exists(wid, "txtStanding"))
      return;
   int w, h;
   info_dims(wid, &w, &h);
   int pos = toolkit_getListPos(wid, "lstStandings");
   if (pos < 0 || pos >= array_size(info_factions))
      return;
   // The logo is centred in a 300-pixel column at X and the two texts go below it: a 64-pixel logo
   // gives y -164, putting the name at -124 and the standing at -164; without a logo they go to
   // -40 and -80.
   int f = info_factions[pos];
   int X = w - 320;
   const glTexture* logo = faction_logoSmall(f);
   int y;
   if (logo != nullptr) {
      int lw = (int)logo->w, lh = (int)logo->h;
      window_modifyImage(wid, "imgLogo", logo, lw, lh);
      window_moveWidget(wid, "imgLogo", X + (300 - lw) / 2, -40);
      y = -100 - lh;
   } else {
      window_modifyImage(wid, "imgLogo", nullptr, 0, 0);
      y = -80;
   }
   window_modifyText(wid, "txtName", faction_longname(f));
   window_moveWidget(wid, "txtName", X, y + 40);
   char buf[128];
   snprintf(buf, sizeof(buf), "%+d%%   [ %s ]", info_standingRound(faction_getPlayer(f)),
            faction_getStandingText(f));
   window_modifyText(wid, "txtStanding", buf);
   window_moveWidget(wid, "txtStanding", X, y);
}

void standings_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // Freed when the window closes; the pointer is cleared so the next info_openStandings starts
   // from null.
   array_free(info_factions);
   info_factions = nullptr;
}
