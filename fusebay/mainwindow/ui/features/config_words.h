#pragma once
// The main window's configuration words: the configuration form bound to each chip that has a
// configuration file, its defaults in zone 3, the configuration command (BtnConfig, menuConfig,
// Ctrl+G) and the configuration items the program dialog offers. The work is TConfigWords'.

#include <memory>
#include <vector>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class BufferEditing;
class OperationCommands;
class TConfigWords;
struct ConfigParameterItem;
struct MainWorkspace;

class ConfigWords : public MainFeature {
 public:
  // Offers the chip's configuration items to the program dialog through operations.
  ConfigWords(MainWorkspace& ws, BufferEditing& editing, OperationCommands& operations);
  ~ConfigWords() override;

  // A chip with a configuration file gets its form and the form's defaults in zone 3; the previous
  // chip's defaults are forgotten either way.
  void ChipLoaded() override;

  bool BindSetform();
  // The language switch: the form in the new language, showing what zone 3 holds.
  bool RebindForLanguage();
  void LoadConfigDefaults();
  // The configuration command.
  void BtnConfigClick();
  // The chip's configuration items as the program dialog offers them.
  std::vector<ConfigParameterItem> ProgramItems();
  TConfigWords& Words() { return *words_; }

 private:
  MainWorkspace& ws_;
  std::unique_ptr<TConfigWords> words_;
};

}  // namespace fb
