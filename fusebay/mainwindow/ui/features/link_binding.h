#pragma once
// What the main window does for the device link, the catalogue and the reporter (ILinkHost): the
// link light and text, the programmer's status light and over-current query, the model name,
// the windows the link asks for, the status listener of the bulk transfers and the erase worker.
// Calls from worker threads are handed to the GUI thread; closing joins every worker before the
// link is deleted.

#include <QPointer>
#include <memory>

#include "fusebay/common/link_host.h"
#include "fusebay/common/usb_listener.h"
#include "fusebay/link/usb_status_listener.h"
#include "fusebay/mainwindow/erase_worker.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/main_feature.h"

class QLabel;

namespace fb {

class ChipSelection;
struct MainWorkspace;
class TStatusBarEx;

// The status bar with its link lights, and the two labels that name the programmer's model
// (lblP1 over the buttons, lblP2 over the editors).
struct LinkWidgets {
  TStatusBarEx& statusBar;
  QLabel &imgStatus, &imgGreen, &imgRed;
  QLabel &lblP1, &lblP2;
};

class LinkBinding : public ILinkHost, public MainFeature {
 public:
  LinkBinding(MainWorkspace& ws, ChipSelection& selection, LinkWidgets widgets);
  ~LinkBinding() override;

  // Binds the window's own status listener and the erase worker to the link just created; the
  // light starts red.
  void BindLink();
  // Stops the listeners and waits for the erase worker, serving its calls meanwhile.
  void StopWorkers();
  // The window's own listener goes before the link it uses.
  void ReleaseLink();

  int SelectChip(const std::string& maker, const std::string& chip) override;
  int ReselectChip(const std::string& maker, const std::string& chip) override;
  void SetLinkStatus(bool ok) override;
  int SetProgrammerState(int state) override;
  int GetOvercurrentState() override;
  void StartUsbListener() override;
  void StopUsbListener() override;
  bool EraseOnWorker(bool wholeChip) override;
  void ShowWaitWindow() override;
  void HideWaitWindow() override;
  void ShowSpeedNotice(int mode) override;
  int ChooseModel() override;
  void ShowModelName(const std::string& name) override;
  void ShowProgrammerSerial(const std::string& serial, bool changed) override;
  void ShowLogicTestMenu(bool visible) override;
  void Beep(int frequencyHz, int durationMs) override;

  // The status listener the link's bulk transfers start and stop; without one they do nothing.
  void SetUsbListener(IUsbListener* listener) { listener_ = listener; }
  // The erase operations the erase worker runs.
  void SetEraseOperations(EraseOperations ops) { eraseOps_ = std::move(ops); }
  // Starts the erase worker on the chip erase that fits the current chip (flags cleared by the
  // caller; see EraseOnWorker for the whole round).
  void StartEraseThread();
  // Runs erase on the erase worker the same way (GUI thread only), giving back its own code.
  ErrorCode RunOnEraseWorker(std::function<ErrorCode()> erase);
  // The floating wait window of the program (created after the main window).
  void SetWaitWindow(TfrmFloatInfo* window) { waitWindow_ = window; }
  // The status light: 79 ('O') link good, 69 ('E') failed.
  int LinkMark() const { return linkMark_; }
  // The status cell beside the light in the new language.
  void LanguageChanged() override;

 private:
  MainWorkspace& ws_;
  ChipSelection& selection_;
  TStatusBarEx& statusBar_;
  QLabel &light_, &greenLight_, &redLight_;
  QLabel &modelName_, &modelTitle_;
  QString serial_;  // of the programmer in use, shown in the caption beside its model
  void ShowCaption();
  IUsbListener* listener_ = nullptr;
  std::unique_ptr<CUsbStatusListener> ownListener_;  // bound at creation
  EraseOperations eraseOps_;
  std::unique_ptr<CEraseWorker> eraseWorker_;
  QPointer<TfrmFloatInfo> waitWindow_;
  bool erasing_ = false;
  int linkMark_ = 0;
};

}  // namespace fb
