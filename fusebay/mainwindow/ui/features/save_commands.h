#pragma once
// Saving from the main window: the save command (the buffer, a PLD chip's fuse map as JEDEC, or a
// POF file, by the name's end) and a zone's own save button. A save that writes nothing says why.

#include <optional>
#include <string>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class BufferEditing;
struct MainWorkspace;

class SaveCommands : public MainFeature {
 public:
  SaveCommands(MainWorkspace& ws, BufferEditing& editing);

  // BtnSaveClick: the save dialog, then the file by its extension.
  void SaveFile();
  // A zone's save button: ".hex" as Intel HEX, any other name as binary.
  void SaveZoneFile(int zone);

 private:
  std::optional<std::string> ChooseSaveFile();
  MainWorkspace& ws_;
};

}  // namespace fb
