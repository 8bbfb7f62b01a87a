// What the main window does for the device link, the catalogue and the reporter (ILinkHost and
// IUserPrompt), its worker threads, and the hand-over of calls from those threads to the GUI.

#include <QApplication>
#include <QCoreApplication>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"

namespace fb {
namespace {

constexpr int kLinkGood = 'O';
constexpr int kLinkFailed = 'E';
constexpr int kOvercurrentQuery = 10;
constexpr int kOvercurrentByte = 9;

QMessageBox::StandardButtons ButtonsFor(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconFor(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

PromptAnswer AnswerFor(int button, PromptButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    default: break;
  }
  // Closed without a button: a box with only OK was still acknowledged.
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

// While the GUI thread waits for a worker, the window goes on painting but takes no input: the
// wait's own event processing leaves the user's input queued, and this keeps synthetic input and
// close requests away from every window but a modal one opened meanwhile.
class UserInputBlock : public QObject {
 public:
  UserInputBlock() { QCoreApplication::instance()->installEventFilter(this); }
  ~UserInputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window()->windowModality() != Qt::NonModal) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      case QEvent::Close:
        event->ignore();
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

// --- the GUI thread ----------------------------------------------------------------------------

bool TfrmMain::OnGuiThread() const { return QThread::currentThread() == thread(); }

void TfrmMain::PostToGui(std::function<void()> f) {
  if (OnGuiThread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

template <typename R>
R TfrmMain::CallOnGui(std::function<R()> f, R fallback) {
  if (OnGuiThread()) return f();
  if (closing_) return fallback;
  R result = fallback;
  QMetaObject::invokeMethod(this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
  return result;
}
// Chip selection calls this from another file: emitted here, not left to the inliner's choice.
template int TfrmMain::CallOnGui<int>(std::function<int()> f, int fallback);

// --- link state --------------------------------------------------------------------------------

void TfrmMain::SetLinkStatus(bool ok) {
  if (!OnGuiThread()) {
    PostToGui([this, ok] { SetLinkStatus(ok); });
    return;
  }
  if (ok && linkMark_ == kLinkFailed) {
    imgStatus->setPixmap(imgGreen->pixmap());
    StatusBar->SetPanelText(4, QString::fromStdString(Msg(S_Communication_OK)));
    linkMark_ = kLinkGood;
  } else if (!ok && linkMark_ == kLinkGood) {
    imgStatus->setPixmap(imgRed->pixmap());
    StatusBar->SetPanelText(4, QString::fromStdString(Msg(S_Communication_Ero)));
    linkMark_ = kLinkFailed;
  }
  imgStatus->setProperty("Tag", linkMark_);
}

int TfrmMain::SetProgrammerState(int state) {
  // Only the four light rows; other rows of the query table are other commands.
  if (state < 0 || state > 3) return ec::BadRequest;
  if (!comm_) return ec::Communication;
  tgStatusPacket reply{};
  return comm_->Query(state, reply);
}

int TfrmMain::GetOvercurrentState() {
  if (!state_.ModelFlags.CanOvercurrent || !comm_) return 0;
  tgStatusPacket reply{};
  // A query that failed tells of no over-current; the failure itself is the link's to show.
  if (comm_->Query(kOvercurrentQuery, reply)) return 0;
  return reply[kOvercurrentByte] & 3;
}

void TfrmMain::StartUsbListener() {
  if (listener_) listener_->Start();
}

void TfrmMain::StopUsbListener() {
  if (listener_) listener_->Stop();
}

// --- erase worker ------------------------------------------------------------------------------

void TfrmMain::StartEraseThread() {
  if (!info_) return;
  eraseWorker_.Start(eraseOps_.For(ChooseErase(*info_, state_.EraseThreadState.EraseWholeChip)));
}

bool TfrmMain::EraseOnWorker(bool wholeChip) {
  if (!OnGuiThread()) return CallOnGui<bool>([this, wholeChip] { return EraseOnWorker(wholeChip); }, false);
  // One erase at a time: the wait lets timers run, and none of them may start a second one.
  if (!info_ || closing_ || erasing_) return false;
  erasing_ = true;
  UserInputBlock block;
  bool ok = RunEraseOnWorker(eraseWorker_, state_.EraseThreadState, wholeChip,
                             eraseOps_.For(ChooseErase(*info_, wholeChip)), *clock_,
                             [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  erasing_ = false;
  return ok;
}

// --- windows the link asks for -------------------------------------------------------------------

void TfrmMain::ShowWaitWindow() {
  PostToGui([this] {
    if (waitWindow_) waitWindow_->ShowWaiting();
  });
}

void TfrmMain::HideWaitWindow() {
  PostToGui([this] {
    if (waitWindow_) waitWindow_->hide();
  });
}

void TfrmMain::ShowSpeedNotice(int mode) {
  CallOnGui<int>(
      [this, mode] {
        TfmHispeed notice(this);
        notice.NoticeKind = mode;
        return notice.exec();
      },
      0);
}

int TfrmMain::ChooseModel() {
  return CallOnGui<int>(
      [] {
        TfrmType dialog;
        return dialog.exec() == QDialog::Accepted ? dialog.ModelCode() : 0;
      },
      0);
}

void TfrmMain::ShowModelName(const std::string& name) {
  PostToGui([this, name] {
    const QString model = QString::fromStdString(name);
    lblP1->setText(model);
    lblP2->setText(model + " Programmer");
    setWindowTitle(model + " Programmer");
  });
}

void TfrmMain::ShowLogicTestMenu(bool visible) {
  PostToGui([this, visible] { MenuItem("menuTTLCMOS")->setVisible(visible); });
}

void TfrmMain::Beep(int, int) {
  PostToGui([] { QApplication::beep(); });
}

// --- prompts -----------------------------------------------------------------------------------

PromptAnswer TfrmMain::Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                           PromptIcon icon) {
  return CallOnGui<PromptAnswer>(
      [&] {
        QMessageBox box(IconFor(icon), QString::fromStdString(title), QString::fromStdString(text),
                        ButtonsFor(buttons), isVisible() ? this : nullptr);
        return AnswerFor(box.exec(), buttons);
      },
      PromptAnswer::Cancel);
}

void TfrmMain::SetPrompt(IUserPrompt* prompt) {
  ctx_.prompt = prompt ? prompt : this;
  HexEditCtrl1->SetPrompt(ctx_.prompt);
}

}  // namespace fb
