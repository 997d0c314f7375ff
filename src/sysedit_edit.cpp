// The planet and jump editors of the star-system editor: windows over the first
// entry of its selection, with the planet's faction, tech, descriptions and image
// choosers above the planet editor.
#include "sysedit_edit.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "dev_planet.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "tech.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

// Sizes shared by every button of these windows; window_addButton offsets such as -20, -138, -256
// and -374 are steps of BUTTON_WIDTH plus a 15-pixel gap counted from the right edge.
#define BUTTON_WIDTH 103
#define BUTTON_HEIGHT 30
// Every character but the digits, the blank and + , . : ; ? : no signs, no letters.
#define NUMBER_FILTER "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ[]{}()-=*/\\'\"~<>!#$%^&|_@`"
// What the description boxes refuse: characters the text markup and the XML
// writer's callers treat specially.
#define DESC_FILTER "[]{}~<>@#$^|_"
// Both directories end with a slash because file names from PHYSFS_enumerateFiles are appended to
// them directly to form image paths.
#define GFX_EXTERIOR_DIR "gfx/planet/exterior/"
#define GFX_SPACE_DIR "gfx/planet/space/"

// The jump editor's choices while it is open; applied on "Close".
static int jp_hidden = 0;
// Kept exclusive with jp_hidden by the two checkbox callbacks: at most one of them is 1 at any
// time.
static int jp_exit = 0;
// Independent of the other two flags; mirrors the "Long-Range" checkbox.
static int jp_longrange = 0;

// The services as the lists show them, in their fixed order (inhabited is implied).
static const struct {
   // The row text shown in both service lists, and also the string sysedit_selService passes back
   // to planet_getService to recover the bit.
   const char* name;
   // A PLANET_SERVICE_* bit tested against and written into Planet::services.
   unsigned int bit;
} sysedit_services[] = {
   {"Land", PLANET_SERVICE_LAND},         {"Refuel", PLANET_SERVICE_REFUEL},
   {"Bar", PLANET_SERVICE_BAR},           {"Missions", PLANET_SERVICE_MISSIONS},
   {"Commodity", PLANET_SERVICE_COMMODITY}, {"Outfits", PLANET_SERVICE_OUTFITS},
   {"Shipyard", PLANET_SERVICE_SHIPYARD}, {"Black Market", PLANET_SERVICE_BLACKMARKET},
};

/*
 * Shared helpers.
 */

// The planet of the first selection entry; none when it is not a planet of the
// edited system (the selection may have changed under a sub-dialogue).
static Planet* sysedit_selPlanet(void) {
   // Every check is needed because a sub-dialogue can outlive a change of selection: an empty
   // selection, a jump point entry or an index past the planet array all give null, and every
   // caller treats null as "do nothing".
   if (sysedit_sys == nullptr || sysedit_select == nullptr || sysedit_nselect <= 0)
      return nullptr;
   const Select_t& s = sysedit_select[0];
   // The index is checked against the current array size, so an entry left over from a removed
   // planet cannot read past the end.
   if (s.type != SELECT_PLANET || s.index < 0 || s.index >= array_size(sysedit_sys->planets))
      return nullptr;
   return sysedit_sys->planets[s.index];
}

// Same checks as sysedit_selPlanet for jump points; the result points into sysedit_sys->jumps, so
// it is only good until that array is resized.
static JumpPoint* sysedit_selJump(void) {
   if (sysedit_sys == nullptr || sysedit_select == nullptr || sysedit_nselect <= 0)
      return nullptr;
   const Select_t& s = sysedit_select[0];
   if (s.type != SELECT_JUMPPOINT || s.index < 0 || s.index >= array_size(sysedit_sys->jumps))
      return nullptr;
   return &sysedit_sys->jumps[s.index];
}

// A list of these rows (copied: the widget owns its rows).
static void sysedit_addList(unsigned int wid, int x, int y, int w, int h, const char* name,
                            const std::vector<std::string>& rows, WidgetCallback dbl) {
   // At least one slot is allocated so the array handed to the widget is never a zero-size
   // allocation, even when there are no rows.
   char** items = (char**)malloc(sizeof(char*) * (rows.empty() ? 1 : rows.size()));
   for (size_t i = 0; i < rows.size(); i++)
      items[i] = strdup(rows[i].c_str());
   window_addList(wid, x, y, w, h, name, items, (int)rows.size(), 0, nullptr, dbl);
}

// Removes two lists that are about to be rebuilt; their selected rows when both
// existed and both had one, -1 otherwise.
static void sysedit_dropLists(unsigned int wid, const char* a, const char* b, int* posa, int* posb) {
   *posa = *posb = -1;
   // When either list is missing (first build of the window), nothing is destroyed and both
   // positions stay -1.
   if (!widget_exists(wid, a) || !widget_exists(wid, b))
      return;
   int pa = toolkit_getListPos(wid, a), pb = toolkit_getListPos(wid, b);
   // Positions are restored as a pair: if only one list had a selected row, neither is restored,
   // so both rebuilt lists start at their default rows.
   if (pa >= 0 && pb >= 0) {
      *posa = pa;
      *posb = pb;
   }
   // Both widgets go so that callers can re-add them under the same names.
   window_destroyWidget(wid, a);
   window_destroyWidget(wid, b);
}

// A label as wide as its text at (x, y), 20 high; returns the x right after it.
static int sysedit_label(unsigned int wid, int x, int y, const char* name, const char* text) {
   // Width is measured with the default font (null), matching the null font given to
   // window_addText below.
   int w = gl_printWidthRaw(nullptr, text);
   window_addText(wid, x, y, w, 20, 1, name, nullptr, &cFontWhite, text);
   return x + w;
}

// An input 5 pixels right of its label; returns the x of the next label.
static int sysedit_input(unsigned int wid, int x, int y, int w, int max, const char* name, const char* filter,
                         const char* value) {
   // Example: a label ending at x = 100 with w = 80 puts the input at 105 and returns 195, leaving
   // a 10-pixel gap before the next label.
   window_addInput(wid, x + 5, y, w, 20, name, max, 1, nullptr);
   // A null filter leaves every character typeable, as for the class and land-function fields.
   if (filter != nullptr)
      window_setInputFilter(wid, name, filter);
   // Set at creation; sysedit_editPnt fills in the real values later, once every field exists.
   window_setInput(wid, name, value);
   return x + 5 + w + 10;
}

static const char* sysedit_factionText(int faction) {
   // An id that faction_isFaction rejects, or one without a name, is shown as the translated
   // "None".
   const char* n = faction_isFaction(faction) ? faction_name(faction) : nullptr;
   return n != nullptr ? n : _("None");
}

/*
 * Typed numbers. An emptied field reads as 0; anything else must be a whole
 * number (blanks around it and a leading "+" allowed): a typo is refused rather
 * than read as 0, and a sign is refused where the value cannot be below 0.
 */

static const char* sysedit_skipBlanks(const char* s) {
   // Only the space character is skipped, not tabs or other whitespace.
   while (*s == ' ')
      s++;
   return s;
}

// 0 read, -1 not a number of 0 or more.
static int sysedit_readReal(const char* text, double* out) {
   // A null input reads as the empty text, so it gives 0 like an emptied field.
   const char* s = sysedit_skipBlanks(text != nullptr ? text : "");
   if (*s == '\0') {
      *out = 0.;
      return 0;
   }
   // The first character must be '+', '.' or a digit; this refuses '-', words such as "inf" or
   // "nan", and leading whitespace that strtod would otherwise skip itself.
   if (*s != '+' && *s != '.' && (*s < '0' || *s > '9'))
      return -1;
   char* end = nullptr;
   errno = 0;
   double v = strtod(s, &end);
   // Examples: " 2.5 " gives 2.5; "2.5x" fails on the trailing x; "+inf" passes the first check
   // but is refused by isfinite; a result below 0 is refused as well.
   if (end == s || errno == ERANGE || *sysedit_skipBlanks(end) != '\0' || !std::isfinite(v) || v < 0.)
      return -1;
   *out = v;
   return 0;
}

// 0 read, -1 not a whole number from 0 to `max`.
static int sysedit_readUnsigned(const char* text, unsigned long long max, unsigned long long* out) {
   const char* s = sysedit_skipBlanks(text != nullptr ? text : "");
   if (*s == '\0') {
      *out = 0;
      return 0;
   }
   // One '+' is dropped here so that strtoull never sees a sign; a second sign, as in "+-3", fails
   // the digit test below.
   if (*s == '+')
      s++;
   if (*s < '0' || *s > '9')
      return -1;
   char* end = nullptr;
   errno = 0;
   unsigned long long v = strtoull(s, &end, 10);
   // Examples with max = 9: "+7 " gives 7, "12" fails the range check, and a value too large for
   // strtoull sets ERANGE and is refused instead of being clipped.
   if (errno == ERANGE || *sysedit_skipBlanks(end) != '\0' || v > max)
      return -1;
   *out = v;
   return 0;
}

/*
 * The planet editor.
 */

static void sysedit_editPntNames(unsigned int wid, const Planet* p) {
   char buf[512];
   // The window title and the name label are built from the same planet name so a rename can
   // refresh both.
   snprintf(buf, sizeof(buf), _("Planet Property Editor - %s"), p->name.c_str());
   window_setDisplayname(wid, buf);
   window_modifyText(wid, "txtName", p->name.c_str());
}

// "Rename" of this window: the system editor's renaming, then the name shown here.
static void sysedit_editPntRename(unsigned int wid, const char* str) {
   // The system editor's rename acts on the whole selection and may open dialogues, so the planet
   // is looked up again afterwards and the window is checked to still exist before it is touched.
   sysedit_btnRename(wid, str);
   const Planet* p = sysedit_selPlanet();
   if (p != nullptr && window_existsID(wid))
      sysedit_editPntNames(wid, p);
}

void sysedit_editPnt(void) {
   Planet* p = sysedit_selPlanet();
   if (p == nullptr)
      return;
   // The guard compares against the window recorded in sysedit_widEdit, so a stale id of a closed
   // window does not block opening a new editor.
   if (sysedit_widEdit != 0 && window_existsID(sysedit_widEdit))
      return; // one editor at a time: both would apply to the same planet
   int fh = gl_defFont.h;
   char buf[512];
   snprintf(buf, sizeof(buf), _("Planet Property Editor - %s"), p->name.c_str());
   unsigned int w = window_create("wdwSysEditPnt", buf, -1, -1, 500, 400);
   // Recorded before any widget is added, so callbacks fired from this window can find it through
   // sysedit_widEdit.
   sysedit_widEdit = w;
   window_setCancel(w, sysedit_editPntClose);

   int namew = gl_printWidthRaw(nullptr, _("Name: "));
   window_addText(w, 20, -40, 180, 15, 0, "txtNameLabel", &gl_smallFont, &cFontWhite, _("Name: "));
   window_addText(w, 20 + namew, -40, 180, 15, 0, "txtName", &gl_smallFont, &cFontWhite, p->name.c_str());
   // Buttons of the top row are centred on the first text line: half a font height below the
   // 25-pixel top margin.
   int by = -(25 + fh / 2);
   window_addButton(w, -20, by, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRename", _("Rename"), sysedit_editPntRename);
   window_addButton(w, -138, by, BUTTON_WIDTH, BUTTON_HEIGHT, "btnFaction", _("Faction"), sysedit_btnFaction);
   window_addText(w, 20, -(45 + fh), 180, 15, 0, "txtFactionLabel", &gl_smallFont, &cFontWhite, _("Faction: "));
   window_addText(w, 20 + namew, -(45 + fh), 180, 15, 0, "txtFaction", &gl_smallFont, &cFontWhite,
                  sysedit_factionText(p->faction));

   // Two rows of fields: yb sits one font height plus 15 pixels under ya.
   int ya = -(50 + 2 * fh), yb = ya - fh - 15;
   int x = sysedit_label(w, 20, ya, "txtPop", _("Population"));
   // Maximum lengths bound what can be typed: 12 digits for population, 1 character for class and
   // for range (matching the 0 to 9 check on close), 5 for presence.
   x = sysedit_input(w, x, ya, 80, 12, "inpPop", NUMBER_FILTER, nullptr);
   x = sysedit_label(w, x, ya, "txtClass", _("Class"));
   x = sysedit_input(w, x, ya, 30, 1, "inpClass", nullptr, nullptr);
   x = sysedit_label(w, x, ya, "txtLand", _("Land"));
   sysedit_input(w, x, ya, 150, 20, "inpLand", nullptr, nullptr);
   x = sysedit_label(w, 20, yb, "txtPresence", _("Presence"));
   x = sysedit_input(w, x, yb, 60, 5, "inpPresence", NUMBER_FILTER, nullptr);
   x = sysedit_label(w, x, yb, "txtPresenceRange", _("Range"));
   x = sysedit_input(w, x, yb, 30, 1, "inpPresenceRange", NUMBER_FILTER, nullptr);
   x = sysedit_label(w, x, yb, "txtHide", _("rdr_range_mod"));
   sysedit_input(w, x, yb, 50, 64, "inpHide", NUMBER_FILTER, nullptr);

   window_addButton(w, -374, 65, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRmService", _("Rm Service"),
                    sysedit_btnRmService);
   window_addButton(w, -256, 65, BUTTON_WIDTH, BUTTON_HEIGHT, "btnAddService", _("Add Service"),
                    sysedit_btnAddService);
   window_addButton(w, -138, 65, BUTTON_WIDTH, BUTTON_HEIGHT, "btnEditTech", _("Edit Tech"), sysedit_btnTechEdit);
   window_addButton(w, -374, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnDesc", _("Description"), sysedit_planetDesc);
   window_addButton(w, -256, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnLandGFX", _("Land GFX"), sysedit_planetGFX);
   window_addButton(w, -138, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnSpaceGFX", _("Space GFX"), sysedit_planetGFX);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), sysedit_editPntClose);

   // Population is printed as an unsigned 64-bit value so any stored count round-trips through
   // sysedit_readUnsigned with its UINT64_MAX limit.
   snprintf(buf, sizeof(buf), "%llu", (unsigned long long)p->population);
   window_setInput(w, "inpPop", buf);
   window_setInput(w, "inpClass", p->class_name.c_str());
   window_setInput(w, "inpLand", p->land_function.c_str());
   // %G writes the shortest form, e.g. 2.50 shows as "2.5", and sysedit_readReal parses it back
   // unchanged.
   snprintf(buf, sizeof(buf), "%G", p->presence_value);
   window_setInput(w, "inpPresence", buf);
   snprintf(buf, sizeof(buf), "%d", p->presence_range);
   window_setInput(w, "inpPresenceRange", buf);
   snprintf(buf, sizeof(buf), "%G", p->rdr_range_mod);
   window_setInput(w, "inpHide", buf);

   // The service lists are built last, below the inputs, from the planet's current services bits.
   sysedit_genServicesList(w);
}

void sysedit_editPntClose(unsigned int wid, const char* unused) {
   (void)unused;
   // The planet is looked up when the window closes, not when it opened, so a changed selection
   // means nothing is written.
   Planet* p = sysedit_selPlanet();
   std::string refused;
   if (p != nullptr) {
      // Each refused field adds one line to a single message, so several bad fields produce one
      // alert after the window is gone.
      auto refuse = [&refused](const char* field, const char* kind, const char* text) {
         char buf[256];
         snprintf(buf, sizeof(buf), _("%s must be %s: '%s' was not stored."), field, kind, text);
         if (!refused.empty())
            refused += "\n";
         refused += buf;
      };
      // 1. The planet's presence out of the system, as it was put in.
      system_addPresence(sysedit_sys, p->faction, -p->presence_value, p->presence_range);

      // 2. The typed fields; a refused one keeps its value.
      const char* t = window_getInput(wid, "inpPop");
      // A refused population leaves p->population at its old value; only a successful parse
      // assigns.
      unsigned long long pop = 0;
      if (sysedit_readUnsigned(t, UINT64_MAX, &pop) == 0)
         p->population = pop;
      else
         refuse(_("Population"), _("a whole number of 0 or more"), t);
      t = window_getInput(wid, "inpClass");
      // Class and land function are stored as typed, with no check; a null input stores an empty
      // string.
      p->class_name = t != nullptr ? t : "";
      t = window_getInput(wid, "inpLand");
      p->land_function = t != nullptr ? t : "";
      // One variable serves both real fields; it is only read after a successful sysedit_readReal,
      // which always sets it.
      double v = 0.;
      t = window_getInput(wid, "inpPresence");
      if (sysedit_readReal(t, &v) == 0)
         p->presence_value = v;
      else
         refuse(_("Presence"), _("a number of 0 or more"), t);
      unsigned long long range = 0;
      t = window_getInput(wid, "inpPresenceRange");
      // The cast to int cannot overflow because sysedit_readUnsigned already capped the value at
      // 9.
      if (sysedit_readUnsigned(t, 9, &range) == 0)
         p->presence_range = (int)range;
      else
         refuse(_("Range"), _("a whole number from 0 to 9"), t);
      // The radar range modifier goes through the same non-negative real check as presence.
      t = window_getInput(wid, "inpHide");
      if (sysedit_readReal(t, &v) == 0)
         p->rdr_range_mod = v;
      else
         refuse(_("rdr_range_mod"), _("a number of 0 or more"), t);

      // 3.
      system_addPresence(sysedit_sys, p->faction, p->presence_value, p->presence_range);
   }
   // 4.-5. The window goes first: the messages below are about what it did.
   space_reconstructPresences();
   // Destroying the window here means the alerts below never show over a window whose fields are
   // already applied.
   window_destroy(wid);
   // sysedit_widEdit is only cleared when it names this window, so a different editor opened
   // meanwhile stays recorded.
   if (wid == sysedit_widEdit)
      sysedit_widEdit = 0;
   // Without a planet there is nothing to report or save.
   if (p == nullptr)
      return;
   if (!refused.empty())
      dialogue_alert("%s", refused.c_str());
   // Saving only happens when developer autosave is on; a failed save is reported by name instead
   // of silently dropped.
   if (conf.devautosave && dpl_savePlanet(p) != 0)
      dialogue_alert(_("The planet '%s' could not be saved: see the log."), p->name.c_str());
}

/*
 * Services.
 */

void sysedit_genServicesList(unsigned int wid) {
   // The lists are rebuilt from the planet's services bits each time, so they always mirror the
   // planet after an add or remove.
   const Planet* p = sysedit_selPlanet();
   if (p == nullptr)
      return;
   int phave, placked;
   // The current rows are captured before the old lists are dropped so the new lists can return to
   // the same positions.
   sysedit_dropLists(wid, "lstServicesHave", "lstServicesLacked", &phave, &placked);
   std::vector<std::string> have, lacked;
   // Every entry of sysedit_services lands in exactly one of the two lists.
   for (const auto& s : sysedit_services)
      (planet_hasService(p, s.bit) ? have : lacked).push_back(s.name);
   // Only the lacked list gets a "None" placeholder; the have list may be empty, and
   // sysedit_selService ignores "None" rows.
   if (lacked.empty())
      lacked.push_back(_("None"));
   // Double-clicking a row acts like the matching button: in the have list it removes, in the
   // lacked list it adds.
   sysedit_addList(wid, 20, 110, 103, 160, "lstServicesHave", have, sysedit_btnRmService);
   sysedit_addList(wid, 138, 110, 103, 160, "lstServicesLacked", lacked, sysedit_btnAddService);
   if (phave >= 0 && placked >= 0) {
      toolkit_setListPos(wid, "lstServicesHave", phave);
      toolkit_setListPos(wid, "lstServicesLacked", placked);
   }
}

// The service bit of the selected row of a list; 0 when there is none to act on.
static unsigned int sysedit_selService(unsigned int wid, const char* list) {
   const char* sel = toolkit_getList(wid, list);
   // No selection or the placeholder row gives 0, which both service buttons treat as nothing to
   // do.
   if (sel == nullptr || strcmp(sel, _("None")) == 0)
      return 0;
   int s = planet_getService(sel);
   // Any non-positive answer from planet_getService is also mapped to 0.
   return s > 0 ? (unsigned int)s : 0;
}

void sysedit_btnRmService(unsigned int wid, const char* unused) {
   (void)unused;
   Planet* p = sysedit_selPlanet();
   // The row is read before the planet is checked, but either being missing stops the change.
   unsigned int s = sysedit_selService(wid, "lstServicesHave");
   if (p == nullptr || s == 0)
      return;
   // Every other service needs landing: without it the planet has none.
   if (s == PLANET_SERVICE_LAND)
      p->services = 0;
   else
      p->services &= ~s;
   // Rebuilding drops the old lists; the kept positions still point at rows, even though their
   // contents have moved between lists.
   sysedit_genServicesList(wid);
}

void sysedit_btnAddService(unsigned int wid, const char* unused) {
   (void)unused;
   Planet* p = sysedit_selPlanet();
   unsigned int s = sysedit_selService(wid, "lstServicesLacked");
   if (p == nullptr || s == 0)
      return;
   // Adding any service also sets landing and inhabited, so a planet with a service can always be
   // landed on; adding landing itself just sets those two.
   p->services |= s | PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND;
   sysedit_genServicesList(wid);
}

/*
 * Tech.
 */

void sysedit_btnTechEdit(unsigned int wid, const char* unused) {
   (void)wid;
   (void)unused;
   if (sysedit_selPlanet() == nullptr)
      return;
   // The tech window works on whatever planet is selected when each of its buttons is pressed, not
   // on a planet fixed at opening.
   unsigned int w = window_create("wdwPlanetTechEditor", _("Planet Tech Editor"), -1, -1, 500, 400);
   window_setCancel(w, window_close);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), window_close);
   window_addButton(w, -257, 65, 222, BUTTON_HEIGHT, "btnRm", _("Rm Tech"), sysedit_btnRmTech);
   window_addButton(w, -20, 65, 222, BUTTON_HEIGHT, "btnAdd", _("Add Tech"), sysedit_btnAddTech);
   sysedit_genTechList(w);
}

void sysedit_genTechList(unsigned int wid) {
   // Same rebuild scheme as the service lists: both lists are recreated from the planet's tech
   // group.
   const Planet* p = sysedit_selPlanet();
   if (p == nullptr)
      return;
   int phave, placked;
   sysedit_dropLists(wid, "lstTechsHave", "lstTechsLacked", &phave, &placked);
   std::vector<std::string> have, lacked;
   // With no tech group the have list shows only "None", and every known group is offered in the
   // lacked list.
   if (p->tech == nullptr)
      have.push_back(_("None"));
   else
      for (int i = 0; i < array_size(p->tech->items); i++) {
         // A null item name is listed as an empty row instead of being skipped, so rows stay in
         // step with items.
         const char* n = tech_itemName(&p->tech->items[i]);
         have.push_back(n != nullptr ? n : "");
      }
   // A group is offered only if the planet does not already have it, so it never appears in both
   // lists.
   for (int i = 0; i < array_size(tech_groups); i++)
      if (p->tech == nullptr || !tech_hasItem(p->tech, tech_groups[i].name.c_str()))
         lacked.push_back(tech_groups[i].name);
   // The "None" placeholder in the lacked list is only added when the planet has a tech group that
   // already contains every group.
   if (p->tech != nullptr && lacked.empty())
      lacked.push_back(_("None"));
   sysedit_addList(wid, -257, 110, 222, 260, "lstTechsHave", have, sysedit_btnRmTech);
   sysedit_addList(wid, -20, 110, 222, 260, "lstTechsLacked", lacked, sysedit_btnAddTech);
   if (phave >= 0 && placked >= 0) {
      toolkit_setListPos(wid, "lstTechsHave", phave);
      toolkit_setListPos(wid, "lstTechsLacked", placked);
   }
}

void sysedit_btnRmTech(unsigned int wid, const char* unused) {
   (void)unused;
   Planet* p = sysedit_selPlanet();
   const char* sel = toolkit_getList(wid, "lstTechsHave");
   // The placeholder row and a planet without a tech group both mean nothing to remove.
   if (p == nullptr || sel == nullptr || strcmp(sel, _("None")) == 0 || p->tech == nullptr)
      return;
   // Only an item the group holds is removed; others are ignored.
   if (tech_hasItem(p->tech, sel))
      tech_rmItemTech(p->tech, sel);
   // An emptied group is freed and the pointer set to null, so a planet with no tech is always
   // represented by a null group, never an empty one.
   if (array_size(p->tech->items) == 0) {
      tech_groupFree(p->tech);
      p->tech = nullptr;
   }
   sysedit_genTechList(wid);
}

void sysedit_btnAddTech(unsigned int wid, const char* unused) {
   (void)unused;
   Planet* p = sysedit_selPlanet();
   const char* sel = toolkit_getList(wid, "lstTechsLacked");
   if (p == nullptr || sel == nullptr || strcmp(sel, _("None")) == 0)
      return;
   std::string name = sel; // the list is rebuilt below
   // The group is created on first use; sysedit_btnRmTech frees it again once its last item goes.
   if (p->tech == nullptr)
      p->tech = tech_groupNew();
   tech_addItemTech(p->tech, name.c_str());
   sysedit_genTechList(wid);
}

/*
 * Faction.
 */

void sysedit_btnFaction(unsigned int wid, const char* unused) {
   (void)wid;
   (void)unused;
   if (sysedit_selPlanet() == nullptr)
      return;
   // The chooser is a separate window closed by window_close; it reads the selected planet again
   // when "Set" is pressed.
   unsigned int w = window_create("wdwModifyFaction", _("Modify Faction"), -1, -1, 500, 400);
   window_setCancel(w, window_close);
   std::vector<std::string> names;
   for (int i = 0; i < array_size(faction_stack); i++) {
      const Faction* f = faction_stack[i];
      // Invisible factions are left out of the choices.
      if (f->flags & FACTION_INVISIBLE)
         continue;
      const char* n = faction_name(f->id);
      if (n != nullptr)
         names.push_back(n);
   }
   // "None" is always the last row, after the named factions.
   names.push_back(_("None"));
   sysedit_addList(w, 20, -40, 460, 305, "lstFactions", names, sysedit_btnFactionSet);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), window_close);
   window_addButton(w, -138, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnAdd", _("Set"), sysedit_btnFactionSet);
}

void sysedit_btnFactionSet(unsigned int wid, const char* unused) {
   (void)unused;
   Planet* p = sysedit_selPlanet();
   const char* sel = toolkit_getList(wid, "lstFactions");
   if (p == nullptr || sel == nullptr)
      return;
   // "None" stores faction 0; any other row is looked up by its name.
   p->faction = strcmp(sel, _("None")) == 0 ? 0 : faction_get(sel);
   // The planet editor's faction label is refreshed only if that editor is still open.
   if (sysedit_widEdit != 0 && window_existsID(sysedit_widEdit))
      window_modifyText(sysedit_widEdit, "txtFaction", sysedit_factionText(p->faction));
   // The chooser closes itself after a choice is stored.
   window_close(wid, unused);
}

/*
 * Descriptions.
 */

void sysedit_planetDesc(unsigned int wid, const char* unused) {
   (void)wid;
   (void)unused;
   const Planet* p = sysedit_selPlanet();
   if (p == nullptr)
      return;
   char buf[512];
   snprintf(buf, sizeof(buf), _("Planet Information - %s"), p->name.c_str());
   // The descriptions window reads the selected planet again on its buttons, so it holds no
   // pointer to the planet.
   unsigned int w = window_create("wdwPlanetDesc", buf, -1, -1, 500, 400);
   window_setCancel(w, window_close);
   int fh = gl_defFont.h;
   // Each of the two boxes is 135 pixels less one font height, so both boxes, both labels and
   // their gaps fit above the buttons.
   int h = 135 - fh;
   window_addButton(w, -374, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnProperties", _("Properties"),
                    sysedit_planetDescReturn);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), sysedit_planetDescClose);
   window_addText(w, 20, -40, 460, fh, 0, "txtDescriptionLabel", nullptr, &cFontWhite, _("Landing Description"));
   // Each description is capped at 1024 characters and takes several lines (the 0 argument after
   // the length, against 1 on the single-line fields).
   window_addInput(w, 20, -(50 + fh), 460, h, "txtDescription", 1024, 0, nullptr);
   window_setInputFilter(w, "txtDescription", DESC_FILTER);
   // An empty description is shown as the translated "None".
   window_setInput(w, "txtDescription", p->description.empty() ? _("None") : p->description.c_str());
   window_addText(w, 20, -(60 + fh + h), 460, fh, 0, "txtBarDescriptionLabel", nullptr, &cFontWhite,
                  _("Bar Description"));
   window_addInput(w, 20, -(70 + 2 * fh + h), 460, h, "txtBarDescription", 1024, 0, nullptr);
   window_setInputFilter(w, "txtBarDescription", DESC_FILTER);
   window_setInput(w, "txtBarDescription",
                   p->bar_description.empty() ? _("None") : p->bar_description.c_str());
}

// "Properties" stores both boxes and closes this window, leaving the planet editor open.
void sysedit_planetDescReturn(unsigned int wid, const char* unused) {
   Planet* p = sysedit_selPlanet();
   if (p != nullptr) {
      const char* t = window_getInput(wid, "txtDescription");
      // Both descriptions are taken exactly as typed; a null input stores an empty string.
      p->description = t != nullptr ? t : "";
      t = window_getInput(wid, "txtBarDescription");
      p->bar_description = t != nullptr ? t : "";
   }
   // Closing goes through window_close, the same call the cancel key uses.
   window_close(wid, unused);
}

void sysedit_planetDescClose(unsigned int wid, const char* unused) {
   // "Close" stores the descriptions first, then also closes the planet editor, which applies and
   // saves its own fields.
   sysedit_planetDescReturn(wid, unused);
   // The planet editor is only closed when it still exists, so a stale id does nothing.
   if (sysedit_widEdit != 0 && window_existsID(sysedit_widEdit))
      sysedit_editPntClose(sysedit_widEdit, unused);
}

/*
 * Images.
 */

// Which image a graphics callback is about: 1 space, 0 exterior. The button
// names tell; Enter passes the window's name, so then its Apply button does.
static int sysedit_gfxIsSpace(unsigned int wid, const char* str) {
   // Button names decide directly: either the opening button of the planet editor or the Apply
   // button of the chooser.
   if (str != nullptr && (strcmp(str, "btnSpaceGFX") == 0 || strcmp(str, "btnApplySpace") == 0))
      return 1;
   if (str != nullptr && (strcmp(str, "btnLandGFX") == 0 || strcmp(str, "btnApplyLand") == 0))
      return 0;
   // With any other string, such as a window name passed by Enter or null, the kind is read from
   // which Apply button this chooser window has.
   return widget_exists(wid, "btnApplySpace") ? 1 : 0;
}

static void sysedit_gfxAccept(unsigned int wid, const char* str) {
   (void)str;
   // Passing null forces the window test, so Enter and a double-click in the image array act like
   // the Apply button of this window.
   sysedit_btnGFXApply(wid, sysedit_gfxIsSpace(wid, nullptr) ? "btnApplySpace" : "btnApplyLand");
}

void sysedit_planetGFX(unsigned int wid, const char* str) {
   const Planet* p = sysedit_selPlanet();
   if (p == nullptr)
      return;
   // The kind is fixed at opening and recorded in the Apply button's name; later callbacks read it
   // from there.
   int space = sysedit_gfxIsSpace(wid, str);
   const char* dir = space ? GFX_SPACE_DIR : GFX_EXTERIOR_DIR;
   // The current file name decides which cell is highlighted and pre-selected.
   const std::string& current = space ? p->space_image_name : p->exterior_image_name;

   char buf[512];
   snprintf(buf, sizeof(buf), _("%s - Planet Properties"), p->name.c_str());
   // The window takes the toolkit's default size; the image array is then sized from it.
   unsigned int w = window_create("wdwPlanetGFX", buf, -1, -1, -1, -1);
   window_setCancel(w, sysedit_btnGFXClose);
   window_setAccept(w, sysedit_gfxAccept);
   window_addButton(w, -20, 20, 90, BUTTON_HEIGHT, "btnClose", _("Close"), sysedit_btnGFXClose);
   window_addButton(w, -20, 70, 90, BUTTON_HEIGHT, space ? "btnApplySpace" : "btnApplyLand", _("Apply"),
                    sysedit_btnGFXApply);

   ImageArrayCell* cells = array_create<ImageArrayCell>();
   int selected = -1;
   // Only regular files in the one directory are offered; subdirectories and unreadable entries
   // are skipped, the latter with a warning.
   char** files = PHYSFS_enumerateFiles(dir);
   for (char** f = files; f != nullptr && *f != nullptr; f++) {
      std::string path = std::string(dir) + *f;
      PHYSFS_Stat st;
      if (PHYSFS_stat(path.c_str(), &st) == 0) {
         WARN_IN("sysedit_planetGFX", _("Unable to check file type for '%s'!"), path.c_str());
         continue;
      }
      if (st.filetype != PHYSFS_FILETYPE_REGULAR)
         continue;
      // Files that fail to load as images are skipped silently, so the array only holds cells with
      // a texture.
      glTexture* t = gl_newImage(path.c_str(), TEX_FLAG_MIPMAPS);
      if (t == nullptr)
         continue;
      ImageArrayCell& c = array_grow(&cells);
      c.image = t;
      c.caption = *f;
      // The cell matching the planet's current image gets an orange background and its index is
      // kept; every other cell is black.
      if (c.caption == current) {
         c.bg = cOrange;
         selected = array_size(cells) - 1;
      } else
         c.bg = glColour{0.f, 0.f, 0.f, 1.f};
   }
   // The enumerated names are freed here, after each caption has been copied into its cell.
   PHYSFS_freeList(files);
   int ww, wh;
   window_dimWindow(w, &ww, &wh);
   // The image array takes 150 pixels of the width for the buttons on the right and 60 of the
   // height.
   window_addImageArray(w, 20, 20, ww - 150, wh - 60, "iarGFX", 128, 128, cells, array_size(cells), nullptr,
                        nullptr, nullptr);
   toolkit_setImageArrayAccept(w, "iarGFX", sysedit_gfxAccept);
   // Focus on the images: Enter on a focused button would press that button.
   window_setFocus(w, "iarGFX");
   // With no matching file the array keeps its default position.
   if (selected >= 0)
      toolkit_setImageArrayPos(w, "iarGFX", selected);
}

void sysedit_btnGFXApply(unsigned int wid, const char* str) {
   Planet* p = sysedit_selPlanet();
   // Nothing is applied without both a selected planet and a selected image.
   const char* sel = toolkit_getImageArray(wid, "iarGFX");
   if (p == nullptr || sel == nullptr)
      return;
   std::string file = sel; // the window and its cells go below
   // Which image to replace is decided the same way as when the chooser opened, so Enter and Apply
   // agree.
   if (sysedit_gfxIsSpace(wid, str)) {
      // The old space texture is freed before its name and path change, so the planet never keeps
      // a texture that no longer matches its path.
      gl_freeTexture(p->space_image);
      p->space_image = nullptr;
      p->space_image_name = file;
      p->space_image_path = GFX_SPACE_DIR + file;
      // A new texture is loaded only for a planet marked real; otherwise only its name and path
      // change.
      if (p->real) {
         p->space_image = gl_newImage(p->space_image_path.c_str(), TEX_FLAG_MIPMAPS);
         // The radius is the mean of the half-width and half-height, e.g. a 256 by 192 image gives
         // (256 + 192) / 4 = 112.
         if (p->space_image != nullptr)
            p->radius = (p->space_image->w + p->space_image->h) / 4.;
      }
   } else {
      // The exterior image only has its name and path changed; no texture is loaded here.
      p->exterior_image_name = file;
      p->exterior_image_path = GFX_EXTERIOR_DIR + file;
   }
   // The chooser closes after applying; the cells it owned go with it.
   window_destroy(wid);
}

void sysedit_btnGFXClose(unsigned int wid, const char* unused) {
   (void)unused;
   window_destroy(wid);
}

/*
 * The jump editor.
 */

void sysedit_editJump(void) {
   // Like the planet editor, this opens on the first selection entry and does nothing when that is
   // not a jump point of the edited system.
   const JumpPoint* jp = sysedit_selJump();
   if (jp == nullptr)
      return;
   // Shares sysedit_widEdit with the planet editor, so only one of the two can be open at a time.
   if (sysedit_widEdit != 0 && window_existsID(sysedit_widEdit))
      return;
   // Hidden wins over exit-only: a jump point carrying both opens as hidden.
   jp_hidden = jp_isFlag(jp, JP_HIDDEN) ? 1 : 0;
   // Example: a jump point flagged both hidden and exit-only opens with jp_hidden 1 and jp_exit 0,
   // and on close keeps only the hidden flag.
   jp_exit = (jp_isFlag(jp, JP_EXITONLY) && !jp_hidden) ? 1 : 0;
   jp_longrange = jp_isFlag(jp, JP_LONGRANGE) ? 1 : 0;

   int fh = gl_defFont.h;
   unsigned int w = window_create("wdwJumpPointEditor", _("Jump Point Editor"), -1, -1, 500, 400);
   sysedit_widEdit = w;
   int tw = gl_printWidthRaw(nullptr, _("Target: "));
   window_addText(w, 20, -40, 180, 15, 0, "txtTargetLabel", &gl_smallFont, &cFontWhite, _("Target: "));
   window_addText(w, 20 + tw, -40, 180, 15, 0, "txtName", &gl_smallFont, &cFontWhite,
                  jp->target != nullptr ? jp->target->name.c_str() : "");
   // Each checkbox starts from the static values just set; the callbacks then keep those values
   // and the boxes in step.
   window_addCheckbox(w, 20, -(50 + fh), 100, 20, "chkHidden", _("Hidden"), jp_type_check_hidden_update, jp_hidden);
   window_addCheckbox(w, 20, -(70 + fh), 100, 20, "chkExit", _("Exit only"), jp_type_check_exit_update, jp_exit);
   window_addCheckbox(w, 20, -(90 + fh), 100, 20, "chkLongRange", _("Long-Range"), jp_type_check_longrange_update,
                      jp_longrange);
   // The label starts at x = 20, so subtracting 20 gives its width; the input then sits 8 pixels
   // right of the label.
   int lw = sysedit_label(w, 20, -(120 + fh), "txtHide", _("Radar Range Modifier")) - 20;
   // At most 5 characters can be typed for the modifier.
   window_addInput(w, lw + 28, -(120 + fh), 50, 20, "inpHide", 5, 1, nullptr);
   window_setInputFilter(w, "inpHide", NUMBER_FILTER);
   char buf[64];
   // %G gives the shortest form, so 1.0 shows as "1" and reads back as the same value.
   snprintf(buf, sizeof(buf), "%G", jp->rdr_range_mod);
   window_setInput(w, "inpHide", buf);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), sysedit_editJumpClose);
}

static void jp_showTypes(unsigned int wid) {
   // Both boxes are rewritten from the statics after every click, so a click on one can clear the
   // other; the long-range box is left alone.
   window_checkboxSet(wid, "chkHidden", jp_hidden);
   window_checkboxSet(wid, "chkExit", jp_exit);
}

void jp_type_check_hidden_update(unsigned int wid, const char* unused) {
   (void)unused;
   // Checking hidden clears exit-only; unchecking it leaves exit-only as it was (0), so both may
   // end up clear.
   if (jp_hidden == 0) {
      jp_hidden = 1;
      jp_exit = 0;
   } else
      jp_hidden = 0;
   jp_showTypes(wid);
}

void jp_type_check_exit_update(unsigned int wid, const char* unused) {
   (void)unused;
   // The mirror of the hidden toggle: checking exit-only clears hidden.
   if (jp_exit == 1)
      jp_exit = 0;
   else {
      jp_exit = 1;
      jp_hidden = 0;
   }
   jp_showTypes(wid);
}

void jp_type_check_longrange_update(unsigned int wid, const char* unused) {
   (void)unused;
   // The long-range flag is independent, so it just copies the box's own state.
   jp_longrange = window_checkboxState(wid, "chkLongRange") == 1 ? 1 : 0;
}

void sysedit_editJumpClose(unsigned int wid, const char* unused) {
   (void)unused;
   // The jump point is looked up at closing time; if the selection no longer names one, nothing is
   // changed.
   JumpPoint* jp = sysedit_selJump();
   int refused = 0;
   std::string text;
   if (jp != nullptr) {
      // Hidden and exit-only are cleared first and at most one is set again, so the stored jump
      // point keeps the same exclusivity as the checkboxes.
      jp->flags &= ~(unsigned int)(JP_HIDDEN | JP_EXITONLY);
      if (jp_hidden)
         jp->flags |= JP_HIDDEN;
      else if (jp_exit)
         jp->flags |= JP_EXITONLY;
      if (jp_longrange)
         jp->flags |= JP_LONGRANGE;
      else
         jp->flags &= ~(unsigned int)JP_LONGRANGE;
      const char* t = window_getInput(wid, "inpHide");
      // The typed text is copied before the window is destroyed, so the alert below can still
      // quote it.
      text = t != nullptr ? t : "";
      double v = 0.;
      // A refused modifier keeps its old value; the flags above are stored anyway.
      if (sysedit_readReal(t, &v) == 0)
         jp->rdr_range_mod = v;
      else
         refused = 1;
   }
   // Destroying the window before the alert means the message is shown on its own, about values
   // already applied.
   window_destroy(wid);
   if (wid == sysedit_widEdit)
      sysedit_widEdit = 0;
   // Only the radar range modifier can be refused here, so the message names that one field.
   if (refused)
      dialogue_alert(_("%s must be %s: '%s' was not stored."), _("Radar Range Modifier"),
                     _("a number of 0 or more"), text.c_str());
}
