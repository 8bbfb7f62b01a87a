/*
 * Parses the counter edit's text as one whole number, so anything left over after the digits
 * refuses it through the prompt.
 */
#include "fusebay/operations/chip_counter.h"

#include <charconv>
#include <cstdint>

#include "fusebay/common/user_prompt.h"
#include "fusebay/link/option_text.h"

namespace fb {

bool ReadChipCounter(const std::string& text, IUserPrompt& prompt, std::int64_t& count) {
  const std::string_view t = TrimBlanks(text);
  count = 0;
  if (t.empty()) return true;
  const char* end = t.data() + t.size();
  auto [at, error] = std::from_chars(t.data(), end, count);
  // The next chip's number (count + 1) must still be an int.
  if (error == std::errc() && at == end && count >= INT32_MIN && count < INT32_MAX) return true;
  // from_chars has already stored a number for text such as "12x" or "2147483647", so count is
  // cleared again.
  count = 0;
  prompt.Ask("", "'" + std::string(t) + "' is not a valid integer value", PromptButtons::Ok, PromptIcon::Error);
  return false;
}

}  // namespace fb
