// The ship computer (information window).
#pragma once

// Opens the ship computer on a tab, or closes it when it is the top window.
void menu_info(int window);
