// Ordered loading and unloading of all game data, with the loading screen.
#pragma once

int load_all(void);
void unload_all(void);

void loadscreen_load(void);
void loadscreen_render(double done, const char* msg);
void loadscreen_unload(void);

// Handles the window events pending during loading: a quit request sets `quit`.
// Loaders call it before each file or entry and stop reading once `quit` is set.
void load_pollEvents(void);
