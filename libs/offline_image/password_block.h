#pragma once
// The project password as the image keeps it: byte 0 says whether there is one, bytes 1..3 hold
// the six digits read as a hexadecimal number and rotated left by 3 within 24 bits. The scramble
// only hides the digits from a casual look; the typed digits are never kept anywhere else.

#include <optional>
#include <string_view>

#include "libs/offline_image/image_format.h"

namespace fb::offline {

// The block of a project without a password; nothing compares its last three bytes.
inline constexpr PasswordBlock kNoPasswordBlock{0x00, 0x5E, 0x6F, 0x7D};

// The block of six decimal digits; nullopt for anything else.
std::optional<PasswordBlock> MakePasswordBlock(std::string_view digits);
bool HasPassword(const PasswordBlock& block);
// The digits the scrambled bytes stand for (six characters).
std::string UnscrambleDigits(const PasswordBlock& block);
// True when the block has a password and typed is its six digits. Takes the same time whatever
// the typed text.
bool PasswordMatches(const PasswordBlock& block, std::string_view typed);

}  // namespace fb::offline
