// Start-up and shutdown of the program.
#include "velk.hpp"

#include <SDL.h>
#include <physfs.h>

#include "buildinfo.hpp"
#include "log.hpp"

extern "C" int SDL_main(int argc, char* argv[]) {
   log_copy(1);
   if (!PHYSFS_init(argc > 0 ? argv[0] : nullptr))
      ERR(_("PhysicsFS initialization failed: %s"), PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
   LOG(" %s v%s (%s)", VELK_NAME, VELK_VERSION, VELK_BUILD_TARGET);
   PHYSFS_deinit();
   return 0;
}
