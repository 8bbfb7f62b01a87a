/*
 * Lets the user choose how a file goes into the buffer, runs the load and tells the result.
 * SetLoadTarget names the zone and the file first; FormShow then detects the format and fills in
 * the start addresses. BtnLoadClick checks that the file opens, has ReadControls turn the controls
 * into members, and hands RunLoad a request made from them. Addresses are typed in the zone's own
 * unit but loaded in bytes, so a word-mode zone's starts are doubled on the way in.
 */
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
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/disk_names.h"
#include "base/file_source.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/load_report.h"

namespace fb {
namespace {

// Lower-case letters are not accepted, so the caller has to convert to upper case first.
bool IsUpperHexDigit(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

// The file reader is bound to the host's buffer here, so host.buffer has to be set before the
// dialog is constructed and has to outlive it.
TfrmLoadOption::TfrmLoadOption(const LoadOptionHost& host, QWidget* parent)
    : QDialog(parent), host_(host), files_(std::make_unique<CDataFiles>(*host.buffer)) {
  SetupUi();
}

void TfrmLoadOption::SetupUi() {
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
  ui_.ProgressBar = new TProBar(this);
  ui_.ProgressBar->setObjectName("ProgressBar");
  ui_.ProgressBar->setFixedHeight(18);
  ui_.ProgressBar->SetMaxValue(10);
  ui_.ProgressBar->hide();

  ui_.gbFormat = new QGroupBox(tr("文件格式"), this);
  ui_.gbFormat->setObjectName("gbFormat");
  auto* formats = new QGridLayout(ui_.gbFormat);
  // Makes one format button and places it two to a row: position 5 lands in row 2, column 1. The
  // Tag property carries the file format that ReadControls reads back.
  auto radio = [this, formats](const char* name, const char* caption, int tag, int at) {
    auto* b = new QRadioButton(tr(caption), ui_.gbFormat);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    formats->addWidget(b, at / 2, at % 2);
    // toggled fires for the button that goes off as well as for the one that goes on; the test
    // lets the newly chosen one through.
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      if (on) FormatChosen(b);
    });
    return b;
  };
  ui_.rdbBin = radio("rdbBin", "Binary", lffBinary, 0);
  ui_.rdbHex = radio("rdbHex", "Intel Hex", lffIntelHex, 1);
  ui_.rdbOTP = radio("rdbOTP", "Holtek OTP", lffHoltekOtp, 2);
  ui_.rdbS19 = radio("rdbS19", "Motorola S-Record", lffSRecord, 3);
  ui_.rdbTEK = radio("rdbTEK", "Tektronix", lffTektronix, 4);
  ui_.rdbETEK = radio("rdbETEK", "Extend Tektronix", lffTekExtended, 5);
  // POF shares the binary tag, so the tag cannot tell the two apart. Code that needs to know asks
  // the button itself.
  ui_.rdbPof = radio("rdbPof", "Pof File", lffBinary, 6);
  ui_.rdbBin->setChecked(true);

  ui_.ckbMore = new QCheckBox(tr("调入后, 弹出调入结果信息"), this);
  ui_.ckbMore->setObjectName("ckbMore");
  ui_.ckbMore->setChecked(true);
  // Checking rdbBin above already called FormatChosen, but it returned at once because the report
  // box did not exist yet. This call brings the box into line with the format.
  FormatChosen(ui_.rdbBin);
  ui_.BtnLoad = new QPushButton(tr("确 定"), this);
  ui_.BtnLoad->setObjectName("BtnLoad");
  // Without this a push button in a dialog becomes the default as soon as it has the focus, and
  // Enter on Cancel would cancel.
  ui_.BtnLoad->setAutoDefault(false);
  ui_.BtnLoad->setDefault(true);  // Enter anywhere in the dialog loads
  ui_.BtnCancel = new QPushButton(tr("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  ui_.BtnCancel->setAutoDefault(false);
  connect(ui_.BtnLoad, &QPushButton::clicked, this, &TfrmLoadOption::BtnLoadClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmLoadOption::BtnCancelClick);

  ui_.GroupBox1 = new QGroupBox(tr("调入方式"), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  auto* style = new QGridLayout(ui_.GroupBox1);
  ui_.Label1 = new QLabel(tr("缓冲区数据放置起址(Hex):"), ui_.GroupBox1);
  ui_.Label1->setObjectName("Label1");
  ui_.Label2 = new QLabel(tr("文件调入起址(Hex):"), ui_.GroupBox1);
  ui_.Label2->setObjectName("Label2");
  ui_.cmbLoadStyle = new QComboBox(ui_.GroupBox1);
  ui_.cmbLoadStyle->setObjectName("cmbLoadStyle");
  // An item's position is its load style: ReadControls stores the index and Request casts it to
  // en_LoadStyle. Reordering the items would change what is loaded.
  for (const char* item : {"调入全部内容", "只调入WORD(2Bytes)的低字节", "只调入WORD(2Bytes)的高字节",
                           "只调入DWORD(4Bytes)的低字", "只调入DWORD(4Bytes)的高字", "只调入DWORD(4Bytes)的第一个字节",
                           "只调入DWORD(4Bytes)的第二个字节", "只调入DWORD(4Bytes)的第三个字节",
                           "只调入DWORD(4Bytes)的第四个字节"})
    ui_.cmbLoadStyle->addItem(tr(item));
  ui_.cmbLoadStyle->setCurrentIndex(0);
  ui_.edBuffBgn = new QLineEdit(ui_.GroupBox1);
  ui_.edBuffBgn->setObjectName("edBuffBgn");
  // Eight hexadecimal digits end at FFFFFFFF, so what is typed fits the 32-bit start address.
  ui_.edBuffBgn->setMaxLength(8);
  ui_.edFileBgn = new QLineEdit("00000000", ui_.GroupBox1);
  ui_.edFileBgn->setObjectName("edFileBgn");
  ui_.edFileBgn->setMaxLength(8);
  for (QLineEdit* field : {ui_.edBuffBgn, ui_.edFileBgn}) field->installEventFilter(this);
  style->addWidget(ui_.cmbLoadStyle, 0, 0, 1, 2);
  style->addWidget(ui_.Label1, 1, 0);
  style->addWidget(ui_.edBuffBgn, 1, 1);
  style->addWidget(ui_.Label2, 2, 0);
  style->addWidget(ui_.edFileBgn, 2, 1);

  ui_.GroupBox2 = new QGroupBox(tr("调入之前，是否需要清空缓冲区"), this);
  ui_.GroupBox2->setObjectName("GroupBox2");
  auto* clear = new QVBoxLayout(ui_.GroupBox2);
  ui_.cmbClearBuff = new QComboBox(ui_.GroupBox2);
  ui_.cmbClearBuff->setObjectName("cmbClearBuff");
  // Here too the position is the value: Request casts the index to en_ClearStyle and clamps it to
  // 0..3, so a new item needs that range changed as well.
  for (const char* item : {"不清空", "利用默认数据清空缓冲区", "利用数据:0x00清空缓冲区", "利用数据:0xFF清空缓冲区"})
    ui_.cmbClearBuff->addItem(tr(item));
  ui_.cmbClearBuff->setCurrentIndex(1);
  clear->addWidget(ui_.cmbClearBuff);

  column->addWidget(ui_.ProgressBar);
  column->addWidget(ui_.gbFormat);
  column->addWidget(ui_.GroupBox1);
  column->addWidget(ui_.GroupBox2);
  column->addWidget(ui_.ckbMore);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnLoad);
  buttons->addWidget(ui_.BtnCancel);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// Intel HEX enables the report box, POF leaves it as the previous format had it, and the other
// formats disable it. The early return covers the call made while BuildControls is still creating
// controls.
void TfrmLoadOption::FormatChosen(QRadioButton* button) {
  // The report exists for Intel HEX; a disabled box keeps its tick and is still obeyed.
  if (!ui_.ckbMore) return;
  if (button == ui_.rdbHex)
    ui_.ckbMore->setEnabled(true);
  else if (button != ui_.rdbPof)
    ui_.ckbMore->setEnabled(false);
}

// The tag is used as an index, so the array has to stay in tag order. With pof set the tag is
// ignored; a tag outside 0..5 leaves the selection alone.
void TfrmLoadOption::SelectFormat(int tag, bool pof) {
  QRadioButton* buttons[] = {ui_.rdbBin, ui_.rdbHex, ui_.rdbOTP, ui_.rdbS19, ui_.rdbTEK, ui_.rdbETEK};
  QRadioButton* b = pof ? ui_.rdbPof : (tag >= 0 && tag < 6 ? buttons[tag] : nullptr);
  if (!b) return;
  // Checking a button that is already checked sends no toggled signal, so FormatChosen is called
  // directly in that case.
  if (b->isChecked())
    FormatChosen(b);
  else
    b->setChecked(true);
}

// The order is also the numbering of LoadChoices::format, with POF as 6. ReadControls writes that
// number and Choose reads it, so both depend on this list.
std::array<QRadioButton*, 7> TfrmLoadOption::FormatButtons() const {
  return {ui_.rdbBin, ui_.rdbHex, ui_.rdbOTP, ui_.rdbS19, ui_.rdbTEK, ui_.rdbETEK, ui_.rdbPof};
}

QRadioButton* TfrmLoadOption::SelectedFormat() const {
  for (QRadioButton* b : FormatButtons())
    if (b->isChecked()) return b;
  return nullptr;
}

// Puts earlier choices back into the controls without loading. A format outside the list is
// skipped, such as the 7 ReadControls records when no button is checked; the current button then
// stays.
void TfrmLoadOption::Choose(const LoadChoices& choices) {
  const std::array<QRadioButton*, 7> formats = FormatButtons();
  if (choices.format >= 0 && choices.format < static_cast<int>(formats.size()))
    SelectFormat(choices.format, formats[static_cast<std::size_t>(choices.format)] == ui_.rdbPof);
  ui_.cmbLoadStyle->setCurrentIndex(choices.style);
  ui_.cmbClearBuff->setCurrentIndex(choices.clear);
  ui_.ckbMore->setChecked(choices.report);
  ui_.edBuffBgn->setText(choices.buffer);
  ui_.edFileBgn->setText(choices.file);
}

// Reverses the doubling ReadControls leaves in the fields of a word-mode zone: a shown 00001000
// becomes 00000800 again. Without this step, reading the same fields a second time would double
// the starts twice. Other zones need no change and give true.
bool TfrmLoadOption::TypedFromShownStarts() {
  if (Zone < 0 || Zone >= kZoneCount || !host_.chip->Zone[static_cast<std::size_t>(Zone)].WordMode) return true;
  QLineEdit* fields[2] = {ui_.edBuffBgn, ui_.edFileBgn};
  std::uint32_t typed[2] = {};
  for (int i = 0; i < 2; ++i) {
    const QString text = fields[i]->text().trimmed();
    bool ok = text.isEmpty();
    const uint shown = ok ? 0 : text.toUInt(&ok, 16);
    // An odd byte address has no word address. Both fields are checked before either is rewritten,
    // so a false result leaves the texts untouched.
    if (!ok || shown % 2 != 0) return false;
    typed[i] = shown / 2;
  }
  for (int i = 0; i < 2; ++i) fields[i]->setText(QHex8(typed[i]));
  return true;
}

void TfrmLoadOption::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Has to be called before the dialog is shown, because FormShow detects the format from the file
// name and picks the starts by the zone.
void TfrmLoadOption::SetLoadTarget(std::uint32_t zoneMask, int zone, bool allZones, const std::string& file) {
  ZoneMask = zoneMask;
  Zone = zone;
  AllZones = allZones;
  FileName = file;
}

// The format is detected before the starts are worked out, since for Intel HEX and S-Record the
// shown file start follows other rules. A zone outside the range uses the nearest valid entry of
// the remembered starts.
void TfrmLoadOption::FormShow() {
  ui_.BtnLoad->setFocus();
  FileSize = 0;
  const MainState& s = *host_.state;
  const auto zone = static_cast<std::size_t>(std::clamp(Zone, 0, kZoneCount - 1));
  DetectFormat(FileName);
  const bool addressed = ui_.rdbHex->isChecked() || ui_.rdbS19->isChecked();
  const LoadStarts shown = ShownLoadStarts(host_.chip->Zone, Zone, s.LastBufferStart[zone], s.LastFileStart[zone], addressed);
  ui_.edBuffBgn->setText(QHex8(shown.buffer));
  ui_.edFileBgn->setText(QHex8(shown.file));
  // A text format's records carry their addresses, so its file start shows the buffer start; that
  // is the format's, not a start the user typed for the next file.
  shownFileStart_ = ShownFileStart{addressed ? QHex8(shown.file) : QString(), s.LastFileStart[zone]};
}

void TfrmLoadOption::DetectFormat(const std::string& file) {
  const bool noBinary = host_.chip->Rules.Has(ChipRule::RenesasNoBin);
  if (noBinary) ui_.rdbBin->setEnabled(false);
  // The leading ::fb:: is needed: inside the class the plain name would find this member function
  // and not the free one.
  const DetectedFormat format = ::fb::DetectFormat(file, noBinary);
  SelectFormat(FormatTag(format), format == DetectedFormat::Pof);
}

// Enter in the buffer field moves on to the file field, and there it starts the load. A typed "a"
// is inserted as "A" and a "g" is swallowed. Keys without a printable character, such as Backspace
// or the arrows, go on to the field.
bool TfrmLoadOption::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ui_.edBuffBgn || watched == ui_.edFileBgn) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* field = static_cast<QLineEdit*>(watched);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (field == ui_.edBuffBgn)
        ui_.edFileBgn->setFocus();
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

// Turns the controls into the members Request uses. It returns false after telling the user about
// a start it cannot use, and the caller must then not load. An empty start counts as 0.
bool TfrmLoadOption::ReadControls() {
  std::uint32_t values[2] = {};
  QLineEdit* fields[2] = {ui_.edBuffBgn, ui_.edFileBgn};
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
  LoadChoices made;
  const std::array<QRadioButton*, 7> formats = FormatButtons();
  // With no button checked, find gives the end and the number becomes 7, one past the last format.
  made.format = static_cast<int>(std::find(formats.begin(), formats.end(), format) - formats.begin());
  made.style = ui_.cmbLoadStyle->currentIndex();
  made.clear = ui_.cmbClearBuff->currentIndex();
  made.report = ui_.ckbMore->isChecked();
  made.buffer = fields[0]->text();
  made.file = fields[1]->text();
  FileFormat = static_cast<std::uint8_t>(format ? format->property("Tag").toInt() : lffBinary);
  if (format == ui_.rdbPof) FileFormat = lffBinary;
  // A combo box without a selection reports -1, which is taken as style 0.
  LoadStyle = static_cast<std::uint8_t>(std::max(0, ui_.cmbLoadStyle->currentIndex()));
  BufferStart = values[0];
  FileStart = values[1];
  if (Zone >= 0 && Zone < kZoneCount) {
    const auto z = static_cast<std::size_t>(Zone);
    // What the user typed is remembered; a dialog run unseen (the reload) types nothing.
    if (shownFileStart_) {
      // Stored before the doubling below, so a word-mode zone remembers the address as it was
      // typed.
      host_.state->LastBufferStart[z] = BufferStart;
      // If the field still holds the text FormShow put there for an addressed format, the earlier
      // typed start is kept. With 00001000 filled in and left alone, LastFileStart does not become
      // 0x1000; typing 00002000 does change it.
      const bool filled = !shownFileStart_->filled.isEmpty() && fields[1]->text() == shownFileStart_->filled;
      host_.state->LastFileStart[z] = filled ? shownFileStart_->typed : FileStart;
    }
    if (host_.chip->Zone[z].WordMode) {
      // Addresses past 4 GiB once doubled cannot be loaded: better refused than wrapped.
      if (BufferStart > 0x7FFFFFFFu || FileStart > 0x7FFFFFFFu) {
        host_.prompt->Ask("", "'" + fields[BufferStart > 0x7FFFFFFFu ? 0 : 1]->text().toStdString() +
                                  "' is not a valid word address", PromptButtons::Ok, PromptIcon::Error);
        return false;
      }
      // Word address 0x400 becomes byte address 0x800. The largest accepted value, 0x7FFFFFFF,
      // gives 0xFFFFFFFE and still fits in 32 bits.
      BufferStart *= 2;
      FileStart *= 2;
    }
  }
  ShowReport = ui_.ckbMore->isChecked();
  // Set after the checks, so a refused start leaves the choices of the last successful reading in
  // place.
  madeWith_ = made;
  // From here on the fields show byte addresses. BinaryReport reads the buffer start back from its
  // field and relies on this.
  ui_.edFileBgn->setText(QHex8(FileStart));
  ui_.edBuffBgn->setText(QHex8(BufferStart));
  return true;
}

// A file that does not open or a start that is refused returns early and keeps the dialog open.
// Once RunLoad has run, the dialog closes with either outcome, and the message follows.
void TfrmLoadOption::BtnLoadClick() {
  loaded_ = changed_ = false;
  lastReport_.clear();
  IUserPrompt* prompt = host_.prompt;
  // The callback captures the prompt pointer by value and not the dialog, so it depends on the
  // prompt alone staying alive.
  files_->SetChecksumPrompt([prompt] { return AskChecksumContinue(*prompt); });
  IsBinary = ui_.rdbBin->isChecked();

  // A file that cannot be read is said so; the dialog stays open for another choice.
  // Looked at as the readers open it, so a FIFO or a device is refused without waiting on it.
  std::error_code error;
  const std::filesystem::path path(FileName);
  {
    datafile::CFileSource probe;
    if (probe.Open(path) != ec::Ok) {
      Tell(Msg(std::filesystem::exists(OnDiskPath(path), error) ? S_CannotLoad : S_HexloaderNotExist));
      return;
    }
    FileSize = probe.Size();
  }

  if (!ReadControls()) return;
  // Cleared before the load, so that the flag HexReport reads afterwards cannot be left over from
  // an earlier file.
  host_.buffer->SetLpc900ConfigFFF0(false);
  const LoadOutcome outcome = RunLoad(FileName);
  loaded_ = outcome.ok;
  changed_ = outcome.changed;
  // The outcome is told once the dialog is gone, so its box never hides the finished progress.
  std::string message;
  if (outcome.ok) {
    const LoadRequest request = Request(path);
    // The rules go by what the load stored, whether a report is shown or not.
    const std::string notice = host_.rules ? host_.rules->AfterLoad() : std::string();
    if (ShowReport && FileFormat == lffIntelHex) {
      message = HexReport(request);
    } else if (ShowReport && FileFormat == lffBinary) {
      message = BinaryReport(outcome.fileStart);
    }
    // What a chip rule changed beside the file's bytes is told with the report, or alone.
    if (!notice.empty()) {
      // The separator goes in only when there is a report to separate from. lastReport_ is
      // replaced as well, so it holds the same text the user sees.
      message += (message.empty() ? "" : "\n\r") + notice;
      lastReport_ = message;
    }
    ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
  } else {
    message = Msg(LoadDialogMessage(outcome.error));
  }
  // A failed load closes with Accepted too; loaded_ and changed_ hold what really happened.
  done(QDialog::Accepted);
  if (!message.empty()) Tell(message);
}

// Apart from the clear style, which is read from its combo box, the values come from members, so
// ReadControls and SetLoadTarget have to run first.
LoadRequest TfrmLoadOption::Request(const std::filesystem::path& file) const {
  LoadRequest request;
  request.file = file;
  request.FileFormat = FileFormat;
  request.LoadStyle = static_cast<en_LoadStyle>(LoadStyle);
  request.FileStart = FileStart;
  request.BufferStart = BufferStart;
  request.ZoneMask = ZoneMask;
  request.AllZones = AllZones;
  request.ClearStyle = static_cast<en_ClearStyle>(std::clamp(ui_.cmbClearBuff->currentIndex(), 0, 3));
  request.ShowReport = ShowReport;
  return request;
}

// A POF goes to the chip rules and fails when there are none; the other formats go through the
// planner. Both paths return the same kind of outcome, so BtnLoadClick need not know which one
// ran.
LoadOutcome TfrmLoadOption::RunLoad(const std::string& file) {
  const LoadRequest request = Request(file);
  if (ui_.rdbPof->isChecked()) {
    LoadOutcome pof;
    std::uint64_t taken = 0;
    pof.ok = pof.loaded = pof.changed = host_.rules && host_.rules->LoadPof(request, taken);
    pof.error = pof.ok ? ec::Ok : ec::FileOutOfZone;  // without a POF reader: the general message
    pof.fileStart = FileStart;
    // A POF's headers are no data: its report measures what the reader took for the zones.
    if (pof.ok) FileSize = taken;
    return pof;
  }
  ui_.ProgressBar->show();
  // The planner lives for this one load but works on the dialog's own file reader, which carries
  // the checksum prompt set in BtnLoadClick.
  CLoadPlanner planner(host_.chip->Zone, *host_.buffer, *files_);
  planner.SetConfigDefaults(host_.state->ConfigDefaults.ConfigDefaultData);
  planner.SetRules(host_.rules);
  planner.SetProgress(ui_.ProgressBar);
  return planner.Run(request);
}

// Reads the file a second time to find its lowest and highest address, then words the report from
// them. If that reading fails, the error's message is returned and lastReport_ stays empty,
// although the load itself succeeded.
std::string TfrmLoadOption::HexReport(const LoadRequest& request) {
  std::uint32_t highest = 0, lowest = 0;
  bool beyond = false;
  const bool lpc900Config = host_.buffer->IfLpc900ConfigFFF0();
  const std::optional<std::uint32_t> limit = host_.rules ? host_.rules->ReportLimit() : std::nullopt;
  // A chip with a layout of its own: beyond is what the load's own reads do not take. A zone's own
  // load takes that zone alone, by choice: there the layout's end alone says what lies past the chip.
  const bool wholeLayout = limit && request.AllZones;
  std::function<bool(std::uint64_t, std::uint64_t)> taken;
  if (wholeLayout) {
    ILoadRules* rules = host_.rules;
    // The same request that drove the load is planned again to get the file ranges it reads. The
    // callback below keeps its own copy of those ranges.
    const std::vector<FileSpan> spans = FileSpansRead(
        PlanZoneReads(host_.chip->Zone, request, [rules](int zone, bool binary) { return rules->LayoutOf(zone, binary); }));
    taken = [spans](std::uint64_t first, std::uint64_t last) { return SpansTake(spans, first, last); };
  }
  const ErrorCode e = files_->GetMaxMinAdr_HexFile(request.file, highest, lowest, FileStart, beyond,
                                                    LoadStyleUnit(request.LoadStyle), lpc900Config, std::move(taken));
  if (e) return Msg(LoadDialogMessage(e));
  // When there is a limit but the load covered a single zone, beyond is passed as false and the
  // limit decides the warning.
  const std::string warning = HexReportWarning(highest, beyond && (wholeLayout || !limit), lpc900Config, limit);
  lastReport_ = HexLoadReport(FileName, lowest, highest, warning);
  return lastReport_;
}

// Uses the file start from the outcome and not the member, so the report follows what the load
// really used. FileSize is the size on disk or, after a POF, the amount the reader took.
std::string TfrmLoadOption::BinaryReport(std::uint32_t fileStart) {
  bool ok = false;
  const std::uint32_t buffer = ui_.edBuffBgn->text().toUInt(&ok, 16);
  std::optional<std::uint32_t> limit;
  if (host_.rules) limit = host_.rules->ReportLimit();
  lastReport_ = BinaryLoadReport(FileName, FileSize, fileStart, buffer, host_.chip->Zone, limit);
  return lastReport_;
}

}  // namespace fb

#include "moc_frm_load_option.cpp"
