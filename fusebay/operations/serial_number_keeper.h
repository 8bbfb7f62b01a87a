#pragma once
// The next built-in serial number while the built-in counter numbers the chips. Commands that
// rewrite the buffer (a load, a fill, a read of the chip, Clear All Buffers) pass over the
// number's area; the keeper puts the number back, so the next chip never gets a number the file,
// the chip or an earlier design held. Only the number's own writes (bytes typed into the area,
// the counter's step, a number taken from the initial-value file) change it.
//
// The initial-value file is weighed against the area before it is trusted or replaced, and every
// write of it (a chip's, an offline project's block, a save, the dialog's OK) takes one turn: with
// the file's folder locked, a number another copy moved on there comes first, and the file gets
// what the area holds then, or the number after the ones taken. A chip that fails, a kill or a
// second copy of the program never hands the same number out twice.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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

// What a turn at the initial-value file takes.
struct SnTake {
  // Numbers taken: a chip takes one, an offline project its quantity; 0 keeps the area's number in
  // the file (a save, the dialog's OK) after taking a number moved on there.
  std::uint32_t count = 1;
  // The user chose to number on over a file that cannot be used: it is written anew with the
  // area's number, whatever it holds.
  bool replaceUnusable = false;
  // Writes the file's new content (null: the file holds it already), still in the turn; none: the
  // file is saved with its backup. A project writes its own file with the rest of the project.
  std::function<bool(const std::vector<std::uint8_t>* bytes, std::string* error)> write;
};

// What a turn took: the first number given and the one the file holds after it.
struct SnTaken {
  std::vector<std::uint8_t> first, next;
};

class CSnNumberKeeper {
 public:
  // builtInOn: whether the built-in counter numbers the chips now (a plug-in's ranges are its
  // own business).
  CSnNumberKeeper(CZoneBuffer& buffer, std::function<bool()> builtInOn);
  ~CSnNumberKeeper();
  CSnNumberKeeper(const CSnNumberKeeper&) = delete;
  CSnNumberKeeper& operator=(const CSnNumberKeeper&) = delete;

  // The area's bytes, as they are now, are the next number from now on; files refused are
  // weighed afresh.
  void Keep();
  // Nothing is kept any more (another chip, numbering off), files included: a file this window
  // numbered from is weighed afresh, as in a new session.
  void Forget();
  // The area's bytes now; empty when numbering is off or the area lies outside its zone.
  std::vector<std::uint8_t> Area() const;
  // Writes bytes into the area as the next number, past the buffer's locks.
  bool Place(const std::vector<std::uint8_t>& bytes);

  // area: the bytes of the number to weigh the file against (the area's as it is or will be).
  SnFileLook Look(const std::filesystem::path& file, const std::vector<std::uint8_t>& area) const;
  // The file was read (or written by someone for this window) and holds bytes.
  void Synced(const std::filesystem::path& file, std::vector<std::uint8_t> bytes);
  // A file a project named that the user did not accept as it is (SnSharedFileFault): no number
  // is taken from it or written to it until it is mended, or numbering is set again.
  void Refuse(const std::filesystem::path& file);
  // The area's number and the one count steps after it, the buffer left as it is; false when
  // the area lies outside its zone.
  bool Count(std::uint32_t count, SnTaken& taken) const;
  // A turn at the file, with its folder locked: a file moved on by someone else gives its number
  // to the area first; then count numbers from the area's are taken and the number after them
  // goes to the file. False, with *error naming the file and the cause, when the file cannot be
  // used or written, or another copy kept the folder past its turn: no number may be given then.
  bool Reserve(const std::filesystem::path& file, const SnTake& take, SnTaken* taken, std::string* error);
  // A chip's turn: one number.
  bool Reserve(const std::filesystem::path& file, std::string* error) { return Reserve(file, SnTake{}, nullptr, error); }
  // Numbers reserved and then not given (the run stopped before the chip was written, the offline
  // project not handed over): the file and the area get first back, unless another copy has taken
  // a number since (the file no longer holds what the reservation left there). False then, or
  // when the file cannot be written: the numbers stay skipped.
  bool GiveBack(const std::filesystem::path& file, const std::vector<std::uint8_t>& first, std::string* error);
  // Before a run, without the lock: a file another copy moved on gives its number to the area now,
  // so that the window shows what the run's reservation will take. True when the area changed.
  bool ShowFilesNumber(const std::filesystem::path& file);

 private:
  bool TakeFrom(const std::filesystem::path& file, const SnTake& take, SnTaken* taken, std::string* error);
  bool Active() const;
  void Changed();
  bool Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string* error);

  CZoneBuffer& buffer_;
  std::function<bool()> builtInOn_;
  int watch_ = 0;
  bool keeping_ = false;
  bool restoring_ = false;
  tgINCStruct inc_;
  std::vector<std::uint8_t> next_;
  // What this window last wrote to or read from each file.
  std::map<std::filesystem::path, std::vector<std::uint8_t>> synced_;
  std::set<std::filesystem::path> refused_;
};

// The number as the dialogs show it: "41 00" for a number kept as bytes, "\"0041\"" for digits.
std::string SnNumberText(const tgINCStruct& inc, const std::vector<std::uint8_t>& bytes);

}  // namespace fb
