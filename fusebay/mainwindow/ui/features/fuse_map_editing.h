#pragma once
// The main window's side of the fuse-map editor: the checksum label the editor's changes keep
// current, and JEDEC files opened and reloaded into it. The chip pane puts the chip's rows into the
// editor when it shows it; the edit and lock commands set its read-only flag.

#include <string>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class ChipPane;
struct MainWorkspace;

class FuseMapEditing : public MainFeature {
 public:
  FuseMapEditing(MainWorkspace& ws, ChipPane& pane);
  ~FuseMapEditing() override;
  FuseMapEditing(const FuseMapEditing&) = delete;
  FuseMapEditing& operator=(const FuseMapEditing&) = delete;

  // The editor's data-changed event: the checksum label, while the editor shows.
  void EditorChanged();
  // The checksum caption in the new language.
  void LanguageChanged() override { EditorChanged(); }
  // The fuse checksum as the label shows it after the checksum caption.
  std::string CheckSumText() const;
  // A JEDEC file into the map, as every command that loads one reads it: a file made for another
  // count of fuses than the chip's is said (and loaded). True when it loaded whole.
  bool Read(const std::string& path);
  // Read, and a file that does not load whole is reported. True when it loaded.
  bool Open(const std::string& path);
  // The reload command: a missing file is reported; otherwise as Open, and the label refreshed.
  bool Reload(const std::string& path);

 private:
  void ShowCheckSum();

  MainWorkspace& ws_;
  ChipPane& pane_;
};

}  // namespace fb
