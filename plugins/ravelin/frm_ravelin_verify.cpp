/*
 * Lays out the Verify dialog as a table of device value, buffer value and verdict, and fills it at
 * each press. VerifyClick has the host fill one ChipVerifyRecord with both sides, shows them, and
 * takes the verdicts from RavelinRowsAgree. The same row index runs through kRowNames, the three
 * field arrays and the verdicts, so their orders must stay in step.
 */
#include "plugins/ravelin/frm_ravelin_verify.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/controls/ui/hint_bar.h"

namespace fb::ravelin {
namespace {

struct RowNames {
  const char* caption;
  const char* chip;
  const char* buffer;
  const char* result;
};
// Row 0 is the code, rows 1 to 3 the EEPROM parts and row 4 the configuration. The constructor
// reads kRows entries, so a larger kRavelinVerifyRows needs more entries here.
constexpr RowNames kRowNames[5] = {
    {"Code CRC:", "edChipCode", "edBuffCode", "edResultCode"},
    {"EEPROM1 CRC:", "edChipEEPROM1", "edBuffEEPROM1", "edResultEEPROM1"},
    {"EEPROM2 CRC:", "edChipEEPROM2", "edBuffEEPROM2", "edResultEEPROM2"},
    {"EEPROM3 CRC:", "edChipEEPROM3", "edBuffEEPROM3", "edResultEEPROM3"},
    {"Config:", "edChipConfig", "edBuffConfig", "edResultConfig"},
};

// Taking the array by reference fixes its length at five at compile time. Bytes 1 and 15 come out
// as "01 0F".
QString ConfigText(const std::int32_t (&config)[5]) {
  QStringList bytes;
  for (std::int32_t b : config) bytes << ByteText(b);
  return bytes.join(' ');
}

QString Result(bool same) { return same ? "OK" : "ERROR"; }

}  // namespace

TfrmRavelinVerify::TfrmRavelinVerify(ChipVerifyCallback callback, QWidget* parent)
    : TRavelinDialog(parent), callback_(callback) {
  setObjectName("frmRavelinVerify");
  setWindowTitle(tr("Verify"));
  auto* grid = new QGridLayout;
  const char* heads[3] = {"Device", "Buffer", "Result"};
  // Row 0 and column 0 hold the headings and captions, hence c + 1 here and r + 1 below.
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(tr(heads[c]), this), 0, c + 1, Qt::AlignHCenter);
  for (int r = 0; r < kRows; ++r) {
    grid->addWidget(new QLabel(tr(kRowNames[r].caption), this), r + 1, 0);
    chip_[r] = Field(kRowNames[r].chip);
    buffer_[r] = Field(kRowNames[r].buffer);
    result_[r] = Field(kRowNames[r].result);
    result_[r]->setMinimumWidth(60);
    grid->addWidget(chip_[r], r + 1, 1);
    grid->addWidget(buffer_[r], r + 1, 2);
    grid->addWidget(result_[r], r + 1, 3);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  Verify = new QPushButton(tr("Verify"), this);
  Verify->setObjectName("Verify");
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  Finish(grid, Verify);
}

void TfrmRavelinVerify::VerifyClick() {
  ChipVerifyRecord v{};
  // The progress bar and the sound flag belong to the nested device record, so that part is
  // prepared, not v itself.
  PrepareRecord(v.Device);
  const bool hostSaid = RunCallback([&] {
    if (callback_) callback_(&v);
  });
  const ChipReadRecord& chip = v.Device;
  // Pointers to whole arrays keep the length 4 in the type, which CrcText's parameter requires.
  // They point into v, so nothing is copied.
  const std::uint8_t(*chipCrcs[4])[4] = {&chip.CodeCrc, &chip.EepromCrc[0], &chip.EepromCrc[1], &chip.EepromCrc[2]};
  const std::uint8_t(*bufferCrcs[4])[4] = {&v.BufferCodeCrc, &v.BufferEepromCrc[0], &v.BufferEepromCrc[1],
                                            &v.BufferEepromCrc[2]};
  // Only the four CRC rows fit this loop; the configuration in row 4 is a list of integers and is
  // formatted separately below.
  for (int r = 0; r < 4; ++r) {
    chip_[r]->SetText(CrcText(*chipCrcs[r]));
    buffer_[r]->SetText(CrcText(*bufferCrcs[r]));
  }
  chip_[4]->SetText(ConfigText(chip.Config));
  buffer_[4]->SetText(ConfigText(v.BufferConfig));
  // The verdicts are worked out from the record, not from the texts just shown, and they are
  // filled in even when the read failed; the status line then tells of the failure.
  const auto agree = RavelinRowsAgree(v);
  for (int r = 0; r < kRows; ++r) result_[r]->SetText(Result(agree[static_cast<std::size_t>(r)]));
  ShowVerifyResult(*HintBar1, v, hostSaid);
}

}  // namespace fb::ravelin

#include "moc_frm_ravelin_verify.cpp"
