/*
 * Builds the read window and carries out one read of an LPC900 chip. A press of the read button
 * checks pin contact and the sector count, then RunRead prepares the window and calls ReadAll,
 * which powers the chip and collects the configuration, the CRCs and perhaps the EEPROM. Only when
 * ReadAll returns 0 does ShowResults fill the fields and write the bytes into the buffer. The
 * sector CRC texts take another way: ReadAll puts them straight into sectorTexts_, from which the
 * spin box picks the one to show. The sector count is taken from the chip again before each read,
 * because it sizes those texts and bounds the loop.
 */
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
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

// Room given to one sector CRC reply; ReadAll uses only its first four bytes.
constexpr std::size_t kSectorReply = 64;

}  // namespace

TfrmRead900::TfrmRead900(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmRead900");
  setWindowTitle(tr("读 取"));
  BuildControls();
  // Must follow BuildControls, because it sets the range of a spin box that is created there.
  FormCreate();
}

// Creates the fields first and then places them, since the grid code below reads the pointers from
// ui_. BuildControls runs it as the content callback of the form, so the fields exist by the time
// the signals are connected.
QLayout* TfrmRead900::BuildFields() {
  ui_.edChipIdentify = Lpc900ValueField(this, "edChipIdentify");
  ui_.edCRC = Lpc900ValueField(this, "edCRC");
  ui_.edUCFG1 = Lpc900ValueField(this, "edUCFG1", 3);
  ui_.edUCFG2 = Lpc900ValueField(this, "edUCFG2", 3);
  ui_.edBootVector = Lpc900ValueField(this, "edBootVector", 3);
  ui_.edStatusByte = Lpc900ValueField(this, "edStatusByte", 3);
  ui_.edSecret = Lpc900ValueField(this, "edSecret", 48);
  ui_.edSecCRC = Lpc900ValueField(this, "edSecCRC", 28);
  ui_.edEEPROM = Lpc900ValueField(this, "edEEPROM", 48);
  ui_.UpDown1 = new QSpinBox(this);
  ui_.UpDown1->setObjectName("UpDown1");
  ui_.UpDown1->setMinimum(0);
  ui_.ckbEEP = new QCheckBox(tr("EEPROM:"), this);
  ui_.ckbEEP->setObjectName("ckbEEP");

  auto* grid = new QGridLayout;
  int row = 0;
  auto add = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    // A field without a companion widget takes columns 1 and 2; with one it keeps column 1 and
    // leaves column 2 to the companion.
    grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  add(tr("Device ID:"), ui_.edChipIdentify);
  add(tr("Global CRC:"), ui_.edCRC);
  auto* bytes = new QHBoxLayout;
  for (auto [caption, field] : {std::pair{tr("UCFG1:"), ui_.edUCFG1}, {tr("UCFG2:"), ui_.edUCFG2},
                                {tr("Boot Vector:"), ui_.edBootVector}, {tr("Status Byte:"), ui_.edStatusByte}}) {
    bytes->addWidget(new QLabel(caption, this));
    bytes->addWidget(field);
  }
  grid->addLayout(bytes, row++, 0, 1, 3);
  add(tr("芯片加密字:"), ui_.edSecret);
  add(tr("Sector CRC:"), ui_.edSecCRC, ui_.UpDown1);
  grid->addWidget(ui_.ckbEEP, row, 0);
  grid->addWidget(ui_.edEEPROM, row++, 1, 1, 2);
  return grid;
}

void TfrmRead900::BuildControls() {
  const OperationForm form = BuildOperationForm(
      {.look = FormLook::SoundBoxInRow, .run = {"BtnRead", "读 取(&R)"}, .exit = {"BtnCancel", "退 出(&E)"}, .progressHidden = true},
      [this] { return FormContent{.layout = BuildFields()}; });
  ui_.ckbSound = form.soundBox;
  ui_.BtnRead = form.run;
  ui_.BtnCancel = form.exit;
  ui_.ProgressBar = form.progressBar;
  ui_.HintBar1 = form.hintBar;

  connect(ui_.BtnRead, &QPushButton::clicked, this, [this] { BtnReadClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ui_.ckbEEP, &QCheckBox::clicked, this, [this] { ckbEEPClick(); });
  connect(ui_.UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
}

TfrmRead900::~TfrmRead900() = default;

void TfrmRead900::FormCreate() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  // Sector numbers start at 0, so a chip of 8 sectors gives the range 0 to 7. The lower bound
  // keeps the maximum at 0 when the geometry reports no sectors.
  ui_.UpDown1->setMaximum(std::max(sectors_ - 1, 0));
}

void TfrmRead900::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The EEPROM can be read only if the chip has zone 2 and that zone reads back. ClearFields,
// ReadAll and RunRead share this test, so the tick box and the frames follow one rule.
bool TfrmRead900::EepromOffered() const {
  const tgZoneInfo& z = host_.chip->Zone[2];
  return z.Present && ZoneReadsBack(z);
}

void TfrmRead900::FormShow() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  // At least eight entries exist even for a smaller chip; sectors without a CRC hold an empty
  // text.
  sectorTexts_.resize(static_cast<std::size_t>(std::max(sectors_, 8)));
  WriteFirstLine();
  ClearFields();
  ResetHiddenCheckBoxes(*this);
  ui_.BtnRead->setFocus();
}

void TfrmRead900::WriteFirstLine() {
  ui_.HintBar1->Clear();
  std::string line = Msg(S_HintBar_Operation) + "|Read Configuration -> Global CRC -> Sector CRC";
  if (ui_.ckbEEP->isChecked()) line += " -> EEPROM";
  ui_.HintBar1->AddString(line);
}

// Empties the shown values before a new read and after a failed pin check. Where no EEPROM is
// offered it also unticks the box, so a tick left from another chip cannot ask for one.
void TfrmRead900::ClearFields() {
  for (TAnotherEdit* e : {ui_.edCRC, ui_.edUCFG1, ui_.edUCFG2, ui_.edBootVector, ui_.edStatusByte, ui_.edChipIdentify, ui_.edSecret, ui_.edSecCRC})
    e->SetText({});
  const bool eeprom = EepromOffered();
  ui_.ckbEEP->setEnabled(eeprom);
  ui_.edEEPROM->setEnabled(eeprom);
  if (eeprom) {
    ui_.edEEPROM->SetText({});
  } else {
    ui_.ckbEEP->setChecked(false);
    ui_.edEEPROM->SetText(QStringLiteral("None."));
  }
  for (std::size_t i = 0; i < 8 && i < sectorTexts_.size(); ++i) sectorTexts_[i].clear();
  EroTimer.Stop();
}

void TfrmRead900::ckbEEPClick() { WriteFirstLine(); }

// Joins the sector number and its stored text: value 3 with "  12 34 56 78" shows "Sector3 CRC:
// 12 34 56 78". An index outside the stored texts shows the caption alone.
void TfrmRead900::UpDown1Click() {
  const int i = ui_.UpDown1->value();
  const QString text = i >= 0 && static_cast<std::size_t>(i) < sectorTexts_.size() ? sectorTexts_[static_cast<std::size_t>(i)] : QString();
  ui_.edSecCRC->SetText(QStringLiteral("Sector%1 CRC:").arg(i) + text);
}

// Runs the steps in a fixed order and returns the code of the first one that fails, or UserCancel.
// The caller may use the three outputs only when the result is 0, because an early return leaves
// them partly filled.
ErrorCode TfrmRead900::ReadAll(std::vector<std::uint8_t>& config, Lpc900Crc& global, std::vector<std::uint8_t>& eeprom) {
  CBasicComm& comm = *host_.comm;
  auto announce = [&](MsgId id) {
    HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, " " + Msg(id));
    // Lets the window handle waiting events, among them a press of the exit button, so the cancel
    // test that follows can see it.
    host_.app->Pump();
  };
  auto confirm = [&](MsgId id) { HintBarEditMessage(*ui_.HintBar1, kCategoryStatus, " " + Msg(id)); };
  // The exit button pressed while the window processed messages: the frames stop here.
  auto cancelled = [&] { return comm.CancelRequested(); };
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) return r;
  announce(S_900ReadingConfig);
  if (cancelled()) return ec::UserCancel;
  config.assign(kLpc900ReplyRoom, 0);
  if (ErrorCode r = Lpc900ReadConfig(comm, config)) return r;
  confirm(S_900ReadConfigOK);
  ui_.ProgressBar->AddProgress(1);
  announce(S_900ReadingGlbCRC);
  if (cancelled()) return ec::UserCancel;
  std::vector<std::uint8_t> reply(kLpc900ReplyRoom, 0);
  if (ErrorCode r = Lpc900ReadGlobalCRC(comm, reply)) return r;
  // The reply buffer is larger than the CRC; the first four bytes are the value.
  std::copy_n(reply.begin(), 4, global.begin());
  confirm(S_900ReadGlbCRCOK);
  ui_.ProgressBar->AddProgress(1);
  announce(S_900ReadingSecCRC);
  for (int i = 0; i < sectors_; ++i) {
    // Tested before every sector, so a cancel takes effect between two frames and not in the
    // middle of one.
    if (cancelled()) return ec::UserCancel;
    std::vector<std::uint8_t> sector(kSectorReply, 0);
    if (ErrorCode r = Lpc900ReadSectorCRC(comm, i, sector)) return r;
    ui_.ProgressBar->AddProgress(1);
    sectorTexts_[static_cast<std::size_t>(i)] = "  " + Q(CrcText({sector[0], sector[1], sector[2], sector[3]}));
  }
  confirm(S_900ReadSecCRCOK);
  if (EepromOffered() && ui_.ckbEEP->isChecked()) {
    announce(S_900ReadingEEPROM);
    // The size of the vector tells the frame code how much to read, and a filled vector later
    // tells ShowResults that an EEPROM was read.
    eeprom.assign(static_cast<std::size_t>(host_.chip->Zone[2].Size), 0);
    if (ErrorCode r = Lpc900ReadEEPROM(comm, eeprom, ui_.ProgressBar)) return r;
    confirm(S_900ReadEEPROMOK);
  }
  // A failure to power off is the result of the whole read, so nothing is shown or stored then.
  return comm.PowerOff(false);
}

void TfrmRead900::BtnReadClick() {
  if (Running()) return;
  if (ErrorCode r = host_.comm->CheckPinContact()) {
    // The last read's values must not stand beside this read's failure.
    ClearFields();
    ShowPinCheckStop(*host_.app, *host_.comm, *ui_.HintBar1, r);
    return;
  }
  const Lpc900Geometry g = Lpc900Geometry::Of(*host_.chip);
  const bool lpc954 = host_.chip->Capabilities.lpc954;
  // Taken again here, since the loop in ReadAll and the progress range both depend on it.
  sectors_ = g.SectorCount();
  // The configuration reply carries eight security bytes, sixteen for the LPC954 chips.
  if (sectors_ > (lpc954 ? 16 : 8)) {
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_Lpc900TooManySectors, {host_.chip->ChipName, std::to_string(sectors_)}),
                           PromptButtons::Ok, PromptIcon::Warning);
    return;
  }
  sectorTexts_.resize(static_cast<std::size_t>(std::max(sectors_, 8)));
  GuardedRun([this] { RunRead(); });
}

void TfrmRead900::RunRead() {
  // Only a cancel asked for during this run counts.
  host_.comm->SetCancelRequested(false);
  host_.app->state->PinCheckState.PinCheckIgnored = false;
  ui_.ProgressBar->show();
  ui_.BtnRead->setEnabled(false);
  EroTimer.Stop();
  ui_.HintBar1->ClearExceptFirst();
  const bool eeprom = EepromOffered() && ui_.ckbEEP->isChecked();
  ui_.ProgressBar->SetProgress(0);
  // One step each for the configuration and the global CRC, one per sector, and the zone size for
  // the EEPROM. A chip of 8 sectors read without EEPROM gives 10.
  ui_.ProgressBar->SetMaxValue(sectors_ + 2 + (eeprom ? host_.chip->Zone[2].Size : 0));
  host_.app->host->SetProgrammerState(1);
  ClearFields();
  const auto start = host_.app->clock->NowMs();
  ui_.HintBar1->ClearExceptFirst();

  std::vector<std::uint8_t> config, eepromBytes;
  Lpc900Crc global{};
  const ErrorCode r = ReadAll(config, global, eepromBytes);
  if (r) {
    ui_.BtnRead->setEnabled(true);
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r);
    SoundErrorLater(r);
  } else {
    ShowResults(config, global, eepromBytes);
    ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
    ui_.ProgressBar->hide();
    HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, ElapsedText(static_cast<std::int64_t>(host_.app->clock->NowMs() - start)));
    if (host_.showConfigInfo) host_.showConfigInfo();
    host_.app->host->SetProgrammerState(0);
    BeepSuccess(*host_.comm, *host_.app->host, ui_.ckbSound->isChecked());
    ui_.BtnRead->setEnabled(true);
  }
}

// Expects the configuration reply at the full size ReadAll gave it, as bytes 0 to 3 and the ID
// bytes are read without a length check.
void TfrmRead900::ShowResults(const std::vector<std::uint8_t>& config, const Lpc900Crc& global,
                              const std::vector<std::uint8_t>& eeprom) {
  const bool lpc954 = host_.chip->Capabilities.lpc954;
  auto two = [](std::uint8_t b) { return QString::asprintf("%02X", b); };
  ui_.edCRC->SetText(Q(CrcText(global)));
  ui_.edUCFG1->SetText(two(config[0]));
  ui_.edUCFG2->SetText(two(config[1]));
  ui_.edBootVector->SetText(two(config[2]));
  ui_.edStatusByte->SetText(two(config[3]));
  const std::vector<std::uint8_t> image = ConfigZoneImage(config, sectors_, lpc954);
  // The first four image bytes already have their own fields, so only the rest is shown: an image
  // of 12 bytes shows its last 8.
  if (image.size() > 4) ui_.edSecret->SetText(Q(HexBytesText(std::span(image).subspan(4))));
  ui_.edChipIdentify->SetText(Q(HexBytesText(std::span(config).subspan(kLpc900IdOffset, 3))));
  // The read changed the texts but not the spin box value, so no signal would refresh the shown
  // sector.
  UpDown1Click();
  if (!eeprom.empty()) {
    // Only a sample fits the field: at most 15 bytes, fewer for a smaller EEPROM. The whole of it
    // goes to the buffer below.
    ui_.edEEPROM->SetText(Q(HexBytesText(std::span(eeprom).first(std::min<std::size_t>(15, eeprom.size()))) + "..."));
  }
  // The configuration goes to zone 3. An empty image has nothing to store and does not count as a
  // failure.
  bool stored = image.empty() || host_.buffer->SetData(3, 0, static_cast<std::uint32_t>(image.size()), image.data(), false);
  // SetData stands before the stored flag, so the EEPROM is still written to zone 2 when the
  // configuration was refused; either refusal brings up the message.
  if (!eeprom.empty())
    stored = host_.buffer->SetData(2, 0, static_cast<std::uint32_t>(eeprom.size()), eeprom.data(), false) && stored;
  // A locked buffer keeps its bytes; the line says the read went nowhere.
  if (!stored) HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, " " + Txt(T_ReadNotStored));
}

}  // namespace fb

#include "moc_frm_read900.cpp"
