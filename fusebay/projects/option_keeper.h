#pragma once
// What one copy of the program keeps in Option.ini. Several copies may run on one installation,
// and the file outlives each: so a save writes only the values this copy's user set since it read
// (or last saved) them, changed back to where they began included, and the keys the file lacks,
// into the file as it is on disk at that moment,
// under a lock on the settings folder (a key the program only reads, CheckSumConfig, goes at the
// close, as a file made anew would lose it). A value of several keys (the chip and its maker, the
// NAND window, the HCS301 counter) is written whole, so two copies never leave half of each. The
// HCS301 counter's next number is on disk before a chip gets a number, so that no restart, kill
// and no other copy gives a number twice.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/link_options.h"
#include "fusebay/projects/settings_files.h"

namespace fb {

class COptionKeeper {
 public:
  // folder: the settings folder, where Option.ini is written (empty: there is none); readFrom:
  // the file read at start (OptionFileToRead).
  COptionKeeper(std::filesystem::path folder, std::filesystem::path readFrom);

  // Removes what a save killed half-way left, reads the file and remembers the values as read.
  // notes: what the user must hear of at start (a file or counter that did not read, a NAND
  // window replaced, settings that cannot be kept).
  OptionValues Load(std::vector<std::string>* notes);

  enum class Saved { Yes, ReadOnly, Failed };
  // The window's values as they stand after something the user did: a value that changed since
  // the last note was set by the user, and is saved even when it ends where it began (another
  // copy may have saved another value meanwhile; the user's last choice is this one).
  void Note(const OptionValues& now);
  // Saves what this copy's user set (see above), now noted too. A read-only Option.ini is left as
  // it is.
  Saved Save(const OptionValues& now, std::string* error = nullptr, std::vector<std::string>* problems = nullptr);

  // Before an HCS301 chip is written: the number it gets, and the one after it (after(number))
  // saved to the file first, under the folder's lock, from the file as it stands. number comes in
  // as this copy's counter (counter.Hcs301Data) and goes out as the chip's: the file's when another
  // copy counted on since this copy last kept the counter, unless this copy's was set anew since
  // (the HCS301 dialog: then it is the user's). The [HCS301] keys are written whole. False, with
  // *error naming the file and the cause, when it could not be saved: no chip may take a number.
  bool ReserveHcs301Number(const Hcs301SettingsGroup& counter, std::uint32_t& number,
                           const std::function<std::uint32_t(std::uint32_t)>& after, std::string* error = nullptr);

  // The counter's number as the file stands, when another copy counted on since this copy last
  // kept the counter and this copy's was not set anew since: this copy stands there from now on.
  // Nullopt: this copy's counter is the one to go on from.
  std::optional<std::uint32_t> FollowHcs301Counter(const Hcs301SettingsGroup& counter);

  const std::filesystem::path& File() const { return file_; }
  // Why nothing can be saved: "" when it can; else the note for the user.
  std::string WhyNotKept() const;
  bool FileReadOnly() const;

 private:
  // Writes the values set since saved_ (or that differ from it), and those the file lacks, into
  // the file as it is on disk, a value of several keys whole. counterNeverLower: a counter that
  // another copy moved on in the file is taken into now.
  Saved Merge(OptionValues& now, bool counterNeverLower, std::string* error, std::vector<std::string>* problems);
  // Why nothing can be written now ("" when it can); the lock is the caller's.
  std::string WhyNotWritable() const;
  // The file as it stands on disk; before this copy's first save in a settings folder of its own
  // (a read-only installation), the installation's file it read at start.
  IniFile OnDisk() const;
  // The file's counter when another copy moved it on since this copy last counted.
  std::optional<int> CounterMovedOn(const IniFile& disk) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path readFrom_;
  OptionValues saved_;       // as read, or as last saved
  OptionValues noted_;       // as last noted
  std::vector<bool> set_;    // per OptionKeys() entry: set since saved_
  int lastCounter_ = 0;      // the HCS301 counter as this copy last counted it (or read it)
  bool repairNand_ = false;  // the stored window gave way to the default: the next save writes it,
  std::optional<std::string> damagedBgn_, damagedEnd_;  // while the file still holds these
};

}  // namespace fb
