#include "fusebay/mainwindow/ui/features/chip_plugins.h"

#include <dlfcn.h>

#include <exception>
#include <string>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/ravelin_callbacks.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

// A library of the program's own, by its absolute path below the program folder: never the
// current directory or the loader's search path. Null when it is not there or does not load;
// the next use tries again. Never unloaded.
void* LoadPlugin(const char* relative) {
  const auto file = ExistingProgramPath(relative);
  std::error_code ec;
  if (!file || !file->is_absolute() || !std::filesystem::is_regular_file(*file, ec)) return nullptr;
  return dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

template <typename Fn>
Fn Export(void* handle, const char* name) {
  return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
}

}  // namespace

ChipPlugins* ChipPlugins::active_ = nullptr;

ChipPlugins::ChipPlugins(MainWorkspace& ws, OperationCommands& operations, ChipSelection& selection) : ws_(ws) {
  operations.RegisterDialog(OperationDialog::PluginRead, {{}, {}, [this] { RavelinRead(); }});
  operations.RegisterDialog(OperationDialog::PluginVerify, {{}, {}, [this] { RavelinVerify(); }});
  selection.SetChosenInBrowser([this] { ShowDeviceInfo(); });
}

ChipPlugins::~ChipPlugins() {
  if (active_ == this) active_ = nullptr;
}

bool ChipPlugins::RavelinReadActive() const { return callbacks_ && callbacks_->RavelinReadActive; }

template <typename Fn, typename Callback>
void ChipPlugins::RunRavelin(const char* exportName, Callback callback, bool readActive) {
  if (!ws_.link || active_) return;
  if (!ravelinHandle_) ravelinHandle_ = LoadPlugin(kRavelinLibrary);
  const Fn run = Export<Fn>(ravelinHandle_, exportName);
  if (!run) return;
  callbacks_ = std::make_unique<CRavelinCallbacks>(ws_.app, *ws_.link);
  callbacks_->RavelinReadActive = readActive;
  active_ = this;
  // The modal result tells nothing the host needs.
  run(&ws_.window, callback);
  active_ = nullptr;
  callbacks_->RavelinReadActive = false;
  ws_.hexView.update();
  ws_.FocusBuffer();
}

void ChipPlugins::RavelinRead() { RunRavelin<RavelinReadFn>(kRavelinReadExport, &ReadCrcCallback, true); }

void ChipPlugins::RavelinVerify() { RunRavelin<RavelinVerifyFn>(kRavelinVerifyExport, &VerifyCrcCallback, false); }

void ChipPlugins::ReadCrcCallback(ChipReadRecord* record) {
  // Nothing may unwind into the plug-in.
  if (!active_ || !record || !active_->callbacks_) return;
  try {
    active_->callbacks_->ReadCrcCallback(*record, StatusLineBeside(record->ProgressBar));
  } catch (const std::exception& e) {
    active_->ws_.ShowException(e);
  }
}

void ChipPlugins::VerifyCrcCallback(ChipVerifyRecord* record) {
  if (!active_ || !record || !active_->callbacks_) return;
  try {
    active_->callbacks_->VerifyCrcCallback(*record, StatusLineBeside(record->Device.ProgressBar));
  } catch (const std::exception& e) {
    active_->ws_.ShowException(e);
  }
}

void ChipPlugins::ShowDeviceInfo() {
  if (!ws_.chip) return;
  if (!partsheetHandle_) partsheetHandle_ = LoadPlugin(kPartsheetLibrary);
  const auto infoDlg = Export<DevInfoDlgFn>(partsheetHandle_, kDevInfoDlgExport);
  if (!infoDlg) return;
  const CBasicInfo& chip = *ws_.chip;
  const std::string& key = chip.Rules.Has(ChipRule::M30626) ? chip.ChipName : chip.SpecialKey;
  // The library takes code-page text; a text that has no such form has no note either.
  std::string gbkKey, gbkMaker, gbkName;
  if (Utf8ToGbk(key, gbkKey)) infoDlg(&ws_.window, gbkKey.c_str());
  const auto infoMes = Export<DevInfoMesFn>(partsheetHandle_, kDevInfoMesExport);
  if (infoMes && Utf8ToGbk(chip.Maker, gbkMaker) && Utf8ToGbk(chip.ChipName, gbkName))
    infoMes(gbkMaker.c_str(), gbkName.c_str());
}

}  // namespace fb
