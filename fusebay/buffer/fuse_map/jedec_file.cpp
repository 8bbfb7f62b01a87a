#include "fusebay/buffer/fuse_map/jedec_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "base/atomic_file.h"
#include "base/file_source.h"
#include "base/text.h"

namespace fb::jedec {
namespace {

constexpr char kStx = 0x02, kEtx = 0x03;
constexpr std::size_t kMaxHeaderText = 199;
constexpr int kFusesPerLine = 40;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Where a field left off: the index at which the field-start state resumes, or the index of the
// character that broke a rule.
struct Step {
  bool ok;
  std::size_t at;
};

class FieldParser {
 public:
  FieldParser(CFuseMap& map, std::string_view text, int& security, std::optional<std::uint64_t>* fuseCount)
      : map_(map), t_(text), security_(security), fuseCount_(fuseCount) {}

  std::size_t Run() {
    const std::size_t design = t_.find('*');
    if (design == std::string_view::npos) return t_.size();
    std::size_t i = design + 1;
    while (i < t_.size()) {
      const char c = t_[i];
      if (IsSpace(c) || c == '*') {
        ++i;
        continue;
      }
      Step s{true, 0};
      switch (c) {
        case 'F': s = DefaultState(i + 1); break;
        case 'L': s = FuseList(i + 1); break;
        case 'G': s = SecurityFuse(i + 1); break;
        case 'C': s = Checksum(i + 1); break;
        case 'Q': s = Quantity(i + 1); break;
        default: s = Skip(i + 1); break;
      }
      if (!s.ok) return s.at;
      i = s.at;
    }
    return t_.size();
  }

 private:
  bool End(std::size_t i) const { return i >= t_.size(); }
  std::size_t SkipSpace(std::size_t i) const {
    while (!End(i) && IsSpace(t_[i])) ++i;
    return i;
  }
  Step Skip(std::size_t i) const {
    const std::size_t star = t_.find('*', i);
    return {true, star == std::string_view::npos ? t_.size() : star + 1};
  }
  static Step Error(std::size_t i) { return {false, i}; }

  // F 0|1: every fuse.
  Step DefaultState(std::size_t i) {
    i = SkipSpace(i);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (t_[i] != '0' && t_[i] != '1') return Error(i);
    map_.FillValues(static_cast<std::uint8_t>(t_[i] - '0'));
    return Skip(i + 1);
  }

  // L<number> <fuses>: the fuses from that number on. No fuse lies at or past Size.
  Step FuseList(std::size_t i) {
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (!IsDigit(t_[i])) return Error(i);
    const std::size_t numberAt = i;
    const std::int64_t size = map_.Size();
    std::int64_t fuse = 0;
    for (; !End(i) && IsDigit(t_[i]); ++i) fuse = std::min<std::int64_t>(fuse * 10 + (t_[i] - '0'), size);
    if (fuse >= size) return Error(numberAt);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (!IsSpace(t_[i])) return Error(i);
    for (; !End(i); ++i) {
      const char c = t_[i];
      if (IsSpace(c)) continue;
      if (c == '*') return {true, i + 1};
      if ((c != '0' && c != '1') || fuse >= size) return Error(i);
      map_.PutValue(fuse++, static_cast<std::uint8_t>(c - '0'));
    }
    return {true, i};
  }

  // G 0|1: the security fuse.
  Step SecurityFuse(std::size_t i) {
    i = SkipSpace(i);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (t_[i] != '0' && t_[i] != '1') return Error(i);
    security_ = t_[i] - '0';
    return Skip(i + 1);
  }

  // C<hex>: read, not compared. A blank after the digits returns to the field start.
  Step Checksum(std::size_t i) {
    i = SkipSpace(i);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (!IsHex(t_[i])) return Error(i);
    while (!End(i) && IsHex(t_[i])) ++i;
    if (End(i) || IsSpace(t_[i])) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    return Error(i);
  }

  // QP<n> and QF<n>: read, not compared here (QF, the fuses the file was made for, is handed out);
  // any other Q<x> drops x.
  Step Quantity(std::size_t i) {
    i = SkipSpace(i);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (t_[i] != 'P' && t_[i] != 'F') return {true, i + 1};
    const bool fuses = t_[i] == 'F';
    i = SkipSpace(i + 1);
    if (End(i)) return {true, i};
    if (t_[i] == '*') return {true, i + 1};
    if (!IsDigit(t_[i])) return Error(i);
    std::uint64_t count = 0;
    for (; !End(i) && IsDigit(t_[i]); ++i) count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(t_[i] - '0'), kMaxCount);
    if (fuses && fuseCount_) *fuseCount_ = count;
    for (; !End(i); ++i) {
      if (t_[i] == '*') return {true, i + 1};
      if (!IsSpace(t_[i])) return Error(i);
    }
    return {true, i};
  }

  // Counts past any chip's stop growing.
  static constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 40;

  CFuseMap& map_;
  std::string_view t_;
  int& security_;
  std::optional<std::uint64_t>* fuseCount_;
};

// A header text as the file holds it: code page, no field or frame marks, at most 199 bytes and
// never half a double-byte character.
std::string HeaderText(std::string_view utf8) {
  std::string text;
  if (!Utf8ToGbk(utf8, text)) text.assign(utf8);
  std::erase_if(text, [](char c) { return c == '*' || c == kStx || c == kEtx; });
  std::size_t keep = 0;
  while (keep < text.size()) {
    const std::size_t width = static_cast<unsigned char>(text[keep]) >= 0x81 ? 2 : 1;
    if (keep + width > kMaxHeaderText || keep + width > text.size()) break;
    keep += width;
  }
  text.resize(keep);
  return text;
}

std::string Decimal(int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  return digits;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  datafile::CFileSource source;
  if (source.Open(file) != ec::Ok || source.Size() > kMaxFileBytes) return false;
  text.resize(static_cast<std::size_t>(source.Size()));
  const std::size_t got = source.Read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  return !source.Failed() && got == text.size();
}

}  // namespace

std::size_t ParseFuseMap(CFuseMap& map, std::string_view text, int& security, std::optional<std::uint64_t>* fuseCount) {
  if (fuseCount) fuseCount->reset();
  return FieldParser(map, text, security, fuseCount).Run();
}

bool LoadJedecText(CFuseMap& map, std::string_view content, int& security, std::optional<std::uint64_t>* fuseCount) {
  if (fuseCount) fuseCount->reset();
  if (map.GetReadOnly()) return false;
  const std::size_t stx = content.find(kStx);
  const std::size_t from = stx == std::string_view::npos ? 0 : stx + 1;
  const std::size_t etx = content.find(kEtx, from);
  // A file that opens a transmission and never closes it was cut short: what it would give is
  // not the design, and nothing of it is taken.
  if (stx != std::string_view::npos && etx == std::string_view::npos) return false;
  // Up to the end mark the file is text; what follows it (the transmission checksum) is never
  // read, whatever its bytes. Without the mark, zero bytes may pad the end of the file.
  std::string_view head = content.substr(0, etx);
  if (const std::size_t zero = head.find('\0'); zero != std::string_view::npos) {
    if (etx != std::string_view::npos || head.find_first_not_of('\0', zero) != std::string_view::npos) return false;
    head = head.substr(0, zero);
  }
  const std::string_view text = head.substr(std::min(from, head.size()));
  const std::size_t stop = ParseFuseMap(map, text, security, fuseCount);
  map.NotifyChanged();
  map.Repaint();
  return stop == text.size();
}

bool LoadJEDFile(CFuseMap& map, const std::filesystem::path& file, int& security,
                 std::optional<std::uint64_t>* fuseCount) {
  if (fuseCount) fuseCount->reset();
  if (map.GetReadOnly()) return false;
  std::string content;
  if (!ReadWholeFile(file, content)) return false;
  return LoadJedecText(map, content, security, fuseCount);
}

bool FormatJedec(const CFuseMap& map, std::string_view device, std::string_view maker, int fuseCount, int pinCount,
                 std::string& out) {
  if (fuseCount < 0 || pinCount < 0) return false;
  const std::int64_t size = map.Size();
  out.clear();
  out.reserve(static_cast<std::size_t>(size + size / kFusesPerLine * 10 + 512));
  out += kStx;
  out += "DD " + HeaderText(device) + "*\n";
  out += "DM " + HeaderText(maker) + "*\n";
  out += "QP" + Decimal(pinCount, 2) + "*\n";
  out += "QF" + Decimal(fuseCount, 6) + "*\n";
  out += "QV0*\nF0*\n";
  for (std::int64_t first = 0; first < size; first += kFusesPerLine) {
    out += "L" + Decimal(static_cast<int>(first), 6) + " ";
    const std::int64_t end = std::min<std::int64_t>(first + kFusesPerLine, size);
    for (std::int64_t fuse = first; fuse < end; ++fuse) out += map.Value(fuse) == 0 ? '0' : '1';
    out += "*\n";
  }
  out += kEtx;
  return true;
}

bool SaveJEDFile(const CFuseMap& map, const std::filesystem::path& file, std::string_view device,
                 std::string_view maker, int fuseCount, int pinCount) {
  std::string bytes;
  if (!FormatJedec(map, device, maker, fuseCount, pinCount, bytes)) return false;
  return WriteFileAtomically(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace fb::jedec
