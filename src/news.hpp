// News articles of the spaceport bar.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

void news_exit(void);
// Prepares the bar's articles for a faction's planet.
int generate_news(int faction);
// The current news text the bar's ticker shows ("" when none).
const char* news_getText(void);
// Draws and scrolls the bar's news ticker (custom widget "cstNews").
void news_render(double bx, double by, double w, double h, void* data);
// The saved game's "news" section (one "news" element, always written); 0 or -1.
int news_saveArticles(xmlTextWriterPtr writer);
// Reads the "news" elements among the saved game's root's children; 0 or -1.
int news_loadArticles(xmlNodePtr root);
