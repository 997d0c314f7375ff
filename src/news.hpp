// News articles of the spaceport bar.
#pragma once

void news_exit(void);
