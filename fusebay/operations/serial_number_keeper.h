#pragma once
// The next built-in serial number while the built-in counter numbers the chips. Commands that
// rewrite the buffer (a load, a fill, a read of the chip, Clear All Buffers) pass over the
// number's area; the keeper puts the number back, so the next chip never gets a number the file,
// the chip or an earlier design held. Only the number's own writes (bytes typed into the area,
// the counter's step, a number taken from the initial-value file) change it.
//
// The initial-value file is weighed against the area before it is trusted or replaced, and the
// number after a chip's is saved there before the chip is written: a chip that fails, a kill or
// a second copy of the program never hands the same number out twice.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fusebay/common/inc_struct.h"

namespace fb {

class CZoneBuffer;

// What an initial-value file holds, weighed against the area and against what this window last
// wrote there or read from it.
struct SnFileLook {
  enum class Kind {
    Missing,  // no file yet
    Same,     // the area's number
    Ours,     // what this window last kept there: the area's number is the newer one
    Foreign,  // another number, which this window did not put there
    Broken,   // a file that cannot be used (too short, unreadable, not a file)
  };
  Kind kind = Kind::Missing;
  std::vector<std::uint8_t> bytes;  // the file's number (Same, Ours, Foreign)
  std::string error;                // Broken: why
};

class CSnNumberKeeper {
 public:
  // builtInOn: whether the built-in counter numbers the chips now (a plug-in's ranges are its
  // own business).
  CSnNumberKeeper(CZoneBuffer& buffer, std::function<bool()> builtInOn);
  ~CSnNumberKeeper();
  CSnNumberKeeper(const CSnNumberKeeper&) = delete;
  CSnNumberKeeper& operator=(const CSnNumberKeeper&) = delete;

  // The area's bytes, as they are now, are the next number from now on.
  void Keep();
  // Nothing is kept any more (another chip, numbering off), files included: a file this window
  // numbered from is weighed afresh, as in a new session.
  void Forget();
  // The file goes on receiving every number saved from now on, beside the one numbered from (a
  // file the user named, after a project took over the numbering): whichever file a later session
  // numbers from, it never gives a number again.
  void Follow(const std::filesystem::path& file);
  // The area's bytes now; empty when numbering is off or the area lies outside its zone.
  std::vector<std::uint8_t> Area() const;
  // Writes bytes into the area as the next number, past the buffer's locks.
  bool Place(const std::vector<std::uint8_t>& bytes);

  // area: the bytes of the number to weigh the file against (the area's as it is or will be).
  SnFileLook Look(const std::filesystem::path& file, const std::vector<std::uint8_t>& area) const;
  // The file was read (or written by someone for this window) and holds bytes.
  void Synced(const std::filesystem::path& file, std::vector<std::uint8_t> bytes);
  // Saves bytes as the file's whole new content, the previous one kept as its backup; the files
  // that follow it get them too.
  bool Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string* error);
  // Before a chip gets the area's number: a file moved on by someone else gives its number to the
  // area first; then the number after it is saved to the file. False, with *error naming the file
  // and the cause, when the file cannot be used or written: the chip must not be numbered. The files
  // that follow it are weighed and written the same way.
  bool Reserve(const std::filesystem::path& file, std::string* error);
  // Before a run, without the lock: a file another copy moved on gives its number to the area now,
  // so that the window shows what the run's reservation will take. True when the area changed.
  bool ShowFilesNumber(const std::filesystem::path& file);

 private:
  // Reserve's work, with the folders of the file and of the files that follow it locked.
  bool TakeFrom(const std::vector<std::filesystem::path>& files, std::string* error);
  bool Active() const;
  void Changed();
  bool SaveOne(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string* error);

  CZoneBuffer& buffer_;
  std::function<bool()> builtInOn_;
  int watch_ = 0;
  bool keeping_ = false;
  bool restoring_ = false;
  tgINCStruct inc_;
  std::vector<std::uint8_t> next_;
  // What this window last wrote to or read from each file.
  std::map<std::filesystem::path, std::vector<std::uint8_t>> synced_;
  std::vector<std::filesystem::path> followers_;
};

// The number as the dialogs show it: "41 00" for a number kept as bytes, "\"0041\"" for digits.
std::string SnNumberText(const tgINCStruct& inc, const std::vector<std::uint8_t>& bytes);

}  // namespace fb
