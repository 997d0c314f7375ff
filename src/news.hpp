// News articles of the spaceport bar.
#pragma once

void news_exit(void);
// Prepares the bar's articles for a faction's planet.
int generate_news(int faction);
// The current news text the bar's ticker shows ("" when none).
const char* news_getText(void);
// Draws and scrolls the bar's news ticker (custom widget "cstNews").
void news_render(double bx, double by, double w, double h, void* data);
