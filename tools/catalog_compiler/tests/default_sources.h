#pragma once
// The default catalogue's sources (data/catalog/ below the source folder), for the tests that walk
// every chip it lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/testing/test_environment.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb::catalog::testing {

// The chips of the default catalogue in index order; with a model, only those it lists. Sources
// that do not load fail the calling test.
inline std::vector<ChipSource> DefaultCatalogChips(std::string_view model = {}) {
  CatalogSource source;
  std::string error;
  const char* root = std::getenv(fb::testing::kSourceFolderEnv);
  EXPECT_NE(root, nullptr);
  EXPECT_TRUE(LoadCatalogSources(std::filesystem::path(root ? root : ".") / "data" / "catalog", source, &error))
      << error;
  std::vector<ChipSource> out;
  for (ChipSource& chip : source.chips)
    if (model.empty() || std::find(chip.models.begin(), chip.models.end(), model) != chip.models.end())
      out.push_back(std::move(chip));
  return out;
}

}  // namespace fb::catalog::testing
