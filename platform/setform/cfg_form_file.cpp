/*
 * Reads the text of a configuration form into a CfgForm and moves item and field values in and out
 * of an image of bytes. The parser goes line by line and stops at the first broken rule.
 * Statements build on earlier ones: fbcfg comes first, image must precede default and item, and
 * field, bytes and choice apply to the latest item or field. The value functions at the end work
 * on any image passed in, and fields are read and written through the number their item holds.
 */
#include "platform/setform/cfg_form_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "base/paths.h"
#include "base/text.h"
#include "base/word_order.h"

namespace fb::setform {
namespace {

constexpr std::string_view kBlanks = " \t";
// Characters the configuration text gives a meaning.
constexpr std::string_view kReserved = "()<>:;|";

// Text of blanks alone gives an empty view, which callers take as nothing there.
std::string_view Trim(std::string_view s) {
  const auto b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Splits off the first blank-separated word of s.
std::string_view NextWord(std::string_view& s) {
  // s moves past the word, so repeated calls walk the line; once it is used up, each call returns
  // an empty word.
  s = Trim(s);
  const auto end = s.find_first_of(kBlanks);
  std::string_view word = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  return word;
}

// Takes decimal, or hexadecimal after 0x: "0x1F" is 31, and "010" is 10, not octal. A bare "0x" is
// refused, since the decimal reading stops at the x.
std::optional<std::uint64_t> ParseNumber(std::string_view word) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  // The whole word must be used up, so "12k" is refused; a number past 64 bits sets ec.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps references to the caller's form and error, and flags that are not reset, so one Parser
// serves one Run.
class Parser {
 public:
  Parser(CfgForm& form, std::string* error) : form_(form), error_(error) {}

  bool Run(std::string_view text) {
    // These two checks run while line_ is still 0, so their messages carry no line number.
    if (text.size() > CfgForm::kMaxFileBytes) return Fail("the file is longer than 262144 bytes");
    if (!IsValidUtf8(text)) return Fail("the file is not UTF-8 text");
    while (!text.empty()) {
      ++line_;
      const auto eol = text.find('\n');
      std::string_view line = text.substr(0, eol);
      // A line end at the very end of the text leaves nothing over, so it adds no empty line.
      text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
      // Only a carriage return right before the line end is dropped; elsewhere it is refused as a
      // control character.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!Statement(line)) return false;
    }
    // Checked only after the last line, as these statements could still have come until then.
    if (!versionSeen_) return Fail("no fbcfg statement");
    if (!imageSeen_) return Fail("no image statement");
    return true;
  }

 private:
  // Always returns false, so a rule can report and leave in one statement.
  bool Fail(const std::string& why) {
    if (error_) *error_ = line_ ? "line " + std::to_string(line_) + ": " + why : why;
    return false;
  }

  bool Statement(std::string_view line) {
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return Fail("control character");
    std::string_view rest = line;
    const std::string_view word = NextWord(rest);
    // Blank lines and comments may stand even before fbcfg. A # later in a line is not a comment.
    if (word.empty() || word.front() == '#') return true;
    if (!versionSeen_) {
      if (word != "fbcfg") return Fail("the first statement must be fbcfg");
      const std::string_view version = NextWord(rest);
      if (version != "1" || !Trim(rest).empty()) return Fail("unknown format version");
      versionSeen_ = true;
      return true;
    }
    if (word == "title") return Title(rest);
    if (word == "image") return Image(rest);
    if (word == "default") return Default(rest);
    if (word == "item") return Item(rest);
    if (word == "field") return Field(rest);
    if (word == "choice") return Choice(rest);
    if (word == "plugin") return Plugin(rest);
    if (word == "order") return Order(rest);
    if (word == "bytes") return Bytes(rest);
    if (word == "fbcfg") return Fail("fbcfg twice");
    return Fail("unknown statement: " + std::string(word));
  }

  // Takes one word off rest and accepts 0 to max, both included; callers that cannot use 0 refuse
  // it themselves.
  bool Number(std::string_view& rest, std::uint64_t max, std::uint64_t& out, const char* what) {
    const std::string_view word = NextWord(rest);
    if (word.empty()) return Fail(std::string("missing ") + what);
    const auto v = ParseNumber(word);
    if (!v || *v > max) return Fail(std::string("bad ") + what + ": " + std::string(word));
    out = *v;
    return true;
  }

  // Takes all that is left of the line, so a text may hold blanks inside and must be the last part
  // of its statement. The limit counts UTF-8 bytes: 21 characters of three bytes fit, 22 do not.
  bool Text(std::string_view rest, std::string& out, const char* what) {
    rest = Trim(rest);
    if (rest.empty()) return Fail(std::string("missing ") + what);
    if (rest.size() > static_cast<std::size_t>(CfgForm::kMaxText)) return Fail(std::string(what) + " longer than 64 bytes");
    if (rest.find_first_of(kReserved) != std::string_view::npos)
      return Fail(std::string(what) + " holds one of ( ) < > : ; |");
    out = std::string(rest);
    return true;
  }

  bool NoMore(std::string_view rest) { return Trim(rest).empty() ? true : Fail("unexpected text after the statement"); }

  bool NeedImage() { return imageSeen_ ? true : Fail("image must come first"); }

  bool Title(std::string_view rest) {
    if (titleSeen_) return Fail("title twice");
    titleSeen_ = true;
    return Text(rest, form_.title, "title");
  }

  bool Image(std::string_view rest) {
    if (imageSeen_) return Fail("image twice");
    std::uint64_t length = 0;
    if (!Number(rest, CfgForm::kMaxImage, length, "image length") || !NoMore(rest)) return false;
    if (length == 0) return Fail("the image is empty");
    // Bytes that no default statement sets stay 0xFF. This also fixes the image's size, against
    // which later offsets are checked.
    form_.defaults.assign(length, 0xFF);
    imageSeen_ = true;
    return true;
  }

  // After "image 16", "default 4 12 34" sets byte 4 to 0x12 and byte 5 to 0x34. A later statement
  // may overwrite the same bytes.
  bool Default(std::string_view rest) {
    if (!NeedImage()) return false;
    std::uint64_t offset = 0;
    if (!Number(rest, CfgForm::kMaxImage, offset, "offset")) return false;
    std::vector<std::uint8_t> bytes;
    for (std::string_view b = NextWord(rest); !b.empty(); b = NextWord(rest)) {
      // Exactly two digits and no 0x. With this check done, stoul cannot throw or meet a sign.
      if (b.size() != 2 || !IsHexDigit(b[0]) || !IsHexDigit(b[1])) return Fail("bad byte: " + std::string(b));
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(b), nullptr, 16)));
    }
    if (bytes.empty()) return Fail("missing bytes");
    // offset is at most 4096 here, so the sum cannot wrap around.
    if (offset + bytes.size() > form_.defaults.size()) return Fail("default bytes past the image");
    std::copy(bytes.begin(), bytes.end(), form_.defaults.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }

  bool Item(std::string_view rest) {
    if (!NeedImage()) return false;
    if (form_.items.size() >= static_cast<std::size_t>(CfgForm::kMaxItems)) return Fail("more than 256 items");
    std::uint64_t address = 0, length = 0;
    if (!Number(rest, CfgForm::kMaxImage, address, "address") ||
        !Number(rest, CfgForm::kMaxItemLength, length, "length"))
      return false;
    if (length == 0) return Fail("an item of no bytes");
    // In an image of 16 bytes an item of 4 may start at 12 but not at 13. Nothing here stops items
    // from overlapping.
    if (address + length > form_.defaults.size()) return Fail("the item passes the image's end");
    const std::string_view code = NextWord(rest);
    if (code.empty() || code.size() > 8 || !std::all_of(code.begin(), code.end(), IsHexDigit))
      return Fail("bad attribute code: " + std::string(code));
    CfgItem item;
    item.address = static_cast<int>(address);
    item.length = static_cast<int>(length);
    item.code = std::string(code);
    // The order is copied into the item, which is why Order refuses to come after the first item.
    item.bigEndian = form_.bigEndian;
    if (!Text(rest, item.caption, "caption")) return false;
    form_.items.push_back(std::move(item));
    return true;
  }

  // The field is built aside and added only when every check has passed. Its statement reads:
  // first bit or bit list, width, caption.
  bool Field(std::string_view rest) {
    if (form_.items.empty()) return Fail("a field outside an item");
    CfgItem& item = form_.items.back();
    if (item.fields.size() >= static_cast<std::size_t>(CfgForm::kMaxFields)) return Fail("more than 32 fields");
    if (item.length > CfgForm::kFieldItemBytes) return Fail("fields in an item longer than 4 bytes");
    if (item.bytes) return Fail("fields in a string of bytes");
    CfgField field;
    if (!FieldBits(rest, field)) return false;
    std::uint64_t width = 0;
    if (!Number(rest, 32, width, "width")) return false;
    if (width == 0) return Fail("a field of no bits");
    field.width = static_cast<int>(width);
    // The width is written out for a list too and must agree with it: "4,1,0" needs 3.
    if (!field.bits.empty() && field.bits.size() != width) return Fail("the width is not the number of bits listed");
    const auto itemBits = static_cast<std::uint64_t>(item.length) * 8;
    // One past the highest bit used. In an item of 4 bytes, a field from bit 30 with width 3 gives
    // 33, more than 32, and is refused.
    const std::uint64_t top = field.bits.empty() ? std::uint64_t(field.bit) + width
                                                 : std::uint64_t(*std::max_element(field.bits.begin(), field.bits.end())) + 1;
    if (top > itemBits) return Fail("the field passes the item's bits");
    const std::uint64_t mask = field.ItemMask();
    // No two fields may share a bit, so writing one never changes another of the same item.
    for (const CfgField& f : item.fields)
      if (mask & f.ItemMask()) return Fail("fields overlap");
    if (!Text(rest, field.caption, "caption")) return false;
    item.fields.push_back(std::move(field));
    return true;
  }

  // A field's first bit, or its bits as a list "4,1,0" (most significant first, each once).
  bool FieldBits(std::string_view& rest, CfgField& field) {
    const std::string_view word = NextWord(rest);
    if (word.empty()) return Fail("missing bit");
    if (word.find(',') == std::string_view::npos) {
      const auto v = ParseNumber(word);
      if (!v || *v > 31) return Fail("bad bit: " + std::string(word));
      field.bit = static_cast<int>(*v);
      return true;
    }
    std::uint64_t seen = 0;
    for (std::string_view list = word; !list.empty();) {
      const auto comma = list.find(',');
      const std::string_view one = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      const auto v = ParseNumber(one);
      // seen has one bit for each number already listed. The last test catches a trailing comma,
      // as in "4,1,", where the loop would otherwise just end; an empty entry elsewhere fails as a
      // number.
      if (!v || *v > 31 || (seen >> *v & 1) || (comma != std::string_view::npos && list.empty()))
        return Fail("bad bit list: " + std::string(word));
      seen |= std::uint64_t{1} << *v;
      field.bits.push_back(static_cast<int>(*v));
    }
    // Keeps bit as the lowest one for lists as well: 0 for "4,1,0".
    field.bit = *std::min_element(field.bits.begin(), field.bits.end());
    return true;
  }

  bool Choice(std::string_view rest) {
    if (form_.items.empty() || form_.items.back().fields.empty()) return Fail("a choice outside a field");
    CfgField& field = form_.items.back().fields.back();
    if (field.choices.size() >= static_cast<std::size_t>(CfgForm::kMaxChoices)) return Fail("more than 256 choices");
    std::uint64_t value = 0;
    // The field's mask is the largest value it can hold, so width 3 allows 0 to 7 and the casts to
    // 32 bits below lose nothing.
    if (!Number(rest, field.Mask(), value, "value")) return false;
    if (field.Find(static_cast<std::uint32_t>(value))) return Fail("the value is named twice");
    CfgChoice choice;
    choice.value = static_cast<std::uint32_t>(value);
    if (!Text(rest, choice.text, "choice text")) return false;
    field.choices.push_back(std::move(choice));
    return true;
  }

  bool Bytes(std::string_view rest) {
    if (form_.items.empty()) return Fail("bytes outside an item");
    CfgItem& item = form_.items.back();
    if (!NoMore(rest)) return false;
    if (item.bytes) return Fail("bytes twice");
    // Field refuses the opposite order, so an item never has both.
    if (!item.fields.empty()) return Fail("a string of bytes has no fields");
    item.bytes = true;
    return true;
  }

  bool Order(std::string_view rest) {
    if (orderSeen_) return Fail("order twice");
    if (!form_.items.empty()) return Fail("order must come before the items");
    orderSeen_ = true;
    // The word is checked only after NoMore, so "order" alone gets the message about big or
    // little.
    const std::string_view order = NextWord(rest);
    if (!NoMore(rest)) return false;
    if (order == "big") form_.bigEndian = true;
    else if (order != "little") return Fail("the order is big or little");
    return true;
  }

  bool Plugin(std::string_view rest) {
    // One word only, so a plug-in name with a blank in it cannot be given.
    const std::string_view name = NextWord(rest);
    if (name.empty()) return Fail("missing plug-in name");
    if (!NoMore(rest)) return false;
    if (!IsBareName(name)) return Fail("the plug-in must be a bare file name");
    if (form_.plugins.size() >= static_cast<std::size_t>(CfgForm::kMaxPlugins)) return Fail("more than 8 plug-ins");
    // Compared exactly: names that differ only in case count as two.
    if (std::find(form_.plugins.begin(), form_.plugins.end(), name) != form_.plugins.end())
      return Fail("the plug-in is named twice");
    form_.plugins.emplace_back(name);
    return true;
  }

  CfgForm& form_;
  std::string* error_;
  int line_ = 0;
  bool versionSeen_ = false, imageSeen_ = false, titleSeen_ = false, orderSeen_ = false;
};

}  // namespace

// Only the last digit matters: "2F" ends in 15 and hides the value, "27" ends in 7 and does not.
// An empty code hides nothing.
bool CfgItem::ValueHidden() const {
  // The reader took only hexadecimal digits: the last one holds bit 3.
  return !code.empty() && std::stoul(code.substr(code.size() - 1), nullptr, 16) >= 8;
}

// A linear search; the parser also uses it to refuse a value named twice.
const CfgChoice* CfgField::Find(std::uint32_t value) const {
  for (const CfgChoice& c : choices)
    if (c.value == value) return &c;
  return nullptr;
}

bool ParseCfgForm(std::string_view text, CfgForm& out, std::string* error) {
  // Parsed into a local form, so out never shows a half-read one. On success error is left as it
  // was.
  CfgForm form;
  if (!Parser(form, error).Run(text)) {
    out = {};
    return false;
  }
  out = std::move(form);
  return true;
}

bool ReadCfgFormFile(const std::filesystem::path& file, CfgForm& out, std::string* error) {
  // Emptied first, so the early returns below leave no older form behind.
  out = {};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "not a regular file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text;
  // One byte more than allowed: a longer file then fails the parser's size check without being
  // read whole.
  text.resize(CfgForm::kMaxFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reaching the end early is normal here and sets eof and fail, but not bad.
  if (in.bad()) {
    if (error) *error = "the file cannot be read";
    return false;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseCfgForm(text, out, error);
}

// Looks at the last three characters only, so the name ".cf" itself counts.
bool IsRawFormName(std::string_view fileName) {
  return fileName.size() >= 3 && EqualsNoCase(fileName.substr(fileName.size() - 3), ".cf");
}

namespace {

// Where byte k of an item's value (k = 0 the lowest) lies in the image.
std::size_t ValueByteAt(const CfgItem& item, int n, int k) {
  // Word order applies only to big-endian items of an even length; with an odd one the flag is
  // ignored and plain big order is used.
  if (item.bigEndian && item.lowWordFirst && n % 2 == 0)
    return static_cast<std::size_t>(item.address) +
           WordValueByteAt(static_cast<std::size_t>(n), static_cast<std::size_t>(k), true);
  // For 4 bytes at address 8, the lowest byte lies at 11 in big order and at 8 in little.
  return static_cast<std::size_t>(item.address + (item.bigEndian ? n - 1 - k : k));
}

}  // namespace

// Builds the number from its highest byte down. Bytes 12 34 in little order give 0x34 first, then
// 0x3412; in big order 0x1234. Of an item longer than 8 bytes only the first 8 are read.
std::uint64_t ItemValue(const CfgItem& item, const std::vector<std::uint8_t>& image) {
  std::uint64_t value = 0;
  const int n = std::min(item.length, 8);
  for (int k = n - 1; k >= 0; --k) {
    const std::size_t at = ValueByteAt(item, n, k);
    value = value << 8 | (at < image.size() ? image[at] : 0);
  }
  return value;
}

// Uses the same byte places as ItemValue, so what is written reads back. Bits of value above the
// item's length are dropped, bytes past the image's end are skipped, and the image never grows.
void SetItemValue(const CfgItem& item, std::vector<std::uint8_t>& image, std::uint64_t value) {
  const int n = std::min(item.length, 8);
  for (int k = 0; k < n; ++k) {
    const std::size_t at = ValueByteAt(item, n, k);
    if (at < image.size()) image[at] = static_cast<std::uint8_t>(value >> (8 * k));
  }
}

// Width 3 at bit 2 gives 0x1C; the list 4,1,0 gives 0x13. The shifts are done in 64 bits, so a
// mask that runs past bit 31 is not cut and Field can compare it.
std::uint64_t CfgField::ItemMask() const {
  if (bits.empty()) return std::uint64_t{Mask()} << bit;
  std::uint64_t mask = 0;
  for (const int b : bits) mask |= std::uint64_t{1} << b;
  return mask;
}

std::uint32_t FieldValue(const CfgItem& item, const CfgField& field, const std::vector<std::uint8_t>& image) {
  const std::uint64_t word = ItemValue(item, image);
  if (field.bits.empty()) return static_cast<std::uint32_t>(word >> field.bit) & field.Mask();
  std::uint32_t value = 0;
  // Gathers the listed bits, highest first. With the list 4,1,0 and an item value of 0x12, the
  // bits 1, 1, 0 make 6.
  for (const int b : field.bits) value = value << 1 | static_cast<std::uint32_t>(word >> b & 1);
  return value;
}

// A value too wide for the field loses its upper bits and does not spill into its neighbours.
void SetFieldValue(const CfgItem& item, const CfgField& field, std::vector<std::uint8_t>& image, std::uint32_t value) {
  const std::uint64_t mask = field.ItemMask();
  std::uint64_t placed = 0;
  if (field.bits.empty()) {
    placed = (std::uint64_t{value & field.Mask()} << field.bit) & mask;
  } else {
    // The last bit listed takes the value's lowest bit.
    int k = 0;
    // The reverse of FieldValue: 6 into the list 4,1,0 puts 0 in bit 0, 1 in bit 1 and 1 in bit 4,
    // so placed is 0x12.
    for (auto b = field.bits.rbegin(); b != field.bits.rend(); ++b, ++k)
      placed |= std::uint64_t{value >> k & 1} << *b;
  }
  // The item is read again so that bits outside the field survive. Writing 1 to width 3 at bit 2
  // of a byte 0xFF clears 0x1C, leaving 0xE3, and adds 0x04, giving 0xE7.
  SetItemValue(item, image, (ItemValue(item, image) & ~mask) | placed);
}

}  // namespace fb::setform
