/*
 * Converts text between UTF-8 and the GBK family through iconv, checks UTF-8, and offers small
 * ASCII string helpers. The fixed conversions copy pure ASCII straight across and reach for a
 * descriptor only for other text. Those descriptors belong to the calling thread and stay open
 * between calls, while Recode opens and closes one of its own each time. The helpers after it keep
 * no state.
 */
#include "base/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

namespace fb {
namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and pass for ASCII.
bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// What iconv_open returns on failure, used here also for "not opened yet".
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// One conversion descriptor per thread and direction: iconv_t is not safe to share. It is opened
// at the first conversion, and again after an open that failed.
class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from) {}
  ~Converter() {
    if (cd_ != kNoDescriptor) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Convert(std::string_view in, std::string& out) {
    // Cleared first so that every failure leaves out empty; in must therefore not view out's own
    // storage.
    out.clear();
    if (!Open()) return false;
    // The descriptor is reused, and a conversion that failed may have left it in the middle of a
    // shift state.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Two GBK bytes become at most three in UTF-8, so the first size usually suffices. The extra 8
    // keeps the size above zero for empty input, so that doubling can grow it.
    std::string result(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (true) {
      // Recomputed on each pass because resize may move the buffer. iconv has advanced src and
      // srcLeft, so the next pass resumes where the last one stopped.
      char* dst = result.data() + used;
      size_t dstLeft = result.size() - used;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = result.size() - dstLeft;
      if (rc != static_cast<size_t>(-1)) {
        // Flush any shift state, then check nothing was replaced on the way.
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
        used = result.size() - dstLeft;
        if (rc != 0) return false;  // irreversible conversions count as failures
        break;
      }
      // Only a full output buffer is worth another pass; an invalid or cut-off sequence ends the
      // conversion.
      if (errno != E2BIG) return false;
      result.resize(result.size() * 2);
    }
    result.resize(used);
    out = std::move(result);
    return true;
  }

 private:
  bool Open() {
    if (cd_ != kNoDescriptor) return true;
    cd_ = iconv_open(to_, from_);
    if (cd_ != kNoDescriptor) return true;
    // The conversion's tables could not be loaded for want of memory: that is no text the
    // conversion refused, and says so as any allocation does.
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }

  // Not copied: both names must outlive the converter, as the literals and Recode's arguments do.
  const char* to_;
  const char* from_;
  iconv_t cd_ = kNoDescriptor;
};

Converter& GbkToUtf8Converter() {
  thread_local Converter c("UTF-8", "GBK");
  return c;
}

// GB18030 reads every GBK text as GBK does (and GBK's one-byte euro sign not, which GBK reads).
Converter& Gb18030ToUtf8Converter() {
  thread_local Converter c("UTF-8", "GB18030");
  return c;
}

Converter& Utf8ToGb18030Converter() {
  thread_local Converter c("GB18030", "UTF-8");
  return c;
}

Converter& Utf8ToGbkConverter() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}

}  // namespace

bool GbkToUtf8(std::string_view gbk, std::string& out) {
  if (AllAscii(gbk)) {
    out.assign(gbk);
    return true;
  }
  // Each attempt converts the whole text from its start, so a text needing GB18030 for one part
  // and GBK for another fails both.
  return Gb18030ToUtf8Converter().Convert(gbk, out) || GbkToUtf8Converter().Convert(gbk, out);
}

bool Utf8ToGb18030(std::string_view utf8, std::string& out) {
  if (AllAscii(utf8)) {
    out.assign(utf8);
    return true;
  }
  return Utf8ToGb18030Converter().Convert(utf8, out);
}

bool Utf8ToGbk(std::string_view utf8, std::string& out) {
  if (AllAscii(utf8)) {
    out.assign(utf8);
    return true;
  }
  return Utf8ToGbkConverter().Convert(utf8, out);
}

bool Recode(std::string_view in, const std::string& from, const std::string& to, std::string& out) {
  // No ASCII shortcut here, since a character set such as UTF-16 stores even ASCII letters
  // differently.
  Converter converter(to.c_str(), from.c_str());
  return converter.Convert(in, out);
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // A continuation byte in lead position (0x80 to 0xBF), or 0xF8 and above.
      return false;
    }
    // i + extra is the index of the sequence's last byte: a three-byte lead at 0 in a text of two
    // bytes gives 2 >= 2 and fails.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point for each count of extra bytes, which rejects overlong forms: C0 80
    // decodes to 0, below 0x80. ED A0 80 decodes to 0xD800, a surrogate, and fails too.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only a to z change, so the bytes of multi-byte UTF-8 characters must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string ToUpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string HexUpper(std::uint64_t value, int digits) {
  std::string s;
  // Runs at least once so that zero yields "0". 0x1A with four digits builds "A", "1A", then
  // "001A"; longer values are never cut.
  do {
    s.insert(s.begin(), kHexDigitsUpper[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

std::string_view TrimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = s.find_first_not_of(kBlanks);
  // substr would throw on npos. Otherwise the result views the caller's characters and lives no
  // longer than they do.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const std::size_t n = static_cast<std::size_t>(next - '1');
    // One digit only, so "%10" is "%1" followed by 0. A "%" without a matching argument is copied
    // as it stands, and inserted arguments are not searched for further marks.
    if (text[i] == '%' && next >= '1' && next <= '9' && n < args.size()) {
      out += *(args.begin() + n);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace fb
