#pragma once
// Helpers for the Hexloader tests: an area with blocks the test owns, the callback's calls, a
// format fed with pieces cut where the test says, and files in the test output folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/record_lines.h"
#include "libs/hexloader/hexloader.h"

namespace hexloader::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One call of the callback.
struct Call {
  int code;
  unsigned long a, b;
  bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "(" << c.code << ", " << c.a << ", " << c.b << ")";
}

// The callback is a plain function: it records into one place, and answers as the test says.
struct Calls {
  std::vector<Call> calls;
  std::function<int(const Call&)> answer;
  bool progress = false;  // keep code 0 calls with a file size (the piece reports) too

  static Calls& Current() {
    static Calls c;
    return c;
  }
  static int Record(int code, unsigned long a, unsigned long b) {
    Calls& c = Current();
    const Call call{code, a, b};
    c.calls.push_back(call);
    return c.answer ? c.answer(call) : 0;
  }
  void Clear() {
    calls.clear();
    answer = nullptr;
  }
};

// An area whose blocks the test allocated and releases.
class Area {
 public:
  Area() : area_(IDataArea::Create()) {}
  ~Area() {
    area_.reset();
    for (BLOCK_tag& b : blocks_) b.destory();
  }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  // A block filled with fill; false when the area refused it.
  bool Add(std::uint32_t start, std::uint32_t length, std::uint8_t fill = 0xEE) {
    BLOCK_tag b(start, length);
    std::fill(b.data, b.data + length, fill);
    blocks_.push_back(b);
    return area_->Add(b) == 1;
  }
  IDataArea& operator*() { return *area_; }
  IDataArea* operator->() { return area_.get(); }

  Bytes Read(std::uint32_t start, std::uint32_t length) {
    Bytes out;
    for (std::uint32_t i = 0; i < length; ++i) out.push_back((*area_)[start + i]);
    return out;
  }
  // Every block: start and bytes, in order.
  std::vector<std::pair<std::uint32_t, Bytes>> Contents() {
    std::vector<std::pair<std::uint32_t, Bytes>> out;
    BLOCK_tag b;
    for (unsigned long more = area_->GetFirstBlock(b); more; more = area_->GetNextBlock(b)) {
      out.emplace_back(b.start, Bytes(b.data, b.data + b.length));
    }
    return out;
  }

 private:
  std::unique_ptr<IDataArea> area_;
  std::vector<BLOCK_tag> blocks_;
};

// A format whose reader the tests feed directly, in pieces cut where they choose.
template <class Format>
class Fed : public Format {
 public:
  using Format::finish;
  using Format::init;
  using Format::Load_aux;
  using Format::Save_aux;
  using Format::ASC2HEX;
  using Format::Reverse;

  // Like Load, with pieces ending at the cuts (ascending offsets into text): 1 or 0.
  int Feed(IDataArea& area, const std::string& text, const std::vector<std::size_t>& cuts = {}) {
    init();
    std::size_t at = 0;
    auto piece = [&](std::size_t end) {
      const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
      const int stop = Load_aux(area, p, end - at, 0);
      at = end;
      return stop;
    };
    for (std::size_t cut : cuts) {
      if (cut > at && cut < text.size() && piece(cut) != 0) return 0;
    }
    if (at < text.size() && piece(text.size()) != 0) return 0;
    return finish() == 0 ? 1 : 0;
  }
};

class HexloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls::Current().Clear();
    const char* out = std::getenv("FB_TEST_OUTPUT");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::path(out ? out : fs::temp_directory_path().string()) / "hexloader" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { Calls::Current().Clear(); }

  static std::vector<Call>& Reported() { return Calls::Current().calls; }
  static void Answer(std::function<int(const Call&)> f) { Calls::Current().answer = std::move(f); }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// The two-digit upper-case form of a byte.
inline std::string Hex2(unsigned v) {
  static const char* d = "0123456789ABCDEF";
  return {d[(v >> 4) & 15], d[v & 15]};
}

// A line as the writers make it, its checksum moved by delta.
inline std::string Spoilt(const char* line, const char* end, int delta) {
  std::string s(line, end);
  const std::size_t at = s.size() - 4;  // the checksum's digits, before CR LF
  const unsigned sum = (std::stoul(s.substr(at, 2), nullptr, 16) + 256 + static_cast<unsigned>(delta)) & 0xFF;
  return s.replace(at, 2, Hex2(sum));
}

// ":LLAAAATT data CC" CR LF; delta spoils the checksum.
inline std::string IntelRecord(unsigned type, unsigned offset, const Bytes& data, int delta = 0) {
  char line[fb::LineRoom(255)];
  const char* end = fb::FormatIntelRecord(line, static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(offset),
                                          data.data(), data.size());
  return Spoilt(line, end, delta);
}

// "S" type, count, address (2, 3 or 4 bytes by type), data, checksum, CR LF.
inline std::string SRecord(char type, std::uint32_t address, const Bytes& data, int delta = 0) {
  const int adrBytes = type == '2' || type == '8' ? 3 : (type == '3' || type == '7' ? 4 : 2);
  char line[fb::LineRoom(255)];
  const char* end = fb::FormatSRecord(line, type, adrBytes, address, data.data(), data.size());
  return Spoilt(line, end, delta);
}

inline Bytes Counting(std::size_t n, std::uint8_t first = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

}  // namespace hexloader::testing

namespace hexloader::testing {

// What a load left behind.
struct Outcome {
  int result = 0;
  std::vector<std::pair<std::uint32_t, Bytes>> contents;
  std::vector<Call> calls;
  unsigned char defaultValue = 0;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "result " << o.result << ", default " << int(o.defaultValue) << ", calls";
  for (const Call& c : o.calls) os << " " << c;
  for (const auto& [start, bytes] : o.contents) {
    os << "\n  block " << std::hex << start << ":";
    for (auto b : bytes) os << " " << int(b);
    os << std::dec;
  }
  return os;
}

using Layout = std::function<void(Area&)>;

// Blocks of (start, length), each filled with fill.
inline Layout Blocks(std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks, std::uint8_t fill = 0xEE) {
  return [=](Area& area) {
    for (auto [start, length] : blocks) ASSERT_TRUE(area.Add(start, length, fill));
  };
}

// A block's bytes: the fill, with the given runs stored over it.
inline Bytes Filled(std::uint32_t length, std::vector<std::pair<std::uint32_t, Bytes>> runs, std::uint8_t fill = 0xEE) {
  Bytes b(length, fill);
  for (const auto& [at, bytes] : runs) std::copy(bytes.begin(), bytes.end(), b.begin() + at);
  return b;
}

// Feeds text in pieces cut at cuts into a fresh area laid out by layout.
template <class Format>
Outcome FeedPieces(const std::string& text, const Layout& layout, const std::vector<std::size_t>& cuts,
                   const std::function<void(Fed<Format>&)>& setup = {}) {
  Area area;
  layout(area);
  Fed<Format> format;
  format.SetNotifyFun(&Calls::Record);
  if (setup) setup(format);
  Calls::Current().calls.clear();
  Outcome o;
  o.result = format.Feed(*area, text, cuts);
  o.contents = area.Contents();
  o.calls = Calls::Current().calls;
  o.defaultValue = area->GetDefaultValue();
  return o;
}

// The text cut in two at every place, and in single bytes, loads as it does whole.
template <class Format>
Outcome ExpectSameInPieces(const std::string& text, const Layout& layout,
                           const std::function<void(Fed<Format>&)>& setup = {}) {
  const Outcome whole = FeedPieces<Format>(text, layout, {}, setup);
  std::vector<std::size_t> everywhere;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const Outcome cut = FeedPieces<Format>(text, layout, {i}, setup);
    if (!(cut == whole)) {
      ADD_FAILURE() << "cut at " << i << ":\n" << cut << "\nwhole:\n" << whole;
      return whole;
    }
    everywhere.push_back(i);
  }
  EXPECT_EQ(whole, FeedPieces<Format>(text, layout, everywhere, setup)) << "single bytes";
  return whole;
}

}  // namespace hexloader::testing
