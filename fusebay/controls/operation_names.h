#pragma once
// The names of the operation codes as the operation-list dialogs show them.

#include <array>
#include <string>
#include <string_view>

namespace fb {

inline constexpr int kOperationNameCount = 9;

// Indexed by operation code: 0 "Read ID" .. 7 "Protect", 8 empty.
const std::array<std::string, kOperationNameCount>& OperationNames();
// The code of a listed name, -1 for a name that is not one.
int OperationCodeOf(std::string_view name);

}  // namespace fb
