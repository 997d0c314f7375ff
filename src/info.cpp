// The ship computer: the window frame with its seven tabs, opening, closing,
// refreshing and switching them, the Overview tab and the "Select GUI" window.
// The Ship and Weapons tabs are in info_ship.cpp.
#include "info.hpp"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"
#include "vtime.hpp"

#define INFO_W 920
#define INFO_H 600

// Reset to 0 by info_close and by a failed build. menu_info, info_update and info_close each test
// it first.
unsigned int info_wid = 0;
unsigned int* info_windows = nullptr;
SlotWidgetState info_eq_weaps;
int info_updating = 0;
int info_lastWindow = -1;
int info_opens = 0;

// These are translated by _() as they become tab captions. Their order must match InfoWindowIndex.
static const char* info_names[INFO_WINDOWS] = {N_("Overview"), N_("Ship"),      N_("Weapons"), N_("Cargo"),
                                               N_("Missions"), N_("Standings"), N_("Ship log")};

// The window exists and is on top of every live, shown window.
static int info_isTop(void) {
   Window* info = window_wget(info_wid);
   if (info == nullptr)
      return 0;
   // Later windows sit above this one. Windows being killed or not rendered are ignored, so a
   // window closing this frame does not block the toggle.
   for (Window* w = info->next; w != nullptr; w = w->next)
      if (!window_isFlag(w, WINDOW_KILL) && !window_isFlag(w, WINDOW_NORENDER))
         return 0;
   return 1;
}

static void info_build(int tab) {
   // 1.
   map_destroy();
   // While landed, the land window's tabs are refreshed here on opening and again in info_close on
   // closing.
   if (landed)
      land_updateTabs();
   // 2.
   info_wid = window_create("wdwInfo", _("Ship Computer"), -1, -1, INFO_W, INFO_H);
   window_setCancel(info_wid, info_close);
   // 3.
   // The pages are windows named after what they are given: names of their own
   // (the pages of a window closed this frame live until the purge), then the
   // captions.
   static unsigned int opened = 0;
   // Counts builds so that each build gets fresh page names. The second build names its pages
   // infoTab0.2 to infoTab6.2, which cannot clash with the infoTab0.1 pages still waiting for the
   // purge.
   opened++;
   std::string pagenames[INFO_WINDOWS];
   const char* pages[INFO_WINDOWS];
   for (int i = 0; i < INFO_WINDOWS; i++) {
      pagenames[i] = "infoTab" + std::to_string(i) + "." + std::to_string(opened);
      pages[i] = pagenames[i].c_str();
   }
   info_windows = window_addTabbedWindow(info_wid, 0, 0, INFO_W, INFO_H, "tabInfo", INFO_WINDOWS, pages, 0);
   Widget* tw = tab_getWgt(info_wid, "tabInfo");
   // Leaving here before MENU_INFO is set keeps the menu state closed, so a later menu_info simply
   // tries to build again.
   if (info_windows == nullptr || tw == nullptr) {
      window_destroy(info_wid);
      info_wid = 0;
      info_windows = nullptr;
      return;
   }
   // The tab labels now become the translated captions in place of the unique page names. Their
   // widths are measured in the same small font.
   tw->dat.tab.font = &gl_smallFont;
   for (int i = 0; i < INFO_WINDOWS && i < (int)tw->dat.tab.tabnames.size(); i++) {
      tw->dat.tab.tabnames[i] = _(info_names[i]);
      tw->dat.tab.namelength[i] = gl_printWidthRaw(&gl_smallFont, _(info_names[i]));
      Window* pg = window_wget(info_windows[i]);
      if (pg != nullptr)
         pg->displayname = _(info_names[i]);
   }
   // 4.
   info_openMain(info_windows[INFO_WIN_MAIN]);
   info_openShip(info_windows[INFO_WIN_SHIP]);
   info_openWeapons(info_windows[INFO_WIN_WEAP]);
   info_openCargo(info_windows[INFO_WIN_CARGO]);
   info_openMissions(info_windows[INFO_WIN_MISN]);
   info_openStandings(info_windows[INFO_WIN_STAND]);
   info_openShipLog(info_windows[INFO_WIN_SHIPLOG]);
   // 5.
   menu_open |= MENU_INFO;
   // 6.
   if (tab < 0 || tab >= INFO_WINDOWS)
      tab = 0;
   // An index outside the tabs falls back to Overview, so -1 and 7 both open tab 0.
   window_tabWinSetActive(info_wid, "tabInfo", tab);
   window_tabWinOnChange(info_wid, "tabInfo", info_changeTab);
   info_update();
}

// The request is recorded and counted even when nothing happens. While a dialogue is up nothing is
// built. An open computer closes only when it is on top, and it is never switched to the requested
// tab.
void menu_info(int tab) {
   info_lastWindow = tab;
   info_opens++;
   if (!(menu_open & MENU_INFO) && dialogue_open == 0) {
      info_build(tab);
      return;
   }
   if (info_wid == 0)
      return;
   if (info_isTop())
      info_close();
}

void info_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // The unused arguments let it serve as both button and cancel callback. A second call does
   // nothing.
   if (info_wid != 0) {
      window_destroy(info_wid);
      menu_open &= ~MENU_INFO;
      info_wid = 0;
      info_windows = nullptr;
      info_eq_weaps = SlotWidgetState{};
      if (landed)
         land_updateTabs();
   }
}

// Only Weapons, Cargo and Missions are rebuilt. info_updating marks the refresh for the code it
// calls.
void info_update(void) {
   if (info_wid == 0 || info_windows == nullptr)
      return;
   info_updating = 1;
   switch (window_tabWinGetActive(info_wid, "tabInfo")) {
   case INFO_WIN_WEAP: weapons_genList(info_windows[INFO_WIN_WEAP]); break;
   case INFO_WIN_CARGO: info_updateCargo(info_windows[INFO_WIN_CARGO]); break;
   case INFO_WIN_MISN: info_updateMissions(info_windows[INFO_WIN_MISN]); break;
   default: break;
   }
   info_updating = 0;
}

void info_changeTab(unsigned int wid, const char* str, int old, int tab) {
   (void)wid;
   (void)str;
   (void)old;
   (void)tab;
   // The galaxy map of the Cargo and Missions tabs starts centred on here.
   map_zoom = 0.75;
   // Positions are scaled by the zoom: a system at (200, -100) centres the map at (150, -75).
   // Without a current system the previous position stays.
   if (cur_system != nullptr) {
      map_xpos = cur_system->pos.x * map_zoom;
      map_ypos = cur_system->pos.y * map_zoom;
   }
   info_update();
}

char* info_rangeText(char* buf, int size, double fuel, double per_jump) {
   // A consumption of 0 or less reads as unlimited range.
   if (per_jump <= 0.)
      snprintf(buf, size, "%s", _("∞ jumps"));
   else {
      // The count is truncated and clamped to 0..1e9 so the int conversion stays in range. 350
      // fuel at 100 a jump gives 3 jumps, and negative fuel gives 0.
      int jumps = (int)std::max(0., std::min(fuel / per_jump, 1e9));
      snprintf(buf, size, n_("%d jump", "%d jumps", jumps), jumps);
   }
   return buf;
}

/*
 * Overview tab.
 */
void info_openMain(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   // 1. The time played since the last stamp (a clock set back counts nothing).
   int64_t now = player_saveClock();
   // Time is in seconds, as the D:HH:MM split reads it. With a stamp of 1000 and now at 1300, 300
   // is added. If now reads 900, nothing is added but the stamp still moves to 900. A sum that
   // would pass INT64_MAX is skipped.
   int64_t since = now - player.time_since_save;
   if (since > 0 && player.time_played <= INT64_MAX - since)
      player.time_played += since;
   player.time_since_save = now;

   const Pilot* p = player.p;
   char range[64] = "";
   // Without a player pilot the range text stays empty, the ship name is blank, and money and fuel
   // show as 0.
   if (p != nullptr)
      info_rangeText(range, sizeof(range), p->fuel, p->fuel_consumption);
   // 3. Net worth.
   credits_t worth = (p != nullptr) ? p->credits : 0;
   // Worth is credits, plus the price of the flown ship and of every stored ship (a negative price
   // counts as 0), plus each owned outfit's price times its count. For example, 1000 credits, a
   // 50000 ship and three outfits at 200 give 51600.
   if (p != nullptr)
      worth += std::max<int64_t>(0, player_shipPrice(p->name.c_str()));
   for (int i = 0; i < array_size(player_stack); i++)
      worth += std::max<int64_t>(0, player_shipPrice(player_stack[i].p->name.c_str()));
   for (int i = 0; i < array_size(player_outfits); i++)
      worth += (credits_t)player_outfits[i].q * player_outfits[i].o->price;

   char date[64], creds[ECON_CRED_STRLEN], worthstr[ECON_CRED_STRLEN];
   vtime_prettyBuf(date, sizeof(date), velk_time, 2);
   credits2str(creds, (p != nullptr) ? p->credits : 0, 2);
   credits2str(worthstr, worth, 2);
   // Split into days, hours and minutes: 90061 seconds shows as 1:01:01.
   long long t = player.time_played;
   char str[1024];
   scnprintf(str, sizeof(str),
             _("#nPilot:#0 %s\n#nDate:#0 %s\n\n#nMoney:#0 %s\n#nShip:#0 %s\n#nFuel:#0 %.0f (%s)\n\n"
               "#nTime played (D:HH:MM):#0 %lld:%02lld:%02lld\n#nNet Worth:#0 %s\n"
               "#nDamage done:#0 %.0f\u00a0GJ\n#nDamage taken:#0 %.0f\u00a0GJ\n#nShips destroyed:#0 %u"),
             player.name.c_str(), date, creds, (p != nullptr) ? p->name.c_str() : "", (p != nullptr) ? p->fuel : 0.,
             range, t / 86400, (t % 86400) / 3600, (t % 3600) / 60, worthstr,
             player.dmg_done_shield + player.dmg_done_armour, player.dmg_taken_shield + player.dmg_taken_armour,
             (unsigned)player.ships_destroyed);
   window_addText(wid, 40, 20, w - 460, h - 80, 0, "txtPilot", nullptr, &cFontWhite, str);
   // 5.
   window_addButton(wid, -20, 20, 180, 30, "btnClose", _("Close"), info_close);
   window_addButton(wid, -220, 20, 180, 30, "btnSetGUI", _("Set GUI"), info_setGui);
   // 6.-7.
   window_addText(wid, -20, -40, 380, 20, 1, "txtList", nullptr, &cFontWhite, _("Licenses"));
   int n = array_size(player_licenses);
   // At least one slot is allocated so the None row fits when there are no licences. The
   // translated names are sorted only when real licences exist.
   char** items = (char**)malloc(sizeof(char*) * std::max(n, 1));
   for (int i = 0; i < n; i++)
      items[i] = strdup(_(player_licenses[i]));
   if (n == 0)
      items[n++] = strdup(_("None"));
   else
      qsort(items, n, sizeof(char*), strsort);
   window_addList(wid, -20, -70, 380, h - 140, "lstLicenses", items, n, 0, nullptr, nullptr);
}

/*
 * Select GUI.
 */
// The GUI that would be in effect with the override flag as given.
static const char* info_guiFor(int override_flag) {
   // With ship GUI slim and player GUI brushed, override 0 gives slim and override 1 gives
   // brushed. A ship GUI of default gives brushed either way, and an empty player GUI always gives
   // the ship's.
   if (player.p == nullptr || pilot_isFlag(player.p, PILOT_DEAD))
      return nullptr;
   const std::string& ship_gui = player.p->ship->gui;
   if (!player.gui.empty() && (override_flag == 1 || ship_gui == "default"))
      return player.gui.c_str();
   return ship_gui.c_str();
}

const char* info_guiInEffect(void) {
   return info_guiFor(player.guiOverride);
}

static void setgui_select(unsigned int wid, const char* name) {
   if (name == nullptr)
      return;
   for (int i = 0; i < array_size(gui_list); i++)
      if (strcmp(gui_list[i], name) == 0) {
         Widget* lst = lst_getWgt(wid, "lstGUI");
         if (lst != nullptr)
            lst->dat.lst.selected = i; // no callback: the list has none
         return;
      }
}

void info_setGui(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (gui_list == nullptr) {
      WARN(_("No GUI available."));
      dialogue_alert(_("There are no GUI available, this means something went wrong somewhere. Inform the Corvane "
                       "maintainer."));
      return;
   }
   // Enter and the Load button both run setgui_load. Escape and Close both run setgui_close, which
   // reloads the GUI in effect.
   unsigned int w = window_create("wdwSetGUI", _("Select GUI"), -1, -1, 400, 300);
   window_setCancel(w, setgui_close);
   window_setAccept(w, setgui_load);
   int n = array_size(gui_list);
   char** items = (char**)malloc(sizeof(char*) * std::max(n, 1));
   for (int i = 0; i < n; i++)
      items[i] = strdup(gui_list[i]);
   window_addList(w, 20, -50, 250, 190, "lstGUI", items, n, 0, nullptr, nullptr);
   setgui_select(w, info_guiInEffect());
   window_addButton(w, -20, 20, 90, 30, "btnBack", _("Close"), setgui_close);
   window_addButton(w, -20, 60, 90, 30, "btnLoad", _("Load"), setgui_load);
   window_addCheckbox(w, 20, 20, 180, 30, "chkOverride", _("Override GUI"), info_toggleGuiOverride,
                      player.guiOverride == 1);
   // Run once by hand to copy the box's state into player.guiOverride. With override off, this
   // also preselects the GUI that would then apply.
   info_toggleGuiOverride(w, "chkOverride");
}

void info_toggleGuiOverride(unsigned int wid, const char* name) {
   player.guiOverride = window_checkboxState(wid, name);
   if (player.guiOverride == 0)
      setgui_select(wid, info_guiFor(0));
}

void setgui_load(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // Ignores its arguments and finds the window by name, so it returns quietly when the window is
   // gone.
   unsigned int w = window_get("wdwSetGUI");
   if (w == 0)
      return;
   const char* sel = toolkit_getList(w, "lstGUI");
   if (sel == nullptr || strcmp(sel, _("None")) == 0)
      return;
   std::string gui = sel; // the list may go while the question runs
   if (player.guiOverride == 0) {
      // Declining leaves everything unchanged. After the question the window is checked again
      // before it is touched.
      if (dialogue_YesNo(_("GUI Override is not set."), _("Enable GUI Override and change GUI to '%s'?"),
                         gui.c_str()) != 1)
         return;
      player.guiOverride = 1;
      if (window_existsID(w))
         window_checkboxSet(w, "chkOverride", 1);
   }
   player.gui = gui;
   if (window_existsID(w))
      window_destroy(w);
   // With override now 1 this is player.gui, unless there is no live player ship, in which case it
   // is null.
   gui_load(info_guiInEffect());
}

// Closing without loading still reloads, so an override toggled in this window takes effect here.
void setgui_close(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   gui_load(info_guiInEffect());
}

