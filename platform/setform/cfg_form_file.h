#pragma once
// The configuration-form file (data/cfg/README.md): one chip's configuration zone as the
// configuration form shows it. The reader refuses anything the format does not allow, so the
// form and the configuration text can trust what it returns.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fb::setform {

struct CfgChoice {
  std::uint32_t value = 0;
  std::string text;
};

struct CfgField {
  int bit = 0;    // lowest bit in the item's value
  int width = 1;  // 1..32
  // When not empty: the item's bits that carry the field's value, its most significant first (a
  // chip may keep one setting in bits that do not lie side by side); width is their count.
  std::vector<int> bits;
  std::string caption;
  std::vector<CfgChoice> choices;
  std::uint32_t Mask() const { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }
  // The field's bits in the item's value.
  std::uint64_t ItemMask() const;
  // The choice that has this value, or null.
  const CfgChoice* Find(std::uint32_t value) const;
};

struct CfgItem {
  int address = 0;  // first byte in the image
  int length = 1;   // bytes
  std::string code;  // attribute code, hexadecimal digits as written
  std::string caption;
  std::vector<CfgField> fields;
  bool bigEndian = false;  // the form's byte order, for reading the item's value
  // With the big order: the value's 16-bit words run least significant first, each word still
  // high byte first (a number the host places word by word). Items of an even length only.
  bool lowWordFirst = false;
  bool bytes = false;      // declared a string of bytes (a secret, a key, one byte per sector)
  // The code's bit 3: the item's value is kept out of sight (a key or a secret).
  bool ValueHidden() const;
  // A string of bytes is typed, shown and kept in the order of its bytes, the first at the item's
  // address; so is every item too long to be a number.
  bool IsByteString() const { return bytes || length > kMaxNumberBytes; }
  static constexpr int kMaxNumberBytes = 8;
};

struct CfgForm {
  static constexpr int kMaxImage = 4096;
  static constexpr int kMaxItemLength = 4095;
  static constexpr int kMaxItems = 256;
  static constexpr int kMaxFields = 32;
  static constexpr int kMaxChoices = 256;
  static constexpr int kMaxPlugins = 8;
  static constexpr int kMaxText = 64;
  static constexpr std::size_t kMaxFileBytes = 262144;
  static constexpr int kFieldItemBytes = 4;  // items with fields are at most this long

  std::string title;  // empty: the form's own caption
  bool bigEndian = false;  // values of several bytes have their high byte first
  std::vector<std::uint8_t> defaults;  // the image when the form is created; its size is the length
  std::vector<CfgItem> items;
  std::vector<std::string> plugins;  // bare file names in the plug-in folder
};

// Reads the text of a file. False with the reason ("line 4: ...") in error when the text breaks a
// rule; out is then left empty.
bool ParseCfgForm(std::string_view text, CfgForm& out, std::string* error = nullptr);
// Reads a regular file of at most kMaxFileBytes and parses it.
bool ReadCfgFormFile(const std::filesystem::path& file, CfgForm& out, std::string* error = nullptr);

// A file name whose extension is ".cf" in any case: a raw form.
bool IsRawFormName(std::string_view fileName);

// The value of an item in an image: its bytes as a number in the form's byte order (up to 8
// bytes; bytes past the image's end read as 0).
std::uint64_t ItemValue(const CfgItem& item, const std::vector<std::uint8_t>& image);
void SetItemValue(const CfgItem& item, std::vector<std::uint8_t>& image, std::uint64_t value);
std::uint32_t FieldValue(const CfgItem& item, const CfgField& field, const std::vector<std::uint8_t>& image);
void SetFieldValue(const CfgItem& item, const CfgField& field, std::vector<std::uint8_t>& image, std::uint32_t value);

}  // namespace fb::setform
