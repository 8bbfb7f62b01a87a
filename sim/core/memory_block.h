#pragma once
// A block of one of a unit's large memories (a page of a chip zone, a sector of the programmer
// flash, a chunk of the CF card), and the two ways a state file keeps one: as hexadecimal text
// on its own line, or as the place in the unit's block file where the same bytes were written
// before (block_file.h). The second makes a save cost what changed since the last one rather
// than the whole chip and card.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fb::sim {

// Where a block's bytes lie in a block file. file 0: in none.
struct BlockPlace {
  std::uint64_t file = 0;
  std::uint64_t offset = 0;
  bool operator==(const BlockPlace&) const = default;
};

class MemoryBlock {
 public:
  MemoryBlock() = default;
  explicit MemoryBlock(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // The bytes for changing: the block no longer matches any place it was written to.
  std::vector<std::uint8_t>& Change() {
    place_ = {};
    return bytes_;
  }
  const BlockPlace& Place() const { return place_; }
  // Where these very bytes now lie. Not part of the block's value: a save records it in the
  // state it saves, which is otherwise unchanged by saving.
  void SetPlace(BlockPlace place) const { place_ = place; }

  // Equal bytes, wherever they were written.
  bool operator==(const MemoryBlock& other) const { return bytes_ == other.bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  mutable BlockPlace place_;
};

// How a save keeps blocks: the value of the block's line.
class BlockWriter {
 public:
  virtual ~BlockWriter() = default;
  virtual std::string Keep(const MemoryBlock& block) = 0;
};

// How a load finds them: false when the value names no block of size bytes.
class BlockReader {
 public:
  virtual ~BlockReader() = default;
  virtual bool Take(std::string_view value, std::size_t size, MemoryBlock& block) = 0;
};

// Blocks as hexadecimal text, the whole state in one file.
class InlineBlocks final : public BlockWriter, public BlockReader {
 public:
  std::string Keep(const MemoryBlock& block) override;
  bool Take(std::string_view value, std::size_t size, MemoryBlock& block) override;
};

}  // namespace fb::sim
