// The player: pilot, owned ships and outfits.
#pragma once

int player_init(void);
int player_guiInit(void);
void player_cleanup(void);
int player_isFlying(void);
void player_updateAutonav(double dt);
