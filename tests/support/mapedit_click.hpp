// A left click on a system of the map-outfit editor's map, through its mouse
// callback at the system's place in the widget; what the press returned (1 when
// the editor took it), or -1 when no system has that name.
#pragma once
#include <SDL.h>

#include "mapedit.hpp"
#include "space.hpp"
#include "toolkit.hpp"

inline int mapedit_clickSystem(const char* name) {
   StarSystem* s = system_get(name);
   if (s == nullptr)
      return -1;
   int iw = 0, ih = 0;
   window_dimWidget(mapedit_window(), "cstSysEdit", &iw, &ih);
   double xp, yp;
   mapedit_getPos(&xp, &yp);
   double mx = mapedit_getZoom() * s->pos.x - xp + iw / 2.;
   double my = mapedit_getZoom() * s->pos.y - yp + ih / 2.;
   SDL_Event e{};
   e.type = SDL_MOUSEBUTTONDOWN;
   e.button.button = SDL_BUTTON_LEFT;
   int taken = mapedit_mouse(mapedit_window(), &e, mx, my, iw, ih, 0., 0., nullptr);
   e.type = SDL_MOUSEBUTTONUP;
   mapedit_mouse(mapedit_window(), &e, mx, my, iw, ih, 0., 0., nullptr);
   return taken;
}
