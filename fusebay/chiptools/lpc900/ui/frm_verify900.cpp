/*
 * Compares an LPC900 chip with the buffer, mostly by CRC, in two windows that share the helpers at
 * the top. ReadBufferSide works out what the chip should report from the buffer's bytes, and
 * ReadChipSide powers the chip and collects what it does report. TfrmVerify900 shows the pairs in
 * a grid of fields and can also compare the EEPROM byte by byte; TfrmVerifyLPC954 uses a list and
 * leaves the EEPROM out. Each mismatching row adds its name to a list, and EndComparedRun turns an
 * empty list into success and any other into a verify error. A failed frame or a cancel ends the
 * run before anything is compared.
 */
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

// Copies a whole buffer zone. A zone that is absent or has no size gives an empty vector; one the
// buffer cannot deliver gives zeros of the full size, so callers can still rely on the length.
std::vector<std::uint8_t> Zone(const Lpc900DialogHost& host, int zone) {
  const tgZoneInfo& z = host.chip->Zone[static_cast<std::size_t>(zone)];
  std::vector<std::uint8_t> bytes(z.Present && z.Size > 0 ? static_cast<std::size_t>(z.Size) : 0, 0);
  // Zeroed again because the failed call may have written some of the bytes.
  if (!bytes.empty() && !host.buffer->GetData(zone, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()))
    std::fill(bytes.begin(), bytes.end(), 0);
  return bytes;
}

// Bytes 0-3 (or the listed ones) as two-digit numbers separated by blanks.
QString ConfigText(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::size_t> which) {
  QStringList parts;
  for (std::size_t i : which) parts << QString::asprintf("%02X", i < bytes.size() ? bytes[i] : 0);
  return parts.join(' ');
}

// Compares only the listed positions. A position past the end counts as 0, just as ConfigText
// prints it, so the verdict agrees with the two texts on show.
bool SameBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::initializer_list<std::size_t> which) {
  for (std::size_t i : which)
    if ((i < a.size() ? a[i] : 0) != (i < b.size() ? b[i] : 0)) return false;
  return true;
}

// The end of a run whose rows were compared. Every row passed: the time and the success sound. A
// failed row makes the run a verify failure: the error line names the rows and the light shows
// the failure. False for a failure.
bool EndComparedRun(const Lpc900DialogHost& host, THintBar& bar, bool soundOn, const QStringList& failedRows,
                    std::int64_t elapsedMs) {
  // The names are joined into one text: two failed rows give "Sector2 CRC, Global CRC".
  if (!failedRows.isEmpty()) {
    ShowErrorCode(*host.app, *host.comm, bar, ec::Verify, failedRows.join(", ").toStdString());
    return false;
  }
  HintBarAddMessage(bar, kCategorySuccess, ElapsedText(elapsedMs));
  host.app->host->SetProgrammerState(0);
  BeepSuccess(*host.comm, *host.app->host, soundOn);
  return true;
}

// Returns true, after telling the user, when the chip has more sectors than the window has rows;
// an equal number passes. Both windows call it before a run, so that each sector compared has a
// row to show its result.
bool TooManySectors(const Lpc900DialogHost& host, int sectors, int rows) {
  if (sectors <= rows) return false;
  host.app->prompt->Ask(Msg(S_Hint), Txt(T_Lpc900TooManySectors, {host.chip->ChipName, std::to_string(sectors)}),
                        PromptButtons::Ok, PromptIcon::Warning);
  return true;
}

}  // namespace

// Gathers the expected values: CRCs over the code bytes of zones 0 and 1, the configuration from
// zone 3 and, on request, the EEPROM from zone 2. It needs no chip access.
Lpc900BufferSide ReadBufferSide(const Lpc900DialogHost& host, bool eeprom) {
  Lpc900BufferSide side;
  const Lpc900Geometry g = Lpc900Geometry::Of(*host.chip);
  // The chip signs the bytes the program gave it, not the buffer's.
  std::vector<std::uint8_t> low = Zone(host, 0), high = Zone(host, 1);
  // Works on the local copies, so the user's buffer keeps its own bytes. It has to come before
  // BufferCrcs, or the CRCs would cover bytes the chip never received.
  ChipZoneBytes(*host.chip, 0, 0, low);
  ChipZoneBytes(*host.chip, 1, 0, high);
  side.crcs = BufferCrcs(g, low, high);
  side.config = Zone(host, 3);
  if (eeprom) side.eeprom = Zone(host, 2);
  return side;
}

// Reads configuration, global CRC, sector CRCs and perhaps the EEPROM, in that order, and returns
// the first failure or UserCancel. After such a return the output is only partly filled, so
// callers compare it only when the result is 0. The bar moves one step per CRC or configuration
// frame; the EEPROM frames are handed the bar to move it themselves.
ErrorCode ReadChipSide(const Lpc900DialogHost& host, int sectors, bool eeprom, TProBar& bar, THintBar& hint,
                       Lpc900ChipSide& out) {
  CBasicComm& comm = *host.comm;
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) return r;
  HintBarAddMessage(hint, kCategoryStatus, " " + Msg(S_Verifying));
  // Handles waiting events before the first frame, so that a press of the exit button is seen by
  // the test below.
  host.app->Pump();
  // The exit button pressed while the window processed messages: the frames stop there.
  auto cancelled = [&] { return comm.CancelRequested(); };
  if (cancelled()) return ec::UserCancel;
  out.config.assign(kLpc900ReplyRoom, 0);
  if (ErrorCode r = Lpc900ReadConfig(comm, out.config)) return r;
  bar.AddProgress(1);
  // One buffer serves the global and all sector replies; the four CRC bytes are copied out before
  // the next frame overwrites it.
  std::vector<std::uint8_t> reply(kLpc900CrcReply, 0);
  if (cancelled()) return ec::UserCancel;
  if (ErrorCode r = Lpc900ReadGlobalCRC(comm, reply)) return r;
  std::copy_n(reply.begin(), 4, out.global.begin());
  bar.AddProgress(1);
  // Sized before the loop, which writes by index; entries not reached stay zero.
  out.sectors.assign(static_cast<std::size_t>(sectors), {});
  for (int i = 0; i < sectors; ++i) {
    if (cancelled()) return ec::UserCancel;
    if (ErrorCode r = Lpc900ReadSectorCRC(comm, i, reply)) return r;
    std::copy_n(reply.begin(), 4, out.sectors[static_cast<std::size_t>(i)].begin());
    bar.AddProgress(1);
  }
  if (eeprom) {
    out.eeprom.assign(static_cast<std::size_t>(host.chip->Zone[2].Size), 0);
    if (ErrorCode r = Lpc900ReadEEPROM(comm, out.eeprom, &bar)) return r;
  }
  HintBarEditMessage(hint, kCategoryStatus, " " + Msg(S_VerifyOver));
  // A failure here fails the run although all values were read.
  return comm.PowerOff(false);
}

// --- TfrmVerify900 -------------------------------------------------------------------------------

TfrmVerify900::TfrmVerify900(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmVerify900");
  setWindowTitle(tr("校 验"));
  BuildControls();
}

// Lays out four columns: name, chip, buffer, result. Row 0 holds the headings, rows 1 to kRows the
// sectors, and the global CRC, configuration and EEPROM follow below them. All sector rows are
// built once; ShowSectorRows later hides those the chip does not have.
QLayout* TfrmVerify900::BuildRows() {
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("芯片"), this), 0, 1, Qt::AlignHCenter);
  grid->addWidget(new QLabel(tr("缓冲区"), this), 0, 2, Qt::AlignHCenter);
  grid->addWidget(new QLabel(tr("校验结果"), this), 0, 3, Qt::AlignHCenter);
  // The last three parameters are references to pointers, so the new fields land directly in the
  // ui_ members passed by the caller.
  auto row = [&](int r, QWidget* head, const QString& chip, const QString& buffer, const QString& result, TAnotherEdit*& c,
                 TAnotherEdit*& b, TAnotherEdit*& res) {
    c = Lpc900ValueField(this, qPrintable(chip));
    b = Lpc900ValueField(this, qPrintable(buffer));
    res = Lpc900ValueField(this, qPrintable(result), 10);
    grid->addWidget(head, r, 0);
    grid->addWidget(c, r, 1);
    grid->addWidget(b, r, 2);
    grid->addWidget(res, r, 3);
  };
  for (int i = 0; i < kRows; ++i) {
    ui_.lblSec[i] = new QLabel(QStringLiteral("Sector%1 CRC:").arg(i), this);
    row(i + 1, ui_.lblSec[i], QStringLiteral("edChipSec%1").arg(i),
        QStringLiteral("edBuffSec%1").arg(i), QStringLiteral("edResultSec%1").arg(i), ui_.edChipSec[i], ui_.edBuffSec[i], ui_.edResultSec[i]);
    // The tag counts from 1, like the grid rows: the fields of sector 0 carry 1.
    for (TAnotherEdit* e : {ui_.edChipSec[i], ui_.edBuffSec[i], ui_.edResultSec[i]}) e->setProperty("Tag", i + 1);
  }
  row(kRows + 1, new QLabel(tr("Global CRC:"), this), "edChipTotal", "edBuffTotal", "edResultTotal", ui_.edChipTotal, ui_.edBuffTotal,
      ui_.edResultTotal);
  row(kRows + 2, new QLabel(tr("UCFG/BV/SB:"), this), "edChipData", "edBuffData", "edResultData", ui_.edChipData, ui_.edBuffData,
      ui_.edResultData);
  ui_.ckbEEP = new QCheckBox(tr("EEPROM:"), this);
  ui_.ckbEEP->setObjectName("ckbEEP");
  // Here the tick box itself is the row's heading, so the user chooses the comparison where its
  // result appears.
  row(kRows + 3, ui_.ckbEEP, "edChipEEP", "edBuffEEP", "edResultEEP", ui_.edChipEEP, ui_.edBuffEEP, ui_.edResultEEP);
  return grid;
}

void TfrmVerify900::BuildControls() {
  const OperationForm form = BuildOperationForm({.look = FormLook::SoundBoxInRow,
                                                 .run = {"BtnVerify", "校 验(&V)"},
                                                 .exit = {"BtnCancel", "退 出(&E)"},
                                                 .progressHidden = true},
                                                [this] { return FormContent{.layout = BuildRows()}; });
  ui_.ckbSound = form.soundBox;
  ui_.BtnVerify = form.run;
  ui_.BtnCancel = form.exit;
  ui_.ProgressBar = form.progressBar;
  ui_.HintBar1 = form.hintBar;
  connect(ui_.BtnVerify, &QPushButton::clicked, this, [this] { BtnVerifyClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ui_.ckbEEP, &QCheckBox::clicked, this, [this] { ckbEEPClick(); });
}

TfrmVerify900::~TfrmVerify900() = default;

void TfrmVerify900::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// True only if the chip has zone 2 and that zone reads back; otherwise the row shows "None." and
// its box is disabled.
bool TfrmVerify900::EepromOffered() const {
  const tgZoneInfo& z = host_.chip->Zone[2];
  return z.Present && ZoneReadsBack(z);
}

// Runs on each show event, so the sector rows and the EEPROM row follow the chip selected at that
// moment.
void TfrmVerify900::FormShow() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  ShowSectorRows();
  WriteFirstLine();
  ResetHiddenCheckBoxes(*this);
  ui_.BtnVerify->setFocus();
  ClearFields();
}

void TfrmVerify900::ShowSectorRows() {
  // A chip of more sectors than rows is refused at Verify; its rows all stay.
  bool changed = false;
  for (int i = 0; i < kRows; ++i)
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.lblSec[i], ui_.edChipSec[i], ui_.edBuffSec[i], ui_.edResultSec[i]}) {
      // With 4 sectors the rows of sectors 0 to 3 stay and the others are hidden.
      const bool shown = i < sectors_ || sectors_ > kRows;
      // isVisibleTo asks whether the widget would show together with the window. Plain isVisible
      // would be false for every row while the window itself is still hidden, and changes would be
      // misjudged.
      changed |= w->isVisibleTo(this) != shown;
      w->setVisible(shown);
    }
  // The window was sized for the rows it showed before: the rows left take their own height, not
  // the room of those hidden.
  if (changed && layout()) {
    // The layout must take in the hidden rows first, as adjustSize works from the size the layout
    // asks for.
    layout()->activate();
    adjustSize();
  }
}

void TfrmVerify900::WriteFirstLine() {
  ui_.HintBar1->Clear();
  std::string line = Msg(S_HintBar_Operation) + "|Read Configuration -> Global CRC -> Sector CRC";
  if (ui_.ckbEEP->isChecked()) line += " -> EEPROM";
  ui_.HintBar1->AddString(line);
}

void TfrmVerify900::ckbEEPClick() { WriteFirstLine(); }

// Finds the fields by type, so each TAnotherEdit in the window is emptied and set back to black,
// whatever its row. It runs before the EEPROM texts are written, or "None." would be wiped again.
void TfrmVerify900::ClearFields() {
  EroTimer.Stop();
  for (TAnotherEdit* e : findChildren<TAnotherEdit*>()) {
    e->SetFontColor(clBlack);
    e->SetText({});
  }
  if (EepromOffered()) {
    ui_.ckbEEP->setEnabled(true);
  } else {
    ui_.edChipEEP->SetText(QStringLiteral("None."));
    ui_.edBuffEEP->SetText(QStringLiteral("None."));
    ui_.ckbEEP->setEnabled(false);
    ui_.ckbEEP->setChecked(false);
  }
}

// The sector count is checked before the pins, so a chip this window cannot show is refused
// without touching the socket.
void TfrmVerify900::BtnVerifyClick() {
  if (Running()) return;
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  if (TooManySectors(host_, sectors_, kRows)) return;
  if (ErrorCode r = host_.comm->CheckPinContact()) {
    ShowPinCheckStop(*host_.app, *host_.comm, *ui_.HintBar1, r);
    return;
  }
  GuardedRun([this] { RunVerify(); });
}

// One complete run: prepares the window, shows the buffer side, reads the chip, then compares. The
// button is off during the run and comes back on both paths.
void TfrmVerify900::RunVerify() {
  // Only a cancel asked for during this run counts.
  host_.comm->SetCancelRequested(false);
  host_.app->state->PinCheckState.PinCheckIgnored = false;
  ui_.BtnVerify->setEnabled(false);
  ui_.ProgressBar->show();
  ui_.HintBar1->ClearExceptFirst();
  host_.app->host->SetProgrammerState(1);
  // Decided once and passed on, so the progress range, both reads and the comparison agree even if
  // the box is clicked during the run.
  const bool eeprom = EepromOffered() && ui_.ckbEEP->isChecked();
  ui_.ProgressBar->SetProgress(0);
  // Configuration and global CRC count one step each: 8 sectors and an EEPROM of 512 bytes give 8
  // + 2 + 512 = 522.
  ui_.ProgressBar->SetMaxValue(sectors_ + 2 + (eeprom ? host_.chip->Zone[2].Size : 0));
  ClearFields();

  // Worked out and shown before the chip is powered, so the buffer column is filled even when the
  // chip cannot be read. The start time is taken afterwards and leaves this work out.
  const Lpc900BufferSide buffer = ReadBufferSide(host_, eeprom);
  ui_.edBuffTotal->SetText(Q(CrcText(buffer.crcs.global)));
  for (int i = 0; i < kRows && i < sectors_; ++i) ui_.edBuffSec[i]->SetText(Q(CrcText(buffer.crcs.sectors[static_cast<std::size_t>(i)])));
  ui_.edBuffData->SetText(ConfigText(buffer.config, {0, 1, 2, 3}));

  const auto start = host_.app->clock->NowMs();
  Lpc900ChipSide chip;
  const ErrorCode r = ReadChipSide(host_, sectors_, eeprom, *ui_.ProgressBar, *ui_.HintBar1, chip);
  // Nothing is compared after a failed read; the result column stays empty.
  if (r) {
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r);
    ui_.BtnVerify->setEnabled(true);
    ui_.BtnVerify->setFocus();
    SoundErrorLater(r);
  } else {
    const QStringList failed = Compare(buffer, chip, eeprom);
    ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
    ui_.ProgressBar->hide();
    ui_.BtnVerify->setEnabled(true);
    // The read itself succeeded here, but a mismatch still sounds as an error.
    if (!EndComparedRun(host_, *ui_.HintBar1, ui_.ckbSound->isChecked(), failed,
                        static_cast<std::int64_t>(host_.app->clock->NowMs() - start)))
      SoundErrorLater(ec::Verify);
  }
}

// Fills the chip, buffer and result fields of each row and returns the names of the rows that
// differ; an empty list means the chip matches. It goes on after a mismatch, so the user sees all
// differing rows at once.
QStringList TfrmVerify900::Compare(const Lpc900BufferSide& buffer, const Lpc900ChipSide& chip, bool eeprom) {
  QStringList failed;
  // Keeps the shown result and the returned list in step: a row marked as failed is also named in
  // the list.
  auto result = [&](TAnotherEdit& field, bool ok, const QString& row) {
    ShowLpc900Result(field, ok);
    if (!ok) failed << row;
  };
  ui_.edChipTotal->SetText(Q(CrcText(chip.global)));
  ui_.edBuffTotal->SetText(Q(CrcText(buffer.crcs.global)));
  for (int i = 0; i < kRows && i < sectors_; ++i) {
    const auto s = static_cast<std::size_t>(i);
    ui_.edChipSec[i]->SetText(Q(CrcText(chip.sectors[s])));
    ui_.edBuffSec[i]->SetText(Q(CrcText(buffer.crcs.sectors[s])));
    result(*ui_.edResultSec[i], chip.sectors[s] == buffer.crcs.sectors[s], QStringLiteral("Sector%1 CRC").arg(i));
  }
  result(*ui_.edResultTotal, chip.global == buffer.crcs.global, QStringLiteral("Global CRC"));
  ui_.edChipData->SetText(ConfigText(chip.config, {0, 1, 2, 3}));
  ui_.edBuffData->SetText(ConfigText(buffer.config, {0, 1, 2, 3}));
  // One verdict for all four bytes; the two texts beside it show which of them differs.
  result(*ui_.edResultData, SameBytes(chip.config, buffer.config, {0, 1, 2, 3}), QStringLiteral("UCFG/BV/SB"));
  if (!eeprom) return failed;
  const std::size_t size = static_cast<std::size_t>(host_.chip->Zone[2].Size);
  // Searches the whole zone size and gives the first differing offset, or nothing when both sides
  // are equal.
  const auto at = FirstDifference(chip.eeprom, buffer.eeprom, size);
  if (!at) {
    // For an equal EEPROM the first four bytes followed by "..." stand for the whole.
    auto head = [](const std::vector<std::uint8_t>& b) {
      return ConfigText(b, {0, 1, 2, 3}) + QStringLiteral("...");
    };
    ui_.edChipEEP->SetText(head(chip.eeprom));
    ui_.edBuffEEP->SetText(head(buffer.eeprom));
    // A passed row adds no name to the list, so none is given.
    result(*ui_.edResultEEP, true, {});
  } else {
    // The offset counts from the start of the zone; the address shown adds the zone's base. Base
    // 256 and offset 3 give 259.
    const int address = host_.chip->Zone[2].Base + static_cast<int>(*at);
    ui_.edChipEEP->SetText(Q(EepromDifferenceText(address, chip.eeprom[*at])));
    ui_.edBuffEEP->SetText(Q(EepromDifferenceText(address, buffer.eeprom[*at])));
    result(*ui_.edResultEEP, false, QStringLiteral("EEPROM"));
  }
  return failed;
}

// --- TfrmVerifyLPC954 ----------------------------------------------------------------------------

TfrmVerifyLPC954::TfrmVerifyLPC954(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmVerifyLPC954");
  setWindowTitle(QStringLiteral("LPC954"));
  BuildControls();
}

// The order of the items is fixed, since RunVerify finds its rows by number: sector i is item i,
// the global CRC is item kSectorRows and the configuration the one after it. An item put in
// between would shift the results onto wrong names.
void TfrmVerifyLPC954::BuildControls() {
  ui_.ListView1 = new QTreeWidget(this);
  ui_.ListView1->setObjectName("ListView1");
  ui_.ListView1->setRootIsDecorated(false);
  ui_.ListView1->setHeaderLabels({tr("校验区"), tr("芯片CRC"), tr("缓冲区CRC"), tr("校验结果")});
  ui_.ListView1->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");  // grid lines
  for (int i = 0; i < kSectorRows; ++i) ui_.ListView1->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Sector%1 CRC").arg(i)}));
  ui_.ListView1->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Global CRC")}));
  ui_.ListView1->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("UCFG1/BV/SB")}));
  ui_.ListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui_.ListView1->setMinimumSize(520, 380);
  const OperationForm form =
      BuildOperationForm({.look = FormLook::SoundBoxInRow, .run = {"BtnVerify", "校 验(&V)"}, .exit = {"BtnCancel", "退 出(&E)"}},
                         [this] { return FormContent{.widget = ui_.ListView1}; });
  ui_.ckbSound = form.soundBox;
  ui_.BtnVerify = form.run;
  ui_.BtnCancel = form.exit;
  ui_.ProgressBar = form.progressBar;
  ui_.HintBar1 = form.hintBar;
  connect(ui_.BtnVerify, &QPushButton::clicked, this, [this] { BtnVerifyClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TfrmVerifyLPC954::~TfrmVerifyLPC954() = default;

void TfrmVerifyLPC954::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmVerifyLPC954::FormShow() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  // Only the chip's own sectors have a row; the global and configuration rows stay.
  for (int i = 0; i < kSectorRows; ++i)
    if (QTreeWidgetItem* item = ui_.ListView1->topLevelItem(i)) item->setHidden(i >= sectors_ && sectors_ <= kSectorRows);
}

// Writes one row and, on a mismatch, adds the name in its first column to the failed list, so the
// error text uses the same words as the list. A row number without an item is ignored.
void TfrmVerifyLPC954::SetRow(int row, const QString& chip, const QString& buffer, bool ok, QStringList& failed) {
  QTreeWidgetItem* item = ui_.ListView1->topLevelItem(row);
  if (!item) return;
  item->setText(1, chip);
  item->setText(2, buffer);
  item->setText(3, Lpc900ResultText(ok));
  if (!ok) failed << item->text(0);
}

void TfrmVerifyLPC954::BtnVerifyClick() {
  if (Running()) return;
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  // RunVerify depends on this limit: a sector numbered kSectorRows would be written over the
  // global CRC row.
  if (TooManySectors(host_, sectors_, kSectorRows)) return;
  GuardedRun([this] { RunVerify(); });
}

// Reads the chip first and works out the buffer side only after that succeeded, so a failed read
// adds no new values to the list. The EEPROM is left out by passing false to both reads.
void TfrmVerifyLPC954::RunVerify() {
  host_.comm->SetCancelRequested(false);
  ui_.BtnVerify->setEnabled(false);
  // This window keeps no operation line at the top of the hints, so the whole bar is cleared.
  ui_.HintBar1->Clear();
  EroTimer.Stop();
  // The light says running, then done or failed.
  host_.app->host->SetProgrammerState(1);
  ui_.ProgressBar->SetProgress(0);
  // One step for the configuration, one for the global CRC and one per sector: 16 sectors give 18.
  ui_.ProgressBar->SetMaxValue(sectors_ + 2);
  const auto start = host_.app->clock->NowMs();
  Lpc900ChipSide chip;
  const ErrorCode r = ReadChipSide(host_, sectors_, false, *ui_.ProgressBar, *ui_.HintBar1, chip);
  if (r) {
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r);
    host_.app->host->SetProgrammerState(2);
    SoundErrorLater(r);
  } else {
    const Lpc900BufferSide buffer = ReadBufferSide(host_, false);
    QStringList failed;
    // Hidden rows are not touched, as the loop stops at the chip's own sector count.
    for (int i = 0; i < sectors_; ++i) {
      const auto s = static_cast<std::size_t>(i);
      SetRow(i, Q(CrcText(chip.sectors[s])), Q(CrcText(buffer.crcs.sectors[s])), chip.sectors[s] == buffer.crcs.sectors[s],
             failed);
    }
    // The global and configuration rows keep their places below the sixteen sector rows.
    SetRow(kSectorRows, Q(CrcText(chip.global)), Q(CrcText(buffer.crcs.global)), chip.global == buffer.crcs.global, failed);
    // Byte 1 is left out of the texts and of the comparison alike, so a difference there does not
    // fail the run. This matches the row's name, which lists UCFG1 but not UCFG2.
    SetRow(kSectorRows + 1, ConfigText(chip.config, {0, 2, 3}), ConfigText(buffer.config, {0, 2, 3}),
           SameBytes(chip.config, buffer.config, {0, 2, 3}), failed);
    ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
    if (!EndComparedRun(host_, *ui_.HintBar1, ui_.ckbSound->isChecked(), failed,
                        static_cast<std::int64_t>(host_.app->clock->NowMs() - start)))
      SoundErrorLater(ec::Verify);
  }
  // Reached after success, mismatch and failed read alike, so the user can start another run.
  ui_.BtnVerify->setEnabled(true);
}

}  // namespace fb

#include "moc_frm_verify900.cpp"
