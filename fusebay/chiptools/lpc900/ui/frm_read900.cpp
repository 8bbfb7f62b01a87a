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
#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

constexpr std::size_t kSectorReply = 64;

}  // namespace

TfrmRead900::TfrmRead900(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmRead900");
  setWindowTitle(tr("读 取"));
  BuildControls();
  FormCreate();
}

QLayout* TfrmRead900::BuildFields() {
  edChipIdentify = Lpc900ValueField(this, "edChipIdentify");
  edCRC = Lpc900ValueField(this, "edCRC");
  edUCFG1 = Lpc900ValueField(this, "edUCFG1", 3);
  edUCFG2 = Lpc900ValueField(this, "edUCFG2", 3);
  edBootVector = Lpc900ValueField(this, "edBootVector", 3);
  edStatusByte = Lpc900ValueField(this, "edStatusByte", 3);
  edSecret = Lpc900ValueField(this, "edSecret", 48);
  edSecCRC = Lpc900ValueField(this, "edSecCRC", 28);
  edEEPROM = Lpc900ValueField(this, "edEEPROM", 48);
  UpDown1 = new QSpinBox(this);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setMinimum(0);
  ckbEEP = new QCheckBox(tr("EEPROM:"), this);
  ckbEEP->setObjectName("ckbEEP");

  auto* grid = new QGridLayout;
  int row = 0;
  auto add = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  add(tr("Device ID:"), edChipIdentify);
  add(tr("Global CRC:"), edCRC);
  auto* bytes = new QHBoxLayout;
  for (auto [caption, field] : {std::pair{tr("UCFG1:"), edUCFG1}, {tr("UCFG2:"), edUCFG2},
                                {tr("Boot Vector:"), edBootVector}, {tr("Status Byte:"), edStatusByte}}) {
    bytes->addWidget(new QLabel(caption, this));
    bytes->addWidget(field);
  }
  grid->addLayout(bytes, row++, 0, 1, 3);
  add(tr("芯片加密字:"), edSecret);
  add(tr("Sector CRC:"), edSecCRC, UpDown1);
  grid->addWidget(ckbEEP, row, 0);
  grid->addWidget(edEEPROM, row++, 1, 1, 2);
  return grid;
}

void TfrmRead900::BuildControls() {
  const OperationForm form = BuildOperationForm(
      {.look = FormLook::SoundBoxInRow, .run = {"BtnRead", "读 取"}, .exit = {"BtnCancel", "退 出"}, .progressHidden = true},
      [this] { return FormContent{.layout = BuildFields()}; });
  ckbSound = form.soundBox;
  BtnRead = form.run;
  BtnCancel = form.exit;
  ProgressBar = form.progressBar;
  HintBar1 = form.hintBar;

  connect(BtnRead, &QPushButton::clicked, this, [this] { BtnReadClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ckbEEP, &QCheckBox::clicked, this, [this] { ckbEEPClick(); });
  connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
}

TfrmRead900::~TfrmRead900() = default;

void TfrmRead900::FormCreate() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  UpDown1->setMaximum(std::max(sectors_ - 1, 0));
}

void TfrmRead900::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool TfrmRead900::EepromOffered() const {
  const tgZoneInfo& z = host_.chip->Zone[2];
  return z.Present && z.Option != "WriteOnly";
}

void TfrmRead900::FormShow() {
  sectors_ = Lpc900Geometry::Of(*host_.chip).SectorCount();
  sectorTexts_.resize(static_cast<std::size_t>(std::max(sectors_, 8)));
  WriteFirstLine();
  ClearFields();
  ResetHiddenCheckBoxes(*this);
  BtnRead->setFocus();
}

void TfrmRead900::WriteFirstLine() {
  HintBar1->Clear();
  std::string line = Msg(S_HintBar_Operation) + "|Read Configuration -> Global CRC -> Sector CRC";
  if (ckbEEP->isChecked()) line += " -> EEPROM";
  HintBar1->AddString(line);
}

void TfrmRead900::ClearFields() {
  for (TAnotherEdit* e : {edCRC, edUCFG1, edUCFG2, edBootVector, edStatusByte, edChipIdentify, edSecret, edSecCRC})
    e->SetText({});
  const bool eeprom = EepromOffered();
  ckbEEP->setEnabled(eeprom);
  edEEPROM->setEnabled(eeprom);
  if (eeprom) {
    edEEPROM->SetText({});
  } else {
    ckbEEP->setChecked(false);
    edEEPROM->SetText(QStringLiteral("None."));
  }
  for (std::size_t i = 0; i < 8 && i < sectorTexts_.size(); ++i) sectorTexts_[i].clear();
  EroTimer.Stop();
}

void TfrmRead900::ckbEEPClick() { WriteFirstLine(); }

void TfrmRead900::UpDown1Click() {
  const int i = UpDown1->value();
  const QString text = i >= 0 && static_cast<std::size_t>(i) < sectorTexts_.size() ? sectorTexts_[static_cast<std::size_t>(i)] : QString();
  edSecCRC->SetText(QStringLiteral("Sector%1 CRC:").arg(i) + text);
}

ErrorCode TfrmRead900::ReadAll(std::vector<std::uint8_t>& config, Lpc900Crc& global, std::vector<std::uint8_t>& eeprom) {
  CBasicComm& comm = *host_.comm;
  auto announce = [&](MsgId id) {
    HintBarAddMessage(*HintBar1, kCategoryStatus, " " + Msg(id));
    host_.app->Pump();
  };
  auto confirm = [&](MsgId id) { HintBarEditMessage(*HintBar1, kCategoryStatus, " " + Msg(id)); };
  // The exit button pressed while the window processed messages: the frames stop here.
  auto cancelled = [&] { return comm.CancelRequested.load(); };
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) return r;
  announce(S_900ReadingConfig);
  if (cancelled()) return ec::UserCancel;
  config.assign(kLpc900ReplyRoom, 0);
  if (ErrorCode r = Lpc900ReadConfig(comm, config)) return r;
  confirm(S_900ReadConfigOK);
  ProgressBar->AddProgress(1);
  announce(S_900ReadingGlbCRC);
  if (cancelled()) return ec::UserCancel;
  std::vector<std::uint8_t> reply(kLpc900ReplyRoom, 0);
  if (ErrorCode r = Lpc900ReadGlobalCRC(comm, reply)) return r;
  std::copy_n(reply.begin(), 4, global.begin());
  confirm(S_900ReadGlbCRCOK);
  ProgressBar->AddProgress(1);
  announce(S_900ReadingSecCRC);
  for (int i = 0; i < sectors_; ++i) {
    if (cancelled()) return ec::UserCancel;
    std::vector<std::uint8_t> sector(kSectorReply, 0);
    if (ErrorCode r = Lpc900ReadSectorCRC(comm, i, sector)) return r;
    ProgressBar->AddProgress(1);
    sectorTexts_[static_cast<std::size_t>(i)] = "  " + Q(CrcText({sector[0], sector[1], sector[2], sector[3]}));
  }
  confirm(S_900ReadSecCRCOK);
  if (EepromOffered() && ckbEEP->isChecked()) {
    announce(S_900ReadingEEPROM);
    eeprom.assign(static_cast<std::size_t>(host_.chip->Zone[2].Size), 0);
    if (ErrorCode r = Lpc900ReadEEPROM(comm, eeprom, ProgressBar)) return r;
    confirm(S_900ReadEEPROMOK);
  }
  return comm.PowerOff(false);
}

void TfrmRead900::BtnReadClick() {
  if (Running()) return;
  if (host_.comm->CheckPinContact()) return;
  const Lpc900Geometry g = Lpc900Geometry::Of(*host_.chip);
  const bool lpc954 = host_.chip->Capabilities.lpc954;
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
  host_.comm->CancelRequested = false;
  host_.app->state->PinCheckState.PinCheckIgnored = false;
  ProgressBar->show();
  BtnRead->setEnabled(false);
  EroTimer.Stop();
  HintBar1->ClearExceptFirst();
  const bool eeprom = EepromOffered() && ckbEEP->isChecked();
  ProgressBar->SetProgress(0);
  ProgressBar->SetMaxValue(sectors_ + 2 + (eeprom ? host_.chip->Zone[2].Size : 0));
  host_.app->host->SetProgrammerState(1);
  ClearFields();
  const auto start = host_.app->clock->NowMs();
  HintBar1->ClearExceptFirst();

  std::vector<std::uint8_t> config, eepromBytes;
  Lpc900Crc global{};
  const ErrorCode r = ReadAll(config, global, eepromBytes);
  if (r) {
    BtnRead->setEnabled(true);
    ShowErrorCode(*host_.app, *host_.comm, *HintBar1, r);
    SoundErrorLater(r);
  } else {
    ShowResults(config, global, eepromBytes);
    ProgressBar->SetProgress(ProgressBar->MaxValue());
    ProgressBar->hide();
    HintBarAddMessage(*HintBar1, kCategorySuccess, ElapsedText(static_cast<std::int64_t>(host_.app->clock->NowMs() - start)));
    if (host_.showConfigInfo) host_.showConfigInfo();
    host_.app->host->SetProgrammerState(0);
    BeepSuccess(*host_.comm, *host_.app->host, ckbSound->isChecked());
    BtnRead->setEnabled(true);
  }
}

void TfrmRead900::ShowResults(const std::vector<std::uint8_t>& config, const Lpc900Crc& global,
                              const std::vector<std::uint8_t>& eeprom) {
  const bool lpc954 = host_.chip->Capabilities.lpc954;
  auto two = [](std::uint8_t b) { return QString::asprintf("%02X", b); };
  edCRC->SetText(Q(CrcText(global)));
  edUCFG1->SetText(two(config[0]));
  edUCFG2->SetText(two(config[1]));
  edBootVector->SetText(two(config[2]));
  edStatusByte->SetText(two(config[3]));
  const std::vector<std::uint8_t> image = ConfigZoneImage(config, sectors_, lpc954);
  if (image.size() > 4) edSecret->SetText(Q(HexBytesText(std::span(image).subspan(4))));
  edChipIdentify->SetText(Q(HexBytesText(std::span(config).subspan(kLpc900IdOffset, 3))));
  UpDown1Click();
  if (!eeprom.empty()) {
    edEEPROM->SetText(Q(HexBytesText(std::span(eeprom).first(std::min<std::size_t>(15, eeprom.size()))) + "..."));
  }
  bool stored = image.empty() || host_.buffer->SetData(3, 0, static_cast<std::uint32_t>(image.size()), image.data(), false);
  if (!eeprom.empty())
    stored = host_.buffer->SetData(2, 0, static_cast<std::uint32_t>(eeprom.size()), eeprom.data(), false) && stored;
  // A locked buffer keeps its bytes; the line says the read went nowhere.
  if (!stored) HintBarAddMessage(*HintBar1, kCategoryStatus, " " + Txt(T_ReadNotStored));
}

}  // namespace fb

#include "moc_frm_read900.cpp"
