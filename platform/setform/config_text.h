#pragma once
// The configuration text of a form's image: one entry per item, "caption(address-length)<code>:"
// followed by its value texts, each ended by ";", and "||". It fits in the caller's 8192-byte
// buffer with its NUL: entries that would pass kMaxConfigText are left out whole, so the text
// never ends inside an entry (or inside a UTF-8 character).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/setform/cfg_form_file.h"

namespace fb::setform {

inline constexpr std::size_t kMaxConfigText = 8191;

// The value texts of one item in an image (field by field, or the item's value in hex).
std::vector<std::string> ItemValueTexts(const CfgItem& item, const std::vector<std::uint8_t>& image);

std::string BuildConfigText(const CfgForm& form, const std::vector<std::uint8_t>& image,
                            std::size_t limit = kMaxConfigText);

}  // namespace fb::setform
