// The Lua module "tk". Its functions block the calling script the way the
// native dialogues block their callers: the script resumes with the answer.
//
// A custom dialogue keeps a record of its own on a stack of running custom
// dialogues, with its own window ("dlgCustom", "dlgCustom2" when nested) and its own done flag: the
// custom* functions act on the innermost running custom dialogue, never on
// whatever message window happens to be on top, and a nested dialogue cannot
// end its parent.
#include "vlua_tk.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "gettext.hpp"
#include "input.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua_colour.hpp"
#include "vlua_outfit.hpp"

#define CUSTOM_WINDOW "dlgCustom"
#define CUSTOM_WIDGET "cstCustom"

// One running custom dialogue.
struct CustomDialogue {
   lua_State* L = nullptr;
   int done = 0;          // no callback runs once set
   int script_done = 0;   // tk.customDone was called
   int update = LUA_NOREF, draw = LUA_NOREF, keyboard = LUA_NOREF, mouse = LUA_NOREF;
   unsigned int wid = 0;
   int saved_w = 0, saved_h = 0; // windowed size, kept while full screen
};

// Innermost last; records live in their tk.custom call's frame.
static std::vector<CustomDialogue*> tk_customs;

int tk_customDepth(void) {
   return (int)tk_customs.size();
}

static int tk_tooFew(lua_State* L, int n, const char* fname) {
   if (lua_gettop(L) < n)
      return luaL_error(L, _("Too few arguments for %s."), fname);
   return 0;
}

/*
 * Dialogues.
 */

static int tk_msg(lua_State* L) {
   tk_tooFew(L, 2, "tk_msg");
   const char* title = luaL_checkstring(L, 1);
   const char* str = luaL_checkstring(L, 2);
   if (lua_gettop(L) > 2) {
      const char* img = luaL_checkstring(L, 3);
      // Negative is the picture's own size; a larger one than the screen could
      // not be seen whole (and past the int's range a cast would wrap it).
      int w = std::min(vlua_optIntClamp(L, 4, -1, "tk_msg"), gl_screen.w);
      int h = std::min(vlua_optIntClamp(L, 5, -1, "tk_msg"), gl_screen.h);
      dialogue_msgImgRaw(title, str, img, w, h);
      return 0;
   }
   dialogue_msgRaw(title, str);
   return 0;
}

static int tk_yesno(lua_State* L) {
   tk_tooFew(L, 2, "tk_yesno");
   const char* title = luaL_checkstring(L, 1);
   const char* str = luaL_checkstring(L, 2);
   lua_pushboolean(L, dialogue_YesNoRaw(title, str) != 0);
   return 1;
}

// Longest answer a prompt takes: its field holds that many bytes.
static constexpr double TK_INPUT_MAX = 65536.;

static int tk_input(lua_State* L) {
   tk_tooFew(L, 4, "tk_input");
   const char* title = luaL_checkstring(L, 1);
   double dmin = luaL_checknumber(L, 2);
   double dmax = luaL_checknumber(L, 3);
   const char* str = luaL_checkstring(L, 4);
   // A prompt whose maximum is below its minimum (or past what its field can
   // hold) could only be cancelled: refuse it. NaN fails every comparison.
   if (!(dmin <= dmax && dmax >= 1. && dmax <= TK_INPUT_MAX))
      return luaL_error(L, _("Invalid parameter for %s."), "tk_input");
   int min = (int)std::fmax(0., dmin);
   int max = (int)dmax;
   char* ret = dialogue_inputRaw(title, min, max, str);
   if (ret == nullptr) {
      lua_pushnil(L);
      return 1;
   }
   lua_pushstring(L, ret);
   free(ret);
   return 1;
}

// The option arguments from index 3 on, all checked before anything opens.
static std::vector<std::string> tk_options(lua_State* L) {
   std::vector<std::string> opts;
   int n = lua_gettop(L);
   for (int i = 3; i <= n; i++)
      opts.emplace_back(luaL_checkstring(L, i));
   return opts;
}

static int tk_choice(lua_State* L) {
   tk_tooFew(L, 3, "tk_choice");
   const char* title = luaL_checkstring(L, 1);
   const char* str = luaL_checkstring(L, 2);
   std::vector<std::string> opts = tk_options(L);
   dialogue_makeChoice(title, str, (int)opts.size());
   for (const std::string& o : opts)
      dialogue_choiceAdd(title, str, o.c_str());
   char* result = dialogue_choiceRun();
   if (result == nullptr)
      return 0;
   int idx = -1;
   for (size_t i = 0; i < opts.size(); i++)
      if (opts[i] == result) {
         idx = (int)i + 1;
         break;
      }
   lua_pushinteger(L, idx);
   lua_pushstring(L, result);
   free(result);
   return 2;
}

static int tk_list(lua_State* L) {
   tk_tooFew(L, 3, "tk_list");
   const char* title = luaL_checkstring(L, 1);
   const char* str = luaL_checkstring(L, 2);
   std::vector<std::string> opts = tk_options(L);
   char** items = (char**)malloc(sizeof(char*) * std::max<size_t>(opts.size(), 1));
   for (size_t i = 0; i < opts.size(); i++)
      items[i] = strdup(opts[i].c_str());
   // Refused (nothing returned) while a text prompt is open.
   int ret = dialogue_listPanelRaw(title, items, (int)opts.size(), 0, 0, nullptr, nullptr, str);
   if (ret < 0 || ret >= (int)opts.size())
      return 0;
   lua_pushinteger(L, ret + 1);
   lua_pushstring(L, opts[ret].c_str());
   return 2;
}

static int tk_merchantOutfit(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   if (!lua_istable(L, 2))
      return luaL_error(L, _("Invalid parameter for %s."), "tk_merchantOutfit");
   vlua_rawcontent(L, 2);
   // Checked whole before the window opens: a bad entry raises with nothing to undo.
   std::vector<const Outfit*> list;
   lua_pushnil(L);
   while (lua_next(L, 2) != 0) {
      list.push_back(luaL_validoutfit(L, -1));
      lua_pop(L, 1);
   }
   const Outfit** outfits = array_create_size<const Outfit*>(std::max<int>((int)list.size(), 1));
   for (const Outfit* o : list)
      array_push_back(&outfits, o);
   int w, h;
   if (gl_screen.w >= 1280 && gl_screen.h >= 720) {
      w = 1280 + (gl_screen.w - 1280) / 2;
      h = 720 + (gl_screen.h - 720) / 2;
   } else {
      w = -1;
      h = -1;
   }
   unsigned int wid = window_create("wdwMerchantOutfit", name, -1, -1, w, h);
   outfits_open(wid, outfits);
   return 0;
}

/*
 * Custom dialogues.
 */

// The innermost running custom dialogue, or a Lua error.
static CustomDialogue* tk_customTop(lua_State* L) {
   for (auto it = tk_customs.rbegin(); it != tk_customs.rend(); ++it)
      if (!(*it)->done && window_existsID((*it)->wid))
         return *it;
   luaL_error(L, "%s", _("custom dialogue not open"));
   return nullptr;
}

// Calls the stored function with the arguments above it; 1 result kept, or
// -1 after an error (discarded).
static int cust_call(CustomDialogue* cd, int ref, int nargs) {
   lua_State* L = cd->L;
   lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
   lua_insert(L, -nargs - 1);
   if (lua_pcall(L, nargs, 1, 0) != 0) {
      lua_pop(L, 1);
      return -1;
   }
   return 0;
}

static void cust_render(double x, double y, double w, double h, void* data) {
   CustomDialogue* cd = (CustomDialogue*)data;
   if (cd->done)
      return;
   lua_State* L = cd->L;
   lua_pushnumber(L, x);
   lua_pushnumber(L, y);
   lua_pushnumber(L, w);
   lua_pushnumber(L, h);
   if (cust_call(cd, cd->draw, 4) == 0)
      lua_pop(L, 1);
}

// 1 when the dialogue is to close: done already, an update error, or tk.customDone.
static int cust_update(CustomDialogue* cd, double dt) {
   if (cd->done)
      return 1;
   lua_pushnumber(cd->L, dt);
   if (cust_call(cd, cd->update, 1) != 0)
      return 1;
   lua_pop(cd->L, 1);
   return cd->script_done;
}

// The custom area of the dialogue's window, in the window.
static Widget* cust_widget(const CustomDialogue* cd) {
   return window_existsID(cd->wid) && widget_exists(cd->wid, CUSTOM_WIDGET) ? window_getwgt(cd->wid, CUSTOM_WIDGET)
                                                                             : nullptr;
}

static int cust_result(CustomDialogue* cd, int nargs, int ref) {
   if (cust_call(cd, ref, nargs) != 0)
      return 0;
   int ret = lua_toboolean(cd->L, -1);
   lua_pop(cd->L, 1);
   return ret;
}

// The window's event handler: keys go to the keyboard function, pointer events
// inside the area (relative to its lower-left corner, y up) to the mouse one.
static int dialogue_custom_event(unsigned int wid, SDL_Event* event) {
   CustomDialogue* cd = (CustomDialogue*)window_getData(wid);
   if (cd == nullptr || cd->done)
      return 0;
   lua_State* L = cd->L;
   switch (event->type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
         lua_pushboolean(L, event->type == SDL_KEYDOWN);
         lua_pushstring(L, SDL_GetKeyName(event->key.keysym.sym));
         lua_pushstring(L, input_modToText(event->key.keysym.mod));
         return cust_result(cd, 3, cd->keyboard);
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
         Widget* wgt = cust_widget(cd);
         Window* w = window_wget(wid);
         if (wgt == nullptr || w == nullptr)
            return 0;
         int x, y, rx, ry;
         toolkit_inputTranslateCoords(w, event, &x, &y, &rx, &ry);
         x -= wgt->x;
         y -= wgt->y;
         if (x < 0 || x >= wgt->w || y < 0 || y >= wgt->h)
            return 0; // the margin: the toolkit handles it
         lua_pushnumber(L, x);
         lua_pushnumber(L, y);
         if (event->type == SDL_MOUSEMOTION) {
            lua_pushinteger(L, 3);
            return cust_result(cd, 3, cd->mouse);
         }
         lua_pushinteger(L, event->type == SDL_MOUSEBUTTONDOWN ? 1 : 2);
         int b = event->button.button;
         lua_pushinteger(L, b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : 3);
         return cust_result(cd, 4, cd->mouse);
      }
      default:
         return 0;
   }
}

static int tk_custom(lua_State* L) {
   const char* title = luaL_checkstring(L, 1);
   int w = vlua_checkIntClamp(L, 2, "tk_custom");
   int h = vlua_checkIntClamp(L, 3, "tk_custom");
   for (int i = 4; i <= 7; i++)
      luaL_checktype(L, i, LUA_TFUNCTION);
   // Unless both are negative (full screen), the window with its border stays
   // within the screen as tk.customResize keeps it.
   if (w >= 0 || h >= 0) {
      w = std::clamp(w, 0, std::max(0, gl_screen.w - 40));
      h = std::clamp(h, 0, std::max(0, gl_screen.h - 60));
   }

   CustomDialogue cd;
   cd.L = L;
   // References taken in this order; released below whatever happens in the loop.
   lua_pushvalue(L, 4);
   cd.update = luaL_ref(L, LUA_REGISTRYINDEX);
   lua_pushvalue(L, 5);
   cd.draw = luaL_ref(L, LUA_REGISTRYINDEX);
   lua_pushvalue(L, 6);
   cd.keyboard = luaL_ref(L, LUA_REGISTRYINDEX);
   lua_pushvalue(L, 7);
   cd.mouse = luaL_ref(L, LUA_REGISTRYINDEX);

   // A nested custom dialogue's window gets a name of its own too.
   std::string wname = CUSTOM_WINDOW;
   if (!tk_customs.empty())
      wname += std::to_string(tk_customs.size() + 1);
   int ax, ay, aw, ah;
   if (w < 0 && h < 0) {
      cd.wid = window_create(wname.c_str(), title, -1, -1, -1, -1);
      window_setBorder(cd.wid, 0);
      ax = ay = 0;
      aw = gl_screen.w;
      ah = gl_screen.h;
   } else {
      cd.wid = window_create(wname.c_str(), title, -1, -1, w + 40, h + 60);
      ax = ay = 20;
      aw = w;
      ah = h;
   }
   cd.saved_w = aw + 40;
   cd.saved_h = ah + 60;
   window_addCust(cd.wid, ax, ay, aw, ah, CUSTOM_WIDGET, 0, cust_render, nullptr, &cd);
   window_custSetClipping(cd.wid, CUSTOM_WIDGET, 1);
   window_setData(cd.wid, &cd);
   window_handleEvents(cd.wid, dialogue_custom_event);
   tk_customs.push_back(&cd);

   // The modal loop, updating the script once per pass after the frame.
   uint32_t t0 = velk_ticks();
   int done = 0;
   dialogue_open++;
   toolkit_delay();
   while (toolkit_isOpen() && !quit && window_existsID(cd.wid)) {
      main_loop();
      if (dialogue_frameHook != nullptr)
         dialogue_frameHook();
      if (dialogue_pumpEvents())
         done = 1;
      uint32_t t = velk_ticks();
      double dt = (t - t0) / 1000.;
      if (t - t0 <= 33)
         velk_delay((uint32_t)((1. / 30. - (t - t0) / 1000.) * 1000.));
      if (!done && cust_update(&cd, dt)) {
         done = 1;
         cd.done = 1;
         window_setData(cd.wid, nullptr);
         window_destroy(cd.wid);
      }
      if (done)
         break;
      t0 = t;
   }
   dialogue_open--;
   if (dialogue_open < 0)
      WARN_IN("toolkit_loop", _("Dialogue counter not in sync!"));

   cd.done = 1;
   if (window_existsID(cd.wid)) {
      window_setData(cd.wid, nullptr);
      window_destroy(cd.wid);
   } else if (window_wget(cd.wid) != nullptr)
      window_setData(cd.wid, nullptr); // a dead window not yet purged sees no record
   for (auto it = tk_customs.begin(); it != tk_customs.end(); ++it)
      if (*it == &cd) {
         tk_customs.erase(it);
         break;
      }
   luaL_unref(L, LUA_REGISTRYINDEX, cd.update);
   luaL_unref(L, LUA_REGISTRYINDEX, cd.draw);
   luaL_unref(L, LUA_REGISTRYINDEX, cd.keyboard);
   luaL_unref(L, LUA_REGISTRYINDEX, cd.mouse);
   return 0;
}

static int tk_customRename(lua_State* L) {
   CustomDialogue* cd = tk_customTop(L);
   window_setDisplayname(cd->wid, luaL_checkstring(L, 1));
   return 0;
}

static void tk_centre(Window* w) {
   w->flags |= WINDOW_CENTERX | WINDOW_CENTERY;
   w->xrel = w->yrel = .5;
   window_move(w->id, (gl_screen.w - w->w) / 2, (gl_screen.h - w->h) / 2);
   w->flags |= WINDOW_CENTERX | WINDOW_CENTERY;
   w->xrel = w->yrel = .5;
}

static int tk_customFullscreen(lua_State* L) {
   CustomDialogue* cd = tk_customTop(L);
   int enable = lua_toboolean(L, 1);
   Window* w = window_wget(cd->wid);
   int full = (w->w == gl_screen.w && w->h == gl_screen.h);
   if (!full && enable) {
      Widget* wgt = cust_widget(cd);
      cd->saved_w = wgt->w + 40;
      cd->saved_h = wgt->h + 60;
      window_resize(cd->wid, -1, -1);
      window_moveWidget(cd->wid, CUSTOM_WIDGET, 0, 0);
      window_resizeWidget(cd->wid, CUSTOM_WIDGET, gl_screen.w, gl_screen.h);
      tk_centre(w);
      window_setBorder(cd->wid, 0);
   } else if (full && !enable) {
      window_resize(cd->wid, cd->saved_w, cd->saved_h);
      window_moveWidget(cd->wid, CUSTOM_WIDGET, 20, 20);
      window_resizeWidget(cd->wid, CUSTOM_WIDGET, cd->saved_w - 40, cd->saved_h - 60);
      tk_centre(w);
      window_setBorder(cd->wid, 1);
   }
   return 0;
}

static int tk_customResize(lua_State* L) {
   CustomDialogue* cd = tk_customTop(L);
   double dw = luaL_checknumber(L, 1);
   double dh = luaL_checknumber(L, 2);
   if (std::isnan(dw) || std::isnan(dh))
      return luaL_error(L, _("Invalid parameter for %s."), "tk_customResize");
   // The window with its border stays within the screen, as a full-screen
   // window is: an area past it could neither be seen nor closed.
   int w = (int)std::fmax(0., std::fmin(dw, (double)gl_screen.w - 40.));
   int h = (int)std::fmax(0., std::fmin(dh, (double)gl_screen.h - 60.));
   cd->saved_w = w + 40;
   cd->saved_h = h + 60;
   window_resize(cd->wid, w + 40, h + 60);
   window_resizeWidget(cd->wid, CUSTOM_WIDGET, w, h);
   return 0;
}

static int tk_customSize(lua_State* L) {
   CustomDialogue* cd = tk_customTop(L);
   int w, h;
   window_dimWindow(cd->wid, &w, &h);
   lua_pushinteger(L, w);
   lua_pushinteger(L, h);
   return 2;
}

static int tk_customDone(lua_State* L) {
   CustomDialogue* cd = tk_customTop(L);
   cd->script_done = 1;
   return 0;
}

static const luaL_Reg tk_methods[] = {
   {"msg", tk_msg},
   {"yesno", tk_yesno},
   {"input", tk_input},
   {"choice", tk_choice},
   {"list", tk_list},
   {"merchantOutfit", tk_merchantOutfit},
   {"custom", tk_custom},
   {"customRename", tk_customRename},
   {"customFullscreen", tk_customFullscreen},
   {"customResize", tk_customResize},
   {"customSize", tk_customSize},
   {"customDone", tk_customDone},
   {nullptr, nullptr},
};

int vlua_loadTk(vlua_env env) {
   vlua_register(env, "tk", tk_methods);
   vlua_register(env, "colour", colL_methods, 1);
   return 0;
}
