#pragma once
// The chip counter of the production dialogs (edCNT): the number of the last chip done, read as
// a decimal number; an empty counter counts as 0.

#include <cstdint>
#include <string>

namespace fb {

class IUserPrompt;

// False, after telling the user, for a counter that is not a decimal number: the chip number of
// the next chip cannot be worked out, so nothing may be sent for it.
bool ReadChipCounter(const std::string& text, IUserPrompt& prompt, std::int64_t& count);

}  // namespace fb
