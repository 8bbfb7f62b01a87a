/*
 * Keeps the contents of the chip in the socket and converts the whole chip to and from state file
 * lines. SparseMemory holds only pages that were written or restored and computes blank bytes for
 * the rest, so reads, comparison and saving all treat an absent page as blank. Saving writes a
 * line per present zone followed by its pages, whose contents go through the block writer. Loading
 * works in a fixed order: single values, zone descriptions, the size bounds, and only then the
 * pages.
 */
#include "sim/core/socket_state.h"

#include <algorithm>
#include <charconv>

#include "sim/core/hex_text.h"
#include "sim/core/state_bounds.h"

namespace fb::sim {

SparseMemory::SparseMemory(std::uint32_t size, std::uint16_t blank, bool wordCells)
    : size_(size), blank_(blank), wordCells_(wordCells) {}

// In a word memory with blank 0x3FFF, even offsets give 0x3F and odd ones 0xFF.
std::uint8_t SparseMemory::BlankAt(std::uint32_t offset) const {
  if (!wordCells_) return static_cast<std::uint8_t>(blank_);
  return static_cast<std::uint8_t>(offset % 2 == 0 ? blank_ >> 8 : blank_);
}

// Finds the page for writing and creates it when absent. A new page is filled with blank cells
// first, since a write may cover only part of it and the remainder must still read as blank.
std::vector<std::uint8_t>& SparseMemory::PageFor(std::uint32_t index) {
  auto it = pages_.find(index);
  if (it != pages_.end()) return it->second.Change();
  std::vector<std::uint8_t> page(kPageSize);
  // The offset within the page can stand in for the full offset because kPageSize is even, so high
  // and low bytes fall in the same places.
  for (std::uint32_t i = 0; i < kPageSize; ++i) page[i] = BlankAt(i);
  return pages_.emplace(index, MemoryBlock(std::move(page))).first->second.Change();
}

std::uint8_t SparseMemory::Get(std::uint32_t offset) const {
  std::uint8_t b = 0;
  Read(offset, std::span(&b, 1));
  return b;
}

void SparseMemory::Set(std::uint32_t offset, std::uint8_t value) {
  Write(offset, std::span(&value, 1));
}

void SparseMemory::Read(std::uint32_t offset, std::span<std::uint8_t> out) const {
  // Counted in 64 bits so that a read starting near the top of the 32-bit range runs past the end
  // instead of wrapping round to offset 0.
  std::uint64_t at = offset;
  for (std::size_t done = 0; done < out.size();) {
    std::uint64_t inPage = at % kPageSize;
    // Each round stays within one page: ten bytes from offset 4090 are taken as 6 from page 0 and
    // 4 from page 1.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize - inPage, out.size() - done));
    auto it = at < size_ ? pages_.find(static_cast<std::uint32_t>(at / kPageSize)) : pages_.end();
    if (it != pages_.end() && at + n <= size_) {
      // A written page wholly inside the memory: one copy (bulk reads stream through here).
      std::copy_n(it->second.Bytes().begin() + static_cast<std::ptrdiff_t>(inPage), n,
                  out.begin() + static_cast<std::ptrdiff_t>(done));
      done += n;
      at += n;
      continue;
    }
    // Byte by byte for an absent page or a range that crosses the end. In a memory of 5000 bytes,
    // page 1 supplies offsets 4096 to 4999, and 5000 onwards reads as blank even though the page
    // has room for more.
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t a = at + i;
      out[done + i] = a < size_ && it != pages_.end() ? it->second.Bytes()[static_cast<std::size_t>(inPage + i)]
                                                      : BlankAt(static_cast<std::uint32_t>(a));
    }
    done += n;
    at += n;
  }
}

void SparseMemory::Write(std::uint32_t offset, std::span<const std::uint8_t> data) {
  std::uint64_t at = offset;
  // The loop condition keeps at below size_, so size_ - at cannot underflow. Ten bytes written at
  // 4995 of a 5000-byte memory store five and drop the others.
  for (std::size_t done = 0; done < data.size() && at < size_;) {
    std::uint64_t inPage = at % kPageSize;
    std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({kPageSize - inPage, data.size() - done, size_ - at}));
    auto& page = PageFor(static_cast<std::uint32_t>(at / kPageSize));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n,
                page.begin() + static_cast<std::ptrdiff_t>(inPage));
    done += n;
    at += n;
  }
}

bool SparseMemory::RestorePage(std::uint32_t index, MemoryBlock page) {
  // The product is taken in 64 bits so that a huge index cannot wrap to a small offset. A memory
  // of 5000 bytes accepts pages 0 and 1; page 2 would start at 8192.
  if (page.Bytes().size() != kPageSize || std::uint64_t{index} * kPageSize >= size_) return false;
  pages_[index] = std::move(page);
  return true;
}

bool SparseMemory::operator==(const SparseMemory& other) const {
  if (size_ != other.size_ || blank_ != other.blank_ || wordCells_ != other.wordCells_) return false;
  // Pages never written read as blank: compare what the two read.
  auto same = [&](const SparseMemory& a, const SparseMemory& b) {
    for (const auto& [index, page] : a.pages_) {
      std::vector<std::uint8_t> theirs(kPageSize);
      b.Read(index * kPageSize, theirs);
      // The last page may reach beyond the memory, and its bytes out there are not part of the
      // contents, so they are left out of the comparison.
      std::size_t n = std::min<std::uint64_t>(kPageSize, size_ - std::uint64_t{index} * kPageSize);
      if (!std::equal(page.Bytes().begin(), page.Bytes().begin() + static_cast<std::ptrdiff_t>(n), theirs.begin()))
        return false;
    }
    return true;
  };
  // One pass visits only the pages its first argument holds, so both directions are needed to
  // notice a page that only the other side has written.
  return same(*this, other) && same(other, *this);
}

namespace {

constexpr std::string_view kZoneKey = "SocketZone";
constexpr std::string_view kPageKey = ".Page";

template <class T>
bool Number(std::string_view text, T& out, int base = 10) {
  // The whole text must be consumed: "12x" and an empty text both fail.
  auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "begin,size,word,blank" with begin and blank in hex.
bool ParseZone(std::string_view text, SocketZone& zone) {
  // "1F000,4096,1,3FFF" is a zone from address 0x1F000 with 4096 bytes of word cells whose blank
  // value is 0x3FFF.
  std::string_view parts[4];
  for (int i = 0; i < 4; ++i) {
    auto comma = text.find(',');
    parts[i] = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (i < 3 && comma == std::string_view::npos) return false;
  }
  std::uint32_t size = 0;
  int word = 0;
  std::uint16_t blank = 0;
  if (!Number(parts[0], zone.begin, 16) || !Number(parts[1], size) || !Number(parts[2], word) ||
      !Number(parts[3], blank, 16))
    return false;
  zone.present = true;
  // This records the size without creating pages, so even a very large size costs nothing before
  // LoadSocketState checks the bounds.
  zone.memory = SparseMemory(size, blank, word != 0);
  return true;
}

}  // namespace

namespace {

// "d,a,cell,gate,pin,level,frame", each a signed decimal number.
bool ParseDefects(std::string_view text, ChipDefects& f) {
  std::int64_t v[7] = {};
  for (int i = 0; i < 7; ++i) {
    std::size_t comma = text.find(',');
    std::string_view field = text.substr(0, comma);
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), v[i]);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) return false;
    if (i < 6 && comma == std::string_view::npos) return false;
    if (i == 6 && comma != std::string_view::npos) return false;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  // Index 2, the bad cell, is left out because a byte offset may exceed 0xFFFF. For the others the
  // range check guarantees that the casts to int below lose nothing.
  for (int i : {0, 1, 3, 4, 5, 6})
    if (v[i] < -1 || v[i] > 0xFFFF) return false;
  f.stuckDataLine = static_cast<int>(v[0]);
  f.openAddressLine = static_cast<int>(v[1]);
  f.badCell = v[2];
  f.deadGate = static_cast<int>(v[3]);
  f.stuckPin = static_cast<int>(v[4]);
  f.stuckLevel = static_cast<int>(v[5]);
  f.refusedFrame = static_cast<int>(v[6]);
  return true;
}

}  // namespace

bool SameChipType(const SocketState& a, const SocketState& b) {
  if (a.id != b.id || a.family != b.family) return false;
  for (std::size_t k = 0; k < a.zones.size(); ++k) {
    const SocketZone &x = a.zones[k], &y = b.zones[k];
    if (x.present != y.present) return false;
    // Address and layout are compared only for present zones, so values left in an absent one do
    // not make two chips differ.
    if (x.present && (x.begin != y.begin || x.memory.Size() != y.memory.Size() ||
                      x.memory.Blank() != y.memory.Blank() || x.memory.WordCells() != y.memory.WordCells()))
      return false;
  }
  return true;
}

// Without this, a line break inside a name would start a new line, which would be read back as
// another key. Bytes from 0x80 up are kept, so UTF-8 text survives; the unsigned cast matters
// there, as a signed char would be negative and be dropped.
std::string LineSafe(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

void SaveSocketState(const SocketState& s, std::ostream& out, BlockWriter& blocks) {
  out << "Socket=" << s.inserted << "\n"
      << "SocketName=" << LineSafe(s.name) << "\n"
      << "SocketFamily=" << LineSafe(s.family) << "\n"
      << "SocketId=" << ToHex(s.id) << "\n"
      << "SocketProtect=" << s.protect << "\n"
      << "SocketSecret=" << ToHex(s.secret) << "\n"
      << "SocketReadMethod=" << LineSafe(s.readMethod) << "\n";
  // Written only for a chip with defects; when the key is absent, loading keeps the defaults.
  const ChipDefects& f = s.defects;
  if (!(f == ChipDefects{}))
    out << "SocketDefects=" << f.stuckDataLine << "," << f.openAddressLine << "," << f.badCell << ","
        << f.deadGate << "," << f.stuckPin << "," << f.stuckLevel << "," << f.refusedFrame << "\n";
  for (int k = 0; k < kSocketZones; ++k) {
    const SocketZone& z = s.zones[static_cast<std::size_t>(k)];
    if (!z.present) continue;
    const SparseMemory& m = z.memory;
    // The begin address and blank value are in hex and the size in decimal, as ParseZone expects.
    // std::hex stays set on a stream, so it is undone each time; otherwise the page indexes and
    // later numbers would come out in hex.
    out << kZoneKey << k << "=" << std::hex << std::uppercase << z.begin << std::dec << ","
        << m.Size() << "," << m.WordCells() << "," << std::hex << m.Blank() << std::dec
        << std::nouppercase << "\n";
    // Pages that were never written get no line and read as blank after loading.
    for (const auto& [index, page] : m.Pages())
      out << kZoneKey << k << kPageKey << index << "=" << blocks.Keep(page) << "\n";
  }
}

std::uint64_t SocketBlockBytes(const std::map<std::string, std::string, std::less<>>& keys) {
  std::uint64_t bytes = 0;
  for (int k = 0; k < kSocketZones; ++k) {
    const std::string key = std::string(kZoneKey) + std::to_string(k);
    // Pages of a zone without its own line are not counted, because LoadSocketState skips them as
    // well.
    if (!keys.count(key)) continue;
    const std::string prefix = key + std::string(kPageKey);
    // The map is sorted, so the keys sharing a prefix are adjacent and the walk can stop at the
    // first one without it. Three page keys count as 12288 bytes.
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it)
      bytes += SparseMemory::kPageSize;
  }
  return bytes;
}

std::array<std::uint64_t, kSocketZones> ZoneBytes(const SocketState& socket) {
  std::array<std::uint64_t, kSocketZones> bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k)
    if (socket.zones[k].present) bytes[k] = socket.zones[k].memory.Size();
  return bytes;
}

bool LoadSocketState(const std::map<std::string, std::string, std::less<>>& keys, SocketState& s,
                     BlockReader& blocks, const StateBounds& bounds, std::string* why) {
  // Starts from defaults so that nothing of the previous chip remains where a key is missing.
  // After a failure s may be partly filled.
  s = SocketState{};
  auto get = [&](std::string_view key) -> const std::string* {
    auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
  };
  if (const std::string* v = get("Socket")) s.inserted = *v == "1";
  if (const std::string* v = get("SocketName")) s.name = LineSafe(*v);
  if (const std::string* v = get("SocketFamily")) s.family = LineSafe(*v);
  if (const std::string* v = get("SocketProtect")) s.protect = *v == "1";
  if (const std::string* v = get("SocketId"); v && !FromHex(*v, s.id)) return false;
  if (const std::string* v = get("SocketSecret"); v && !FromHex(*v, s.secret)) return false;
  if (const std::string* v = get("SocketReadMethod")) s.readMethod = LineSafe(*v);
  if (const std::string* v = get("SocketDefects"); v && !ParseDefects(*v, s.defects)) return false;
  // All zones are parsed before any page, since the bound on the chip needs their sizes together.
  for (int k = 0; k < kSocketZones; ++k)
    if (const std::string* v = get(std::string(kZoneKey) + std::to_string(k));
        v && !ParseZone(*v, s.zones[static_cast<std::size_t>(k)]))
      return false;
  // The chip is bounded before a page of it is read.
  if (std::string problem = ChipBoundProblem(ZoneBytes(s), bounds); !problem.empty()) {
    if (why) *why = problem;
    return false;
  }
  for (int k = 0; k < kSocketZones; ++k) {
    SocketZone& zone = s.zones[static_cast<std::size_t>(k)];
    if (!zone.present) continue;
    std::string prefix = std::string(kZoneKey) + std::to_string(k) + std::string(kPageKey);
    // Rounded up to whole pages: 5000 bytes make 2 pages, so indexes 0 and 1 are accepted.
    const std::uint64_t pages = WholeUnits(zone.memory.Size(), SparseMemory::kPageSize) / SparseMemory::kPageSize;
    // Keys come in text order, Page10 before Page2, which does no harm because each key carries
    // its own index.
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it) {
      std::uint32_t index = 0;
      MemoryBlock page;
      // A well-formed index past the end is refused with a reason before its block is requested. A
      // malformed one falls through to the next check, which fails without setting *why.
      if (Number(std::string_view(it->first).substr(prefix.size()), index) && index >= pages) {
        const std::string memory = "zone " + std::to_string(k) + " of " + std::to_string(zone.memory.Size()) + " bytes";
        if (why) *why = BlockPastMemoryProblem(it->first, memory, pages);
        return false;
      }
      // The order matters: the index must be parsed and the block taken before the page is moved
      // into the zone, and a failure at one step skips the rest.
      if (!Number(std::string_view(it->first).substr(prefix.size()), index) ||
          !blocks.Take(it->second, SparseMemory::kPageSize, page) || !zone.memory.RestorePage(index, std::move(page)))
        return false;
    }
  }
  return true;
}

}  // namespace fb::sim
