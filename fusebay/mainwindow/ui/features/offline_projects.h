#pragma once
// The main window's offline-project command (menuOfflineProjectSave): the save dialog, the image
// build from the current chip and buffer, and the hand-over to Vaultdesk, for which the window
// lets go of the programmer. The build reads the chip's configuration items as the program dialog
// offers them, and a PLD chip's fuses from the fuse-map editor.

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <optional>

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/projects/offline_handover.h"

class QDialog;

namespace fb {

class IConfigItems;
class IFuseMap;
class IProgrammerShare;
class OperationCommands;
class QtProgramStarter;
struct MainWorkspace;

class OfflineProjects : public MainFeature {
 public:
  // programmer: let go while Vaultdesk has it. operations: where the configuration items come
  // from. handover: where the image goes; null: Vaultdesk of the program folder, started by Qt.
  OfflineProjects(MainWorkspace& ws, IProgrammerShare& programmer, OperationCommands& operations,
                  const HandoverSetup* handover = nullptr);
  ~OfflineProjects() override;

  void menuOfflineProjectSaveClick();
  // The dialog of the command, while it shows (a driver of the window fills it in).
  std::function<void(QDialog&)> onDialogShown;
  // Before a project that may program quantity chips (0xFFFF: no limit) is built: false stops
  // it. Then whether it was handed over.
  void SetBuildingHandler(std::function<bool(std::uint32_t quantity)> handler) { building_ = std::move(handler); }
  void SetHandedOverHandler(std::function<void(bool handedOver)> handler) { handedOver_ = std::move(handler); }
  // At the program's start: hand-over files an earlier run left behind are removed, and the person
  // hears which projects they held (none reached a programmer).
  void TellLeftOverHandovers();
  // One look at the Vaultdesks given projects (the timer's): a project whose Vaultdesk ended
  // without taking it is said not stored.
  void WatchHandovers();

 private:
  HandoverSetup Setup();

  MainWorkspace& ws_;
  IProgrammerShare& programmer_;
  std::unique_ptr<QtProgramStarter> starter_;
  std::optional<HandoverSetup> handover_;
  std::unique_ptr<IConfigItems> configItems_;
  std::unique_ptr<IFuseMap> fuses_;
  std::function<bool(std::uint32_t quantity)> building_;
  std::function<void(bool handedOver)> handedOver_;
  HandoverWatch watch_;
  QTimer watchTimer_;
  std::filesystem::path socket_;  // of the Vaultdesks the watched projects went to
};

}  // namespace fb
