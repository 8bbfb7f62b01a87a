/*
 * Loads JEDEC files into the fuse-map editor and keeps the fuse checksum label in step with it.
 * Reload checks the disk and calls Open, which calls Read, so each layer adds its own message
 * around a single load. Edits come back through the callback set in the constructor and reach
 * ShowCheckSum by way of EditorChanged.
 */
#include "fusebay/mainwindow/ui/features/fuse_map_editing.h"

#include <filesystem>
#include <optional>

#include "base/disk_names.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "base/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/fuse_checksum.h"
#include "fusebay/mainwindow/load_report.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

FuseMapEditing::FuseMapEditing(MainWorkspace& ws, ChipPane& pane) : ws_(ws), pane_(pane) {
  ws_.fuseView.OnProtectedChange = [this](int, int, std::uint8_t&, bool&) { EditorChanged(); };
}

// The editor outlives the window's features.
FuseMapEditing::~FuseMapEditing() { ws_.fuseView.OnProtectedChange = nullptr; }

std::string FuseMapEditing::CheckSumText() const {
  // With no chip selected, default rules stand in, so the label still gets a text.
  return FuseChecksumText(ws_.chip ? ws_.chip->Rules : ChipRules{}, ws_.fuseView.Map());
}

void FuseMapEditing::ShowCheckSum() { pane_.SetCheckSumText(Msg(S_CheckSum) + CheckSumText()); }

void FuseMapEditing::EditorChanged() {
  if (!ws_.fuseView.isHidden()) ShowCheckSum();
}

bool FuseMapEditing::Read(const std::string& path) {
  int security = 0;
  std::optional<std::uint64_t> fileFuses;
  const bool loaded = ws_.fuseView.LoadJEDFile(path, security, &fileFuses);
  // A smaller chip's file fits the map and would load without a word.
  const std::string warning = ws_.chip ? FuseCountWarning(fileFuses, ChipFuseCount(*ws_.chip)) : std::string();
  // The warning leaves the result alone: a file with another fuse count can still return true.
  if (!warning.empty()) ws_.Prompt().Ask(Msg(S_Hint), warning, PromptButtons::Ok, PromptIcon::Warning);
  return loaded;
}

bool FuseMapEditing::Open(const std::string& path) {
  const bool loaded = Read(path);
  // The reader keeps what it read before a fault; the user must know the map is not the file.
  if (!loaded) ws_.Prompt().Ask(Msg(S_Hint), Msg(S_CannotLoad), PromptButtons::Ok, PromptIcon::Information);
  return loaded;
}

bool FuseMapEditing::Reload(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw; a path that cannot be examined gives false and is
  // reported as missing.
  if (!std::filesystem::exists(OnDiskPath(path), error)) {
    ws_.Prompt().Ask(Msg(S_Hint), Msg(S_HexloaderNotExist), PromptButtons::Ok, PromptIcon::Information);
    return false;
  }
  const bool loaded = Open(path);
  // Also runs after a failed load, since part of the file may already be in the map, and it skips
  // EditorChanged's hidden-editor test.
  ShowCheckSum();
  return loaded;
}

}  // namespace fb
