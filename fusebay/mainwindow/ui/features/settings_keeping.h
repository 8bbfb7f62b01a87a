#pragma once
// What the window keeps in Option.ini through a restart and beside another copy of the program
// (COptionKeeper): the file read at start, the HCS301 counter's next number saved before each
// chip takes one, the settings the user set (noted after each command and chip selection) saved
// at the close; and what the user hears of it: at start, once,
// a file or counter that did not read, a NAND window replaced and settings that cannot be kept;
// at a close the user asked for, settings that were not saved.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/projects/option_keeper.h"

namespace fb {

class CBasicComm;
struct MainWorkspace;

class SettingsKeeping : public MainFeature {
 public:
  SettingsKeeping(MainWorkspace& ws, const std::filesystem::path& settingsFolder);

  // Option.ini as the window starts with it.
  OptionValues Load();
  // The counter's numbers go to the file through the link's keeper from now on.
  void Bind(CBasicComm& link);
  // The first showing has ended: what start-up found is said, in one message.
  void StartEnded();
  // The window's settings as they stand (the values the close saves).
  void Watch(std::function<OptionValues()> current) { current_ = std::move(current); }
  // After something the user did: what it changed counts as the user's choice (see COptionKeeper).
  void Note();
  // The close's save; told tells the user of a save that failed or a read-only file left alone
  // (a close by a signal has no one to tell: stderr only).
  void Save(const OptionValues& values, bool told);

  // A chip whose NAND window was replaced by the default: said (at start with the rest). The chip
  // chosen is noted.
  void ChipSettled() override;

 private:
  void Say(const std::string& note);

  MainWorkspace& ws_;
  COptionKeeper keeper_;
  std::function<OptionValues()> current_;
  bool starting_ = true;
  std::vector<std::string> startNotes_;
};

}  // namespace fb
