// X errors as test failures: see xerror.hpp. Kept apart from the engine's
// headers, whose names (Window, Status ...) Xlib's would clash with.
#include "xerror.hpp"

// gtest before Xlib, whose None macro would break gtest's names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

// Says what the default handler would: the error, the request by name and the
// resource. Only local look-ups: a handler must not make requests of the server.
int xerror_fail(Display* d, XErrorEvent* e) {
   char error[128] = "";
   XGetErrorText(d, e->error_code, error, sizeof(error));
   char request[128] = "";
   std::string code = std::to_string(e->request_code);
   XGetErrorDatabaseText(d, "XRequest", code.c_str(), code.c_str(), request, sizeof(request));
   char text[512];
   snprintf(text, sizeof(text), "X error %s on %s (request %u.%u) for resource 0x%lx, serial %lu", error, request,
            (unsigned int)e->request_code, (unsigned int)e->minor_code, (unsigned long)e->resourceid,
            (unsigned long)e->serial);
   fprintf(stderr, "%s\n", text);
   fflush(stderr);
   ADD_FAILURE() << text;
   return 0;
}

}  // namespace

void xerror_catch(void) {
   XSetErrorHandler(xerror_fail);
}
