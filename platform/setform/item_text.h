#pragma once
// What the form's edits show of an item or a field, and what they take of what was typed. A
// string of bytes reads in the order of its bytes; a number is hexadecimal digits, most
// significant first, whatever the form's byte order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/setform/cfg_form_file.h"

namespace fb::setform {

// The first count bytes of an item as hexadecimal pairs separated by blanks (bytes past the
// image read 0).
std::string ItemBytesText(const CfgItem& item, const std::vector<std::uint8_t>& image, int count);
// A string of bytes: its bytes as hexadecimal pairs separated by blanks. A number: two digits a
// byte.
std::string ItemEditText(const CfgItem& item, const std::vector<std::uint8_t>& image);
// The typed text into the image. A string of bytes takes exactly its length of bytes, written as
// hexadecimal pairs with or without blanks between them (a single digit between blanks is a
// byte); a number takes hexadecimal digits, blanks ignored, whose value fits its bytes. False,
// and the image unchanged, for any other text.
bool TakeItemText(const CfgItem& item, std::string_view text, std::vector<std::uint8_t>& image);

// A field's value as hexadecimal digits (one per four bits of its width).
std::string FieldEditText(const CfgItem& item, const CfgField& field, const std::vector<std::uint8_t>& image);
// Hexadecimal digits whose value fits the field; false, image unchanged, otherwise.
bool TakeFieldText(const CfgItem& item, const CfgField& field, std::string_view text,
                   std::vector<std::uint8_t>& image);

}  // namespace fb::setform
