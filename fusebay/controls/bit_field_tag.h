#pragma once
// The bit field that a design check box or combo box describes, packed into the control's Tag
// (length in bits 0-7, begin address in bits 8-23, level in bits 24-31), and the check box's two
// values mirrored into its Hint as "VVVVVV_NNNNNN".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

inline constexpr std::int32_t kMaxBitFieldLen = 0xFF;
inline constexpr std::int32_t kMaxBitFieldBgnAdr = 0xFFFF;
inline constexpr std::int32_t kMaxBitFieldLevel = 0xFF;

struct BitFieldTag {
  std::int32_t level = 0;
  std::int32_t bgnAdr = 0;
  std::int32_t len = 1;
  bool operator==(const BitFieldTag&) const = default;
};

// A field value is stored only when it fits its bits; a larger or negative one would spill into
// its neighbour and read back as something else.
constexpr bool FitsBitField(std::int32_t value, std::int32_t max) { return value >= 0 && value <= max; }

// Stores value in one field when it fits that field's bits and gives the fields' new packed tag;
// nothing, and no change, when it does not.
std::optional<std::int32_t> StoreBitField(BitFieldTag& fields, std::int32_t BitFieldTag::*field, std::int32_t value);

// Packed in unsigned arithmetic: a level of 128 or more gives a negative Tag with the same bits.
std::int32_t PackBitFieldTag(const BitFieldTag& fields);
// Level = tag / 2^24, begin address = (tag rem 2^24) / 256, length = tag rem 256, with C++'s
// truncating division, so a negative tag gives negative fields that pack back to the same tag.
BitFieldTag UnpackBitFieldTag(std::int32_t tag);

// Upper-case hex, at least six digits each, joined by "_".
std::string ValuePairHint(std::int32_t value, std::int32_t notValue);
// The split is by length: with h = (n - 1) / 2 the first h characters are the value, the next one
// is skipped and the h after it are the not-value. Text of under three characters, a half that is
// not hexadecimal or one above 32 bits is refused: false, both outputs untouched.
bool ParseValuePairHint(std::string_view text, std::int32_t& value, std::int32_t& notValue);

}  // namespace fb
