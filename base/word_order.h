#pragma once
// A number kept in 16-bit words, each word high byte first as the buffer's word zones hold them.
// The host that places such a number and the form that reads it back share this layout, so the
// two never disagree.

#include <cstddef>

namespace fb {

// Where byte k (0 the least significant) of an n-byte number lies among its n bytes, the words
// least significant first when lowWordFirst, else most significant first. n is even.
constexpr std::size_t WordValueByteAt(std::size_t n, std::size_t k, bool lowWordFirst) {
  const std::size_t word = lowWordFirst ? k / 2 : (n - 1 - k) / 2;
  return 2 * word + 1 - k % 2;
}

}  // namespace fb
