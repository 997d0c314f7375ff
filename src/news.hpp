// News: the articles scripts publish for a faction or for everybody, kept newest
// first for the whole game and saved with it; the text of a bar planet's news and
// the scrolling ticker of the bar's "News" cell.
#pragma once

#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vtime.hpp"

union SDL_Event;
struct glColour;

// One article. The list ends with a sentinel whose next is none (never shown,
// saved or handed to scripts).
struct NewsArticle {
   int id = 0;
   std::string title;
   std::string desc;    // the article's text
   std::string faction; // internal faction name, or "Generic" for every planet
   std::string tag;     // a script's label; empty: none
   vtime_t date = 0;    // publication date; 0: none
   vtime_t date_to_rm = 0; // dropped at the first news generation at or after it
   NewsArticle* next = nullptr;
};

// Removal date of an article published without one.
#define NEWS_FOREVER ((vtime_t)50000000000000LL)

extern NewsArticle* news_list; // head, newest first; none before the first news_init
extern int next_id;            // the id of the next article
// The ticker: the news text broken into lines, the colour in force at each line's
// start (none: the default), the scroll offset in pixels, the millisecond clock of
// the last update and whether the mouse is dragging it.
extern char** news_lines;
extern const glColour** news_restores;
extern double news_pos;
extern uint32_t news_tick;
extern int news_drag;

// Frees every article and the ticker, then starts an empty list (new or loaded game).
void news_init(void);
// Frees every article, the sentinel included, and the ticker (also at exit).
void news_exit(void);
// A new article linked by date (before older ones and those of the same date) with
// the next id; no tag.
NewsArticle* new_article(const char* title, const char* desc, const char* faction, vtime_t date,
                         vtime_t date_to_rm);
// Unlinks and frees the article of that id (the last one stays, with a warning).
void free_article(int id);
// The article of that id, none for an unknown id (the sentinel is never found).
NewsArticle* news_get(int id);
// Rewrites the news text for a planet of that faction (negative: none): its
// faction's and the generic articles, dropping the expired ones. 0.
int generate_news(int faction);
// The current news text.
const char* news_getText(void);
// Starts the ticker over for a widget of height h: the text broken into lines at
// the ticker's width, the first line a third of the way up.
void news_tickerReset(double h);
// The drawing and mouse slots of the bar's custom widget "cstNews".
void news_render(double bx, double by, double w, double h, void* data);
int news_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx,
               double ry, void* data);
// A saved text with each escape of the backslash and of byte 27 turned back.
std::string get_fromclean(const char* text);
// The saved game's "news" section (one "news" element, always written); 0, or -1
// when the writer failed.
int news_saveArticles(xmlTextWriterPtr writer);
// Replaces the articles by those of the "news" elements among the saved game's
// root's children. 0.
int news_loadArticles(xmlNodePtr root);
// Reads the "article" elements among the children of one "news" element.
void news_parseArticle(xmlNodePtr parent);
