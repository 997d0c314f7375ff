// The player's fleet: making a ship (bought, given or traded in), switching the
// flown ship, re-creating the fighter escorts after a landing or a load, and
// the numbered screenshots.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <physfs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "camera.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "escort.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "physfsrwops.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "spatial_grid.hpp"
#include "vxml.hpp"

static const Ship* player_ship = nullptr; // class of the ship player_newShip makes

// A ship of the player (flown or stored) bears this name.
static int player_nameTaken(const std::string& name) {
   if (player.p != nullptr && player.p->name == name)
      return 1;
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == name)
         return 1;
   return 0;
}

// The first of base, "base<sep>2", "base<sep>3" ... that no ship of the player bears.
static std::string player_freeName(const std::string& base, const char* sep) {
   std::string name = base;
   for (int n = 2; player_nameTaken(name); n++)
      name = base + sep + std::to_string(n);
   return name;
}

Pilot* player_newShip(const Ship* ship, const char* def_name, int trade, int noname) {
   // 1. Carry the flown ship's credits over.
   player_creds = (player.p != nullptr) ? player.p->credits : 0;
   player_ship = ship;

   // 2.-3. The name: asked, else the default one made unique.
   std::string name;
   char* asked = nullptr;
   // A name a saved game cannot keep would stop every later save: ask again.
   if (!noname)
      while ((asked = dialogue_input(_("Ship Name"), 1, 60, "%s", _("Please name your new ship:"))) != nullptr &&
             !vxml_canWriteName(asked)) {
         free(asked);
         dialogue_alert("%s", _(PLAYER_UNSAVABLE_NAME));
      }
   if (asked != nullptr) {
      name = asked;
      free(asked);
   } else {
      if (def_name == nullptr) {
         player_creds = 0;
         return nullptr;
      }
      name = player_freeName(def_name, " ");
   }

   // 4.-5. Collisions. A trade-in may take the flown ship's own name: the
   // flown ship steps aside under a temporary one until it is removed.
   std::string traded; // the name under which the traded ship is removed
   int collision = 0;
   if (trade) {
      if (player.p == nullptr)
         ERR(_("Player ship isn't valid... This shouldn't happen!"));
      if (player.p->name == name) {
         traded = player_freeName("temp", "-");
         player.p->name = traded;
      } else if (player_nameTaken(name))
         collision = 1;
      else
         traded = player.p->name;
   } else
      collision = player_nameTaken(name);
   if (collision) {
      dialogue_msg(_("Name collision"), "%s", _("Please do not give the ship the same name as another of your ships."));
      player_creds = 0;
      return nullptr;
   }

   // 6. Make the ship: flown when there is none, else stored.
   player_rmFlag(PF_CREATING);
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   flags[PILOT_PLAYER] = 1;
   Pilot* np;
   if (player.p == nullptr) {
      unsigned int id =
         pilot_create(ship, name.c_str(), faction_get("Player"), "player", 0., nullptr, nullptr, flags, 0, -1);
      np = pilot_get(id);
      if (np != nullptr) {
         player.p = np;
         cam_setTargetPilot(np->id, 0);
      }
   } else {
      np = pilot_createEmpty(ship, name.c_str(), faction_get("Player"), flags);
      if (player_stack == nullptr)
         player_stack = array_create<PlayerShip>();
      array_grow(&player_stack).p = np;
   }
   // 7. Callers never make this state.
   if (player.p == nullptr)
      ERR(_("Something seriously wonky went on, newly created player does not exist, bailing!"));

   // 8.-9. The ship's GUI becomes choosable; the credits land on the flown ship.
   player_guiAdd(ship->gui.empty() ? nullptr : ship->gui.c_str());
   player.p->credits = player_creds;
   player_creds = 0;

   // 10. A trade-in flies the new ship and gives the old one away with all it carries.
   if (trade) {
      pilot_undeployAll(player.p);
      player_swapShip(name.c_str(), 1);
      player_rmShip(traded.c_str());
   }
   // 12. The equipment tab shows the fleet as it is now.
   if (landed)
      equipment_regenLists(land_getWid(LAND_WINDOW_EQUIPMENT), 0, 1);
   return np;
}

void player_swapShip(const char* shipname, int move_cargo) {
   // 1. The stored ship.
   int idx = -1;
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == shipname) {
         idx = i;
         break;
      }
   if (idx < 0 || player.p == nullptr) {
      WARN(_("Unable to swap player.p with ship '%s': ship does not exist!"), shipname);
      return;
   }
   Pilot* ship = player_stack[idx].p;
   Pilot* old = player.p;

   // 2.-5. Fighters home; credits, cargo and targets pass over.
   pilot_undeployAll(old);
   ship->credits = old->credits;
   if (move_cargo)
      pilot_cargoMove(ship, old);
   ship->target = old->target;
   ship->nav_planet = old->nav_planet;
   ship->nav_hyperspace = old->nav_hyperspace;
   ship->nav_anchor = old->nav_anchor;
   ship->nav_asteroid = old->nav_asteroid;

   // 6.-7. Where the old ship is; both ships' statistics anew.
   vec2 pos = old->solid.pos;
   double dir = old->solid.dir;
   pilot_calcStats(ship);
   pilot_calcStats(old);

   // 8. The old ship goes into storage at the found place.
   player_stack[idx].p = old;
   pilot_setFlag(old, PILOT_EMPTY);
   pilot_rmFlag(ship, PILOT_EMPTY);

   // 9. The new ship takes the player's place on the pilot stack, with trails of its own.
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_stack[i] == old) {
         for (int j = 0; j < array_size(old->trails); j++)
            spfx_trail_remove(old->trails[j]);
         array_free(old->trails);
         old->trails = nullptr;
         pilot_stack[i] = ship;
         pilot_stackGen++;
         pilot_init_trails(ship);
         break;
      }

   // 10. Flying it: at the old ship's place and heading (its velocity stays behind).
   player.p = ship;
   ship->solid.pos = pos;
   sgrid_pilotPlaced();
   ship->solid.dir = dir;

   // 11. A planet with fuel fills the new tank.
   if (landed && land_planet != nullptr && ship->fuel < ship->fuel_max &&
       planet_hasService(land_planet, PLANET_SERVICE_REFUEL))
      ship->fuel = ship->fuel_max;

   // 12.-13. Its GUI; the camera follows it.
   gui_load(player_guiChoice());
   cam_setTargetPilot(ship->id, 0);
}

// The bay of the player's ship that takes a fighter of this class: the first
// holding it whose loaded and launched fighters stay below the scaled capacity.
static int player_escortDockSlot(const Pilot* p, const std::string& ship) {
   for (int i = 0; i < array_size(p->outfits); i++) {
      const PilotOutfitSlot* s = p->outfits[i];
      const Outfit* o = s->outfit;
      if (o == nullptr || !outfit_isFighterBay(o) || o->u.bay.ammo == nullptr || o->u.bay.ammo->u.fig.ship != ship)
         continue;
      int cap = (int)std::round(o->u.bay.amount * p->stats.fbay_capacity);
      if (s->quantity + s->deployed < cap)
         return i;
   }
   return -1;
}

void player_addEscorts(void) {
   Pilot* p = player.p;
   if (p == nullptr)
      return;
   // 1. Every bay starts with none out.
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->outfit != nullptr && outfit_isFighterBay(p->outfits[i]->outfit))
         p->outfits[i]->deployed = 0;
   // 2. Persistent fighters come back out beside the player; the rest are dropped.
   for (int i = 0; i < array_size(p->escorts);) {
      Escort* e = &p->escorts[i];
      if (!e->persist) {
         array_erase(&p->escorts, e, e + 1);
         continue;
      }
      if (e->type == ESCORT_TYPE_BAY) {
         vec2 pos;
         double a = 2. * M_PI * randfp();
         vect_cset(&pos, p->solid.pos.x + 50. * std::cos(a), p->solid.pos.y + 50. * std::sin(a));
         int dockslot = player_escortDockSlot(p, e->ship);
         std::string ship = e->ship; // escort_create may grow the list
         unsigned int id =
            escort_create(p, ship.c_str(), &pos, &p->solid.vel, p->solid.dir, ESCORT_TYPE_BAY, 0, dockslot);
         p->escorts[i].id = id;
      }
      i++;
   }
}

/*
 * Screenshots.
 */
void player_screenshot(void) {
   // 1. The folder.
   if (!PHYSFS_mkdir("screenshots")) {
      WARN(_("Aborting screenshot"));
      return;
   }
   // 2. The first free number from the last one used.
   char path[260];
   for (;; screenshot_cur++) {
      if (screenshot_cur > 998) {
         WARN(_("You have reached the maximum amount of screenshots [999]"));
         return;
      }
      std::snprintf(path, sizeof(path), "screenshots/screenshot%03d.png", screenshot_cur);
      if (!PHYSFS_exists(path))
         break;
   }
   // 3. The whole drawable, bottom row last so the picture stands upright.
   int w = gl_screen.real_w, h = gl_screen.real_h;
   if (w <= 0 || h <= 0) {
      WARN(_("Aborting screenshot"));
      return;
   }
   std::vector<unsigned char> buf((size_t)w * h * 3);
   glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, buf.data());
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
   if (s == nullptr) {
      WARN(_("Aborting screenshot"));
      return;
   }
   for (int y = 0; y < h; y++)
      std::memcpy((unsigned char*)s->pixels + (size_t)y * s->pitch, &buf[(size_t)(h - 1 - y) * w * 3], (size_t)w * 3);
   SDL_RWops* rw = PHYSFSRWOPS_openWrite(path);
   if (rw == nullptr) {
      SDL_SetError(_("PhysicsFS error: %s"), PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
      WARN(_("Aborting screenshot"));
   } else
      IMG_SavePNG_RW(s, rw, 1);
   SDL_FreeSurface(s);
}
