// The overlay map of the current system: its scale, the size of each object's
// indicator, where each label goes (a first side by least overlap, then a few
// passes of pushing labels apart), the script markers, and its drawing.
#include "map_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "array.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "input.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "shaders.hpp"

// ovr_markers is an array that stays nullptr until the first marker is added; mrk_idgen is not
// reset when the markers are freed, so ids keep rising across systems. ovr_open is only ever 0 or
// 1, because ovr_setOpen normalises it.
OverlayMarker* ovr_markers = nullptr;
unsigned int mrk_idgen = 0;
int ovr_open = 0;
// ovr_res is the scale from the last ovr_refresh. Until a layout runs it matches the empty
// system's 50 units per pixel, so drawing before any refresh still has a finite, nonzero divisor.
double ovr_res = 50.;
// Set by each ovr_layout call. It is 0 when there were no items; otherwise it counts the
// relaxation passes that ran, from 1 to OVR_MAX_PASSES.
int ovr_relaxPasses = 0;

#define OVR_EMPTY_RES 50.   // the scale of a system with nothing labelled
#define OVR_MARKER_RADIUS 15.
#define OVR_MIN_RADIUS 4.f
#define OVR_MARGIN 5.f
#define OVR_MAX_PASSES 15
// Taken off the shrink ratio so that a shrunken pair ends slightly apart instead of exactly
// touching. Exactly touching would give a ratio of 1 only up to rounding.
#define OVR_EPS 1.1920929e-7

void ovr_mrkFree(void) {
   // Resetting to nullptr lets the next marker start a fresh array; array_size on nullptr then
   // reads as no markers.
   array_free(ovr_markers);
   ovr_markers = nullptr;
}

// The overlay map holds the cursor while it is shown.
void ovr_setOpen(int open) {
   // Any nonzero request counts as 1, so calling with 2 while open does nothing instead of
   // toggling the cursor again.
   open = (open != 0);
   if (open == ovr_open)
      return;
   ovr_open = open;
   if (open)
      input_mouseShow();
   else
      input_mouseHide();
}

int ovr_jumpLabel(const JumpPoint* jp, char* buf, int size) {
   // The buffer is cleared before any refusal, so callers always get an empty label for a jump
   // without one. With size 0 nothing is written at all.
   if (size > 0)
      buf[0] = '\0';
   if (!jp_isFlag(jp, JP_KNOWN) || jp_isFlag(jp, JP_EXITONLY))
      return 0;
   const char* dest = _("Unknown");
   // A destination is named only when it is known or marked. Hidden jumps get a "* " prefix, e.g.
   // "* Alpha" versus "Alpha".
   if (jp->target != nullptr && (sys_isKnown(jp->target) || sys_isFlag(jp->target, SYSTEM_MARKED)))
      dest = _(jp->target->name.c_str());
   snprintf(buf, size, "%s%s", jp_isFlag(jp, JP_HIDDEN) ? "* " : "", dest);
   return 1;
}

namespace {

// Screen-space rectangle in overlay pixels, relative to the overlay centre; it is used both for
// indicators and for padded label boxes.
struct Box {
   float x0, y0, x1, y1; // left, bottom, right, top
   float cx() const { return (x0 + x1) / 2.f; }
   float cy() const { return (y0 + y1) / 2.f; }
};

// Overlap in the sense of the layout: with the 5-pixel margin on both sides.
bool overlapV(const Box& a, const Box& b) {
   // True only when the vertical ranges overlap by at least the margin. For example, [0,10]
   // against [8,20] fails because 10 < 13. A vertical overlap is what makes a horizontal push
   // apply.
   return !(a.y1 < b.y0 + OVR_MARGIN) && !(a.y0 + OVR_MARGIN > b.y1);
}
bool overlapH(const Box& a, const Box& b) {
   return !(a.x1 < b.x0 + OVR_MARGIN) && !(a.x0 + OVR_MARGIN > b.x1);
}
float overlapX(const Box& a, const Box& b) {
   // Penetration depth along x, measured from whichever side a lies on; it is negative when apart.
   // For a=[0,10] and b=[6,20], a's centre 5 < 13 gives 10 - 6 = 4.
   return (a.cx() < b.cx()) ? a.x1 - b.x0 : b.x1 - a.x0;
}
float overlapY(const Box& a, const Box& b) {
   return (a.cy() < b.cy()) ? a.y1 - b.y0 : b.y1 - a.y0;
}

} // namespace

double ovr_layout(OverlayItem* items, int n, double X, double Y, double aw, double ah, double fonth) {
   // Steps run in order: scale, indicator radii, shrinking crowded radii, first label side,
   // relaxation, output. Each later step reads the radii and offsets the earlier ones fixed.
   ovr_relaxPasses = 0;
   if (n <= 0)
      return OVR_EMPTY_RES;
   // Bounds are refused unless they leave the area some room, but a screen
   // smaller than its margins or items all at one point would give no scale:
   // take the empty system's then.
   double res = 0.;
   // X and Y are half-extents, so 2.4× leaves a fifth of each half-width spare. For example,
   // X=10000 over aw=1000 gives 10, and Y=5000 over ah=800 gives 6.25, so res = 24 units per
   // pixel.
   if (aw > 0. && ah > 0.)
      res = 2.4 * std::max(X / aw, Y / ah);
   // This catches zero extents (all items at the origin), zero or negative areas, and NaN or
   // infinity from tiny areas.
   if (!(res > 0.) || !std::isfinite(res))
      res = OVR_EMPTY_RES;

   std::vector<float> r(n);
   std::vector<float> cx(n), cy(n);
   for (int i = 0; i < n; i++) {
      OverlayItem& it = items[i];
      cx[i] = (float)(it.x / res);
      cy[i] = (float)(it.y / res);
      // q is the object's radius in pixels. Jumps get at least 5 px and planets at least 7.5 px,
      // plus 2 px once larger. For example, a planet of radius 200 at res 24 has q≈8.33, giving
      // r≈10.33. Markers keep a fixed 15 px.
      double q = it.radius / res;
      if (it.kind == OVR_JUMP)
         r[i] = (float)((q > 3.) ? q + 2. : 5.);
      else if (it.kind == OVR_PLANET)
         r[i] = (float)((q > 5.5) ? q + 2. : 7.5);
      else
         r[i] = (float)OVR_MARKER_RADIUS;
   }

   // Crowded indicators shrink together until they no longer overlap.
   struct Pair {
      int i, j;
      double d;
   };
   std::vector<Pair> pairs;
   for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) {
         // Markers take no part in shrinking, so their 15 px radius is never reduced. Only jump
         // and planet discs that touch go into pairs, with d already in pixels.
         if (items[i].kind == OVR_MARKER || items[j].kind == OVR_MARKER)
            continue;
         double d = std::hypot(items[i].x - items[j].x, items[i].y - items[j].y) / res;
         if (d < r[i] + r[j])
            pairs.push_back({i, j, d});
      }
   // Each pass settles at least the most crowded pair; the bound only guards
   // against rounding keeping one alive.
   std::vector<char> mark(n);
   // Each pass drops the pairs that are already clear and finds s, the largest remaining ratio
   // d/(ri+rj). It then scales every indicator in any crowded pair by s. The pair owning that
   // largest ratio comes clear. For example, radii 10+10 with d=15 gives s≈0.75, so both become
   // ≈7.5 and the pair is removed next pass. An item in several pairs is scaled once per pass.
   for (size_t guard = 0; !pairs.empty() && guard <= 4 * pairs.size() + 16; guard++) {
      std::fill(mark.begin(), mark.end(), 0);
      double s = 0.;
      for (size_t k = 0; k < pairs.size();) {
         const Pair& p = pairs[k];
         double sum = (double)r[p.i] + r[p.j];
         double q = (sum > 0.) ? p.d / sum : 1.;
         if (q >= 1.) {
            pairs.erase(pairs.begin() + k);
            continue;
         }
         mark[p.i] = mark[p.j] = 1;
         s = std::max(s, q - OVR_EPS);
         k++;
      }
      for (int i = 0; i < n; i++)
         if (mark[i])
            r[i] = (float)(r[i] * s);
      // s reaches 0 only when every remaining pair has d below the epsilon, i.e. coincident
      // objects. Their radii are already 0, so further passes could not help.
      if (s <= 0.)
         break;
   }
   // Floors the radii, including the zeros left by coincident objects, at 4 px so every indicator
   // stays visible.
   for (int i = 0; i < n; i++)
      r[i] = std::max(r[i], OVR_MIN_RADIUS);

   const float h = (float)fonth;
   auto indBox = [&](int k) { return Box{cx[k] - r[k], cy[k] - r[k], cx[k] + r[k], cy[k] + r[k]}; };
   // The label's lower-left text corner is offset (ox, oy) from the indicator centre. The box is
   // grown by the margin on all sides, so it is text_width+10 by h+10.
   auto txtBox = [&](int k, float ox, float oy) {
      float x0 = cx[k] + ox - OVR_MARGIN, y0 = cy[k] + oy - OVR_MARGIN;
      return Box{x0, y0, x0 + items[k].text_width + 2 * OVR_MARGIN, y0 + h + 2 * OVR_MARGIN};
   };

   // First side: the candidate overlapping the indicators least.
   std::vector<float> ox(n), oy(n);
   for (int i = 0; i < n; i++) {
      float tw = items[i].text_width;
      // The candidates are right, left, above and below, in that order. Each places the padded box
      // 0.1 px beyond the indicator edge. Right and left are centred vertically on the indicator.
      const float cand[4][2] = {{r[i] + 5.1f, -h / 2.f},
                                {-r[i] - 0.1f - (tw + 10.f), -h / 2.f},
                                {-tw / 2.f, r[i] + 5.1f},
                                {-tw / 2.f, -r[i] - 0.1f - (h + 10.f)}};
      float best = INFINITY;
      for (const auto& c : cand) {
         Box t = txtBox(i, c[0], c[1]);
         // The penalty sums the penetration of the label box into every indicator, its own
         // included. The first candidate wins ties, and a zero penalty stops the search early.
         float pen = 0.f;
         for (int j = 0; j < n; j++) {
            Box b = indBox(j);
            if (overlapV(t, b))
               pen += std::max(0.f, overlapX(t, b));
            if (overlapH(t, b))
               pen += std::max(0.f, overlapY(t, b));
         }
         if (pen < best) {
            best = pen;
            ox[i] = c[0];
            oy[i] = c[1];
         }
         if (pen == 0.f)
            break;
      }
   }

   // Relaxation: labels pushed off the indicators and each other.
   std::vector<float> f(4 * (size_t)n * n, 0.f); // per (i, j): ind x, ind y, txt x, txt y
   std::vector<float> corx(n, 0.f), cory(n, 0.f), nx(n), ny(n);
   // An overlap keeps building on the previous pass's force: a label lying left or below is pushed
   // ever more negative, otherwise ever more positive. Once the overlap ends, the stored force
   // drops to 0. Persistent overlaps therefore get a growing push.
   auto force = [](bool overlap, bool before, float prev, float a, float b) {
      if (!overlap)
         return 0.f;
      return before ? std::min(0.f, prev - a) : std::max(0.f, prev + b);
   };
   // Each label sees the indicators and every other label at last pass's corrections. Corrections
   // replace rather than accumulate, since nx and ny are recomputed from the stored forces.
   for (int pass = 0; pass < OVR_MAX_PASSES; pass++) {
      ovr_relaxPasses = pass + 1;
      float maxchange = 0.f;
      for (int i = 0; i < n; i++) {
         Box t = txtBox(i, ox[i] + corx[i], oy[i] + cory[i]);
         float sx = 0.f, sy = 0.f;
         for (int j = 0; j < n; j++) {
            float* fij = &f[4 * ((size_t)i * n + j)];
            for (int kind = 0; kind < 2; kind++) {
               if (kind == 1 && j == i)
                  continue;
               Box b = (kind == 0) ? indBox(j) : txtBox(j, ox[j] + corx[j], oy[j] + cory[j]);
               float& fx = fij[2 * kind];
               float& fy = fij[2 * kind + 1];
               fx = force(overlapV(t, b), t.cx() < b.cx(), fx, t.x1 - b.x0, b.x1 - t.x0);
               fy = force(overlapH(t, b), t.cy() < b.cy(), fy, t.y1 - b.y0, b.y1 - t.y0);
               sx += fx;
               sy += fy;
            }
         }
         // Vertical pushes weigh three times the horizontal ones. The stored forces, not these
         // factors, carry the growth across passes.
         nx[i] = 0.015f * sx;
         ny[i] = 0.045f * sy;
         maxchange = std::max(maxchange, std::fabs(nx[i] - corx[i]) + std::fabs(ny[i] - cory[i]));
      }
      // Swapping publishes the new corrections only after every label has been computed, so the
      // order of i does not bias the result.
      corx.swap(nx);
      cory.swap(ny);
      // Stops once no label moved more than 1.3 px in x plus y combined. OVR_MAX_PASSES caps the
      // run otherwise.
      if (maxchange <= 1.3f)
         break;
   }

   // Items without an out pointer still took part in the layout as obstacles but receive nothing.
   for (int i = 0; i < n; i++) {
      OverlayLabelPos* o = items[i].out;
      if (o == nullptr)
         continue;
      o->radius = r[i];
      o->text_x = ox[i] + corx[i];
      o->text_y = oy[i] + cory[i];
      o->text_width = items[i].text_width;
      o->skip = 0;
   }
   return res;
}

void ovr_refresh(void) {
   if (!ovr_open || cur_system == nullptr)
      return;
   StarSystem* sys = cur_system;
   std::vector<OverlayItem> items;
   double X = 0., Y = 0.;
   // Extents cover every jump, planet and marker, unlabelled ones included, so the scale fits the
   // whole system, not just what gets a label.
   auto extend = [&](double x, double y) {
      X = std::max(X, std::fabs(x));
      Y = std::max(Y, std::fabs(y));
   };
   char buf[256];
   // A jump's radius is half the jump graphic's cell width, or 32 units when the graphic is not
   // loaded.
   double jr = (jumppoint_gfx != nullptr) ? jumppoint_gfx->cell_w / 2. : 32.;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      JumpPoint* jp = &sys->jumps[i];
      extend(jp->pos.x, jp->pos.y);
      // Every object's label is reset to skipped first, so objects that get no item show no stale
      // position from an earlier system or layout.
      jp->overlay_label = OverlayLabelPos{};
      jp->overlay_label.skip = 1;
      if (!ovr_jumpLabel(jp, buf, sizeof(buf)))
         continue;
      OverlayItem it;
      it.kind = OVR_JUMP;
      it.x = jp->pos.x, it.y = jp->pos.y;
      it.radius = jr;
      it.text_width = (float)gl_printWidthRaw(&gl_smallFont, buf);
      it.out = &jp->overlay_label;
      items.push_back(it);
   }
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      extend(p->pos.x, p->pos.y);
      p->overlay_label = OverlayLabelPos{};
      p->overlay_label.skip = 1;
      if (!p->real || !planet_isKnown(p))
         continue;
      snprintf(buf, sizeof(buf), "%s%s", planet_getSymbol(p), _(p->name.c_str()));
      OverlayItem it;
      it.kind = OVR_PLANET;
      it.x = p->pos.x, it.y = p->pos.y;
      // The planet's radius is halved before scaling, so the disc is drawn at half the planet's
      // stored size.
      it.radius = p->radius / 2.;
      it.text_width = (float)gl_printWidthRaw(&gl_smallFont, buf);
      it.out = &p->overlay_label;
      items.push_back(it);
   }
   for (int i = 0; i < array_size(ovr_markers); i++) {
      OverlayMarker* m = &ovr_markers[i];
      extend(m->x, m->y);
      // Text-less markers keep the 15 px radius and stay skipped; they still extend the bounds
      // above.
      m->label = OverlayLabelPos{};
      m->label.radius = (float)OVR_MARKER_RADIUS;
      m->label.skip = 1;
      if (m->text.empty())
         continue;
      OverlayItem it;
      it.kind = OVR_MARKER;
      it.x = m->x, it.y = m->y;
      it.radius = OVR_MARKER_RADIUS;
      it.text_width = (float)gl_printWidthRaw(&gl_smallFont, m->text.c_str());
      it.out = &m->label;
      items.push_back(it);
   }
   const MapOverlayBounds& b = map_overlay;
   // The usable area is the screen minus the overlay bounds; the same area is used when drawing.
   double aw = gl_screen.w - b.left - b.right, ah = gl_screen.h - b.top - b.bottom;
   ovr_res = ovr_layout(items.data(), (int)items.size(), X, Y, aw, ah, gl_smallFont.h);
}

/*
 * Drawing.
 */

static void ovr_centre(double* x, double* y) {
   // The galaxy origin is drawn at the centre of the overlay area; every overlay position is
   // offset from this point.
   const MapOverlayBounds& b = map_overlay;
   *x = b.left + (gl_screen.w - b.left - b.right) / 2.;
   *y = b.bottom + (gl_screen.h - b.top - b.bottom) / 2.;
}

static void ovr_renderMarkers(void) {
   double ox, oy;
   ovr_centre(&ox, &oy);
   for (int i = 0; i < array_size(ovr_markers); i++) {
      const OverlayMarker* m = &ovr_markers[i];
      // Galaxy coordinates map to pixels by dividing by ovr_res and offsetting from the overlay
      // centre. The label offset is then added to that point.
      double x = ox + m->x / ovr_res, y = oy + m->y / ovr_res;
      double r = 13.;
      gl_renderShader(x, y, r, r, M_PI_4, &shaders.pilotmarker, &cRadar_hilight, 1);
      if (!m->label.skip && !m->text.empty())
         gl_printRaw(&gl_smallFont, x + m->label.text_x, y + m->label.text_y, &cRadar_hilight, 1.,
                     m->text.c_str());
   }
}

static void ovr_renderAsteroids(void) {
   const Pilot* pp = player.p;
   double ox, oy;
   ovr_centre(&ox, &oy);
   // Only asteroids within the player's radar range, scaled by the system's radar modifier, are
   // drawn. This is compared squared to avoid a square root per asteroid.
   double range = pp->rdr_range * cur_system->rdr_range_mod;
   for (int f = 0; f < array_size(cur_system->asteroid_fields); f++) {
      const AsteroidAnchor* field = &cur_system->asteroid_fields[f];
      for (int i = 0; i < field->count; i++) {
         const Asteroid* a = &field->asteroids[i];
         if (a->state == ASTEROID_XX)
            continue;
         double dx = a->pos.x - pp->solid.pos.x, dy = a->pos.y - pp->solid.pos.y;
         if (dx * dx + dy * dy > range * range)
            continue;
         // The asteroid the player has targeted is drawn white and the rest grey.
         int is_target = (pp->nav_anchor == f && pp->nav_asteroid == i);
         double x = ox + a->pos.x / ovr_res, y = oy + a->pos.y / ovr_res;
         gl_renderShader(x, y, 2.5, 2.5, 0., &shaders.asteroidmarker, is_target ? &cWhite : &cGrey70, 1);
      }
   }
}

void ovr_render(double dt) {
   (void)dt;
   Pilot* pp = player.p;
   // Markers are sized by the ship class: without one there is no game to show.
   if (!ovr_open || pp == nullptr || pp->ship == nullptr || cur_system == nullptr)
      return;
   const MapOverlayBounds& b = map_overlay;
   double w = gl_screen.w - b.left - b.right, h = gl_screen.h - b.top - b.bottom;
   if (w <= 0. || h <= 0.)
      return;
   glClear(GL_DEPTH_BUFFER_BIT);
   // A black fill at the configured opacity, with a border at twice that opacity capped at 1. Both
   // are skipped when the opacity is 0.
   if (conf.map_overlay_opacity > 0.) {
      glColour c = cBlack;
      c.a = conf.map_overlay_opacity;
      gl_renderRect(b.left, b.bottom, w, h, &c);
      c.a = std::min(1., 2. * conf.map_overlay_opacity);
      gl_renderRectEmpty(b.left, b.bottom, w, h, &c);
   }
   double res = ovr_res;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real)
         gui_renderPlanetHilight(i, RADAR_RECT, w, h, res, 1);
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_stack[i] != pp)
         gui_renderPilotHilight(pilot_stack[i], RADAR_RECT, w, h, res, 1);
   // The player's hyperspace target jump is skipped here and drawn after the rest, so it sits on
   // top. The same ordering is used for the navigation planet and the targeted pilot below.
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      if (i != pp->nav_hyperspace && !jp_isFlag(&cur_system->jumps[i], JP_EXITONLY))
         gui_renderJumpPoint(i, RADAR_RECT, w, h, res, 1);
   // The target index is checked against the jump array, since it can be negative when no jump is
   // chosen.
   if (pp->nav_hyperspace >= 0 && pp->nav_hyperspace < array_size(cur_system->jumps))
      gui_renderJumpPoint(pp->nav_hyperspace, RADAR_RECT, w, h, res, 1);
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real && i != pp->nav_planet)
         gui_renderPlanet(i, RADAR_RECT, w, h, res, 1);
   if (pp->nav_planet >= 0 && pp->nav_planet < array_size(cur_system->planets) &&
       cur_system->planets[pp->nav_planet]->real)
      gui_renderPlanet(pp->nav_planet, RADAR_RECT, w, h, res, 1);
   ovr_renderMarkers();
   ovr_renderAsteroids();
   const Pilot* target = nullptr;
   // Only pilots that are not dead, deleted, invisible or hidden and that the player's ship can
   // detect are drawn.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* p = pilot_stack[i];
      if (p == pp || pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_DELETE) ||
          pilot_isFlag(p, PILOT_INVISIBLE) || pilot_isFlag(p, PILOT_HIDE) || pilot_inRangePilot(pp, p) == 0)
         continue;
      if (p->id == pp->target) {
         target = p;
         continue;
      }
      gui_renderPilot(p, RADAR_RECT, w, h, res, 1);
   }
   if (target != nullptr)
      gui_renderPilot(target, RADAR_RECT, w, h, res, 1);
   // Where autonav is flying to.
   if (player_isFlag(PF_AUTONAV) && player.autonav == AN_TO_POSITION) {
      double ox, oy;
      ovr_centre(&ox, &oy);
      double x = ox + player.autonav_pos.x / res, y = oy + player.autonav_pos.y / res;
      gl_renderShader(x, y, 9., 9., 0., &shaders.blinkmarker, &cRadar_player, 1);
   }
   // The player is drawn last so nothing covers the player's own marker.
   gui_renderPlayer(w, h, res, 1);
}
