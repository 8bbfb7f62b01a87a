#pragma once
// The chip in a simulated programmer's socket: its ID bytes, its memory zones and its lock. The
// chip engine reads and programs it; tests insert, inspect and alter it through the unit's state.
// Memories are kept by pages, so a large chip costs only the pages that were written.

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/memory_block.h"

namespace fb::sim {

inline constexpr int kSocketZones = 4;

class SparseMemory {
 public:
  static constexpr std::uint32_t kPageSize = 4096;

  SparseMemory() = default;
  // size bytes of blank cells; a word memory has 16-bit cells stored high byte first.
  SparseMemory(std::uint32_t size, std::uint16_t blank, bool wordCells);

  std::uint32_t Size() const { return size_; }
  std::uint16_t Blank() const { return blank_; }
  bool WordCells() const { return wordCells_; }
  // The blank byte at an offset (the high or low byte of the blank cell in a word memory).
  std::uint8_t BlankAt(std::uint32_t offset) const;
  // Bytes past the end read as blank; writes past the end are lost.
  std::uint8_t Get(std::uint32_t offset) const;
  void Set(std::uint32_t offset, std::uint8_t value);
  void Read(std::uint32_t offset, std::span<std::uint8_t> out) const;
  void Write(std::uint32_t offset, std::span<const std::uint8_t> data);
  // Back to blank everywhere.
  void Erase() { pages_.clear(); }

  const std::map<std::uint32_t, MemoryBlock>& Pages() const { return pages_; }
  // A page as saved (page index, kPageSize bytes); false for one outside the memory.
  bool RestorePage(std::uint32_t index, MemoryBlock page);

  bool operator==(const SparseMemory& other) const;

 private:
  std::vector<std::uint8_t>& PageFor(std::uint32_t index);

  std::uint32_t size_ = 0;
  std::uint16_t blank_ = 0xFF;
  bool wordCells_ = false;
  std::map<std::uint32_t, MemoryBlock> pages_;
};

struct SocketZone {
  bool present = false;
  std::uint32_t begin = 0;  // device address of the first cell
  SparseMemory memory;
  bool operator==(const SocketZone&) const = default;
};

// Faults of the chip itself, for the chip tests. -1: none.
struct ChipDefects {
  int stuckDataLine = -1;       // SRAM: the bus test finds data line d stuck
  int openAddressLine = -1;     // SRAM: the bus test finds address line a open
  std::int64_t badCell = -1;    // SRAM: the block tests fail at this byte offset of zone 0
  int deadGate = -1;            // logic chip: gate g (0-based, table order) keeps its output high
  int stuckPin = -1;            // logic chip: this socket pin reads stuckLevel whatever drives it
  int stuckLevel = 0;
  int refusedFrame = -1;        // this frame opcode is refused (status 0xE1)
  bool operator==(const ChipDefects&) const = default;
};

struct SocketState {
  bool inserted = false;
  // What chip it is: the catalogue's name when one was given, and the family of the algorithm
  // it was made for. Only shown and compared; the algorithm decides the behaviour.
  std::string name;
  std::string family;
  std::vector<std::uint8_t> id;
  std::array<SocketZone, kSocketZones> zones{};
  bool protect = false;
  // What authentication chips keep hidden: the DS28E01's secret (8 bytes), the DS2460's three
  // (24 bytes). Never read back over the wire.
  std::vector<std::uint8_t> secret;
  // The EPROM's ID read method (its algorithm's `read-method`).
  std::string readMethod;
  ChipDefects defects;
  bool operator==(const SocketState&) const = default;
};

// The same chip type: ID, family and zones alike (contents aside).
bool SameChipType(const SocketState& a, const SocketState& b);

// A value as a state file line keeps it: without line breaks or other control characters.
std::string LineSafe(std::string_view text);

struct StateBounds;

// The socket's lines of a unit state file, and reading them back from the file's keys; the
// zones' pages go through the block writer and reader. False, with *why when a bound is passed
// (a zone or a chip larger than bounds let, found before a page is read), for lines that are no
// socket's.
void SaveSocketState(const SocketState& socket, std::ostream& out, BlockWriter& blocks);
bool LoadSocketState(const std::map<std::string, std::string, std::less<>>& keys, SocketState& socket,
                     BlockReader& blocks, const StateBounds& bounds, std::string* why = nullptr);
// The bytes of each zone of the chip (0 for a zone it lacks), as the bounds count them.
std::array<std::uint64_t, kSocketZones> ZoneBytes(const SocketState& socket);
// The bytes of the pages the keys name that LoadSocketState takes, counted without reading one.
std::uint64_t SocketBlockBytes(const std::map<std::string, std::string, std::less<>>& keys);

}  // namespace fb::sim
