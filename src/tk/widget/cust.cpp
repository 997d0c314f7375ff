// Custom widgets: the owner draws the area and takes every mouse event of the
// window (routing in the toolkit); the widget frames and clips the drawing.
#include "tk/widget/cust.hpp"

#include <lua.hpp>

#include "log.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"

static void cst_render(Widget* cst, double bx, double by);
static void cst_renderOverlay(Widget* cst, double bx, double by);

void window_addCust(unsigned int wid, int x, int y, int w, int h, const char* name, int border,
                    WidgetCustRender render, WidgetCustMouse mouse, void* data) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   // No event handler is set on the widget itself; the mouse function is only kept in dat.cst for
   // the event routing to use.
   wgt->type = WIDGET_CUST;
   wgt->render = cst_render;
   wgt->render_overlay = cst_renderOverlay;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   // Clipping starts on and the overlay starts empty; only window_custSetClipping and
   // window_custSetOverlay change them afterwards.
   wgt->dat.cst.border = border;
   wgt->dat.cst.render = render;
   wgt->dat.cst.renderOverlay = nullptr;
   wgt->dat.cst.mouse = mouse;
   wgt->dat.cst.clip = 1;
   wgt->dat.cst.data = data;
}

// The custom widget of that name, silently null for other kinds.
static Widget* cst_get(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   return (wgt != nullptr && wgt->type == WIDGET_CUST) ? wgt : nullptr;
}

void window_custSetClipping(unsigned int wid, const char* name, int clip) {
   Widget* wgt = cst_get(wid, name);
   if (wgt != nullptr)
      wgt->dat.cst.clip = clip;
}

void window_custSetOverlay(unsigned int wid, const char* name, WidgetCustRender renderOverlay) {
   Widget* wgt = cst_get(wid, name);
   if (wgt != nullptr)
      wgt->dat.cst.renderOverlay = renderOverlay;
}

// Runs the owner's drawing, cut to the area when clipping is on.
static void cst_call(Widget* cst, WidgetCustRender fn, double x, double y) {
   if (fn == nullptr)
      return;
   if (cst->dat.cst.clip) {
      // Toolkit coordinates become real pixels by adding the screen origin, then dividing by the
      // scale. With origin 0 and scale 0.5, an area at x 100 that is 40 wide clips at 200 and is
      // 80 wide.
      glScissor((GLint)((x + gl_screen.x) / gl_screen.mouse_scale_x),
                (GLint)((y + gl_screen.y) / gl_screen.mouse_scale_y),
                (GLsizei)(cst->w / gl_screen.mouse_scale_x), (GLsizei)(cst->h / gl_screen.mouse_scale_y));
      glEnable(GL_SCISSOR_TEST);
   }
   // The owner gets the absolute position rather than the widget's offset, along with its own data
   // pointer.
   fn(x, y, cst->w, cst->h, cst->dat.cst.data);
   if (cst->dat.cst.clip) {
      // The scissor box goes back to the whole real screen so drawing after this widget is not
      // cut.
      glDisable(GL_SCISSOR_TEST);
      glScissor(0, 0, gl_screen.real_w, gl_screen.real_h);
   }
}

static void cst_render(Widget* cst, double bx, double by) {
   double x = bx + cst->x, y = by + cst->y;
   if (cst->dat.cst.border) {
      // The border is two outlines, a light one a pixel off and a dark one, each one pixel larger
      // than the area.
      toolkit_drawOutline((int)x, (int)y + 1, cst->w + 1, cst->h + 1, 0, toolkit_colLight, nullptr);
      toolkit_drawOutline((int)x, (int)y, cst->w + 1, cst->h + 1, 1, toolkit_colDark, nullptr);
   }
   cst_call(cst, cst->dat.cst.render, x, y);
}

static void cst_renderOverlay(Widget* cst, double bx, double by) {
   // The overlay goes through the same clipping as the main drawing.
   cst_call(cst, cst->dat.cst.renderOverlay, bx + cst->x, by + cst->y);
}

int cust_mouse(int type, int button, double x, double y, lua_State* L, int ref) {
   if (L == nullptr)
      return 0;
   // The stack height is saved so that the settop below removes the function's result or the error
   // message, leaving the stack as it was found.
   int top = lua_gettop(L);
   lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
   lua_pushnumber(L, x);
   lua_pushnumber(L, y);
   lua_pushnumber(L, type);
   lua_pushnumber(L, button == SDL_BUTTON_LEFT ? 1 : (button == SDL_BUTTON_RIGHT ? 2 : 3));
   // Stays 0 on error; otherwise nil and false results also give 0.
   int ret = 0;
   // A protected call with no message handler: an error leaves its message on the stack instead of
   // unwinding past this function.
   if (lua_pcall(L, 4, 1, 0) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN(_("Custom widget mouse handler failed: %s"), err != nullptr ? err : "?");
   } else
      ret = lua_toboolean(L, -1);
   lua_settop(L, top);
   return ret;
}
