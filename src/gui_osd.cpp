// The objective display. See gui_osd.hpp.
#include "gui_osd.hpp"

#include <algorithm>
#include <cstring>

#include "colour.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "space.hpp"
#include "array.hpp"
#include "opengl_render.hpp"

// Ordered by osd_sortCompare; osd_create re-sorts after each append, so an OSD* from osd_get can
// move or dangle after any later osd_create or osd_destroy.
static std::vector<OSD> osd_list; // kept sorted
static unsigned int osd_idgen = 0;
static int osd_x = 0, osd_y = 0, osd_w = 0, osd_h = 0;
static int osd_tabLen = 0, osd_hyphenLen = 0;
int osd_rh = 0, osd_lines = 0, osd_abbreviated = 0;
std::vector<std::string> osd_lastPrinted;

// Without a font stash nothing is measured or drawn: osd_wordwrap gives each item one line and
// osd_render only records the texts.
static int osd_hasFont(void) {
   return gl_fontGetStash(&gl_smallFont) != nullptr;
}
static int osd_lineHeight(void) {
   return gl_smallFont.h + 5;
}

// Returns 1 at the first marker of the owner whose system is the current one; a null owner or no
// current system gives 0.
int osd_ownerMarked(const Mission* owner) {
   if (owner == nullptr || cur_system == nullptr)
      return 0;
   for (int i = 0; i < array_size(owner->markers); i++)
      if (owner->markers[i].sys == cur_system->id)
         return 1;
   return 0;
}

// Rebuilds every item's lines. An empty item gets none. A first line carries the "- " or "   - "
// prefix. The width leaves room for the hyphen, plus the tab width for a sub-item: with osd_w 200,
// hyphen 10 and tab 15, a sub-item wraps at 175.
static void osd_wordwrap(OSD& osd) {
   osd.wrapped.assign(osd.items.size(), {});
   for (size_t i = 0; i < osd.items.size(); i++) {
      const std::string& item = osd.items[i];
      if (item.empty())
         continue;
      // sub is 0 or 1, so text skips the leading tab.
      int sub = (item[0] == '\t');
      const char* text = item.c_str() + sub;
      const char* first = sub ? "   - " : "- ";
      const char* next = sub ? "   " : "";
      if (!osd_hasFont()) { // no display: one line each
         osd.wrapped[i].push_back(std::string(first) + text);
         continue;
      }
      int w = osd_w - osd_hyphenLen - (sub ? osd_tabLen : 0);
      glPrintLineIterator it;
      gl_printLineIteratorInit(&it, &gl_smallFont, text, w);
      while (gl_printLineIteratorNext(&it))
         osd.wrapped[i].push_back(std::string(osd.wrapped[i].empty() ? first : next) +
                                  std::string(text + it.line_start, it.line_end - it.line_start));
   }
}

// Orders by priority, then title, then items in turn, with a shorter list first when all shared
// items match, and the id last so that equal lists keep their creation order.
static bool osd_sortCompare(const OSD& a, const OSD& b) {
   if (a.priority != b.priority)
      return a.priority < b.priority;
   int c = strcmp(a.title.c_str(), b.title.c_str());
   if (c != 0)
      return c < 0;
   size_t n = std::min(a.items.size(), b.items.size());
   for (size_t i = 0; i < n; i++) {
      c = strcmp(a.items[i].c_str(), b.items[i].c_str());
      if (c != 0)
         return c < 0;
   }
   if (a.items.size() != b.items.size())
      return a.items.size() < b.items.size();
   return a.id < b.id;
}

// Two lists show the same from the active item on.
static int osd_same(const OSD& a, const OSD& b) {
   // Only the title, the item count, the active index and the lines from the active item on count,
   // so lists that differ in finished steps still merge.
   if (a.title != b.title || a.items.size() != b.items.size() || a.active != b.active)
      return 0;
   for (size_t i = a.active; i < a.items.size(); i++)
      if (a.wrapped[i] != b.wrapped[i])
         return 0;
   return 1;
}

// For each list, how many lists it stands for (0: absorbed by an earlier one).
static std::vector<int> osd_merge(void) {
   std::vector<int> count(osd_list.size(), 1);
   for (size_t i = 0; i < osd_list.size(); i++) {
      if (count[i] == 0)
         continue;
      for (size_t j = i + 1; j < osd_list.size(); j++)
         if (count[j] != 0 && osd_same(osd_list[i], osd_list[j])) {
            count[j] = 0;
            count[i]++;
         }
   }
   return count;
}

// Height is one title line per shown list plus the lines of its items from the active one on. When
// that exceeds osd_h, it retries with only the active item. When even that is too tall, the height
// is clamped to osd_h. For example, with lh 17 and osd_h 85, a title and six item lines need 119;
// shortened to a title and a two-line active item, it needs 51.
static void osd_calcDimensions(int shortened) {
   osd_abbreviated = shortened;
   int lh = osd_lineHeight();
   std::vector<int> count = osd_merge();
   double len = 0.;
   for (size_t k = 0; k < osd_list.size(); k++) {
      if (count[k] == 0)
         continue;
      const OSD& o = osd_list[k];
      len += lh;
      for (size_t i = o.active; i < o.items.size(); i++) {
         if (shortened && (int)i != o.active)
            break;
         len += lh * (double)o.wrapped[i].size();
      }
   }
   if (len <= osd_h)
      osd_rh = (int)len;
   else if (!shortened)
      osd_calcDimensions(1);
   else
      osd_rh = osd_h;
}

// Title and items are copied. The returned id counts up from 1.
unsigned int osd_create(const Mission* owner, const char* title, int nitems, const char** items, int priority) {
   OSD o;
   o.owner = owner;
   o.id = ++osd_idgen;
   o.priority = priority;
   o.title = title;
   for (int i = 0; i < nitems; i++)
      o.items.emplace_back(items[i]);
   osd_wordwrap(o);
   osd_list.push_back(std::move(o));
   std::stable_sort(osd_list.begin(), osd_list.end(), osd_sortCompare);
   osd_calcDimensions(0);
   return osd_idgen;
}

int osd_destroy(unsigned int id) {
   for (size_t i = 0; i < osd_list.size(); i++)
      if (osd_list[i].id == id) {
         osd_list.erase(osd_list.begin() + i);
         osd_calcDimensions(0);
         return 0;
      }
   // An unknown id only warns; the result is 0 either way.
   WARN(_("OSD '%u' not found to destroy."), id);
   return 0;
}

OSD* osd_get(unsigned int id) {
   for (OSD& o : osd_list)
      if (o.id == id)
         return &o;
   WARN(_("OSD '%d' not found."), (int)id);
   return nullptr;
}

int osd_active(unsigned int id, int index) {
   OSD* o = osd_get(id);
   if (o == nullptr)
      return -1;
   if (index < 0 || index >= (int)o->items.size()) {
      WARN(_("OSD '%s' only has %d items (requested %d)"), o->title.c_str(), (int)o->items.size(), index);
      return -1;
   }
   // The active step decides both merging and height, so the dimensions are recomputed.
   o->active = index;
   osd_calcDimensions(0);
   return 0;
}

const char* osd_getTitle(unsigned int id) {
   OSD* o = osd_get(id);
   return (o != nullptr) ? o->title.c_str() : nullptr;
}
const std::vector<std::string>* osd_getItems(unsigned int id) {
   OSD* o = osd_get(id);
   return (o != nullptr) ? &o->items : nullptr;
}
int osd_getActive(unsigned int id) {
   OSD* o = osd_get(id);
   return (o != nullptr) ? o->active : -1;
}

void osd_setup(int x, int y, int w, int h) {
   int lh = osd_lineHeight();
   osd_x = x;
   osd_y = y;
   // The height is rounded down to whole lines: h 100 with lh 17 gives 5 lines and osd_h 85.
   osd_lines = h / lh;
   osd_h = h - h % lh;
   if (osd_hasFont()) {
      osd_tabLen = gl_printWidthRaw(&gl_smallFont, "   ");
      osd_hyphenLen = gl_printWidthRaw(&gl_smallFont, "- ");
   }
   // Rewrapping only follows a width change; the tab and hyphen widths above are measured before
   // it.
   if (w != osd_w) {
      osd_w = w;
      for (OSD& o : osd_list)
         osd_wordwrap(o);
   }
   osd_calcDimensions(0);
}

void osd_exit(void) {
   osd_list.clear();
}

void osd_render(void) {
   // osd_lastPrinted is refilled on every call, even without a font.
   osd_lastPrinted.clear();
   if (osd_list.empty())
      return;
   int has_font = osd_hasFont();
   if (has_font)
      gl_renderRect(osd_x - 5, osd_y - 5 - osd_rh, osd_w + 10, osd_rh + 10, &cTransBack);
   int lh = osd_lineHeight();
   double y = osd_y + 5;
   int j = 0;
   // One line: false once the box is full.
   auto print = [&](double x, int w, const glColour* c, const std::string& text) {
      y -= lh;
      osd_lastPrinted.push_back(text);
      if (has_font)
         gl_printMaxRaw(&gl_smallFont, w, x, y, c, text.c_str());
      return ++j < osd_lines;
   };
   std::vector<int> count = osd_merge();
   for (size_t k = 0; k < osd_list.size(); k++) {
      if (count[k] == 0)
         continue;
      const OSD& o = osd_list[k];
      std::string title = o.title;
      if (count[k] > 1) {
         char buf[1024];
         snprintf(buf, sizeof(buf), "%s (%d)", o.title.c_str(), count[k]);
         title = buf;
      }
      if (!print(osd_x, osd_w, &cFontWhite, title))
         return;
      const glColour* c = osd_ownerMarked(o.owner) ? &cFontOrange : &cFontWhite;
      // Sub-items that directly follow the active main item share its colour; later items are
      // grey.
      int after_active = 0;
      for (size_t i = o.active; i < o.items.size(); i++) {
         const std::string& item = o.items[i];
         int sub = !item.empty() && item[0] == '\t';
         const glColour* ic;
         if (sub && after_active)
            ic = c;
         else if ((int)i == o.active) {
            ic = c;
            after_active = !sub;
         } else {
            // When shortened, the first item that is neither active nor a sub-item following it
            // ends the list.
            if (osd_abbreviated)
               break;
            ic = &cFontGrey;
            after_active = 0;
         }
         for (size_t l = 0; l < o.wrapped[i].size(); l++) {
            // Continuation lines are indented by the hyphen width so that they line up under the
            // first line's text.
            int indent = (l > 0) ? osd_hyphenLen : 0;
            if (!print(osd_x + indent, osd_w - indent, ic, o.wrapped[i][l]))
               return;
         }
      }
   }
}
