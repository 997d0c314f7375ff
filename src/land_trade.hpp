// The commodity exchange tab of the landing window.
#pragma once

// Builds the commodity exchange in a tab sub-window.
void commodity_exchange_open(unsigned int wid);
// Rebuilds the goods list, and shows the selected good.
void commodity_regenList(unsigned int wid);
void commodity_update(unsigned int wid, const char* str);
