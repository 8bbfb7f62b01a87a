#pragma once
// The Explorer pane (Explorer1 in the right dock): the open project, the serial-number settings
// and the chip's configuration items, each a section refilled when its subject changes, and the
// dialog behind each section on a double click.

#include <string>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class ConfigWords;
class TExplorer;
struct MainWorkspace;

class ExplorerPane : public MainFeature {
 public:
  ExplorerPane(MainWorkspace& ws, ConfigWords& configWords, TExplorer& explorer);

  // Every selection closes the project: its entry goes with it.
  void ChipLoaded() override;
  // A settled chip shows its serial-number settings and configuration items.
  void ChipSettled() override;
  // The open project's and the serial numbers' sections in the new language.
  void LanguageChanged() override;

  void ShowProjectInfo(const std::string& projectPath);
  void ShowSerialNumberInfo();
  void ShowConfigInfo();
  void Explorer1DbClickExploreList(int section);
  TExplorer& Explorer() { return explorer_; }

 private:
  MainWorkspace& ws_;
  ConfigWords& configWords_;
  TExplorer& explorer_;
};

}  // namespace fb
