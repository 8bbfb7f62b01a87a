#pragma once
// Test programs read the build's installation tree through FUSEBAY_HOME and their fixtures below
// FB_SOURCE_DIR, which CTest sets for them. Started by hand without them they would look in the
// wrong place and fail in confusing ways, or wait, so they stop at once and say what is missing.

#include <cstdio>
#include <cstdlib>

#include "base/paths.h"

namespace fb::testing {

inline constexpr const char* kSourceFolderEnv = "FB_SOURCE_DIR";

inline void RequireTestEnvironment() {
  struct Variable {
    const char* name;
    const char* folder;
    const char* example;
  };
  for (const Variable& v : {Variable{kProgramFolderEnv, "the build's bin folder", "build/bin"},
                            Variable{kSourceFolderEnv, "the source folder", "."}}) {
    const char* value = std::getenv(v.name);
    if (value && *value) continue;
    std::fprintf(stderr, "%s is not set: run the tests through ctest, or set %s to %s (for example %s=%s)\n", v.name,
                 v.name, v.folder, v.name, v.example);
    std::exit(2);
  }
}

}  // namespace fb::testing
