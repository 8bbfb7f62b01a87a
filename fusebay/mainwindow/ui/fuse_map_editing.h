#pragma once
// The main window's side of the fuse-map editor: the rows of the chip shown, the checksum label
// the editor's changes keep current, JEDEC files opened and reloaded into it, and its read-only
// flag. The window owns one and hands it the chip at each selection.

#include <string>

class QLabel;

namespace fb {

class CBasicInfo;
class IUserPrompt;
class TBinEdit;

class FuseMapEditing {
 public:
  FuseMapEditing(TBinEdit& editor, QLabel& checkSumLabel, IUserPrompt*& prompt);
  ~FuseMapEditing();
  FuseMapEditing(const FuseMapEditing&) = delete;
  FuseMapEditing& operator=(const FuseMapEditing&) = delete;

  // The chip's fuse rows into the editor (every fuse 1, writable); a chip whose map is not known
  // keeps the rows shown before it.
  void ShowChip(const CBasicInfo& chip);
  // The editor's data-changed event: the checksum label, while the editor shows.
  void EditorChanged();
  // The fuse checksum as the label shows it after the checksum caption.
  std::string CheckSumText() const;
  // A JEDEC file into the map; a file that does not load whole is reported. True when it loaded.
  bool Open(const std::string& path);
  // The reload command: a missing file is reported; otherwise as Open, and the label refreshed.
  bool Reload(const std::string& path);
  // The edit and lock commands.
  void SetReadOnly(bool on);

 private:
  TBinEdit& editor_;
  QLabel& label_;
  IUserPrompt*& prompt_;
  const CBasicInfo* chip_ = nullptr;
};

}  // namespace fb
