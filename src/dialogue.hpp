// Modal dialogues: blocking calls that open a small window, run whole frames
// until it is answered, and return the answer. The modal frame loop
// (toolkit_loop) is what every one of them waits in.
#pragma once
#include <cstdarg>

struct glFont;

extern int dialogue_open; // depth of running modal loops (toolkit.hpp reads it too)

// Observation point for tests, null unless set: called once per modal frame,
// after the frame is drawn and before that frame's events are polled.
extern void (*dialogue_frameHook)(void);

// Hands the queued events on in a modal loop: a close request asks the quit
// question; 1 when it was answered by quitting (`quit` set), else 0.
int dialogue_pumpEvents(void);

// Runs frames until *done becomes nonzero, the toolkit closes or the program is
// to quit; at most 30 frames a second. 1 when a quit was confirmed inside it.
int toolkit_loop(int* done);

// Window width and message height of a dialogue with that title and message.
const glFont* dialogue_getSize(const char* title, const char* msg, int* width, int* height);

void dialogue_alert(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dialogue_msg(const char* caption, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int dialogue_msgRaw(const char* caption, const char* msg);
// The image is "gfx/<img>"; a negative width or height takes the image's own.
// 0 without a window when the image cannot be loaded.
int dialogue_msgImgRaw(const char* caption, const char* msg, const char* img, int width, int height);
// 1 yes, 0 no, -1 when the loop ended without an answer.
int dialogue_YesNo(const char* caption, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int dialogue_YesNoRaw(const char* caption, const char* msg);
// The text typed (malloc'd; the caller frees it), or null when cancelled, when
// a prompt is open already or when the program is to quit.
char* dialogue_input(const char* title, int min, int max, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
char* dialogue_inputRaw(const char* title, int min, int max, const char* msg);
// The choice: makeChoice with n options, choiceAdd once per option (first on
// top), then choiceRun, which returns the chosen option's text (malloc'd) or null.
void dialogue_makeChoice(const char* caption, const char* msg, int opts);
void dialogue_choiceAdd(const char* caption, const char* msg, const char* opt);
char* dialogue_choiceRun(void);
// List choosers: `items` is a malloc'd array of n malloc'd strings given to the
// dialogue. The chosen index, or -1 (cancelled, empty, or refused while a text
// prompt is open).
int dialogue_list(const char* title, char** items, int nitems, const char* fmt, ...)
   __attribute__((format(printf, 4, 5)));
int dialogue_listPanel(const char* title, char** items, int nitems, int minw, int minh,
                       void (*add_wgts)(unsigned int wid, int x, int y, int w, int h),
                       void (*select_call)(unsigned int wid, const char* wgtname, int x, int y, int w, int h),
                       const char* fmt, ...) __attribute__((format(printf, 8, 9)));
int dialogue_listPanelRaw(const char* title, char** items, int nitems, int minw, int minh,
                          void (*add_wgts)(unsigned int wid, int x, int y, int w, int h),
                          void (*select_call)(unsigned int wid, const char* wgtname, int x, int y, int w, int h),
                          const char* msg);

// Button callbacks the dialogues share (the window's data is its done flag).
void dialogue_close(unsigned int wid, const char* str);
void dialogue_cancel(unsigned int wid, const char* str);
