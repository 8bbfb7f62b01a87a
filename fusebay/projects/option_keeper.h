#pragma once
// What one copy of the program keeps in Option.ini. Several copies may run on one installation,
// and the file outlives each: so a save writes only the keys this copy changed since it read (or
// last saved) them, and the keys the file lacks, into the file as it is on disk at that moment,
// under a lock on the settings folder (a key the program only reads, CheckSumConfig, goes at the
// close, as a file made anew would lose it). The HCS301 counter is saved each time it moves, and never
// lower than the file's, so that no restart and no other copy gives a number twice.

#include <cstdint>
#include <filesystem>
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
  // Saves what this copy changed (see above). A read-only Option.ini is left as it is.
  Saved Save(const OptionValues& now, std::string* error = nullptr, std::vector<std::string>* problems = nullptr);

  // The HCS301 counter after a chip took its number: the [HCS301] keys saved as Save saves them,
  // the counter as next. Unless this copy's counter was set anew since it was last kept (the
  // HCS301 dialog), the file's counter is never lowered: next becomes the file's when that is
  // higher (another copy counted further). False when it could not be saved.
  bool KeepHcs301Counter(const Hcs301SettingsGroup& counter, std::uint32_t& next, std::string* error = nullptr);

  const std::filesystem::path& File() const { return file_; }
  // Why nothing can be saved: "" when it can; else the note for the user.
  std::string WhyNotKept() const;
  bool FileReadOnly() const;

 private:
  // Writes the keys of one section ("" all) that differ from saved_, and those the file lacks,
  // into the file as it is on disk. counterNeverLower: now's counter becomes the file's when that
  // is higher.
  Saved Merge(OptionValues& now, std::string_view section, bool counterNeverLower, std::string* error,
              std::vector<std::string>* problems);

  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path readFrom_;
  OptionValues saved_;       // as read, or as last saved
  int lastCounter_ = 0;      // the HCS301 counter as this copy last counted it (or read it)
  bool repairNand_ = false;  // the stored window gave way to the default: the next save writes it
};

}  // namespace fb
