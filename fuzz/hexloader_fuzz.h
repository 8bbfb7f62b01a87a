#pragma once
// The fuzz driver shared by Hexloader's readers. An input is four bytes that choose the blocks of
// the area, the answers to the callback and where the file is cut into pieces, followed by the
// file. Besides "no crash", every run checks: the file cut into random pieces loads as it does in
// one piece (result, bytes, every callback); and what the format writes of the loaded area reads
// back into an area of the same blocks equal to it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "libs/hexloader/hexloader.h"

namespace hexloader::fuzz {

inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "hexloader fuzz: %s\n", what);
    std::abort();
  }
}

struct Call {
  int code;
  unsigned long a, b;
  bool operator==(const Call&) const = default;
};

// The callback is a plain function: one record, answers by code from the input's answer bits.
struct Callback {
  static inline std::vector<Call> calls;
  static inline unsigned answers = 0;
  static int Record(int code, unsigned long a, unsigned long b) {
    calls.push_back({code, a, b});
    if (calls.size() > 100000) return 1;  // an input that only makes noise stops there
    return (answers >> (code & 7)) & 1;
  }
};

// A memory file for the writers.
class MemoryFile : public fb::IByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t n) override {
    text.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  std::string text;
};

struct Block {
  std::uint32_t start, length;
};

inline std::vector<Block> Layout(std::uint8_t choice) {
  switch (choice % 6) {
    case 0: return {};
    case 1: return {{0, 0x100}};
    case 2: return {{0x10, 0x10}, {0x40, 0x8}, {0x48, 0x30}, {0x100, 0x1}};
    case 3: return {{0xFFF0, 0x20}, {0x1FFF8, 0x10}, {0x80000, 0x40}};
    case 4: return {{0, 0x10}, {0xFFFFFFF0u, 0x10}};
    default: {
      std::vector<Block> many;
      for (std::uint32_t i = 0; i < 64; ++i) many.push_back({i * 5, 3});
      return many;
    }
  }
}

class Area {
 public:
  explicit Area(const std::vector<Block>& layout) : area_(IDataArea::Create()) {
    for (const Block& b : layout) {
      BLOCK_tag t(b.start, b.length);
      for (std::uint32_t i = 0; i < b.length; ++i) t.data[i] = 0xEE;
      blocks_.push_back(t);
      Require(area_->Add(t) == 1, "block refused");
    }
  }
  ~Area() {
    delete area_;
    for (BLOCK_tag& b : blocks_) b.destory();
  }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  IDataArea& operator*() { return *area_; }
  std::vector<std::vector<std::uint8_t>> Contents() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const BLOCK_tag& b : blocks_) out.emplace_back(b.data, b.data + b.length);
    return out;
  }

 private:
  IDataArea* area_;
  std::vector<BLOCK_tag> blocks_;
};

template <class Format>
class Fed : public Format {
 public:
  int Feed(IDataArea& area, const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
    this->init();
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      if (cut <= at || cut >= size) continue;
      if (this->Load_aux(area, data + at, cut - at, 0) != 0) return 0;
      at = cut;
    }
    if (at < size && this->Load_aux(area, data + at, size - at, 0) != 0) return 0;
    return this->finish() == 0 ? 1 : 0;
  }
  int Write(IDataArea& area, MemoryFile& out) { return this->Save_aux(area, out, 0); }
};

struct Outcome {
  int result = 0;
  std::vector<std::vector<std::uint8_t>> contents;
  std::vector<Call> calls;
  unsigned char defaultValue = 0;
  bool operator==(const Outcome&) const = default;
};

template <class Format, class Setup>
Outcome Load(const std::vector<Block>& layout, const std::uint8_t* data, std::size_t size,
             const std::vector<std::size_t>& cuts, Setup&& setup) {
  Area area(layout);
  Fed<Format> format;
  format.SetNotifyFun(&Callback::Record);
  setup(format);
  Callback::calls.clear();
  Outcome o;
  o.result = format.Feed(*area, data, size, cuts);
  o.contents = area.Contents();
  o.calls = Callback::calls;
  o.defaultValue = (*area).GetDefaultValue();
  return o;
}

// roundTrip: whether the loaded area must read back equal after the format wrote it.
template <class Format, class Setup, class RoundTrip>
void Run(const std::uint8_t* data, std::size_t size, Setup&& setup, RoundTrip&& roundTrip) {
  if (size < 4) return;
  const std::vector<Block> layout = Layout(data[0]);
  Callback::answers = data[1];
  const bool tinyPieces = data[2] & 1;
  std::mt19937 rng(data[2] | data[3] << 8);
  data += 4;
  size -= 4;

  const Outcome whole = Load<Format>(layout, data, size, {}, setup);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; size > 0;) {
    at += 1 + rng() % (tinyPieces ? 4 : 64);
    if (at >= size) break;
    cuts.push_back(at);
  }
  Require(Load<Format>(layout, data, size, cuts, setup) == whole, "pieces load differently");

  if (whole.result != 1 || !roundTrip(whole)) return;
  // The area as loaded, written and read back.
  Area loaded(layout);
  Fed<Format> format;
  setup(format);
  Require(format.Feed(*loaded, data, size, {}) == 1, "second load differs");
  MemoryFile out;
  format.SetFuses(8ul << 16);  // every byte of every block, where the format counts fuses
  Require(format.Write(*loaded, out) == 0, "writer failed");
  Area back(layout);
  Fed<Format> reader;
  setup(reader);
  reader.SetNotifyFun(&Callback::Record);
  Callback::answers = 0;
  Callback::calls.clear();
  Require(reader.Feed(*back, reinterpret_cast<const std::uint8_t*>(out.text.data()), out.text.size(), {}) == 1,
          "written file does not load");
  Require(back.Contents() == loaded.Contents(), "written file reads back different");
}

}  // namespace hexloader::fuzz
