// X errors as test failures. Xlib's default handler prints the error and exits
// the process, so one error (a window gone under a request, as can happen when
// test programs share an X server) ends a whole test program before any test
// reports. With this handler the error is written to standard error and fails
// the running test (or the environment's set-up, outside a test); the program
// carries on, Xlib having dropped the request.
//
// Install it before SDL's video starts: SDL keeps the handler it finds and calls
// it from its own (which first puts the desktop's display mode back), and its
// short-lived handlers around single calls put it back when they are done.
#pragma once

void xerror_catch(void);
