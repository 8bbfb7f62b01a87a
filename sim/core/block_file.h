#pragma once
// The block file of a unit kept in a state folder ("unitN-<tag>.blocks" beside "unitN.state"):
// the pages, sectors and chunks of the unit's large memories, which its state file names by
// their place ("@<offset>"). The file is only ever appended to, under the unit's lock, so every
// block that the state file renamed into place last names stays whole whatever happens later,
// and a save appends only the blocks that changed since they were written. Once the file holds
// much more than its state names, a save moves what is named to a fresh file under a new tag and
// the old file goes when the state file names the new one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sim/core/memory_block.h"

namespace fb::sim {

// The state file's line that names its block file.
inline constexpr std::string_view kBlockFileKey = "BlockFile";

// "unitN-<tag>.blocks" for stem "unitN"; tag as 16 hexadecimal digits.
std::filesystem::path BlockFilePath(const std::filesystem::path& folder, const std::string& stem, std::uint64_t tag);
std::string BlockTagText(std::uint64_t tag);
// 0 unless the text is 16 hexadecimal digits of a tag other than 0.
std::uint64_t ParseBlockTag(std::string_view text);

// The block file a writer or a reader works on, open while it lives.
class BlockFileHandle {
 public:
  BlockFileHandle(const BlockFileHandle&) = delete;
  BlockFileHandle& operator=(const BlockFileHandle&) = delete;

 protected:
  BlockFileHandle(std::filesystem::path folder, std::string stem, std::uint64_t tag)
      : folder_(std::move(folder)), stem_(std::move(stem)), tag_(tag) {}
  ~BlockFileHandle();
  std::filesystem::path Path() const { return BlockFilePath(folder_, stem_, tag_); }

  std::filesystem::path folder_;
  std::string stem_;
  std::uint64_t tag_;
  int fd_ = -1;
};

// Appends a save's changed blocks to the block file tag (0: a new file, made at the first block
// the save needs to write). Every block of the state gets a place of its own.
class BlockFileWriter final : public BlockWriter, private BlockFileHandle {
 public:
  BlockFileWriter(std::filesystem::path folder, std::string stem, std::uint64_t tag)
      : BlockFileHandle(std::move(folder), std::move(stem), tag) {}

  std::string Keep(const MemoryBlock& block) override;

  // After the last Keep: false with *error when a block could not be written (a full disk among
  // others); the save is then given up (Abandon).
  bool Finish(std::string* error);
  // The save was given up: a file this writer made goes again, and one it appended to is cut
  // back to its length before the save, so that a failed save leaves nothing behind. The blocks
  // take back the places they had.
  void Abandon();
  // The file the state names: 0 when no block was kept.
  std::uint64_t Tag() const { return named_ ? tag_ : 0; }
  // The file's size, and the bytes of it the state names.
  std::uint64_t FileBytes() const { return end_; }
  std::uint64_t NamedBytes() const { return namedBytes_; }

 private:
  bool Open();

  bool made_ = false;   // this writer created the file
  bool named_ = false;  // some block of the state lies in it
  std::uint64_t start_ = 0, end_ = 0, namedBytes_ = 0;
  std::unordered_set<std::uint64_t> offsets_;  // the places the state names
  std::vector<std::pair<const MemoryBlock*, BlockPlace>> moved_;  // blocks written, with their old place
  std::string error_;
};

// Reads the blocks a state file names from its block file (tag 0: the state names none);
// blocks kept inline are read as such. A state that names a place twice, or more blocks than
// the file holds, is refused before anything is read by it.
class BlockFileReader final : public BlockReader, private BlockFileHandle {
 public:
  BlockFileReader(std::filesystem::path folder, std::string stem, std::uint64_t tag)
      : BlockFileHandle(std::move(folder), std::move(stem), tag) {}

  bool Take(std::string_view value, std::size_t size, MemoryBlock& block) override;
  // Why a block could not be read; empty when every one could.
  const std::string& Problem() const { return problem_; }

 private:
  bool Open();

  bool tried_ = false;
  std::uint64_t size_ = 0, taken_ = 0;
  std::unordered_set<std::uint64_t> offsets_;
  std::string problem_;
  InlineBlocks inline_;
};

// The tag of a file of the folder named as stem's block file ("unitN-<tag>.blocks"); 0 for any
// other name.
std::uint64_t BlockFileTagOf(std::string_view fileName, std::string_view stem);

}  // namespace fb::sim
