// The shops' common ground: the refusal dialogue that says, in one alert, every
// reason against a purchase, sale or swap; the money arithmetic that keeps the
// player's credits within 0 and 2^53; and the quantity modifier keys.
#pragma once

#include <SDL.h>

#include <cstdint>

// Largest amount of credits anyone holds.
constexpr int64_t CREDITS_MAX = (int64_t)1 << 53;

// Runs the checks of an action kind ("buyOutfit", "sellCommodity", ...) on a
// named ship, outfit or commodity. Every reason against it is shown in one
// alert, and then 1 is returned; 0 when the action is allowed.
int land_errDialogue(const char* name, const char* type);
// Records one reason against the action (printf-style; a null format records
// nothing). The shops' checks call it; reasons recorded outside
// land_errDialogue are forgotten when the next one begins.
void land_errDialogueBuild(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The reasons recorded since the last land_errDialogue began ("" when none).
const char* land_errList(void);

// Credits plus a change, clamped to 0 .. CREDITS_MAX (no overflow on the way).
int64_t credits_add(int64_t credits, __int128 change);

// The modifier keys held now: those SDL knows and those the toolkit tracked.
SDL_Keymod land_modState(void);

// A shop button that nothing selected disables outright (a click does nothing),
// as against a refused action's soft-disabled button (a click explains why).
void land_buttonHardDisable(unsigned int wid, const char* name);
// Whether the player holds the licence of that name.
int land_hasLicense(const char* name);
