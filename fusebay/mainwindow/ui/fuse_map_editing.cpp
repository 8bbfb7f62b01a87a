/*
 * Ties a fuse-map editor to a checksum label and loads JEDEC files into that editor. The
 * constructor hooks the editor's change event to EditorChanged and the destructor clears the hook,
 * so the editor must outlive this object. ShowChip sets the chip whose rules CheckSumText uses for
 * both the event and Reload.
 */
#include "fusebay/mainwindow/ui/fuse_map_editing.h"

#include <QLabel>
#include <filesystem>
#include <optional>
#include <vector>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/fuse_checksum.h"

namespace fb {

FuseMapEditing::FuseMapEditing(TBinEdit& editor, QLabel& checkSumLabel, IUserPrompt*& prompt)
    : editor_(editor), label_(checkSumLabel), prompt_(prompt) {
  editor_.OnProtectedChange = [this](int, int, std::uint8_t&, bool&) { EditorChanged(); };
}

FuseMapEditing::~FuseMapEditing() { editor_.OnProtectedChange = nullptr; }

void FuseMapEditing::ShowChip(const CBasicInfo& chip) {
  // Only the address is kept, so the record must stay alive until the next ShowChip. Before the
  // first call CheckSumText works with default rules.
  chip_ = &chip;
  // Every map of the table fits the editor; were one refused, the old map would stay shown.
  if (std::optional<std::vector<int>> rows = FuseGeometry(chip.Rules.fuseMap)) static_cast<void>(editor_.SetBuffSize(*rows));
}

std::string FuseMapEditing::CheckSumText() const {
  return FuseChecksumText(chip_ ? chip_->Rules : ChipRules{}, editor_.Map());
}

void FuseMapEditing::EditorChanged() {
  if (editor_.isHidden()) return;
  label_.setText(QString::fromStdString(Msg(S_CheckSum) + CheckSumText()));
  label_.adjustSize();
}

bool FuseMapEditing::Open(const std::string& path) {
  int security = 0;
  const bool loaded = editor_.LoadJEDFile(path, security);
  // The reader keeps what it read before a fault; the user must know the map is not the file.
  if (!loaded && prompt_) prompt_->Ask(Msg(S_Hint), Msg(S_CannotLoad), PromptButtons::Ok, PromptIcon::Information);
  return loaded;
}

bool FuseMapEditing::Reload(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw, so a path that cannot be queried is reported like a
  // missing file.
  if (!std::filesystem::exists(path, error)) {
    if (prompt_) prompt_->Ask(Msg(S_Hint), Msg(S_HexloaderNotExist), PromptButtons::Ok, PromptIcon::Information);
    return false;
  }
  const bool loaded = Open(path);
  // Written whether or not the load succeeded, and without EditorChanged's hidden test.
  label_.setText(QString::fromStdString(Msg(S_CheckSum) + CheckSumText()));
  label_.adjustSize();
  return loaded;
}

void FuseMapEditing::SetReadOnly(bool on) { editor_.SetReadOnly(on); }

}  // namespace fb
