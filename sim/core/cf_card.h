#pragma once
// The CF card in a simulated programmer's card slot: a sector count and the bytes written,
// kept sparse in 64 KiB chunks so that a 128 MB card costs only what was written, in memory and
// in the state file. Unwritten sectors read as zeros.

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/core/memory_block.h"

namespace fb::sim {

struct StateBounds;

class CfCard {
 public:
  static constexpr std::uint32_t kSector = 512;
  static constexpr std::uint32_t kChunk = 0x10000;
  static constexpr std::uint32_t kDefaultSectors = 250880;  // 128,450,560 bytes

  std::uint32_t sectors = kDefaultSectors;

  // False (nothing done) when the range is not on the card.
  bool Contains(std::uint64_t firstSector, std::uint64_t bytes) const;
  void Read(std::uint64_t byteAddress, std::span<std::uint8_t> out) const;
  void Write(std::uint64_t byteAddress, std::span<const std::uint8_t> data);

  bool operator==(const CfCard&) const = default;

  // The card's lines of a unit state file, its chunks through the block writer and reader. Load
  // refuses, with *why, a card larger than bounds let, before a chunk is read.
  void Save(std::ostream& out, BlockWriter& blocks) const;
  bool Load(const std::map<std::string, std::string, std::less<>>& keys, BlockReader& blocks, const StateBounds& bounds,
            std::string* why = nullptr);
  // The bytes of the chunks the keys name, counted without reading one.
  static std::uint64_t BlockBytes(const std::map<std::string, std::string, std::less<>>& keys);

 private:
  std::map<std::uint64_t, MemoryBlock> chunks_;
};

}  // namespace fb::sim
