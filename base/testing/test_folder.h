#pragma once
// A fresh, empty folder per test below the build's test output (FB_TEST_OUTPUT), named after the
// running test, so parallel test programs never share files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fb::testing {

inline std::filesystem::path FreshTestFolder(const std::string& name) {
  const char* out = std::getenv("FB_TEST_OUTPUT");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  for (char& c : test)
    if (c == '/') c = '_';
  auto folder = std::filesystem::path(out ? out : "/tmp/fusebay-tests") / "folders" / test / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace fb::testing
