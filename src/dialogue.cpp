// Modal dialogues: each opens a small window and waits in toolkit_loop, which
// runs whole frames (the world does not advance) and polls the events itself,
// until a button, Enter or Escape answers it. Dialogues nest: a callback may
// open another one, each level with its own done flag in its own call frame.
#include "dialogue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font.hpp"
#include "gettext.hpp"
#include "input.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

// Depth of nested modal loops: each toolkit_loop raises it on entry and lowers it on leaving.
int dialogue_open = 0;
// When set, called once per modal frame, right after main_loop and before the events are polled.
void (*dialogue_frameHook)(void) = nullptr;

// The dialogues' state; main thread only.
static struct {
   unsigned int input_dialogue = 0; // the open text prompt: one at a time
   int listSelected = -1;           // the list dialogue's answer
   // The list dialogue's side panel and the caller's selection callback.
   int panel_x = 0, panel_y = 0, panel_w = 0, panel_h = 0;
   // Set only while a list dialogue with a callback is open and cleared when it returns, so a
   // later list without one never calls a stale callback.
   void (*select_call)(unsigned int, const char*, int, int, int, int) = nullptr;
   unsigned int choice_wid = 0; // the open choice window, 0 once answered
   int choice_nopts = 0;        // option buttons still to add
   // The chosen button's name, held here from the click until dialogue_choiceRun hands it over; a
   // new choice frees any one never collected.
   char* choice_result = nullptr;
} dlg;

/*
 * The modal frame loop.
 */

int dialogue_pumpEvents(void) {
   SDL_Event event;
   // Drains the queue unless the program is already quitting. A window close asks the player
   // first: confirmed, it sets quit and returns 1 at once, leaving later events queued; refused,
   // the event goes to the input handler like any other.
   while (!quit && SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
         if (menu_askQuit()) {
            quit = 1;
            return 1;
         }
         input_handle(&event);
      } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED)
         velk_resize();
      else
         input_handle(&event);
   }
   return 0;
}

// Runs frames until *done is set or no toolkit window remains; returns 1 only when the player
// confirmed a quit during the loop.
int toolkit_loop(int* done) {
   /* 1. */
   uint32_t t0 = velk_ticks();
   dialogue_open++;
   // *done is cleared on entry, so a caller may run the loop again on the same flag after turning
   // an answer down, as the text prompt does.
   toolkit_delay();
   *done = 0;
   int ret = 0;

   /* 2. */
   while (toolkit_isOpen() && !quit) {
      main_loop();
      if (dialogue_frameHook != nullptr)
         dialogue_frameHook();

      // A confirmed quit ends this level at once; outer levels leave their loops when they next
      // check quit.
      if (dialogue_pumpEvents()) {
         ret = 1;
         *done = 1;
      }

      // At most 30 frames a second, on the engine's clock. The next frame is
      // timed from the end of this sleep: timed from before it, the sleep would
      // count towards the next frame and the loop would run twice as fast.
      uint32_t t = velk_ticks();
      // Unsigned difference of tick counts: a frame of 10 ms sleeps 33.3 - 10 = 23 ms, one of 33
      // ms sleeps 0, longer ones do not sleep.
      if (t - t0 <= 33)
         velk_delay((uint32_t)((1. / 30. - (t - t0) / 1000.) * 1000.));
      if (*done)
         break;
      t0 = velk_ticks();
   }

   /* 3. */
   dialogue_open--;
   if (dialogue_open < 0)
      WARN_IN("toolkit_loop", _("Dialogue counter not in sync!"));
   return ret;
}

/*
 * Sizes.
 */

static int dialogue_textHeight(const char* msg, int width) {
   return gl_printHeightRaw(&gl_defFont, width, msg);
}

const glFont* dialogue_getSize(const char* title, const char* msg, int* width, int* height) {
   if (title == nullptr)
      title = "";
   if (msg == nullptr)
      msg = "";
   int tw = gl_printWidthRaw(&gl_defFont, title);
   int mw = gl_printWidthRaw(&gl_defFont, msg);
   // Width from the unwrapped message: under 260 px gives 300, otherwise the width plus 40 capped
   // at 800 (500 px gives 540, 1000 px gives 800); then at least the title plus 40 and at most the
   // screen's scaled width.
   double w = mw < 260 ? 300 : std::min(mw, 760) + 40;
   w = std::max(w, (double)tw + 40);
   w = std::min(w, (double)gl_screen.scaled_w);
   // An empty message keeps the width for the title and has no text height.
   if (msg[0] == '\0') {
      *width = (int)w;
      *height = 0;
      return &gl_defFont;
   }
   // Height of the message wrapped to the width less 20 px on either side.
   double h = dialogue_textHeight(msg, (int)w - 40);
   // Not much taller than wide: made square when taller; far taller texts keep the width.
   if (std::fabs(w / h * .75) > .3) {
      if (h > w)
         w = (int)h;
      h = dialogue_textHeight(msg, (int)w - 40);
   }
   *width = (int)w;
   *height = (int)h;
   return &gl_defFont;
}

static int dialogue_hasTitle(const char* title) {
   return title != nullptr && title[0] != '\0';
}

/*
 * Shared callbacks.
 */

static void dialogue_finish(unsigned int wid, int value) {
   // The flag is read before the window goes, since its data goes with it; a window whose caller
   // has already left has null data and only closes.
   int* done = (int*)window_getData(wid);
   window_destroy(wid);
   if (done != nullptr)
      *done = value;
}

void dialogue_close(unsigned int wid, const char* str) {
   (void)str;
   dialogue_finish(wid, 1);
}

void dialogue_cancel(unsigned int wid, const char* str) {
   (void)str;
   dialogue_finish(wid, -1);
}

/*
 * Messages.
 */

void dialogue_alert(const char* fmt, ...) {
   if (fmt == nullptr)
      return;
   // The formatted text is cut to 1023 bytes here, 4095 in the larger dialogues.
   char buf[1024];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   dialogue_msgRaw(_("Alert"), buf);
}

void dialogue_msg(const char* caption, const char* fmt, ...) {
   if (fmt == nullptr)
      return;
   char buf[4096];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   dialogue_msgRaw(caption, buf);
}

int dialogue_msgRaw(const char* caption, const char* msg) {
   int w, h;
   int done = 0;
   dialogue_getSize(caption, msg, &w, &h);
   int titled = dialogue_hasTitle(caption);
   // A title adds 20 px of height and moves the text down from -20 to -40.
   unsigned int wid = window_create("dlgMsg", caption, -1, -1, w, h + (titled ? 110 : 90));
   window_setData(wid, &done);
   window_addText(wid, 20, titled ? -40 : -20, w - 40, h, 0, "txtMsg", &gl_defFont, &cFontWhite, msg);
   window_addButton(wid, (w - 120) / 2, 20, 120, 30, "btnOK", _("OK"), dialogue_close);
   // 1 when the loop ended on a confirmed quit, 0 otherwise.
   int ret = toolkit_loop(&done);
   // The flag dies with this call: a window still open must not point at it.
   if (window_existsID(wid))
      window_setData(wid, nullptr);
   return ret;
}

int dialogue_msgImgRaw(const char* caption, const char* msg, const char* img, int width, int height) {
   char path[260];
   snprintf(path, sizeof(path), "%s%s", "gfx/", img != nullptr ? img : "");
   glTexture* tex = gl_newImage(path, 0);
   // An image that fails to load shows no dialogue and returns 0.
   if (tex == nullptr)
      return 0;
   // A negative size takes the texture's own size in that dimension.
   if (width < 0)
      width = (int)tex->w;
   if (height < 0)
      height = (int)tex->h;

   int w, h;
   int done = 0;
   dialogue_getSize(caption, msg, &w, &h);
   // The text area is at least as tall as the image, which sits at x 20 with the text shifted
   // right by the image's width.
   h = std::max(h, height);
   int titled = dialogue_hasTitle(caption);
   int top = titled ? -40 : -20;
   unsigned int wid = window_create("dlgMsgImg", caption, -1, -1, w + width, h + (titled ? 110 : 90));
   window_setData(wid, &done);
   window_addText(wid, width + 40, top, w - 40, h, 0, "txtMsg", &gl_defFont, &cFontWhite, msg);
   window_addRect(wid, 20, top, width, height, "rctGFX", &cGrey10, 1);
   window_addImage(wid, 20, top, width, height, "ImgGFX", tex, 0);
   window_addButton(wid, (w + width - 120) / 2, 20, 120, 30, "btnOK", _("OK"), dialogue_close);
   int ret = toolkit_loop(&done);
   // The image widget borrows the texture: the window goes before the share does.
   if (window_existsID(wid)) {
      window_setData(wid, nullptr);
      window_destroy(wid);
   }
   gl_freeTexture(tex);
   return ret;
}

/*
 * Yes or no.
 */

struct YesNoState {
   int done = 0;
   int answer = -1;
};

// Records the answer without closing the window; dialogue_YesNoRaw closes it after its loop. A
// button of another name counts as yes, after a warning.
static void dialogue_YesNoClose(unsigned int wid, const char* str) {
   YesNoState* st = (YesNoState*)window_getData(wid);
   int answer;
   if (strcmp(str, "btnYes") == 0)
      answer = 1;
   else if (strcmp(str, "btnNo") == 0)
      answer = 0;
   else {
      WARN(_("Unknown button clicked in YesNo dialogue!"));
      answer = 1;
   }
   if (st != nullptr) {
      st->answer = answer;
      st->done = 1;
   }
}

int dialogue_YesNo(const char* caption, const char* fmt, ...) {
   if (fmt == nullptr)
      return -1;
   char buf[4096];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   return dialogue_YesNoRaw(caption, buf);
}

// 1 for yes, 0 for no, and -1 when the loop ended without an answer, as on a confirmed quit.
int dialogue_YesNoRaw(const char* caption, const char* msg) {
   int w, h;
   YesNoState st;
   dialogue_getSize(caption, msg, &w, &h);
   int titled = dialogue_hasTitle(caption);
   unsigned int wid = window_create("dlgYesNo", caption, -1, -1, w, h + (titled ? 110 : 90));
   window_setData(wid, &st);
   window_addText(wid, 20, titled ? -40 : -20, w - 40, h, 0, "txtYesNo", &gl_defFont, &cFontWhite, msg);
   window_addButtonKey(wid, w / 2 - 110, 20, 100, 30, "btnYes", _("&Yes"), dialogue_YesNoClose, SDLK_y);
   window_addButtonKey(wid, w / 2 + 10, 20, 100, 30, "btnNo", _("&No"), dialogue_YesNoClose, SDLK_n);
   toolkit_loop(&st.done);
   // The window outlives the loop, so its pointer to st, which is about to go, is cleared before
   // it is closed.
   if (window_existsID(wid)) {
      window_setData(wid, nullptr);
      window_destroy(wid);
   }
   st.done = 1;
   return st.answer;
}

/*
 * Text prompt.
 */

static void dialogue_inputClose(unsigned int wid, const char* str) {
   (void)str;
   // Marks the prompt answered but keeps the window, so the text can be checked and the prompt
   // shown again; Enter and the Done button both come here.
   int* done = (int*)window_getData(wid);
   if (done != nullptr)
      *done = 1;
}

// Counts UTF-8 characters by skipping continuation bytes: "é" is two bytes and counts once.
static size_t dialogue_chars(const char* s) {
   size_t n = 0;
   for (; *s != '\0'; s++)
      if (((unsigned char)*s & 0xC0) != 0x80)
         n++;
   return n;
}

char* dialogue_input(const char* title, int min, int max, const char* fmt, ...) {
   // Only one text prompt at a time: a request while one is open gets nullptr and no window.
   if (fmt == nullptr || dlg.input_dialogue != 0)
      return nullptr;
   char buf[4096];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   return dialogue_inputRaw(title, min, max, buf);
}

char* dialogue_inputRaw(const char* title, int min, int max, const char* msg) {
   if (dlg.input_dialogue != 0)
      return nullptr;
   int w, h;
   int done = 0;

   /* 1-5: the window. */
   dialogue_getSize(title, msg, &w, &h);
   int th = dialogue_textHeight(msg, w);
   unsigned int wid = window_create("dlgInput", title, -1, -1, w + 40, th + 140);
   dlg.input_dialogue = wid;
   window_setData(wid, &done);
   window_setAccept(wid, dialogue_inputClose);
   window_setCancel(wid, dialogue_cancel);
   window_addText(wid, 20, -30, w, th, 0, "txtInput", &gl_defFont, &cFontWhite, msg);
   window_addInput(wid, 20, 60, w, 30, "inpInput", max, 1, &gl_defFont);
   window_addButton(wid, -20, 20, (w - 20) / 2, 30, "btnCancel", _("Cancel"), dialogue_cancel);
   window_addButton(wid, 20, 20, (w - 20) / 2, 30, "btnClose", _("Done"), dialogue_inputClose);
   window_setFocus(wid, "inpInput");

   /* 6: until a long enough text or a cancel. */
   for (;;) {
      // After a too-short answer the same window runs again, its done flag cleared by the loop.
      if (toolkit_loop(&done) != 0)
         return nullptr; // quitting: the window stays to the end
      // Cancelled, or the loop ended without an answer (the program is quitting
      // or the windows were closed): asking again could never end.
      if (done < 0 || quit || !window_existsID(wid)) {
         if (window_existsID(wid)) {
            window_setData(wid, nullptr);
            window_destroy(wid);
         }
         dlg.input_dialogue = 0;
         return nullptr;
      }
      const char* text = window_getInput(wid, "inpInput");
      if (text == nullptr)
         continue;
      // The minimum counts characters, as the alert says.
      if (min > 0 && dialogue_chars(text) < (size_t)min) {
         dialogue_alert(n_("Input must be at least %d character long!", "Input must be at least %d characters long!",
                           (uint64_t)min),
                        min);
         continue;
      }
      // The caller owns the copy; the window and its text go right after.
      char* ret = strdup(text);
      window_setData(wid, nullptr);
      window_destroy(wid);
      dlg.input_dialogue = 0;
      return ret;
   }
}

/*
 * Choice among buttons.
 */

static void dialogue_choiceClose(unsigned int wid, const char* str) {
   // A result no one collected is freed with a warning before the new one is kept.
   if (dlg.choice_result != nullptr) {
      WARN(_("Stray choice result '%s' overwritten by new result '%s'."), dlg.choice_result, str);
      free(dlg.choice_result);
   }
   // A button's name is its option text, so that text is what comes back.
   dlg.choice_result = strdup(str);
   int* done = (int*)window_getData(wid);
   if (done != nullptr)
      *done = 1;
   // A zero id refuses later dialogue_choiceAdd and dialogue_choiceRun calls until the next
   // dialogue_makeChoice.
   dlg.choice_wid = 0;
   window_destroy(wid);
}

// Opens the window with 40 px of height for each of opts buttons; nothing waits until
// dialogue_choiceRun.
void dialogue_makeChoice(const char* caption, const char* msg, int opts) {
   int w, h;
   free(dlg.choice_result);
   dlg.choice_result = nullptr;
   dlg.choice_nopts = opts;
   dialogue_getSize(caption, msg, &w, &h);
   int titled = dialogue_hasTitle(caption);
   dlg.choice_wid = window_create("dlgChoice", caption, -1, -1, w, h + 40 * opts + (titled ? 70 : 50));
   window_addText(dlg.choice_wid, 20, titled ? -40 : -20, w - 40, h, 0, "txtChoice", &gl_defFont, &cFontWhite,
                  msg);
}

void dialogue_choiceAdd(const char* caption, const char* msg, const char* opt) {
   if (dlg.choice_nopts <= 0 || dlg.choice_wid == 0)
      return;
   int w, h;
   dialogue_getSize(caption, msg, &w, &h);
   // The offset counts down as buttons are added: with 3 options they go at 90, 50 and 10. Calls
   // past the reserved count are ignored.
   window_addButton(dlg.choice_wid, 10, 40 * dlg.choice_nopts - 30, w - 20, 30, opt, opt, dialogue_choiceClose);
   dlg.choice_nopts--;
}

// Returns the chosen option text, owned by the caller, or nullptr when none was chosen or no
// choice window is open.
char* dialogue_choiceRun(void) {
   if (dlg.choice_wid == 0)
      return nullptr;
   int done = 0;
   unsigned int wid = dlg.choice_wid;
   // The done flag lives in this frame, so the window gets it only now and loses it once the loop
   // ends.
   window_setData(wid, &done);
   toolkit_loop(&done);
   if (window_existsID(wid))
      window_setData(wid, nullptr);
   char* res = dlg.choice_result;
   dlg.choice_result = nullptr;
   return res;
}

/*
 * List choosers.
 */

static void select_call_wrapper(unsigned int wid, const char* wgtname) {
   if (dlg.select_call != nullptr)
      dlg.select_call(wid, wgtname, dlg.panel_x, dlg.panel_y, dlg.panel_w, dlg.panel_h);
}

static void dialogue_listClose(unsigned int wid, const char* str) {
   (void)str;
   Widget* lst = lst_getWgt(wid, "lstDialogue");
   // The selection is read before the window closes; no list widget gives -1.
   dlg.listSelected = lst != nullptr ? lst->dat.lst.selected : -1;
   dialogue_close(wid, str);
}

static void dialogue_listCancel(unsigned int wid, const char* str) {
   dlg.listSelected = -1;
   dialogue_cancel(wid, str);
}

int dialogue_list(const char* title, char** items, int nitems, const char* fmt, ...) {
   if (fmt == nullptr) {
      // The rows are the dialogue's to free, so they are freed on this early return too.
      for (int i = 0; i < nitems && items != nullptr; i++)
         free(items[i]);
      free(items);
      return -1;
   }
   char buf[1024];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   return dialogue_listPanelRaw(title, items, nitems, 0, 0, nullptr, nullptr, buf);
}

int dialogue_listPanel(const char* title, char** items, int nitems, int minw, int minh,
                       void (*add_wgts)(unsigned int wid, int x, int y, int w, int h),
                       void (*select_call)(unsigned int wid, const char* wgtname, int x, int y, int w, int h),
                       const char* fmt, ...) {
   if (fmt == nullptr) {
      for (int i = 0; i < nitems && items != nullptr; i++)
         free(items[i]);
      free(items);
      return -1;
   }
   char buf[1024];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   return dialogue_listPanelRaw(title, items, nitems, minw, minh, add_wgts, select_call, buf);
}

int dialogue_listPanelRaw(const char* title, char** items, int nitems, int minw, int minh,
                          void (*add_wgts)(unsigned int wid, int x, int y, int w, int h),
                          void (*select_call)(unsigned int wid, const char* wgtname, int x, int y, int w, int h),
                          const char* msg) {
   if (items == nullptr)
      nitems = 0;
   /* 1: never over a text prompt; the rows were given to us. */
   if (dlg.input_dialogue != 0) {
      for (int i = 0; i < nitems; i++)
         free(items[i]);
      free(items);
      return -1;
   }

   /* 2-4: sizes. */
   int tw0, th;
   dialogue_getSize(title, msg, &tw0, &th);
   int a = 0;
   for (int i = 0; i < nitems; i++)
      a = std::max(a, gl_printWidthRaw(&gl_defFont, items[i]));
   int tw, lw, bw, H0;
   // An empty list gets a fixed layout; otherwise widths follow the widest row, at least 440 px:
   // text a+20, list column a+60, buttons a/2.
   if (nitems < 1) {
      bw = 220;
      tw = 460;
      lw = 500;
      H0 = 300;
   } else {
      a = std::max(a, 440);
      tw = a + 20;
      lw = a + 60;
      bw = a / 2;
      // Height grows with the rows: 30 rows of a 14 px font give 670, cut to 536; the result is
      // then at most two thirds of the screen and at least minh.
      H0 = nitems * (gl_defFont.h + 5) + 100;
      if (H0 > 500)
         H0 = 8 * H0 / 10;
      else if (H0 < 300)
         H0 = 300;
   }
   // The panel starts at x lw and gets only what minw adds, so with minw no larger than lw it has
   // no width.
   int W = std::max(lw, minw);
   int H = std::max(std::min(H0, 2 * gl_screen.scaled_h / 3), minh);

   /* 5-6. */
   int done = 0;
   dlg.listSelected = -1;
   unsigned int wid = window_create("dlgListPanel", title, -1, -1, W, H);
   window_setData(wid, &done);
   window_setAccept(wid, dialogue_listClose);
   window_setCancel(wid, dialogue_listCancel);
   window_addText(wid, 20, dialogue_hasTitle(title) ? -40 : -20, tw, th, 0, "txtMsg", &gl_defFont, &cFontWhite,
                  msg);

   /* 7: the caller's side panel. */
   if (add_wgts != nullptr)
      add_wgts(wid, lw, 70, W - lw, H - 70);
   if (select_call != nullptr) {
      dlg.select_call = select_call;
      dlg.panel_x = lw;
      dlg.panel_y = 70;
      dlg.panel_w = W - lw;
      dlg.panel_h = H - 70;
   }

   /* 8: the list, whole rows of the small font. */
   int rh = gl_smallFont.h + 8;
   // Fits whole rows: H 400, th 20 and a 10 px small font give rh 18 and 250 less 248 % 18 = 14,
   // so hl 236.
   int hl = (H - th - 130) - (rh > 0 ? (H - th - 132) % rh : 0);
   window_addList(wid, 20, -(th + 60), tw, hl, "lstDialogue", items, nitems, 0, select_call_wrapper,
                  dialogue_listClose);
   window_setFocus(wid, "lstDialogue");
   toolkit_setListOffset(wid, "lstDialogue", 0);
   // The callback runs once at opening, so the panel is filled before any click.
   if (dlg.select_call != nullptr)
      select_call_wrapper(wid, "lstDialogue");

   /* 9. */
   window_addButton(wid, 20, 20, bw, 30, "btnOK", _("OK"), dialogue_listClose);
   window_addButton(wid, -20, 20, bw, 30, "btnCancel", _("Cancel"), dialogue_listCancel);

   /* 10. */
   toolkit_loop(&done);
   // The done flag dies with this call, so a window left open loses its pointer to it.
   if (window_existsID(wid))
      window_setData(wid, nullptr);
   dlg.select_call = nullptr;
   dlg.panel_x = dlg.panel_y = dlg.panel_w = dlg.panel_h = 0;
   // -1 when cancelled, when the loop ended without OK, or when no list widget was found.
   return dlg.listSelected;
}
