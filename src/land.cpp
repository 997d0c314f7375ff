// Landing and the spaceport: the landing state, the window "wdwLand" with its
// main tab, the plumbing of the shop tabs (open, refresh, hook stack per tab),
// and the take-off with its spaceworthiness check and rescue script.
#include "land.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "array.hpp"
#include "camera.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "land_misn.hpp"
#include "land_outfits.hpp"
#include "land_shipyard.hpp"
#include "land_trade.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "music.hpp"
#include "news.hpp"
#include "npc.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "rng.hpp"
#include "save.hpp"
#include "sound.hpp"
#include "toolkit.hpp"
#include "vdata.hpp"
#include "vlua_colour.hpp"
#include "vlua_tk.hpp"
#include "vtime.hpp"

// Set to 1 by land_genWindows when the main tab is built, and back to 0 by land_cleanup. land()
// returns at once while it is set.
int landed = 0;
Planet* land_planet = nullptr;
int land_loaded = 0;
int land_takeoff = 0;
unsigned int land_wid = 0;
unsigned int* land_windows = nullptr;
// Only the main tab has a position until land_genWindows lays out a planet's tabs. land_cleanup
// puts back this same state.
int land_windowsMap[LAND_NUMWINDOWS] = {0, -1, -1, -1, -1, -1, -1};
int last_window = 0;
unsigned int land_generated = 0;
unsigned int land_visited = 0;
int land_regen = 0;
int updating_tabs = 0;
glTexture* gfx_exterior = nullptr;
// Created on the first refused take-off that finds rescue.lua, kept for the rest of the landing,
// and freed by land_cleanup.
vlua_env rescue_env = VLUA_NOENV;

namespace {

// One row per tab, in tab order: what the planet needs for it, its caption,
// how it is built and refreshed, and what selecting it records.
struct LandTab {
   // Matched with a bitwise AND against the planet's services. For example, the Equipment row
   // needs outfits or shipyard, and either one is enough.
   unsigned int services;     // any of these services makes the tab present (0: always)
   const char* caption;
   void (*open)(unsigned int wid);
   void (*refresh)(unsigned int wid);
   // The LAND_GEN_* bit that land_genWindows and land_updateTabs test to decide whether open still
   // has to build this tab.
   unsigned int gen_bit;
   const char* stack;          // hook stack run when the tab is selected
   unsigned int visited_bit;
};

// Adapts outfits_open to the table's one-argument signature. The refresh wrappers below do the
// same for the shops' update callbacks, which also take a widget name.
void tab_openOutfits(unsigned int wid) {
   outfits_open(wid, nullptr);
}
void tab_refreshBar(unsigned int wid) {
   bar_update(wid, nullptr);
}
// Rebuilds the offer list as a refresh (first = 0), so the selection and scroll survive, then
// rewrites the details.
void tab_refreshMission(unsigned int wid) {
   misn_genList(wid, 0);
   misn_update(wid, nullptr);
}
void tab_refreshOutfits(unsigned int wid) {
   outfits_update(wid, nullptr);
}
void tab_refreshShipyard(unsigned int wid) {
   shipyard_update(wid, nullptr);
}
void tab_refreshEquipment(unsigned int wid) {
   equipment_updateShips(wid, nullptr);
   equipment_updateOutfits(wid, nullptr);
}
void tab_refreshCommodity(unsigned int wid) {
   commodity_regenList(wid);
   commodity_update(wid, nullptr);
}

// Indexed by LandWindowIndex, so the rows must stay in enum order. The main row has no open or
// refresh: land_genWindows starts its loop at 1, and land_updateTabs handles the main tab
// separately.
const LandTab land_tabs[LAND_NUMWINDOWS] = {
   {0, N_("Landing Main"), nullptr, nullptr, 0, nullptr, 0},
   {PLANET_SERVICE_BAR, N_("Spaceport Bar"), bar_open, tab_refreshBar, LAND_GEN_BAR, "bar", LAND_VISITED_BAR},
   {PLANET_SERVICE_MISSIONS, N_("Missions"), misn_open, tab_refreshMission, LAND_GEN_MISSION, "mission",
    LAND_VISITED_MISSION},
   {PLANET_SERVICE_OUTFITS, N_("Outfits"), tab_openOutfits, tab_refreshOutfits, LAND_GEN_OUTFITS, "outfits",
    LAND_VISITED_OUTFITS},
   {PLANET_SERVICE_SHIPYARD, N_("Shipyard"), shipyard_open, tab_refreshShipyard, LAND_GEN_SHIPYARD, "shipyard",
    LAND_VISITED_SHIPYARD},
   {PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD, N_("Equipment"), equipment_open, tab_refreshEquipment,
    LAND_GEN_EQUIPMENT, "equipment", LAND_VISITED_EQUIPMENT},
   {PLANET_SERVICE_COMMODITY, N_("Commodity"), commodity_exchange_open, tab_refreshCommodity, LAND_GEN_COMMODITY,
    "commodity", LAND_VISITED_COMMODITY},
};

// The LandWindowIndex of a tab position, -1 when none matches.
int land_indexOfPos(int pos) {
   // Example: a planet with only a bar and a commodity exchange has the map {0,1,-1,-1,-1,-1,2},
   // so position 2 gives index 6 (commodity).
   for (int i = 0; i < LAND_NUMWINDOWS; i++)
      if (land_windowsMap[i] >= 0 && land_windowsMap[i] == pos)
         return i;
   return -1;
}

// Clears the mission computer's marks on every system.
void land_clearComputerMarks(void) {
   // Undoes the marks that misn_genList (CMARKED and the computer count) and misn_update (PMARKED)
   // put on systems.
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* s = &systems_stack[i];
      s->flags &= ~SYSTEM_CMARKED;
      s->marker_counts[MISN_COMPUTER_COUNT] = 0;
      s->flags &= ~SYSTEM_PMARKED;
   }
}

// Restores what a landing or a take-off repairs on the player's pilot.
void land_restorePilot(Pilot* p) {
   // Clears the stress values, then fills armour, shield and energy to their maxima. Fuel and
   // ammunition are handled separately.
   p->stimer = 0.;
   p->sbonus = 0.;
   p->stress = 0.;
   p->armour = p->armour_max;
   p->shield = p->shield_max;
   p->energy = p->energy_max;
}

void land_refuel(void) {
   Pilot* p = player.p;
   // Does nothing without a pilot, without a landing, or on a planet with no refuel service.
   if (p == nullptr || land_planet == nullptr || !(land_planet->services & PLANET_SERVICE_REFUEL))
      return;
   if (p->fuel < p->fuel_max) {
      p->fuel = p->fuel_max;
      // The equipment tab's ship view is refreshed after the change, but only when that tab
      // exists.
      if (land_windowsMap[LAND_WINDOW_EQUIPMENT] >= 0)
         equipment_updateShips(land_getWid(LAND_WINDOW_EQUIPMENT), nullptr);
   }
}

// Runs a tab's hook stack: queued during a game step, nothing without a live player.
void land_runTabHooks(const char* stack) {
   if (player.p == nullptr || player_isFlag(PF_DESTROYED))
      return;
   // While hooks are already running, the stack is queued with an empty parameter list instead of
   // being run inside them.
   if (hook_atomic) {
      HookParam end[1];
      end[0].type = HOOK_PARAM_SENTINEL;
      hook_qadd(stack, end);
      return;
   }
   // A positive result from hooks_runParam rebuilds the bar's list, so any characters the hooks
   // added show up.
   if (hooks_runParam(stack, nullptr) > 0 && land_windowsMap[LAND_WINDOW_BAR] >= 0)
      bar_genList(land_getWid(LAND_WINDOW_BAR));
}

// Destroys the landing window, its tab pages first: their close handlers run
// now, before the window's, and their names are free for a new window at once.
void land_destroyWindow(void) {
   // land_wid is cleared before anything is destroyed, so land_updateTabs and other land_wid
   // checks reached from the close handlers see no window.
   unsigned int wid = land_wid;
   land_wid = 0;
   // A window closed from outside (every window destroyed at once) took its tab
   // data with it: nothing is left to read.
   if (wid == 0 || !window_existsID(wid)) {
      land_windows = nullptr;
      return;
   }
   // Each present tab page is destroyed through its mapped position, before the parent window.
   if (land_windows != nullptr)
      for (int i = 0; i < LAND_NUMWINDOWS; i++)
         if (land_windowsMap[i] >= 0)
            window_destroy(land_windows[land_windowsMap[i]]);
   land_windows = nullptr;
   window_destroy(wid);
}

} // namespace

unsigned int land_getWid(int window) {
   // Returns 0 for an index outside the enum, for a tab the planet lacks, or when there are no tab
   // pages.
   if (window < 0 || window >= LAND_NUMWINDOWS || land_windowsMap[window] < 0 || land_windows == nullptr)
      return 0;
   return land_windows[land_windowsMap[window]];
}

std::string land_populationText(uint64_t population) {
   char buf[64];
   // Example: 999 prints as "999". 1234 prints as "1.2e+03" with %.1Le, which becomes "1.2", then
   // "×10", then the exponent with its '+' and leading zeros dropped: "1.2×10³".
   if (population <= 999) {
      snprintf(buf, sizeof(buf), "%llu", (unsigned long long)population);
      return buf;
   }
   snprintf(buf, sizeof(buf), "%.1Le", (long double)population);
   static const char* const sup[10] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
   const char* e = strchr(buf, 'e');
   std::string out(buf, e != nullptr ? (size_t)(e - buf) : strlen(buf));
   if (e == nullptr)
      return out;
   out += "×10";
   const char* d = e + 1;
   if (*d == '+')
      d++;
   // Leading zeros are skipped, but the last digit is always kept, so "e+00" would still give "⁰".
   while (*d == '0' && d[1] != '\0')
      d++;
   for (; *d != '\0'; d++)
      if (*d >= '0' && *d <= '9')
         out += sup[*d - '0'];
   return out;
}

void land_windowSize(int sw, int sh, int* w, int* h) {
   // Example: on 1920×1080 the window is 1280+320 by 720+180, that is 1600×900. Below 1280×720
   // both are -1, which window_create receives as the size.
   if (sw > 1279 && sh > 719) {
      *w = (int)(1280 + (sw - 1280) * 0.5);
      *h = (int)(720 + (sh - 720) * 0.5);
   } else {
      *w = -1;
      *h = -1;
   }
}

void land(Planet* p, int loaded) {
   // Does nothing for a null planet or while already landed. Step 1 runs before the window exists.
   if (p == nullptr || landed)
      return;
   // 1. The ship comes down cooled and repaired.
   Pilot* pp = player.p;
   if (pp != nullptr) {
      pp->heat_T = 250.;
      for (int i = 0; i < array_size(pp->outfits); i++)
         pp->outfits[i]->heat_T = 250.;
      pilot_rmFlag(pp, PILOT_COOLDOWN);
      pilot_rmFlag(pp, PILOT_COOLDOWN_BRAKE);
      land_restorePilot(pp);
   }
   // 2.-3.
   player_soundStop();
   land_planet = p;
   gl_freeTexture(gfx_exterior);
   // The previous picture is freed first. A planet with no image path gets a null texture, which
   // the planet image widget receives as it is.
   gfx_exterior = p->exterior_image_path.empty() ? nullptr : gl_newImage(p->exterior_image_path.c_str(), 0);
   // 4.-5.
   if (p->services & PLANET_SERVICE_BAR)
      generate_news(p->faction);
   npc_clear();
   // 6.-7.
   land_genWindows(loaded, 0);
   // Passing loaded on to land_genWindows keeps the "land" hook from running for a saved game; the
   // "load" hook runs here instead. Afterwards the bar list is rebuilt only if a hook left the
   // landing in place and complete.
   if (loaded)
      hooks_runParam("load", nullptr);
   // 8. Hooks may have added characters.
   if (landed && land_loaded && land_windowsMap[LAND_WINDOW_BAR] >= 0)
      bar_genList(land_getWid(LAND_WINDOW_BAR));
   // 9.
   if (land_takeoff)
      takeoff(0);
}

void land_genWindows(int loaded, int restore) {
   // 1. A rebuild replaces the old window; its close handlers skip their cleanup.
   if (land_wid != 0) {
      // land_cleanupWindow returns early while this count is positive, so the marks and the
      // exterior picture survive the rebuild. The count is reset afterwards so a later real close
      // cleans up.
      land_regen = 2;
      land_destroyWindow();
      // Cleared so step 10 builds every present tab again in the new window.
      land_generated = 0;
      land_regen = 0;
   }
   // 2.
   land_loaded = 0;
   // Read before landed is set below: true only when rebuilding a landing that already exists,
   // which skips music, hooks and offer generation.
   const int regen = landed;
   Planet* p = land_planet;
   if (p == nullptr)
      return;

   // 3.-4.
   int w, h;
   land_windowSize(gl_screen.w, gl_screen.h, &w, &h);
   land_wid = window_create("wdwLand", _(p->name.c_str()), -1, -1, w, h);
   window_onClose(land_wid, land_cleanupWindow);

   // 5. The tabs present, in order.
   const char* names[LAND_NUMWINDOWS];
   int ntabs = 0;
   // Example: a planet with bar and commodity services gets positions main=0, bar=1, commodity=2
   // and three tab names. Every other entry stays -1.
   for (int i = 0; i < LAND_NUMWINDOWS; i++) {
      land_windowsMap[i] = -1;
      if (i == 0 || (p->services & land_tabs[i].services)) {
         land_windowsMap[i] = ntabs;
         names[ntabs++] = _(land_tabs[i].caption);
      }
   }
   // 6.
   window_dimWindow(land_wid, &w, &h);
   land_windows = window_addTabbedWindow(land_wid, 0, 0, w, h, "tabLand", ntabs, names, 0);

   // 7. The main tab.
   const unsigned int mwid = land_windows[0];
   int tw, th;
   window_dimWindow(mwid, &tw, &th);
   int offset = 20;
   const glTexture* logo = faction_isFaction(p->faction) ? faction_logoSmall(p->faction) : nullptr;
   if (p->faction != 0 && logo != nullptr) {
      // The description starts 64 pixels lower for the logo: a larger logo is
      // drawn at that height so that it never covers the text.
      int lw = (int)logo->w, lh = (int)logo->h;
      // Example: a 128×128 logo is scaled to 64×64. With tw = 1000 it is placed at x = 440 +
      // (1000-460-64)/2 = 678.
      if (lh > 64) {
         lw = lw * 64 / lh;
         lh = 64;
      }
      int lx = 440 + (tw - 460 - lw) / 2;
      if (lx < 0)
         lx = tw + lx; // counted from the right edge
      window_addImage(mwid, lx, -20, lw, lh, "imgFaction", logo, 0);
      // That is 20 for the margin plus 64 for the logo band.
      offset = 84;
   }
   window_addImage(mwid, 20, -40, 400, 400, "imgPlanet", gfx_exterior, 1);
   window_addText(mwid, 440, -20 - offset, tw - 460, th - offset - 190, 0, "txtPlanetDesc", &gl_smallFont,
                  nullptr, _(p->description.c_str()));
   window_addText(mwid, 20, 20, tw - 220, 10, 0, "txtDInfo", nullptr, nullptr, nullptr);
   window_addButtonKey(mwid, -20, 20, 200, 40, "btnTakeoff", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(mwid, -20, 70, 200, 40, "btnSaveSnapshot", _("&Save Snapshot"), spaceport_saveSnapshot,
                       SDLK_s);
   // The note sits above the Save Snapshot button and is added only when the planet has no refuel
   // service.
   if (!(p->services & PLANET_SERVICE_REFUEL))
      window_addText(mwid, -20, 140, 200, gl_defFont.h, 1, "txtRefuel", nullptr, nullptr,
                     _("No refueling services."));
   land_updateMainTab();

   // 8.
   landed = 1;

   // 9. Only a fresh landing chooses music, runs the landing hooks and makes offers.
   if (!regen) {
      music_choose("land");
      // A saved game already ran "load" in land(), so "land" runs only for a real arrival.
      if (!loaded)
         hooks_runParam("land", nullptr);
      events_trigger(EVENT_TRIGGER_LAND);
      const char* sysname = cur_system != nullptr ? cur_system->name.c_str() : nullptr;
      // Bar characters are offered only where there is a bar and the planet does not carry
      // PLANET_NOMISNSPAWN. Computer offers need the missions service.
      if ((p->services & PLANET_SERVICE_BAR) && !(p->flags & PLANET_NOMISNSPAWN))
         npc_genOffers(p->faction, p->name.c_str(), sysname);
      if (p->services & PLANET_SERVICE_MISSIONS)
         misn_genOffers(p->faction, p->name.c_str(), sysname);
   }

   // 10. Every present tab's contents.
   for (int i = 1; i < LAND_NUMWINDOWS; i++)
      if (land_windowsMap[i] >= 0 && !(land_generated & land_tabs[i].gen_bit))
         land_tabs[i].open(land_getWid(i));

   // 11.
   if (!regen) {
      mission_sysMark();
      // The visited bit makes landing missions run once per landing, even if the window is
      // rebuilt.
      if (!(land_visited & LAND_VISITED_LANDMISN)) {
         missions_run(MIS_AVAIL_LAND, p->faction, p, cur_system);
         land_visited |= LAND_VISITED_LANDMISN;
      }
   }
   // A landing mission may have taken the player off already.
   if (land_wid == 0)
      return;

   // 12.-13.
   window_tabWinOnChange(land_wid, "tabLand", land_changeTab);
   // Only restores a tab other than the main one that this planet has, using the last_window that
   // land_updateTabs recorded.
   if (restore && last_window > 0 && last_window < LAND_NUMWINDOWS && land_windowsMap[last_window] >= 0)
      window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[last_window]);
   // 14.-16.
   if (landed)
      land_updateTabs();
   // Runs after the tabs exist, so refueling can refresh the equipment tab.
   land_refuel();
   // Set last, so land() knows whether the window was completed or a hook or mission ended the
   // landing part-way.
   land_loaded = 1;
   window_lower(land_wid);
}

// Called both as the toolkit's tab callback and by scripts, which is why it ignores its first
// three arguments.
void land_changeTab(unsigned int wid, const char* wgt, int old, int tab) {
   (void)wid;
   (void)wgt;
   (void)old;
   // 1. The embedded maps open on the current system.
   map_zoom = 0.75;
   if (cur_system != nullptr) {
      map_xpos = cur_system->pos.x * map_zoom;
      map_ypos = cur_system->pos.y * map_zoom;
   }
   // 2.
   if (landed)
      land_updateTabs();
   // 3.-4.
   int idx = land_indexOfPos(tab);
   // The main tab (0) and an unknown position (-1) have no hook stack and no visited bit.
   if (idx > 0) {
      land_runTabHooks(land_tabs[idx].stack);
      land_visited |= land_tabs[idx].visited_bit;
   }
   // 5.
   if (land_takeoff)
      takeoff(1);
}

void land_updateTabs(void) {
   if (land_wid == 0)
      return;
   // Read by misn_update, so a refresh does not re-center the map on the selected offer.
   updating_tabs = 1;
   int idx = land_indexOfPos(window_tabWinGetActive(land_wid, "tabLand"));
   if (idx >= 0) {
      // Remembered so a rebuild with restore can return to this tab.
      last_window = idx;
      if (idx == LAND_WINDOW_MAIN)
         land_updateMainTab();
      else {
         unsigned int wid = land_getWid(idx);
         // A tab whose contents were not built yet, for example after a rebuild, is opened before
         // it is refreshed.
         if (!(land_generated & land_tabs[idx].gen_bit))
            land_tabs[idx].open(wid);
         land_tabs[idx].refresh(wid);
      }
   }
   // The computer's system marks show only while the mission tab is visible.
   if (idx >= 0 && idx != LAND_WINDOW_MISSION)
      land_clearComputerMarks();
   updating_tabs = 0;
}

void land_updateMainTab(void) {
   if (land_wid == 0 || land_windows == nullptr || land_planet == nullptr)
      return;
   const unsigned int wid = land_windows[0];
   const Planet* p = land_planet;
   // 1.
   window_enableButton(wid, "btnSaveSnapshot");
   // The button is enabled first, then disabled again while a mission or event forbids saving, so
   // the state follows the flag on every refresh.
   if (player_isFlag(PF_NO_SAVE))
      window_disableButton(wid, "btnSaveSnapshot");
   // 2.-5.
   std::string pop = land_populationText(p->population);
   // Free space and money show 0 when there is no player pilot.
   const int free = player.p != nullptr ? player.p->cargo_free : 0;
   char space[64];
   snprintf(space, sizeof(space), n_("%d kt", "%d kt", free), free);
   char cred[ECON_CRED_STRLEN];
   credits2str(cred, player.p != nullptr ? player.p->credits : 0, 2);
   const char* fct = (p->faction != 0 && faction_isFaction(p->faction)) ? _(faction_name(p->faction)) : _("None");
   // 6.
   char buf[4096];
   snprintf(buf, sizeof(buf),
            _("#nStationed at#0 %s\n#nSystem:#0 %s\n#nClass:#0 %s\n#nFaction:#0 %s\n#nPopulation:#0 %s\n\n"
              "#nFree Space:#0 %s\n#nMoney:#0 %s"),
            _(p->name.c_str()), cur_system != nullptr ? _(cur_system->name.c_str()) : "", _(p->class_name.c_str()),
            fct, pop.c_str(), space, cred);
   // 7. The text's own height, so that it grows upwards from the bottom.
   int w, h;
   window_dimWidget(wid, "txtDInfo", &w, &h);
   // The widget keeps its width, and its height becomes the printed height of this text.
   window_resizeWidget(wid, "txtDInfo", w, gl_printHeightRaw(&gl_defFont, 200, buf));
   window_modifyText(wid, "txtDInfo", buf);
}

void land_cleanupWindow(unsigned int wid, const char* name) {
   (void)wid;
   (void)name;
   // During a rebuild, each close consumes one from the count and skips the cleanup.
   if (land_regen > 0) {
      land_regen--;
      return;
   }
   land_clearComputerMarks();
   gl_freeTexture(gfx_exterior);
   gfx_exterior = nullptr;
}

void land_cleanup(void) {
   // State is reset before the window is destroyed. With land_regen at 0, land_cleanupWindow does
   // its full cleanup.
   land_visited = 0;
   land_regen = 0;
   land_planet = nullptr;
   landed = 0;
   land_loaded = 0;
   land_generated = 0;
   land_takeoff = 0;
   last_window = 0;
   if (land_wid != 0)
      land_destroyWindow();
   for (int i = 0; i < LAND_NUMWINDOWS; i++)
      land_windowsMap[i] = (i == 0) ? 0 : -1;
   gl_freeTexture(gfx_exterior);
   gfx_exterior = nullptr;
   misn_clearOffers();
   npc_clear();
   shipyard_cleanup();
   if (rescue_env != VLUA_NOENV) {
      vlua_freeEnv(rescue_env);
      rescue_env = VLUA_NOENV;
   }
}

void spaceport_saveSnapshot(unsigned int wid, const char* name) {
   (void)wid;
   (void)name;
   // The flag is checked again after the name dialogue, in case it changed while the dialogue was
   // up.
   if (player_isFlag(PF_NO_SAVE)) {
      dialogue_msgRaw(_("Save Snapshot"), _("Cannot save; saving is currently being restricted by a mission or event."));
      return;
   }
   char* snap = dialogue_inputRaw(_("Save Snapshot"), 1, 60, _("Please enter a name for the snapshot:"));
   if (snap == nullptr)
      return;
   if (player_isFlag(PF_NO_SAVE))
      WARN(_("Attempted to save snapshot when saving is not allowed."));
   else
      save_snapshot(snap);
   // The name comes from dialogue_inputRaw and is freed here. A cancelled input returns null and
   // nothing is saved.
   free(snap);
}

/*
 * Take-off.
 */

// The stranded player: the pack's "rescue.lua" gets a say at every refused take-off.
static void land_stranded(void) {
   // Silently nothing when the data does not contain rescue.lua.
   const char* file = "rescue.lua";
   if (!PHYSFS_exists(file))
      return;
   if (rescue_env == VLUA_NOENV) {
      rescue_env = vlua_newEnv(1);
      if (rescue_env == VLUA_NOENV)
         return;
      vlua_loadStandard(rescue_env);
      vlua_loadTk(rescue_env);
      vlua_loadGFX(rescue_env);
      size_t sz = 0;
      char* buf = vdata_read(file, &sz);
      // On a load failure the error message is printed and popped, and the buffer is freed on
      // every path.
      if (buf == nullptr || vlua_dobufenv(rescue_env, buf, sz, file) != 0) {
         WARN(_("Error loading file: %s\n%s\nMost likely Lua file has improper syntax, please check"), file,
              buf != nullptr ? lua_tostring(velkL, -1) : _("unreadable"));
         if (buf != nullptr)
            lua_pop(velkL, 1);
         free(buf);
         return;
      }
      free(buf);
      // Clears whatever the loaded chunk left on the shared Lua stack.
      lua_settop(velkL, 0);
   }
   // The script's "rescue" function runs on every refusal. A runtime error is logged and its
   // message popped.
   vlua_getenv(rescue_env, "rescue");
   if (vlua_pcall(rescue_env, 0, 0) != 0) {
      WARN(_("Rescue: 'rescue' : '%s'"), lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
   }
}

// Does nothing unless landed and there is a player pilot. land_planet is still valid here and is
// cached in pnt before land_cleanup clears it.
void takeoff(int delay) {
   // 1.
   if (!landed)
      return;
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   // 2. An unfit ship stays down, and the rescue script may help.
   if (pilot_reportSpaceworthy(pp, nullptr, 0)) {
      // The first call only tests whether the ship is fit. This second call fills the report that
      // the dialogue shows.
      char report[1024];
      pilot_reportSpaceworthy(pp, report, sizeof(report));
      dialogue_msgRaw(_("Ship not fit for flight"), report);
      land_stranded();
      return;
   }
   // 3.-5.
   land_takeoff = 0;
   // Runs before land_cleanup, while land_planet still says whether the planet refuels.
   land_refuel();
   last_window = 0;
   // 6.
   sound_stopAll();
   // 7. Anywhere over the planet, facing anywhere.
   const Planet* pnt = land_planet;
   // A random angle and a random distance scaled by the planet's radius place the ship over the
   // planet, stopped and with a random heading.
   double a = randfp() * 2. * M_PI;
   double r = randfp() * pnt->radius;
   pp->solid.pos.x = pnt->pos.x + r * cos(a);
   pp->solid.pos.y = pnt->pos.y + r * sin(a);
   pp->solid.vel.x = 0.;
   pp->solid.vel.y = 0.;
   pp->solid.dir = randfp() * 2. * M_PI;
   player_rmFlag(PF_LAND_CLEARED);
   pilot_rmFlag(pp, PILOT_LANDING);
   cam_setTargetPilot(pp->id, 0);
   // 8.-9.
   land_restorePilot(pp);
   // Ammunition is refilled along with armour, shield and energy.
   pilot_fillAmmo(pp);
   player_targetPlanetSet(-1, 1);
   // 10. The system is entered again; the chosen jump stays targeted.
   pilots_clean();
   // space_init may change the navigation target, so the chosen jump is saved first.
   const int hyp = pp->nav_hyperspace;
   space_init(nullptr);
   pp->nav_hyperspace = hyp;
   // 11.
   if (!player_isFlag(PF_NO_SAVE) && save_all() != 0)
      dialogue_alert("%s", _("Failed to save game! You should exit and check the log to see what happened and then "
                             "file a bug report!"));
   // 12.
   if (delay) {
      // Only the button and tab paths pass delay = 1. The calendar advances in proportion to the
      // ship's land_delay stat.
      vtime_t t = (vtime_t)(100000. * pp->stats.land_delay) * 1000;
      vtime_inc(t);
   }
   // 13.
   char date[64];
   vtime_prettyBuf(date, sizeof(date), vtime_get(), 2);
   player_message(_("#oTaking off from %s on %s."), _(pnt->name.c_str()), date);
   // 14.
   land_cleanup();
   // After land_cleanup the player is in space with no landing state, and the escorts are added
   // there.
   player_addEscorts();
   // 15.-16. A hook may end the game: then nothing more happens here.
   hooks_runParam("takeoff", nullptr);
   // Each hook stage may open the main menu, meaning the game ended, and then the rest is skipped.
   if (menu_open & MENU_MAIN)
      return;
   hooks_runParam("enter", nullptr);
   if (menu_open & MENU_MAIN)
      return;
   events_trigger(EVENT_TRIGGER_ENTER);
   missions_run(MIS_AVAIL_SPACE, -1, nullptr, nullptr);
   if (menu_open & MENU_MAIN)
      return;
   // 17. The ship rises from the pad.
   if (player.p == nullptr)
      return;
   // player.p is read again after the hooks, which may have changed it. Nothing further happens if
   // they removed it.
   pp = player.p;
   pilot_setFlag(pp, PILOT_TAKINGOFF);
   // The take-off timer and landing_delay are both set to twice the player's base speed value.
   pp->ptimer = pp->landing_delay = 2. * player_baseSpeed(0);
   pp->solid.thrust = 0.;
   pp->solid.dir_vel = 0.;
   player_autonavResetSpeed();
}

// Shared by the main tab and the shop tabs (the mission tab uses it too). It always advances the
// calendar.
void land_buttonTakeoff(unsigned int wid, const char* name) {
   (void)wid;
   (void)name;
   takeoff(1);
}
