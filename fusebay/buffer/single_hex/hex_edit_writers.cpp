// The single-buffer editor's writers: binary, Intel HEX, the appended Intel HEX block and the side
// file of the additional area. Every file is built in memory and replaced whole.

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/single_hex/hex_edit_files.h"
#include "base/atomic_file.h"
#include "base/record_lines.h"

namespace fb {
namespace {

constexpr char kEndRecord[] = ":00000001FF\r\n";
// The readers refuse records past 24 bits: nothing is written that they could not read back.
constexpr std::int64_t kMaxAddress = 0xFFFFFF;

class StringSink final : public IByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t count) override {
    text.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  void Append(std::string_view s) { text.append(s); }
  std::string text;
};

bool Replace(const std::filesystem::path& file, const std::string& content) {
  return WriteFileAtomically(file, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

// Data records of up to 16 bytes from a sequence of (address, byte) with 0xFF bytes left out
// (except the one that completes 16), a type-04 record before the first record of each new
// 64 KB segment, counted from segment 0.
class RunWriter {
 public:
  explicit RunWriter(IByteSink& out) : out_(out) {}

  void Put(std::int64_t address, std::uint8_t value) {
    const bool follows = count_ > 0 && address == first_ + count_ && (address >> 16) == (first_ >> 16);
    if (!follows) Flush();
    if (count_ == 0) {
      if (value == 0xFF) return;
      first_ = address;
    } else if (value == 0xFF && count_ < 15) {
      Flush();
      return;
    }
    bytes_[count_++] = value;
    if (count_ == 16) Flush();
  }
  void Break() { Flush(); }
  bool Ok() const { return ok_; }

 private:
  void Flush() {
    if (count_ == 0) return;
    const auto segment = static_cast<std::uint32_t>(first_ >> 16);
    if (segment != segment_) {
      ok_ = WriteSegmentAdr(segment, out_) && ok_;
      segment_ = segment;
    }
    char line[13 + 2 * 16];
    const char* end = FormatIntelRecord(line, 0x00, static_cast<std::uint16_t>(first_), bytes_,
                                        static_cast<std::size_t>(count_));
    ok_ = out_.Write(reinterpret_cast<const std::uint8_t*>(line), static_cast<std::size_t>(end - line)) && ok_;
    count_ = 0;
  }

  IByteSink& out_;
  std::int64_t first_ = 0;
  int count_ = 0;
  std::uint8_t bytes_[16] = {};
  std::uint32_t segment_ = 0;
  bool ok_ = true;
};

}  // namespace

bool CHexEditFiles::WriteHexFile(std::int64_t start, std::int64_t count, IByteSink& out, bool writeEnd, bool noSwap) {
  const std::int64_t m = model_.M(), addBgn = m + model_.G(), total = model_.Total();
  if (start < 0 || count < 0 || start + count > total) return false;
  const std::int64_t addAdr = model_.GetAdditionalAdr();
  auto address = [&](std::int64_t c) { return c < addBgn ? c : addAdr + (c - addBgn); };
  if (count > 0 && address(start + count - 1) > kMaxAddress) return false;  // not writable whole
  RunWriter runs(out);
  for (std::int64_t c = start; c < start + count; ++c) {
    if (model_.InGap(c)) {
      runs.Break();
      continue;
    }
    runs.Put(address(c), model_.Cell(FileCell(c, noSwap))->value);
  }
  runs.Break();
  bool ok = runs.Ok();
  if (writeEnd) ok = out.Write(reinterpret_cast<const std::uint8_t*>(kEndRecord), sizeof kEndRecord - 1) && ok;
  return ok;
}

bool CHexEditFiles::SaveToFile(const std::filesystem::path& file) {
  std::string content(static_cast<std::size_t>(model_.M()), '\0');
  for (std::int64_t c = 0; c < model_.M(); ++c) content[static_cast<std::size_t>(c)] = static_cast<char>(model_.Cell(c)->value);
  return Replace(file, content);
}

int CHexEditFiles::SaveToBinFile(const std::filesystem::path& file, bool noSwap) {
  const std::int64_t m = model_.M();
  auto byteAt = [&](std::int64_t c) { return model_.Cell(c < m ? FileCell(c, noSwap) : c)->value; };
  std::int64_t last = -1;
  for (std::int64_t c = m - 1; c >= 0 && last < 0; --c)
    if (byteAt(c) != 0xFF) last = c;
  // Two bytes past the last one that is not 0xFF.
  const std::int64_t n = std::min(last < 0 ? 2 : last + 3, model_.Total());
  std::string content(static_cast<std::size_t>(n), '\0');
  for (std::int64_t c = 0; c < n; ++c) content[static_cast<std::size_t>(c)] = static_cast<char>(byteAt(c));
  return Replace(file, content) ? static_cast<int>(n) : -1;
}

bool CHexEditFiles::SaveToHexFile(const std::filesystem::path& file, bool noSwap, bool writeEnd) {
  StringSink sink;
  const std::int64_t count = model_.GetWordStyle() ? model_.M() : model_.Total();
  return WriteHexFile(0, count, sink, writeEnd, noSwap) && Replace(file, sink.text);
}

bool CHexEditFiles::SaveToHexFileEx(const std::filesystem::path& file, std::int64_t adrOffset, int, bool noSwap) {
  const std::int64_t m = model_.M();
  if (adrOffset < 0 || adrOffset + m - 1 > kMaxAddress) return false;
  StringSink sink;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    // Appended to what the file holds.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    sink.text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return false;
  }
  RunWriter runs(sink);
  for (std::int64_t c = 0; c < m; ++c) runs.Put(adrOffset + c, model_.Cell(FileCell(c, noSwap))->value);
  runs.Break();
  sink.Append(kEndRecord);
  return runs.Ok() && Replace(file, sink.text);
}

bool CHexEditFiles::SaveAdditionData(const std::filesystem::path& file, bool noSwap) {
  StringSink sink;
  sink.Append(kSideMarker);
  sink.Append("\r\n");
  if (model_.GetAdditionalFlag() && !WriteHexFile(model_.M() + model_.G(), model_.A(), sink, true, noSwap)) return false;
  // Replacing the file also replaces a read-only one; nothing here hides it.
  return Replace(file, sink.text);
}

}  // namespace fb
