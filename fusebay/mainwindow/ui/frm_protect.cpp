/*
 * Puts a one-byte password into the buffer and then runs the protect or unprotect sequence on the
 * chip, with one class serving both jobs through the protect_ flag. Run takes the typed text
 * through parsing, a write to the buffer and a read back, and starts the sequence if the byte read
 * back matches. The sequence reports through BarProgress to the dialog's bar and leaves an error
 * code, which Run turns into the text of the status line. The buffer and the steps are held by
 * reference and must outlive the dialog.
 */
#include "fusebay/mainwindow/ui/frm_protect.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/messages.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {
namespace {

constexpr int kPasswordZone = 3;

// The dialog's progress bar as the sequence sees it.
class BarProgress : public IProgress {
 public:
  // Keeps a reference, so the bar must outlive this object; Run builds it on the stack inside the
  // guarded body.
  explicit BarProgress(QProgressBar& bar) : bar_(bar) {}
  void SetMinValue(std::int32_t v) override { bar_.setMinimum(v); }
  void SetMaxValue(std::int32_t v) override { bar_.setMaximum(v); }
  void SetProgress(std::int32_t v) override { bar_.setValue(v); }
  // QProgressBar ignores a value outside its range: at 95 of 100, adding 10 leaves the bar at 95
  // and does not fill it.
  void AddProgress(std::int32_t d) override { bar_.setValue(bar_.value() + d); }
  void SetString(const std::string&) override {}
  std::int32_t Progress() const override { return bar_.value(); }
  std::int32_t MinValue() const override { return bar_.minimum(); }
  std::int32_t MaxValue() const override { return bar_.maximum(); }

 private:
  QProgressBar& bar_;
};

}  // namespace

// A close during the run is refused: the sequence cannot be stopped half-way.
constexpr TRunGuard::CloseRules kProtectCloseRules{.waitForRun = false, .cancelsRun = false, .escapeDuringRun = true};

TfrmProtect::TfrmProtect(IZoneData& buffer, IProtectSteps& steps, bool protect, QWidget* parent)
    : TGuardedDialog(kProtectCloseRules, parent), buffer_(buffer), steps_(steps), protect_(protect) {
  SetupUi(protect);
}

void TfrmProtect::SetupUi(bool protect) {
  setObjectName(protect ? "frmProtect" : "frmUnprotect");
  setWindowTitle(protect ? tr("加保护") : tr("解保护"));
  auto* column = new QVBoxLayout(this);
  auto* group = new QGroupBox(protect ? tr("加保护密码") : tr("解保护密码"), this);
  group->setObjectName("GroupBox1");
  auto* row = new QHBoxLayout(group);
  row->addWidget(new QLabel(tr("密码:"), group));
  ui_.edConfigData = new QLineEdit(group);
  ui_.edConfigData->setObjectName("edConfigData");
  ui_.edConfigData->setMaxLength(2);
  // The pattern also accepts an empty field, so that the user can delete both digits; Run deals
  // with the empty text when it parses.
  ui_.edConfigData->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), ui_.edConfigData));
  row->addWidget(ui_.edConfigData);
  row->addStretch(1);
  column->addWidget(group);
  ui_.ProgressBar1 = new QProgressBar(this);
  ui_.ProgressBar1->setObjectName("ProgressBar1");
  ui_.ProgressBar1->setRange(0, 100);
  ui_.ProgressBar1->setValue(0);
  column->addWidget(ui_.ProgressBar1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ui_.Button = new QPushButton(protect ? tr("加保护") : tr("解保护"), this);
  ui_.Button->setObjectName(protect ? "BtnProtect" : "Button2");
  ui_.BtnClose = new QPushButton(tr("取 消"), this);
  ui_.BtnClose->setObjectName("BtnClose");
  buttons->addWidget(ui_.Button);
  buttons->addWidget(ui_.BtnClose);
  column->addLayout(buttons);
  status_ = NamedLabel(this, "StatusBar1");
  status_->setFrameShape(QFrame::StyledPanel);
  column->addWidget(status_);
  connect(ui_.Button, &QPushButton::clicked, this, &TfrmProtect::Run);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &QDialog::reject);

  // Offers the byte the buffer already holds, as two upper-case digits: 10 shows as 0A. When the
  // zone is absent or the read fails, the field stays empty.
  std::uint8_t byte = 0;
  if (buffer_.GetZoneSizes(kPasswordZone) != kNoZone && buffer_.GetData(kPasswordZone, 0, 1, &byte))
    ui_.edConfigData->setText(QString("%1").arg(byte, 2, 16, QChar('0')).toUpper());
}

void TfrmProtect::SetStatus(const QString& text) { status_->setText(text); }
QString TfrmProtect::StatusText() const { return status_->text(); }

void TfrmProtect::Run() {
  // A second start while the sequence is under way would drive the same steps twice, so it is
  // dropped.
  if (Running()) return;
  SetStatus({});
  const auto password = ParsePasswordByte(ui_.edConfigData->text().toStdString());
  if (!password) {
    SetStatus(FormText(QString::fromUtf8("密码须为一至两位十六进制数")));
    return;
  }
  // The chip takes the byte from the buffer: a buffer that keeps another byte would protect the
  // chip with a password the user did not type. One that already holds it (a protected project's
  // own password) needs no write.
  std::uint8_t stored = 0;
  (void)buffer_.SetData(kPasswordZone, 0, 1, &*password, false);
  // The byte read back decides, not the result of SetData, which is dropped on purpose. Nothing
  // has been sent to the chip at this point, so returning here leaves it untouched.
  if (!buffer_.GetData(kPasswordZone, 0, 1, &stored) || stored != *password) {
    SetStatus(FormText(QString::fromUtf8("缓冲区只读或已锁定, 密码未写入, 操作取消")));
    return;
  }
  ui_.Button->setEnabled(false);
  ui_.BtnClose->setEnabled(false);
  // Lives outside the lambda, which fills it by reference, so that the outcome can still be read
  // after the guarded run.
  ErrorCode result = ec::Ok;
  GuardedRun([&] {
    BarProgress bar(*ui_.ProgressBar1);
    result = RunProtectSequence(steps_, bar, protect_);
  });
  // Both outcomes come through here, so after a failed sequence the user can correct the password
  // and try again.
  ui_.Button->setEnabled(true);
  ui_.BtnClose->setEnabled(true);
  // A failure shows its message followed by the raw code in hexadecimal: a value of 31 adds
  // (0x1f).
  if (result == ec::Ok)
    SetStatus(QString::fromStdString(Msg(protect_ ? S_ProtectOK : S_OffProtectOK)));
  else
    SetStatus(QString::fromStdString(Msg(ReporterMessage(result))) + QString(" (0x%1)").arg(result.value, 0, 16));
}

}  // namespace fb

#include "moc_frm_protect.cpp"
