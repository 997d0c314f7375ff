// The Lua module `music`, over the music thread's commands and the choice state.
// Every function but isPlaying and current does nothing while music is off.
#include "vlua_music.hpp"

#include "gettext.hpp"
#include "log.hpp"
#include "music.hpp"

static int musicL_delay(lua_State* L);
static int musicL_load(lua_State* L);
static int musicL_play(lua_State* L);
static int musicL_pause(lua_State* L);
static int musicL_resume(lua_State* L);
static int musicL_stop(lua_State* L);
static int musicL_isPlaying(lua_State* L);
static int musicL_current(lua_State* L);
static int musicL_setRepeat(lua_State* L);

const luaL_Reg music_methods[] = {
   {"delay", musicL_delay},         {"load", musicL_load},           {"play", musicL_play},
   {"pause", musicL_pause},         {"resume", musicL_resume},       {"stop", musicL_stop},
   {"isPlaying", musicL_isPlaying}, {"current", musicL_current},     {"setRepeat", musicL_setRepeat},
   {nullptr, nullptr},
};

int vlua_loadMusic(vlua_env env) {
   vlua_register(env, "music", music_methods);
   return 0;
}

// Sets music_temp_disabled where the music thread reads it.
static void musicL_setTempDisabled(int v) {
   if (music_lock != nullptr)
      SDL_LockMutex(music_lock);
   music_temp_disabled = v;
   if (music_lock != nullptr)
      SDL_UnlockMutex(music_lock);
}

/* music.delay(situation, seconds): choose(situation) after that much real time. */
static int musicL_delay(lua_State* L) {
   const char* situation = luaL_checkstring(L, 1);
   double delay = luaL_checknumber(L, 2);
   if (music_disabled)
      return 0;
   SDL_LockMutex(music_lock);
   music_timer = delay;
   music_temp_disabled = 0;
   music_runchoose = 0;
   music_situation = situation;
   SDL_UnlockMutex(music_lock);
   return 0;
}

/* music.load(name): opens a track (not started). */
static int musicL_load(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   if (music_load(name) != 0)
      return luaL_error(L, _("Music '%s' invalid or failed to load."), name);
   musicL_setTempDisabled(0);
   return 0;
}

/* music.play(): fades the loaded track in over 2 s unless one plays. */
static int musicL_play(lua_State* L) {
   (void)L;
   if (music_disabled)
      return 0;
   musicL_setTempDisabled(0);
   music_postCommand(MUSIC_CMD_FADEIN);
   return 0;
}

static int musicL_pause(lua_State* L) {
   (void)L;
   if (!music_disabled)
      music_postCommand(MUSIC_CMD_PAUSE);
   return 0;
}

static int musicL_resume(lua_State* L) {
   (void)L;
   if (!music_disabled)
      music_postCommand(MUSIC_CMD_PLAY);
   return 0;
}

/* music.stop(disable): fades out over 1 s; with disable no new music is chosen
 * until play, load, delay or a situation change. */
static int musicL_stop(lua_State* L) {
   int disable = lua_toboolean(L, 1);
   if (!music_disabled)
      music_postCommand(MUSIC_CMD_FADEOUT);
   musicL_setTempDisabled(disable);
   return 0;
}

static int musicL_isPlaying(lua_State* L) {
   lua_pushboolean(L, music_isPlaying());
   return 1;
}

/* music.current(): the track's name (or "none") and the seconds since it loaded. */
static int musicL_current(lua_State* L) {
   if (music_disabled) {
      lua_pushstring(L, "none");
      lua_pushnumber(L, 0.);
      return 2;
   }
   lua_pushstring(L, music_name.empty() ? "none" : music_name.c_str());
   lua_pushnumber(L, (double)(uint32_t)(music_ticks() - music_start) / 1000.);
   return 2;
}

static int musicL_setRepeat(lua_State* L) {
   int rep = lua_toboolean(L, 1);
   if (music_disabled)
      return 0;
   if (music_name.empty()) {
      WARN_IN("music_repeat", _("Trying to set music on repeat when no music is loaded!"));
      return 0;
   }
   music_temp_repeat = rep;
   music_temp_repeatname = music_name;
   return 0;
}
