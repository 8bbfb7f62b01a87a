/*
 * Checks the name table against fixed texts and the reverse lookup against codes 0 to 7. The
 * lookup is case-sensitive: "read" gives -1 although "Read" has a code.
 */
#include "fusebay/controls/operation_names.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

TEST(OperationNames, IndexedByCodeAndBack) {
  const auto& names = OperationNames();
  const char* expected[] = {"Read ID", "Erase", "Read", "Blank", "Program",
                            "Verify", "UnProtect", "Protect", ""};
  for (int code = 0; code < kOperationNameCount; ++code) {
    EXPECT_EQ(names[code], expected[code]);
    if (code < 8) {
      EXPECT_EQ(OperationCodeOf(expected[code]), code);
    }
  }
  EXPECT_EQ(OperationCodeOf(""), -1);
  EXPECT_EQ(OperationCodeOf("read"), -1);
}

}  // namespace
}  // namespace fb
