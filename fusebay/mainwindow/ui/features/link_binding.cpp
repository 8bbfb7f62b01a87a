#include "fusebay/mainwindow/ui/features/link_binding.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "base/messages.h"
#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"

namespace fb {
namespace {

constexpr int kLinkGood = 'O';
constexpr int kLinkFailed = 'E';
constexpr int kOvercurrentQuery = 10;
constexpr int kOvercurrentByte = 9;

// While the GUI thread waits for a worker, the window goes on painting but takes no input: the
// wait's own event processing leaves the user's input queued (the run's next pump hands it on,
// and the run's end drops what is left, run_guard.h), and this keeps synthetic input and close
// requests away from every window but a modal one opened meanwhile.
class UserInputBlock : public QObject {
 public:
  UserInputBlock() { QCoreApplication::instance()->installEventFilter(this); }
  ~UserInputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window()->windowModality() != Qt::NonModal) return false;
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return IsUserInput(*event);
  }
};

}  // namespace

LinkBinding::LinkBinding(MainWorkspace& ws, ChipSelection& selection, LinkWidgets widgets)
    : ws_(ws),
      selection_(selection),
      statusBar_(widgets.statusBar),
      light_(widgets.imgStatus),
      greenLight_(widgets.imgGreen),
      redLight_(widgets.imgRed),
      modelName_(widgets.lblP1),
      modelTitle_(widgets.lblP2),
      eraseWorker_(std::make_unique<CEraseWorker>(ws.state.EraseThreadState)) {}

LinkBinding::~LinkBinding() = default;

void LinkBinding::BindLink() {
  // The link's bulk transfers start and stop this one through StartUsbListener/StopUsbListener.
  ownListener_ = std::make_unique<CUsbStatusListener>(*ws_.link, ws_.state.UsbListenerState);
  SetUsbListener(ownListener_.get());
  // The erase worker erases through the link; the window joins it before the link goes.
  EraseOperations erase;
  erase.EraseChip = [comm = ws_.link.get()] { return comm->EraseChip(); };
  erase.Lpc900EraseAll = [comm = ws_.link.get()] { return Lpc900EraseAll(*comm); };
  erase.Lpc900EraseAllButIsp = [comm = ws_.link.get()] { return Lpc900EraseAllButIsp(*comm); };
  SetEraseOperations(std::move(erase));
  // The mark says connected first, so the light always starts red with its text.
  linkMark_ = kLinkGood;
  SetLinkStatus(false);
}

void LinkBinding::StopWorkers() {
  if (listener_) listener_->Stop();
  if (ownListener_) ownListener_->Stop();
  // A worker may be waiting for the GUI thread; keep serving it until it has finished.
  while (eraseWorker_->Busy()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ws_.app.clock->SleepMs(10);
  }
  eraseWorker_->Join();
}

void LinkBinding::ReleaseLink() {
  if (listener_ == ownListener_.get()) listener_ = nullptr;
  ownListener_.reset();
}

int LinkBinding::SelectChip(const std::string& maker, const std::string& chip) {
  return selection_.SelectChip(maker, chip);
}

int LinkBinding::ReselectChip(const std::string& maker, const std::string& chip) {
  return selection_.ReselectChip(maker, chip);
}

// --- link state --------------------------------------------------------------------------------

void LinkBinding::SetLinkStatus(bool ok) {
  if (!ws_.gui.OnGuiThread()) {
    ws_.gui.Post([this, ok] { SetLinkStatus(ok); });
    return;
  }
  if (ok && linkMark_ == kLinkFailed) {
    light_.setPixmap(greenLight_.pixmap());
    statusBar_.SetPanelText(4, QString::fromStdString(Msg(S_Communication_OK)));
    linkMark_ = kLinkGood;
  } else if (!ok && linkMark_ == kLinkGood) {
    light_.setPixmap(redLight_.pixmap());
    statusBar_.SetPanelText(4, QString::fromStdString(Msg(S_Communication_Ero)));
    linkMark_ = kLinkFailed;
  }
  light_.setProperty("Tag", linkMark_);
}

void LinkBinding::LanguageChanged() {
  if (linkMark_ == kLinkGood || linkMark_ == kLinkFailed)
    statusBar_.SetPanelText(4, QString::fromStdString(Msg(linkMark_ == kLinkGood ? S_Communication_OK : S_Communication_Ero)));
}

int LinkBinding::SetProgrammerState(int state) {
  // Only the four light rows; other rows of the query table are other commands.
  if (state < 0 || state > 3) return ec::BadRequest;
  if (!ws_.link) return ec::Communication;
  tgStatusPacket reply{};
  return ws_.link->Query(state, reply);
}

int LinkBinding::GetOvercurrentState() {
  if (!ws_.state.ModelFlags.CanOvercurrent || !ws_.link) return 0;
  tgStatusPacket reply{};
  // A query that failed tells of no over-current; the failure itself is the link's to show.
  if (ws_.link->Query(kOvercurrentQuery, reply)) return 0;
  return reply[kOvercurrentByte] & 3;
}

void LinkBinding::StartUsbListener() {
  if (listener_) listener_->Start();
}

void LinkBinding::StopUsbListener() {
  if (listener_) listener_->Stop();
}

// --- erase worker ------------------------------------------------------------------------------

void LinkBinding::StartEraseThread() {
  if (!ws_.chip) return;
  eraseWorker_->Start(eraseOps_.For(ChooseErase(*ws_.chip, ws_.state.EraseThreadState.EraseWholeChip)));
}

bool LinkBinding::EraseOnWorker(bool wholeChip) {
  if (!ws_.gui.OnGuiThread())
    return ws_.gui.Call<bool>([this, wholeChip] { return EraseOnWorker(wholeChip); }, false);
  // One erase at a time: the wait lets timers run, and none of them may start a second one.
  if (!ws_.chip || ws_.gui.Closing() || erasing_) return false;
  erasing_ = true;
  UserInputBlock block;
  const bool ok = RunEraseOnWorker(*eraseWorker_, ws_.state.EraseThreadState, wholeChip,
                                   eraseOps_.For(ChooseErase(*ws_.chip, wholeChip)), *ws_.app.clock,
                                   [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  erasing_ = false;
  return ok;
}

ErrorCode LinkBinding::RunOnEraseWorker(std::function<ErrorCode()> erase) {
  if (!ws_.gui.OnGuiThread() || ws_.gui.Closing() || erasing_) return ec::BadRequest;
  erasing_ = true;
  UserInputBlock block;
  // Written on the worker, read after the worker has been joined.
  ErrorCode code = ec::Ok;
  const bool ok = RunEraseOnWorker(
      *eraseWorker_, ws_.state.EraseThreadState, false,
      [&code, &erase] {
        code = erase();
        return code;
      },
      *ws_.app.clock, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  erasing_ = false;
  return ok || code ? code : ErrorCode(ec::Erase);
}

// --- windows the link asks for -------------------------------------------------------------------

void LinkBinding::ShowWaitWindow() {
  ws_.gui.Post([this] {
    if (waitWindow_) waitWindow_->ShowWaiting();
  });
}

void LinkBinding::HideWaitWindow() {
  ws_.gui.Post([this] {
    if (waitWindow_) waitWindow_->hide();
  });
}

void LinkBinding::ShowSpeedNotice(int mode) {
  ws_.gui.Call<int>(
      [this, mode] {
        TfmHispeed notice(&ws_.window);
        notice.SetNoticeKind(mode);
        return notice.exec();
      },
      0);
}

int LinkBinding::ChooseModel() {
  return ws_.gui.Call<int>(
      [] {
        TfrmType dialog;
        return dialog.exec() == QDialog::Accepted ? dialog.ModelCode() : 0;
      },
      0);
}

void LinkBinding::ShowModelName(const std::string& name) {
  ws_.gui.Post([this, name] {
    const QString model = QString::fromStdString(name);
    modelName_.setText(model);
    modelTitle_.setText(model + " Programmer");
    ShowCaption();
  });
}

void LinkBinding::ShowCaption() {
  // Two programmers of one model tell themselves apart by their serial numbers.
  ws_.window.setWindowTitle(modelTitle_.text() + (serial_.isEmpty() ? QString() : " - SN " + serial_));
}

void LinkBinding::ShowProgrammerSerial(const std::string& serial, bool changed) {
  ws_.gui.Post([this, serial, changed] {
    serial_ = QString::fromStdString(serial);
    ShowCaption();
    // The one last in use may be of the run before (the settings keep it): a start on another
    // programmer is told as a change within the run is. A first start knows none.
    std::string& last = ws_.state.Settings.LastProgrammerSerial;
    const bool otherThanLastRun = !changed && !serial.empty() && !last.empty() && last != serial;
    if (changed)
      ws_.Prompt().Ask(Msg(S_Hint), Txt(T_ProgrammerInUseChanged, {ws_.state.Folders.ModelName, serial}),
                       PromptButtons::Ok, PromptIcon::Information);
    else if (otherThanLastRun)
      ws_.Prompt().Ask(Msg(S_Hint), Txt(T_ProgrammerNotLastUsed, {ws_.state.Folders.ModelName, serial, last}),
                       PromptButtons::Ok, PromptIcon::Information);
    if (!serial.empty()) last = serial;
  });
}

void LinkBinding::ShowLogicTestMenu(bool visible) {
  ws_.gui.Post([this, visible] { ws_.commands.SetOffered("menuTTLCMOS", visible); });
}

void LinkBinding::Beep(int, int) {
  ws_.gui.Post([] { QApplication::beep(); });
}

}  // namespace fb
