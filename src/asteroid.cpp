// Asteroid fields of the current system and the pickups floating in it (see
// asteroid.hpp). Every random choice draws from randfp, integers through rng_int.
#include "asteroid.hpp"

#include <cmath>
#include <cstdio>

#include "array.hpp"
#include "damagetype.hpp"
#include "explosion.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "sound.hpp"

float noscoop_timer = 1.f;

// Seconds of each timed state.
#define ASTEROID_FADE_TIME 2.   // appearing and disappearing
#define ASTEROID_CHECK_TIME 5.  // between break-up checks of a visible asteroid
#define ASTEROID_BLAST_TIME 0.5 // exploding
#define ASTEROID_BREAKUP_CHANCE 0.1
#define ASTEROID_PLACE_TRIES 1000
#define DEBRIS_BAND 1000 // pixels beyond each screen edge the specks wrap around

/*
 * Placing.
 */

void asteroid_init(Asteroid* a, const AsteroidAnchor* field) {
   // The field index is stored before any early return, so even a rock left in ASTEROID_XX can be
   // matched against a pilot's nav_anchor.
   a->field_id = field->id;
   // A field without kinds cannot hold an asteroid, and a kind without images
   // gives one that is never drawn: no draw from an empty list.
   if (field->type_count <= 0 || field->types == nullptr) {
      // A rock in ASTEROID_XX is skipped by asteroids_update, so it stays out of play until
      // something calls asteroid_init on it again.
      a->type = -1;
      a->image = -1;
      a->state = ASTEROID_XX;
      return;
   }
   a->type = field->types[rng_int(0, field->type_count - 1)];
   const AsteroidType* at = &asteroid_types[a->type];
   int nimages = array_size(at->images);
   // Picks one of the kind's images, or -1 when the kind has none.
   a->image = nimages > 0 ? rng_int(0, nimages - 1) : -1;
   // A fresh rock starts at its kind's full armour; the break-up check compares against this to
   // see whether it was damaged.
   a->armour = at->armour;

   // Uniform in distance, so asteroids crowd towards the centre. On entry one try
   // decides; a re-placement looks harder but keeps the last point in the end.
   int first = (a->state == ASTEROID_INIT);
   // On a re-placement, if all 1000 tries land outside every field, the loop ends with the last
   // point and the rock still turns ASTEROID_GROWING below.
   for (int i = 0; i < ASTEROID_PLACE_TRIES; i++) {
      double d = 2. * M_PI * randfp();
      double r = field->radius * randfp();
      vect_cset(&a->pos, field->pos.x + r * cos(d), field->pos.y + r * sin(d));
      int inside = (space_isInField(&a->pos) >= 0);
      if (first && !inside) {
         a->state = ASTEROID_XX;
         return;
      }
      if (inside)
         break;
   }

   double e = 2. * M_PI * randfp();
   double v = 20. * randfp();
   // A random heading with a speed between 0 and 20.
   vect_pset(&a->vel, v, e);
   // Timer 0 in ASTEROID_GROWING starts the two-second fade-in that asteroid_update runs.
   a->state = ASTEROID_GROWING;
   a->timer = 0.;
}

void asteroids_init(StarSystem* sys) {
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      AsteroidAnchor* field = &sys->asteroid_fields[i];
      // The id is the field's index in the system, the same index asteroid_get and pilots'
      // nav_anchor use.
      field->id = i;
      // Entering a system again replaces the arrays of the previous visit rather than adding to
      // them.
      delete[] field->asteroids;
      field->asteroids = field->count > 0 ? new Asteroid[field->count] : nullptr;
      for (int j = 0; j < field->count; j++) {
         Asteroid* a = &field->asteroids[j];
         a->id = j;
         a->state = ASTEROID_INIT;
         asteroid_init(a, field);
      }

      delete[] field->debris;
      field->debris = field->debris_count > 0 ? new AsteroidDebris[field->debris_count] : nullptr;
      for (int j = 0; j < field->debris_count; j++) {
         AsteroidDebris* d = &field->debris[j];
         // Specks live in screen coordinates, spread over the screen plus DEBRIS_BAND on every
         // side.
         vect_cset(&d->pos, rng_int(-DEBRIS_BAND, gl_screen.w + DEBRIS_BAND),
                   rng_int(-DEBRIS_BAND, gl_screen.h + DEBRIS_BAND));
         double a = 2. * M_PI * randfp();
         double s = 20. * randfp();
         vect_pset(&d->vel, s, a);
         d->image = nasterogfx > 0 ? rng_int(0, nasterogfx - 1) : -1;
         d->height = 0.8 + 0.4 * randfp();
      }
   }
}

/*
 * Damage and explosion.
 */

void asteroid_explode(Asteroid* a, const AsteroidAnchor* field, int give) {
   Damage dmg;
   dmg.type = dtype_get("explosion_splash");
   dmg.penetration = 1.;
   dmg.damage = 100.;
   dmg.disable = 0.;
   // A fixed splash of 100 damage at the rock's position, moving with the rock.
   expl_explode(a->pos.x, a->pos.y, a->vel.x, a->vel.y, 50., &dmg);

   char name[32];
   snprintf(name, sizeof(name), "explosion%d", rng_int(0, 2));
   sound_playPos(sound_get(name), a->pos.x, a->pos.y, a->vel.x, a->vel.y);

   // Only a valid kind drops pickups: for each material, up to quantities[i] pickups, each of 1 to
   // 5 units, within 15 pixels of the rock, living 50 to 150 seconds.
   if (give && a->type >= 0 && a->type < array_size(asteroid_types)) {
      const AsteroidType* at = &asteroid_types[a->type];
      for (int i = 0; i < array_size(at->materials); i++) {
         int n = rng_int(0, at->quantities[i]);
         for (int j = 0; j < n; j++) {
            vec2 pos, vel;
            double ox = -15. + 30. * randfp(), oy = -15. + 30. * randfp();
            vect_cset(&pos, a->pos.x + ox, a->pos.y + oy);
            double vx = -10. + 20. * randfp(), vy = -10. + 20. * randfp();
            vect_cset(&vel, a->vel.x + vx, a->vel.y + vy);
            int quantity = 1 + rng_int(0, 4);
            double lifetime = 50. + 100. * randfp();
            gatherable_init(at->materials[i], pos, vel, lifetime, quantity);
         }
      }
   }

   // The slot is reused at once below, so any pilot aiming at this rock loses its target rather
   // than silently switching to the new one.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (p->nav_anchor == a->field_id && p->nav_asteroid == a->id) {
         p->nav_anchor = -1;
         p->nav_asteroid = -1;
      }
   }

   // The state here is not ASTEROID_INIT, so placement keeps trying instead of giving up after one
   // miss.
   asteroid_init(a, field);
}

int asteroid_hit(Asteroid* a, const Damage* dmg, int beam) {
   // A rock already blowing up absorbs non-beam hits without further damage and reports 1 so the
   // shot counts as hitting.
   if (a->state == ASTEROID_EXPLODING && !beam)
      return 1;
   double darmour = 0.;
   // Only the armour share of the damage is computed; it is taken straight off the rock's armour.
   dtype_calcDamage(nullptr, &darmour, 1., nullptr, dmg, nullptr);
   a->armour -= darmour;
   if (a->armour <= 0.) {
      a->state = ASTEROID_EXPLODING;
      a->timer = 0.;
   }
   // Returns 1 once the rock has entered ASTEROID_EXPLODING, 0 while it still holds.
   return a->state == ASTEROID_EXPLODING;
}

Asteroid* asteroid_get(int field, int asteroid) {
   // Out-of-range indices, no current system or a field without rocks all give nullptr.
   if (cur_system == nullptr || field < 0 || field >= array_size(cur_system->asteroid_fields))
      return nullptr;
   AsteroidAnchor* f = &cur_system->asteroid_fields[field];
   if (asteroid < 0 || asteroid >= f->count || f->asteroids == nullptr)
      return nullptr;
   return &f->asteroids[asteroid];
}

/*
 * The step.
 */

static void asteroid_update(Asteroid* a, AsteroidAnchor* field, double dt) {
   // x and y only: the polar half of a rock's position is made when a script
   // asks for it (an atan2 and a hypot per rock and step otherwise).
   a->pos.x += a->vel.x * dt;
   a->pos.y += a->vel.y * dt;
   // GROWING lasts 2 s, then VISIBLE; a visible rock is checked every 5 s; SHRINKING lasts 2 s;
   // EXPLODING lasts 0.5 s before the blast.
   switch (a->state) {
      case ASTEROID_GROWING:
         a->timer += dt;
         if (a->timer >= ASTEROID_FADE_TIME) {
            a->state = ASTEROID_VISIBLE;
            a->timer = 0.;
         }
         break;
      case ASTEROID_VISIBLE:
         a->timer += dt;
         if (a->timer >= ASTEROID_CHECK_TIME) {
            a->timer = 0.;
            // Breaking up: only one that was damaged leaves anything behind.
            if (randfp() < ASTEROID_BREAKUP_CHANCE || space_isInField(&a->pos) < 0) {
               // Damaged means armour below the kind's full value, so a rock that breaks up
               // untouched gives nothing.
               int damaged = a->type >= 0 && a->type < array_size(asteroid_types) &&
                             asteroid_types[a->type].armour > a->armour;
               asteroid_explode(a, field, damaged);
            }
         }
         break;
      case ASTEROID_SHRINKING:
         a->timer += dt;
         if (a->timer >= ASTEROID_FADE_TIME) {
            // As in asteroid_explode, pilots targeting this slot are cleared before it is reused.
            for (int i = 0; i < array_size(pilot_stack); i++) {
               Pilot* p = pilot_stack[i];
               if (p->nav_anchor == a->field_id && p->nav_asteroid == a->id) {
                  p->nav_anchor = -1;
                  p->nav_asteroid = -1;
               }
            }
            asteroid_init(a, field);
         }
         break;
      case ASTEROID_EXPLODING:
         a->timer += dt;
         // A blast that follows being shot down always drops pickups.
         if (a->timer >= ASTEROID_BLAST_TIME)
            asteroid_explode(a, field, 1);
         break;
      default:
         break;
   }
}

void asteroids_update(double dt) {
   // Counts up every step, with or without a current system.
   noscoop_timer += (float)dt;
   for (int i = 0; i < array_size(gatherable_stack); i++) {
      Gatherable* g = &gatherable_stack[i];
      g->pos.x += g->vel.x * dt; // x and y only, as the rocks
      g->pos.y += g->vel.y * dt;
      g->timer += dt;
      if (g->timer > g->lifetime) {
         // Erasing keeps the order, so the next pickup shifts into index i; i-- makes the loop
         // visit it. gatherable_edits records that indices changed.
         array_erase(&gatherable_stack, g, g + 1);
         gatherable_edits++;
         i--;
      }
   }

   // Pickups above still move and expire when there is no current system.
   if (cur_system == nullptr)
      return;
   double pvx = 0., pvy = 0.;
   if (player.p != nullptr) {
      pvx = player.p->solid.vel.x;
      pvy = player.p->solid.vel.y;
   }
   const double w = gl_screen.w, h = gl_screen.h;
   for (int i = 0; i < array_size(cur_system->asteroid_fields); i++) {
      AsteroidAnchor* field = &cur_system->asteroid_fields[i];
      for (int j = 0; j < field->count && field->asteroids != nullptr; j++) {
         Asteroid* a = &field->asteroids[j];
         if (a->state != ASTEROID_XX)
            asteroid_update(a, field, dt);
      }
      for (int j = 0; j < field->debris_count && field->debris != nullptr; j++) {
         AsteroidDebris* d = &field->debris[j];
         // Specks move against the player's velocity, so they scroll like a backdrop. Worked
         // example: with w = 800, x = 1801 is past 1800 and becomes 1801 - 2800 = -999, just
         // inside the left band.
         double x = d->pos.x + (d->vel.x - pvx) * dt;
         double y = d->pos.y + (d->vel.y - pvy) * dt;
         // One edge at a time: a speck far out comes back over several steps.
         if (x > w + DEBRIS_BAND)
            x -= w + 2 * DEBRIS_BAND;
         else if (y > h + DEBRIS_BAND)
            y -= h + 2 * DEBRIS_BAND;
         else if (x < -DEBRIS_BAND)
            x += w + 2 * DEBRIS_BAND;
         else if (y < -DEBRIS_BAND)
            y += h + 2 * DEBRIS_BAND;
         d->pos.x = x;
         d->pos.y = y;
      }
   }
}

/*
 * Pickups.
 */

int gatherable_init(Commodity* com, vec2 pos, vec2 vel, double lifetime, int quantity) {
   // No pickup is made without a commodity; the -1 tells the caller so.
   if (com == nullptr)
      return -1;
   // The stack is created on first use, so it may be null until a pickup appears.
   if (gatherable_stack == nullptr)
      gatherable_stack = array_create<Gatherable>();
   Gatherable& g = array_grow(&gatherable_stack);
   g.commodity = com;
   g.pos = pos;
   g.vel = vel;
   g.timer = 0.;
   g.lifetime = lifetime;
   g.quantity = quantity;
   // Returns the new pickup's index, which can shift once an older pickup expires.
   return array_size(gatherable_stack) - 1;
}

void gatherable_free(void) {
   // Clearing keeps the capacity; bumping gatherable_edits marks every held index as stale.
   gatherable_edits++;
   if (gatherable_stack != nullptr)
      array_clear(gatherable_stack);
}
