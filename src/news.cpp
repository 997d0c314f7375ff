// News (not built yet: no articles; the bar's ticker draws nothing).
#include "news.hpp"

void news_exit(void) {}
int generate_news(int faction) {
   (void)faction;
   return 0;
}
const char* news_getText(void) {
   return "";
}
void news_render(double bx, double by, double w, double h, void* data) {
   (void)bx;
   (void)by;
   (void)w;
   (void)h;
   (void)data;
}
int news_saveArticles(xmlTextWriterPtr writer) {
   (void)writer;
   return 0;
}
int news_loadArticles(xmlNodePtr root) {
   (void)root;
   return 0;
}
