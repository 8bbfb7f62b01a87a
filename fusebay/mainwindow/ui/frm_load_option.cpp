#include "fusebay/mainwindow/ui/frm_load_option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "fusebay/common/file_source.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/load_report.h"

namespace fb {
namespace {

bool IsUpperHexDigit(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

TfrmLoadOption::TfrmLoadOption(const LoadOptionHost& host, QWidget* parent)
    : QDialog(parent), host_(host), files_(std::make_unique<CDataFiles>(*host.buffer)) {
  setObjectName("frmLoadOption");
  setWindowTitle(tr("调入选择"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  BuildControls();
  // The rules live from one chip selection to the next; what they keep between ranges, per dialog.
  if (host_.rules) host_.rules->DialogStarts();
}

TfrmLoadOption::~TfrmLoadOption() = default;

void TfrmLoadOption::BuildControls() {
  auto* column = new QVBoxLayout(this);
  // Creation order is the order the remembered states and the format test see the controls in.
  ProgressBar = new TProBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setFixedHeight(18);
  ProgressBar->SetMaxValue(10);
  ProgressBar->hide();

  gbFormat = new QGroupBox(tr("文件格式"), this);
  gbFormat->setObjectName("gbFormat");
  auto* formats = new QGridLayout(gbFormat);
  auto radio = [this, formats](const char* name, const char* caption, int tag, int at) {
    auto* b = new QRadioButton(tr(caption), gbFormat);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    formats->addWidget(b, at / 2, at % 2);
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      if (on) FormatChosen(b);
    });
    return b;
  };
  rdbBin = radio("rdbBin", "Binary", lffBinary, 0);
  rdbHex = radio("rdbHex", "Intel Hex", lffIntelHex, 1);
  rdbOTP = radio("rdbOTP", "Holtek OTP", lffHoltekOtp, 2);
  rdbS19 = radio("rdbS19", "Motorola S-Record", lffSRecord, 3);
  rdbTEK = radio("rdbTEK", "Tektronix", lffTektronix, 4);
  rdbETEK = radio("rdbETEK", "Extend Tektronix", lffTekExtended, 5);
  rdbPof = radio("rdbPof", "Pof File", lffBinary, 6);
  rdbBin->setChecked(true);

  ckbMore = new QCheckBox(tr("调入后, 弹出调入结果信息"), this);
  ckbMore->setObjectName("ckbMore");
  ckbMore->setChecked(true);
  FormatChosen(rdbBin);
  BtnLoad = new QPushButton(tr("确 定"), this);
  BtnLoad->setObjectName("BtnLoad");
  BtnLoad->setAutoDefault(false);
  BtnLoad->setDefault(true);  // Enter anywhere in the dialog loads
  BtnCancel = new QPushButton(tr("取 消"), this);
  BtnCancel->setObjectName("BtnCancel");
  BtnCancel->setAutoDefault(false);
  connect(BtnLoad, &QPushButton::clicked, this, &TfrmLoadOption::BtnLoadClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmLoadOption::BtnCancelClick);

  GroupBox1 = new QGroupBox(tr("调入方式"), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* style = new QGridLayout(GroupBox1);
  Label1 = new QLabel(tr("缓冲区数据放置起址(Hex):"), GroupBox1);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(tr("文件调入起址(Hex):"), GroupBox1);
  Label2->setObjectName("Label2");
  cmbLoadStyle = new QComboBox(GroupBox1);
  cmbLoadStyle->setObjectName("cmbLoadStyle");
  for (const char* item : {"调入全部内容", "只调入WORD(2Bytes)的低字节", "只调入WORD(2Bytes)的高字节",
                           "只调入DWORD(4Bytes)的低字", "只调入DWORD(4Bytes)的高字", "只调入DWORD(4Bytes)的第一个字节",
                           "只调入DWORD(4Bytes)的第二个字节", "只调入DWORD(4Bytes)的第三个字节",
                           "只调入DWORD(4Bytes)的第四个字节"})
    cmbLoadStyle->addItem(tr(item));
  cmbLoadStyle->setCurrentIndex(0);
  edBuffBgn = new QLineEdit(GroupBox1);
  edBuffBgn->setObjectName("edBuffBgn");
  edBuffBgn->setMaxLength(8);
  edFileBgn = new QLineEdit("00000000", GroupBox1);
  edFileBgn->setObjectName("edFileBgn");
  edFileBgn->setMaxLength(8);
  for (QLineEdit* field : {edBuffBgn, edFileBgn}) field->installEventFilter(this);
  style->addWidget(cmbLoadStyle, 0, 0, 1, 2);
  style->addWidget(Label1, 1, 0);
  style->addWidget(edBuffBgn, 1, 1);
  style->addWidget(Label2, 2, 0);
  style->addWidget(edFileBgn, 2, 1);

  GroupBox2 = new QGroupBox(tr("调入之前，是否需要清空缓冲区"), this);
  GroupBox2->setObjectName("GroupBox2");
  auto* clear = new QVBoxLayout(GroupBox2);
  cmbClearBuff = new QComboBox(GroupBox2);
  cmbClearBuff->setObjectName("cmbClearBuff");
  for (const char* item : {"不清空", "利用默认数据清空缓冲区", "利用数据:0x00清空缓冲区", "利用数据:0xFF清空缓冲区"})
    cmbClearBuff->addItem(tr(item));
  cmbClearBuff->setCurrentIndex(1);
  clear->addWidget(cmbClearBuff);

  column->addWidget(ProgressBar);
  column->addWidget(gbFormat);
  column->addWidget(GroupBox1);
  column->addWidget(GroupBox2);
  column->addWidget(ckbMore);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnLoad);
  buttons->addWidget(BtnCancel);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmLoadOption::FormatChosen(QRadioButton* button) {
  // The report exists for Intel HEX; a disabled box keeps its tick and is still obeyed.
  if (!ckbMore) return;
  if (button == rdbHex)
    ckbMore->setEnabled(true);
  else if (button != rdbPof)
    ckbMore->setEnabled(false);
}

void TfrmLoadOption::SelectFormat(int tag, bool pof) {
  QRadioButton* buttons[] = {rdbBin, rdbHex, rdbOTP, rdbS19, rdbTEK, rdbETEK};
  QRadioButton* b = pof ? rdbPof : (tag >= 0 && tag < 6 ? buttons[tag] : nullptr);
  if (!b) return;
  if (b->isChecked())
    FormatChosen(b);
  else
    b->setChecked(true);
}

QRadioButton* TfrmLoadOption::SelectedFormat() const {
  for (QRadioButton* b : {rdbBin, rdbHex, rdbOTP, rdbS19, rdbTEK, rdbETEK, rdbPof})
    if (b->isChecked()) return b;
  return nullptr;
}

void TfrmLoadOption::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmLoadOption::FormShow() {
  BtnLoad->setFocus();
  FileSize = 0;
  const MainState& s = *host_.state;
  const auto zone = static_cast<std::size_t>(std::clamp(Zone, 0, kZoneCount - 1));
  std::uint32_t buff = s.LastBufferStart[zone], file = s.LastFileStart[zone];
  if (Zone == 0) {
    // The fields never start past the first zone placed after zone 0.
    std::uint32_t lowest = 0xFFFFFFFFu;
    for (int k = 1; k < kZoneCount; ++k) {
      const auto base = static_cast<std::uint32_t>(host_.chip->Zone[static_cast<std::size_t>(k)].Base);
      if (base != 0) lowest = std::min(lowest, base);
    }
    buff = std::min(buff, lowest);
    file = std::min(file, lowest);
  }
  edBuffBgn->setText(QHex8(buff));
  edFileBgn->setText(QHex8(file));
  DetectFormat(FileName);
  if (rdbHex->isChecked() || rdbS19->isChecked()) edFileBgn->setText(edBuffBgn->text());
}

void TfrmLoadOption::DetectFormat(const std::string& file) {
  const bool noBinary = host_.chip->Rules.Has(ChipRule::RenesasNoBin);
  if (noBinary) rdbBin->setEnabled(false);
  const DetectedFormat format = ::fb::DetectFormat(file, noBinary);
  SelectFormat(FormatTag(format), format == DetectedFormat::Pof);
}

bool TfrmLoadOption::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == edBuffBgn || watched == edFileBgn) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* field = static_cast<QLineEdit*>(watched);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (field == edBuffBgn)
        edFileBgn->setFocus();
      else
        BtnLoadClick();
      return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text[0].isPrint()) {
      const QChar c = text[0].toUpper();
      if (IsUpperHexDigit(c)) field->insert(QString(c));
      return true;  // typed characters go in upper case, and only hexadecimal digits
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmLoadOption::Tell(const std::string& text) {
  host_.prompt->Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information);
}

bool TfrmLoadOption::ReadControls() {
  std::uint32_t values[2] = {};
  QLineEdit* fields[2] = {edBuffBgn, edFileBgn};
  for (int i = 0; i < 2; ++i) {
    QString text = fields[i]->text().trimmed();
    if (text.isEmpty()) text = "00000000";
    fields[i]->setText(text);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok) {
      host_.prompt->Ask("", "'" + text.toStdString() + "' is not a valid hexadecimal number", PromptButtons::Ok,
                        PromptIcon::Error);
      fields[i]->setFocus();
      return false;
    }
    values[i] = value;
  }
  QRadioButton* format = SelectedFormat();
  FileFormat = static_cast<std::uint8_t>(format ? format->property("Tag").toInt() : lffBinary);
  if (format == rdbPof) FileFormat = lffBinary;
  LoadStyle = static_cast<std::uint8_t>(std::max(0, cmbLoadStyle->currentIndex()));
  BufferStart = values[0];
  FileStart = values[1];
  if (Zone >= 0 && Zone < kZoneCount) {
    const auto z = static_cast<std::size_t>(Zone);
    host_.state->LastBufferStart[z] = BufferStart;
    host_.state->LastFileStart[z] = FileStart;
    if (host_.chip->Zone[z].WordMode) {
      // Addresses past 4 GiB once doubled cannot be loaded: better refused than wrapped.
      if (BufferStart > 0x7FFFFFFFu || FileStart > 0x7FFFFFFFu) {
        host_.prompt->Ask("", "'" + fields[BufferStart > 0x7FFFFFFFu ? 0 : 1]->text().toStdString() +
                                  "' is not a valid word address", PromptButtons::Ok, PromptIcon::Error);
        return false;
      }
      BufferStart *= 2;
      FileStart *= 2;
    }
  }
  ShowReport = ckbMore->isChecked();
  edFileBgn->setText(QHex8(FileStart));
  edBuffBgn->setText(QHex8(BufferStart));
  return true;
}

void TfrmLoadOption::BtnLoadClick() {
  loaded_ = changed_ = false;
  lastReport_.clear();
  IUserPrompt* prompt = host_.prompt;
  files_->SetChecksumPrompt([prompt] { return AskChecksumContinue(*prompt); });
  IsBinary = rdbBin->isChecked();

  // A file that cannot be read is said so; the dialog stays open for another choice.
  // Looked at as the readers open it, so a FIFO or a device is refused without waiting on it.
  std::error_code error;
  const std::filesystem::path path(FileName);
  {
    datafile::CFileSource probe;
    if (probe.Open(path) != ec::Ok) {
      Tell(Msg(std::filesystem::exists(path, error) ? S_CannotLoad : S_HexloaderNotExist));
      return;
    }
    FileSize = probe.Size();
  }

  if (!ReadControls()) return;
  host_.buffer->SetLpc900ConfigFFF0(false);
  const LoadOutcome outcome = RunLoad(FileName);
  loaded_ = outcome.ok;
  changed_ = outcome.changed;
  // The outcome is told once the dialog is gone, so its box never hides the finished progress.
  std::string message;
  if (outcome.ok) {
    LoadRequest request;
    request.file = path;
    request.LoadStyle = static_cast<en_LoadStyle>(LoadStyle);
    request.FileStart = FileStart;
    if (ShowReport && FileFormat == lffIntelHex) {
      message = HexReport(request);
    } else {
      LoadedSpan span;
      span.fileSize = FileSize;
      if (host_.rules) host_.rules->AfterLoad(span);
      if (ShowReport && FileFormat == lffBinary) message = BinaryReport();
    }
    ProgressBar->SetProgress(ProgressBar->MaxValue());
  } else {
    message = Msg(LoadDialogMessage(outcome.error));
  }
  done(QDialog::Accepted);
  if (!message.empty()) Tell(message);
}

LoadOutcome TfrmLoadOption::RunLoad(const std::string& file) {
  LoadRequest request;
  request.file = file;
  request.FileFormat = FileFormat;
  request.LoadStyle = static_cast<en_LoadStyle>(LoadStyle);
  request.FileStart = FileStart;
  request.BufferStart = BufferStart;
  request.ZoneMask = ZoneMask;
  request.AllZones = AllZones;
  request.ClearStyle = static_cast<en_ClearStyle>(std::clamp(cmbClearBuff->currentIndex(), 0, 3));
  request.ShowReport = ShowReport;
  if (rdbPof->isChecked()) {
    LoadOutcome pof;
    pof.ok = pof.loaded = pof.changed = host_.rules && host_.rules->LoadPof(request);
    pof.error = pof.ok ? ec::Ok : ec::FileOutOfZone;  // without a POF reader: the general message
    return pof;
  }
  ProgressBar->show();
  CLoadPlanner planner(host_.chip->Zone, *host_.buffer, *files_);
  planner.SetConfigDefaults(host_.state->ConfigDefaults.ConfigDefaultData);
  planner.SetRules(host_.rules);
  planner.SetProgress(ProgressBar);
  return planner.Run(request);
}

std::string TfrmLoadOption::HexReport(const LoadRequest& request) {
  std::uint32_t highest = 0, lowest = 0;
  bool beyond = false;
  const ErrorCode e = files_->GetMaxMinAdr_HexFile(request.file, highest, lowest, FileStart, beyond,
                                                    FileBytesPerBufferByte(request.LoadStyle));
  if (e) return Msg(LoadDialogMessage(e));
  std::optional<std::uint32_t> limit;
  if (host_.rules) {
    LoadedSpan span;
    span.scanned = true;
    span.lowest = lowest;
    span.highest = highest;
    span.fileSize = FileSize;
    host_.rules->AfterLoad(span);
    limit = host_.rules->HexReportLimit();
  }
  const std::string warning = HexReportWarning(highest, beyond, host_.buffer->IfLpc900ConfigFFF0(), limit);
  lastReport_ = HexLoadReport(FileName, lowest, highest, warning);
  return lastReport_;
}

std::string TfrmLoadOption::BinaryReport() {
  bool ok = false;
  const std::uint32_t file = edFileBgn->text().toUInt(&ok, 16);
  const std::uint32_t buffer = edBuffBgn->text().toUInt(&ok, 16);
  lastReport_ = BinaryLoadReport(FileName, FileSize, file, buffer, host_.chip->Zone);
  return lastReport_;
}

}  // namespace fb

#include "moc_frm_load_option.cpp"
