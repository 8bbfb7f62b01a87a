/*
 * Maps operation codes to names and back through one table whose index is the code; the reverse
 * search is linear and exact, case included.
 */
#include "fusebay/controls/operation_names.h"

namespace fb {

const std::array<std::string, kOperationNameCount>& OperationNames() {
  static const std::array<std::string, kOperationNameCount> names = {
      "Read ID", "Erase", "Read", "Blank", "Program", "Verify", "UnProtect", "Protect", ""};
  return names;
}

int OperationCodeOf(std::string_view name) {
  // An empty name would otherwise match the empty entry at index 8 and come back as code 8.
  if (name.empty()) return -1;
  const auto& names = OperationNames();
  for (int code = 0; code < kOperationNameCount; ++code)
    if (names[code] == name) return code;
  return -1;
}

}  // namespace fb
