// News: the date-ordered article list of the game, the news text of a bar planet,
// the scrolling ticker of the bar's "News" cell and the saved game's "news" section.
#include "news.hpp"

#include <string>
#include <vector>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "array.hpp"
#include "colour.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "opengl_render.hpp"
#include "velk.hpp"
#include "vstring.hpp"
#include "vxml.hpp"

#define NEWS_TEXT_MAX 8192 // bytes of the news text, its end included
#define NEWS_LINE_WIDTH 436 // the ticker breaks the text at this width
#define NEWS_SPEED 0.025   // ticker pixels per millisecond
#define NEWS_DATE_MAX ((vtime_t)39999999999999LL) // later dates are shown without a date line

NewsArticle* news_list = nullptr;
int next_id = 1;
char** news_lines = nullptr;
const glColour** news_restores = nullptr;
double news_pos = 0.;
uint32_t news_tick = 0;
int news_drag = 0;

static char news_text[NEWS_TEXT_MAX] = "";

// What the ticker's lines were broken from: a reset of the ticker with the same
// text, font and language keeps its lines (the bar resets it on every change of
// its characters, and breaking 8 KB of news into lines is most of its cost).
struct NewsLinesKey {
   std::string text;
   int font_id = -1, font_h = -1;
   std::string lang;
   bool operator==(const NewsLinesKey&) const = default;
};
static NewsLinesKey news_linesKey;

/*
 * The list.
 */

static void news_freeLines(void) {
   news_linesKey = NewsLinesKey();
   for (int i = 0; i < array_size(news_lines); i++)
      free(news_lines[i]);
   array_free(news_lines);
   news_lines = nullptr;
   array_free(news_restores);
   news_restores = nullptr;
}

void news_exit(void) {
   NewsArticle* a = news_list;
   while (a != nullptr) {
      NewsArticle* next = a->next;
      delete a;
      a = next;
   }
   news_list = nullptr;
   news_freeLines();
}

void news_init(void) {
   news_exit();
   news_list = new NewsArticle();
   news_lines = array_create<char*>();
   news_restores = array_create<const glColour*>();
   news_text[0] = '\0';
}

NewsArticle* new_article(const char* title, const char* desc, const char* faction, vtime_t date,
                         vtime_t date_to_rm) {
   if (news_list == nullptr)
      news_init();
   NewsArticle* a = new (std::nothrow) NewsArticle();
   if (a == nullptr)
      ERR(_("Out of Memory"));
   a->id = next_id++;
   a->title = title ? title : "";
   a->desc = desc ? desc : "";
   a->faction = faction ? faction : "";
   a->date = date;
   a->date_to_rm = date_to_rm;
   // Newest first; a new article goes before older ones and those of its date.
   // The sentinel (date 0) stays last, also behind an article of a negative date.
   NewsArticle** link = &news_list;
   if (date < news_list->date && news_list->next != nullptr) {
      NewsArticle* cur = news_list;
      while (cur->next->next != nullptr && cur->next->date > date)
         cur = cur->next;
      link = &cur->next;
   }
   a->next = *link;
   *link = a;
   return a;
}

NewsArticle* news_get(int id) {
   for (NewsArticle* a = news_list; a != nullptr && a->next != nullptr; a = a->next)
      if (a->id == id)
         return a;
   return nullptr;
}

void free_article(int id) {
   if (news_list == nullptr)
      return;
   if (news_list->id == id && news_list->next != nullptr) {
      NewsArticle* a = news_list;
      news_list = a->next;
      delete a;
      return;
   }
   if (news_list->next == nullptr) {
      WARN(_("\nLast article, do not remove"));
      return;
   }
   for (NewsArticle* prev = news_list; prev->next != nullptr && prev->next->next != nullptr; prev = prev->next)
      if (prev->next->id == id) {
         NewsArticle* a = prev->next;
         prev->next = a->next;
         delete a;
         return;
      }
   WARN(_("\nArticle to remove not found"));
}

/*
 * The news text.
 */

int generate_news(int faction) {
   if (news_list == nullptr)
      news_init();
   // 1. The faction's name: none, the player's escorts, or the faction's own.
   const char* fname = nullptr;
   if (faction == 1)
      fname = "Escort";
   else if (faction >= 0)
      fname = faction_name(faction);

   // 2. The articles of that faction and the generic ones, newest first.
   int p = 0;
   NewsArticle* a = news_list;
   while (a != nullptr && a->next != nullptr) {
      NewsArticle* next = a->next;
      if (velk_time < a->date_to_rm) {
         if (a->faction == "Generic" || (fname != nullptr && a->faction == fname)) {
            if (a->date != 0 && a->date <= NEWS_DATE_MAX) {
               char date[64];
               vtime_prettyBuf(date, sizeof(date), a->date, 1);
               p += scnprintf(news_text + p, NEWS_TEXT_MAX - p, " %s \n%s: %s#0\n\n", a->title.c_str(), date,
                              a->desc.c_str());
            } else
               p += scnprintf(news_text + p, NEWS_TEXT_MAX - p, " %s \n%s#0\n\n", a->title.c_str(),
                              a->desc.c_str());
         }
      } else
         free_article(a->id);
      if (p > NEWS_TEXT_MAX - 1 - 1)
         break;
      a = next;
   }
   news_text[p < NEWS_TEXT_MAX ? p : NEWS_TEXT_MAX - 1] = '\0';

   // 3. Nothing to tell.
   if (p == 0)
      scnprintf(news_text, NEWS_TEXT_MAX, "%s", _("\n\nSorry, no news today\n\n\n"));
   return 0;
}

const char* news_getText(void) {
   return news_text;
}

/*
 * The ticker.
 */

void news_tickerReset(double h) {
   news_pos = std::trunc(h / 3.);
   news_tick = velk_ticks();
   news_drag = 0;
   const char* lang = gettext_getLanguage();
   NewsLinesKey key{news_text, gl_defFont.id, gl_defFont.h, lang != nullptr ? lang : ""};
   if (news_lines != nullptr && news_restores != nullptr && key == news_linesKey)
      return;
   news_freeLines();
   news_lines = array_create<char*>();
   news_restores = array_create<const glColour*>();

   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, &gl_defFont, news_text, NEWS_LINE_WIDTH);
   const glColour* col = nullptr;
   while (gl_printLineIteratorNext(&iter)) {
      const int len = iter.line_end - iter.line_start;
      const char* line = news_text + iter.line_start;
      array_push_back(&news_lines, strndup(line, len));
      array_push_back(&news_restores, col);
      // The colour the next line starts with: this one's, changed by its escapes.
      for (int i = 0; i + 1 < len; i++)
         if (line[i] == '#') {
            col = gl_fontGetColour((unsigned char)line[i + 1]);
            i++;
         }
   }
   news_linesKey = std::move(key);
}

void news_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   // 1. Scroll with real time unless dragged.
   const uint32_t t = velk_ticks();
   if (!news_drag)
      news_pos += NEWS_SPEED * (double)(uint32_t)(t - news_tick);
   news_tick = t;
   if (news_pos < 0.)
      news_pos = 0.;

   // 2. The background.
   gl_renderRect(bx, by, w, h, &cBlack);

   // 3.-4. Which lines show; all gone by: start over.
   const double l = gl_defFont.h + 5.;
   const int m = (int)std::ceil(news_pos / l);
   const int v = (int)std::ceil(h / l);
   const int n = array_size(news_lines);
   if (n + v + 1 < m) {
      news_pos = 0.;
      return;
   }

   // 5. The lines, each centred, moving up as the offset grows.
   const int first = m - v > 0 ? m - v : 0;
   const int last = m + 1 < n ? m + 1 : n;
   for (int i = first; i < last; i++) {
      if (news_restores[i] != nullptr) {
         font_lastCol = news_restores[i];
         gl_printRestoreLast();
      }
      gl_printMidRaw(&gl_defFont, (int)w - 40, bx + 10., by + news_pos - l * i, &cFontWhite, news_lines[i]);
   }
}

int news_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx,
               double ry, void* data) {
   (void)wid;
   (void)rx;
   (void)data;
   const int inside = mx >= 0. && mx <= w && my >= 0. && my <= h;
   switch (event->type) {
      case SDL_MOUSEBUTTONDOWN:
         if (!inside)
            return 0;
         news_drag = 1;
         return 1;
      case SDL_MOUSEBUTTONUP:
         news_drag = 0;
         return 0;
      case SDL_MOUSEMOTION:
         if (news_drag)
            news_pos -= ry;
         return 0;
      case SDL_MOUSEWHEEL:
         if (!inside)
            return 0;
         if (event->wheel.y > 0)
            news_pos -= h / 3.;
         else if (event->wheel.y < 0)
            news_pos += h / 3.;
         return 1;
      default:
         return 0;
   }
}

/*
 * The saved game.
 */

// A text as saved: the backslash and byte 27 as a backslash and three digits, so
// that a literal "\027" in a title comes back as written.
static std::string news_clean(const std::string& s) {
   std::string out;
   out.reserve(s.size());
   for (char c : s) {
      if (c == 27 || c == '\\') {
         char buf[8];
         snprintf(buf, sizeof(buf), "\\%.3d", (int)(unsigned char)c);
         out += buf;
      } else
         out += c;
   }
   // Other bytes XML cannot carry would make the whole saved game unreadable.
   return vxml_cleanString(out.data(), out.size());
}

std::string get_fromclean(const char* text) {
   std::string out;
   if (text == nullptr)
      return out;
   for (const char* p = text; *p != '\0'; p++) {
      if (p[0] == '\\' && p[1] == '0' && p[2] == '2' && p[3] == '7') {
         out += (char)27;
         p += 3;
      } else if (p[0] == '\\' && p[1] == '0' && p[2] == '9' && p[3] == '2') {
         out += '\\';
         p += 3;
      } else
         out += *p;
   }
   return out;
}

int news_saveArticles(xmlTextWriterPtr writer) {
   char buf[32];
   if (xmlTextWriterStartElement(writer, BAD_CAST "news") < 0)
      return -1;
   for (NewsArticle* a = news_list; a != nullptr && a->next != nullptr; a = a->next) {
      if (xmlTextWriterStartElement(writer, BAD_CAST "article") < 0)
         return -1;
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "title", BAD_CAST news_clean(a->title).c_str()) < 0 ||
          xmlTextWriterWriteAttribute(writer, BAD_CAST "desc", BAD_CAST news_clean(a->desc).c_str()) < 0 ||
          xmlTextWriterWriteAttribute(writer, BAD_CAST "faction",
                                      BAD_CAST vxml_cleanString(a->faction.data(), a->faction.size()).c_str()) < 0)
         return -1;
      snprintf(buf, sizeof(buf), "%lli", (long long)a->date);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "date", BAD_CAST buf) < 0)
         return -1;
      snprintf(buf, sizeof(buf), "%lli", (long long)a->date_to_rm);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "date_to_rm", BAD_CAST buf) < 0)
         return -1;
      snprintf(buf, sizeof(buf), "%i", a->id);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "id", BAD_CAST buf) < 0)
         return -1;
      if (!a->tag.empty() &&
          xmlTextWriterWriteAttribute(writer, BAD_CAST "tag",
                                      BAD_CAST vxml_cleanString(a->tag.data(), a->tag.size()).c_str()) < 0)
         return -1;
      if (xmlTextWriterEndElement(writer) < 0)
         return -1;
   }
   if (xmlTextWriterEndElement(writer) < 0)
      return -1;
   return 0;
}

// The largest id read so far, plus one.
static int news_largestId = 1;

void news_parseArticle(xmlNodePtr parent) {
   static const char* const attrs[] = {"title", "desc", "faction", "date", "date_to_rm", "id"};
   // The file is newest first and a new article goes before those of its date:
   // read from the last, so that articles of one date keep their saved order.
   std::vector<xmlNodePtr> nodes;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next)
      if (node->type == XML_ELEMENT_NODE && xml_isNode(node, "article"))
         nodes.push_back(node);
   for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      xmlNodePtr node = *it;
      XmlStr v[6];
      int ok = 1;
      for (int i = 0; i < 6 && ok; i++) {
         v[i].p = xmlGetProp(node, BAD_CAST attrs[i]);
         if (v[i].get() == nullptr) {
            WARN_IN("news_parseArticle", _("Event is missing '%s', skipping."), attrs[i]);
            ok = 0;
         }
      }
      if (!ok)
         continue;
      const vtime_t date = strtoll((const char*)v[3].get(), nullptr, 10);
      const vtime_t date_to_rm = strtoll((const char*)v[4].get(), nullptr, 10);
      const int id = atoi((const char*)v[5].get());
      // The article keeps its saved id.
      next_id = id;
      if (id >= news_largestId)
         news_largestId = id + 1;
      NewsArticle* a = new_article(get_fromclean((const char*)v[0].get()).c_str(),
                                   get_fromclean((const char*)v[1].get()).c_str(), (const char*)v[2].get(), date,
                                   date_to_rm);
      XmlStr tag = xml_getProp(node, "tag");
      if (tag.get() != nullptr)
         a->tag = (const char*)tag.get();
   }
}

int news_loadArticles(xmlNodePtr root) {
   news_tick = 0;
   news_largestId = 1;
   news_init();
   for (xmlNodePtr node = root != nullptr ? root->children : nullptr; node != nullptr; node = node->next)
      if (node->type == XML_ELEMENT_NODE && xml_isNode(node, "news"))
         news_parseArticle(node);
   next_id = news_largestId;
   return 0;
}
