#pragma once
// A fresh lock folder per test, below the build's test output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fb::linkvane::testing {

inline std::filesystem::path FreshFolder(const std::string& name) {
  const char* out = std::getenv("FB_TEST_OUTPUT");
  auto info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto folder = std::filesystem::path(out ? out : "/tmp") / "linkvane" /
                (std::string(info->test_suite_name()) + "." + info->name() + "." + name);
  std::filesystem::remove_all(folder);
  return folder;
}

}  // namespace fb::linkvane::testing
