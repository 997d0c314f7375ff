// News (not built yet: there are no articles to free).
#include "news.hpp"

void news_exit(void) {}
