#pragma once
// Test programs read the build's installation tree through FUSEBAY_HOME, which CTest sets for
// them. Started by hand without it they would look in the wrong place and fail in confusing ways,
// or wait, so they stop at once and say what is missing.

#include <cstdio>
#include <cstdlib>

#include "fusebay/common/paths.h"

namespace fb::testing {

inline void RequireTestEnvironment() {
  const char* home = std::getenv(kProgramFolderEnv);
  if (home && *home) return;
  std::fprintf(stderr,
               "%s is not set: run the tests through ctest, or set %s to the build's bin folder "
               "(for example %s=build/bin)\n",
               kProgramFolderEnv, kProgramFolderEnv, kProgramFolderEnv);
  std::exit(2);
}

}  // namespace fb::testing
