#include "fusebay/mainwindow/ui/features/save_commands.h"

#include <filesystem>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/data_saving.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

// Painting of the window stays off while the save runs, and comes back however it ends.
class FrozenPainting {
 public:
  explicit FrozenPainting(QWidget& w) : w_(w), was_(w.updatesEnabled()) { w_.setUpdatesEnabled(false); }
  ~FrozenPainting() { w_.setUpdatesEnabled(was_); }
  FrozenPainting(const FrozenPainting&) = delete;
  FrozenPainting& operator=(const FrozenPainting&) = delete;

 private:
  QWidget& w_;
  bool was_;
};

}  // namespace

SaveCommands::SaveCommands(MainWorkspace& ws, BufferEditing& editing) : ws_(ws) {
  ws_.commands.Bind({"BtnSave", "menuSaveFile"}, [this] { SaveFile(); });
  editing.SetZoneButton(0, [this](int zone) { SaveZoneFile(zone); });
}

std::optional<std::string> SaveCommands::ChooseSaveFile() {
  FileDialogSetup setup;
  setup.objectName = "SaveDialog";
  setup.mode = QFileDialog::AcceptSave;
  // The types the chip can be saved as, set at its selection.
  for (const std::string& f : QtNameFilters(ws_.files.SaveDialogFilter)) setup.filters << QString::fromStdString(f);
  // A name typed without one of these types gets the type chosen; with "All files" chosen, the
  // chip's first type (Intel HEX for most).
  setup.defaultSuffix = QString::fromStdString(ws_.files.SaveDialogSuffix);
  // A type the chip is not saved as is kept, and the save says why it writes none.
  for (const std::string& type : DataFileTypes()) setup.otherTypes << QString::fromStdString(type);
  setup.folder = QString::fromStdString(ws_.files.SaveDialogFolder);
  const std::optional<QString> file = ChooseFile(&ws_.window, setup);
  if (!file) return std::nullopt;
  // The file the user let be replaced keeps the name it has on disk (one written in GBK too).
  const std::string path = OnDiskPath(file->toStdString()).string();
  // What an earlier save of this file, killed half-way, left beside it.
  (void)SweepStaleTemporaries(path);
  FileDialogPlaces& places = ws_.files;
  places.OpenDialogFolder = places.SaveDialogFolder = places.OpenDialogProjectFolder =
      places.SaveDialogProjectFolder = std::filesystem::path(path).parent_path().string();
  return path;
}

void SaveCommands::SaveFile() {
  if (!ws_.chip || ws_.IsBufferHidden()) return;
  {
    FrozenPainting frozen(ws_.window);
    if (std::optional<std::string> path = ChooseSaveFile()) {
      const SaveOutcome out = SaveDataFile(*ws_.chip, ws_.hexView.Buffer(), ws_.fuseView.Map(), *path);
      if (!out.ok()) ws_.Prompt().Ask(Msg(S_Hint), out.text, PromptButtons::Ok, PromptIcon::Warning);
      // What the chosen type cannot hold is not lost without a word.
      if (!out.notice.empty()) ws_.Prompt().Ask(Msg(S_Hint), out.notice, PromptButtons::Ok, PromptIcon::Information);
    }
  }
  ws_.FocusBuffer();
}

void SaveCommands::SaveZoneFile(int zone) {
  if (!ws_.chip || zone < 0 || zone >= kZoneCount) return;
  std::optional<std::string> path = ChooseSaveFile();
  if (!path) return;
  const SaveOutcome out = fb::SaveZoneFile(*ws_.chip, ws_.hexView.Buffer(), zone, *path);
  if (!out.ok()) ws_.Prompt().Ask(Msg(S_Hint), out.text, PromptButtons::Ok, PromptIcon::Warning);
}

}  // namespace fb
