// Window-and-widget toolkit (not built yet: no windows exist, nothing to draw).
#include "toolkit.hpp"

int toolkit_open = 0;
int dialogue_open = 0;

int toolkit_init(void) {
   return 0;
}
void toolkit_exit(void) {}
void toolkit_update(void) {}
void toolkit_render(double dt) {
   (void)dt;
}
void toolkit_reposition(void) {}

/*
 * Windows (least form: records only, nothing is drawn or routed).
 */
#include <algorithm>

static std::vector<Window*> windows;
static unsigned int window_nextId = 1;

unsigned int window_createFlags(const char* name, const char* title, double x, double y, double w,
                                double h, unsigned int flags) {
   (void)flags;
   Window* wdw = new Window;
   wdw->id = window_nextId++;
   wdw->name = name;
   wdw->title = title ? title : "";
   wdw->x = x;
   wdw->y = y;
   wdw->w = w;
   wdw->h = h;
   windows.push_back(wdw);
   toolkit_open = 1;
   return wdw->id;
}

Window* window_wget(unsigned int wid) {
   for (Window* w : windows)
      if (w->id == wid && !w->dead)
         return w;
   return nullptr;
}

int window_exists(const char* name) {
   return window_get(name) != 0;
}

unsigned int window_get(const char* name) {
   for (Window* w : windows)
      if (!w->dead && w->name == name)
         return w->id;
   return 0;
}

static Widget* window_getWidget(unsigned int wid, const char* name) {
   Window* w = window_wget(wid);
   if (w == nullptr)
      return nullptr;
   for (Widget& wgt : w->widgets)
      if (wgt.name == name)
         return &wgt;
   return nullptr;
}

Widget* window_newWidget(Window* w, const char* name) {
   if (w == nullptr)
      return nullptr;
   w->widgets.emplace_back();
   w->widgets.back().name = name;
   return &w->widgets.back();
}

void window_addInput(unsigned int wid, double x, double y, double w, double h, const char* name, int max,
                     int oneline, const glFont* font) {
   (void)oneline;
   (void)font;
   Widget* wgt = window_newWidget(window_wget(wid), name);
   if (wgt == nullptr)
      return;
   wgt->maxlen = max;
   wgt->x = x;
   wgt->y = y;
   wgt->w = w;
   wgt->h = h;
}

void window_addButtonKey(unsigned int wid, double x, double y, double w, double h, const char* name,
                         const char* display, void (*call)(unsigned int, const char*), SDL_Keycode key) {
   (void)key;
   Widget* wgt = window_newWidget(window_wget(wid), name);
   if (wgt == nullptr)
      return;
   wgt->text = display ? display : "";
   wgt->fptr = call;
   wgt->x = x;
   wgt->y = y;
   wgt->w = w;
   wgt->h = h;
}

const char* window_getInput(unsigned int wid, const char* name) {
   Widget* wgt = window_getWidget(wid, name);
   return wgt ? wgt->text.c_str() : nullptr;
}

void window_setInput(unsigned int wid, const char* name, const char* msg) {
   Widget* wgt = window_getWidget(wid, name);
   if (wgt == nullptr)
      return;
   wgt->text = msg ? msg : "";
   if (wgt->maxlen > 0 && (int)wgt->text.size() > wgt->maxlen)
      wgt->text.resize(wgt->maxlen);
}

void window_close(unsigned int wid, const char* name) {
   (void)name;
   auto it = std::find_if(windows.begin(), windows.end(), [wid](Window* w) { return w->id == wid; });
   if (it == windows.end())
      return;
   delete *it;
   windows.erase(it);
   toolkit_open = !windows.empty();
}
