// Drawing pilots: the ship (model parts or the sprite sheet blended with its
// engine glow, faded while landing or taking off) with the trails that lie on
// top of it, the hail icon and the overhead message; and feeding the engine
// trails, which the effects module keeps and draws.
#include "pilot.hpp"

#include <algorithm>
#include <cmath>

#include "array.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "font.hpp"
#include "gui.hpp"
#include "object.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "spfx.hpp"

// Whether an emitter of the ship class has a trail in this system: a style meant
// for nebulae only shows where there is one. Creating, sampling and drawing all
// apply it, so the n-th kept emitter feeds the n-th trail.
static int pilot_trailKept(const ShipTrail* e) {
   if (e->trail_spec == nullptr)
      return 0;
   return !e->trail_spec->nebula || (cur_system != nullptr && cur_system->nebula_density > 0.);
}

// Size factor of a pilot that lands (shrinking to nothing) or takes off (growing).
static double pilot_renderScale(const Pilot* p) {
   if (pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_HIDE))
      return 1.;
   // A zero delay means the animation is already over.
   if (pilot_isFlag(p, PILOT_LANDING))
      return (p->landing_delay > 0.) ? std::clamp(p->ptimer / p->landing_delay, 0., 1.) : 0.;
   if (pilot_isFlag(p, PILOT_TAKINGOFF)) {
      if (p->landing_delay <= 0.)
         return 1.;
      double b = p->ptimer / p->landing_delay;
      if (b > 1.)
         return 0.;
      if (b < 0.)
         return 1.;
      return 1. - b;
   }
   return 1.;
}

void pilot_render(Pilot* p, double dt) {
   (void)dt;
   if (pilot_isFlag(p, PILOT_NORENDER))
      return;
   const Ship* s = p->ship;
   double a = pilot_renderScale(p);

   if (s->model != nullptr) {
      object_renderSolidPart(s->model, &p->solid, "body", 1.f, s->model_scale * a);
      object_renderSolidPart(s->model, &p->solid, "engine", (float)p->engine_glow, s->model_scale * a);
   } else
      gl_blitSpriteInterpolateScale(s->gfx_space, s->gfx_engine, 1. - p->engine_glow, p->solid.pos.x,
                                    p->solid.pos.y, a, a, p->tsx, p->tsy, nullptr);

   // Trails behind the ship were drawn by the trail layer before the ships.
   for (int i = 0; i < array_size(p->trails); i++)
      if (p->trails[i]->ontop)
         spfx_trail_draw(p->trails[i]);
}

void pilot_renderOverlay(Pilot* p, double dt) {
   if (pilot_isFlag(p, PILOT_NORENDER))
      return;
   const glTexture* sprite = p->ship->gfx_space;
   double ship_w = (sprite != nullptr) ? sprite->cell_w : 0.;
   double ship_h = (sprite != nullptr) ? sprite->cell_h : 0.;

   if (pilot_isFlag(p, PILOT_HAILING) && gui_ico_hail != nullptr) {
      const glTexture* ico = gui_ico_hail;
      int cols = std::max(1, (int)ico->sx);
      int cells = std::max(1, cols * (int)ico->sy);
      p->htimer -= dt;
      if (p->htimer < 0.) {
         p->htimer = 0.1;
         p->hail_pos = (p->hail_pos + 1) % cells;
      }
      gl_blitSprite(ico, p->solid.pos.x + 0.25 * ico->cell_w + 0.4 * ship_w,
                    p->solid.pos.y + 0.25 * ico->cell_h + 0.4 * ship_h, p->hail_pos % cols, p->hail_pos / cols,
                    nullptr);
   }

   if (!p->comm_msg.empty()) {
      p->comm_msgTimer -= dt;
      if (p->comm_msgTimer < 0.) {
         p->comm_msg.clear();
         return;
      }
      double x = (p->solid.pos.x - camera_X) * camera_Z - p->comm_msgWidth / 2. + gl_screen.w / 2. + gui_xoff;
      double y = (p->solid.pos.y - camera_Y) * camera_Z + 0.4 * ship_h + gl_screen.h / 2. + gui_yoff;
      gl_renderRect(x - 2., y - 2., p->comm_msgWidth + 4., gl_defFont.h + 4., &cTransBack);
      glColour c = cWhite;
      c.a = (p->comm_msgTimer < 5.) ? (float)(p->comm_msgTimer * 0.2) : 1.f;
      gl_printRaw(nullptr, x, y, &c, -1., p->comm_msg.c_str());
   }
}

void pilot_sample_trails(Pilot* p, int none) {
   int mode;
   if (none)
      mode = MODE_NONE;
   else if (pilot_isFlag(p, PILOT_HYPERSPACE) || pilot_isFlag(p, PILOT_HYPERSPACE_END))
      mode = MODE_JUMPING;
   else if (pilot_isFlag(p, PILOT_AFTERBURNER))
      mode = MODE_AFTERBURN;
   else if (p->engine_glow > 0.)
      mode = MODE_GLOW;
   else
      mode = MODE_IDLE;

   const Solid* so = &p->solid;
   double c = cos(so->dir), s = sin(so->dir);
   int n = 0;
   for (int i = 0; i < array_size(p->ship->trails); i++) {
      const ShipTrail* e = &p->ship->trails[i];
      if (!pilot_trailKept(e))
         continue;
      if (n >= array_size(p->trails))
         break;
      Trail* t = p->trails[n++];

      // On top when the ship faces up the screen (its far side towards the
      // viewer) and the trail's newest point lies behind it: the ribbon then
      // runs over the hull rather than from under it.
      if (e->always_over)
         t->ontop = 1;
      else if (!e->always_under && s > 0. && spfx_trail_size(t) > 0) {
         const TrailPoint& pt = spfx_trail_point(t, spfx_trail_size(t) - 1);
         t->ontop = ((pt.x - so->pos.x) * c + (pt.y - so->pos.y) * s < 0.);
      } else
         t->ontop = 0;

      double x = so->pos.x + e->x * c - e->y * s;
      double y = so->pos.y + (e->x * s + e->y * c + e->h) * M_SQRT1_2;
      // A mode the style gives no width draws nothing, so it adds no points
      // (and, unlike a break, leaves the trail joined).
      if (mode != MODE_NONE && !(t->spec->style[mode].scale > 0.f))
         continue;
      spfx_trail_sample(t, (float)x, (float)y, mode);
   }
}

void pilots_render(double dt) {
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (!pilot_isFlag(p, PILOT_HIDE) && p->render != nullptr)
         p->render(p, dt);
   }
}

void pilots_renderOverlay(double dt) {
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (!pilot_isFlag(p, PILOT_HIDE) && p->render_overlay != nullptr)
         p->render_overlay(p, dt);
   }
}
