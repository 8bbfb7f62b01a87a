// The main of the core test programs.

#include <gtest/gtest.h>

#include "base/testing/test_environment.h"

int main(int argc, char** argv) {
  fb::testing::RequireTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
