// Every chip of the default catalogue on the simulated programmer, as a person runs it through the
// program dialog with its default boxes: random data in every zone the chip has (the configuration
// zone through its configuration form's items, a PLD's fuses through the fuse map), Program, the
// chip's contents equal to the buffer zone by zone (a GAL's fuse rows to the fuse map, by the tests'
// own layout table), Verify passes, and one changed byte of the chip in each zone (a changed fuse
// in each of a GAL's row zones) makes Verify fail naming that zone (and that fuse). A chip that
// cannot be run this way is listed with the reason.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/gal_layout.h"
#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/frm_program_setup.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/frm_result.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "platform/setform/setform.h"
#include "platform/setform/ui/frm_setform.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ChipRowName;
using testing::ModalAnswer;
using testing::Named;
using testing::ReadDialogRig;

// A value a configuration control takes instead of a random one: the control's name and the
// values to choose from, in hexadecimal (a drop-down list's choice values, or a field's text).
struct Pick {
  const char* control;
  std::vector<const char*> values;
};

struct CatalogueChip {
  const char* maker;
  const char* chip;
  // Why the chip is not programmed this way; empty: it is.
  const char* notRun = "";
  // Configuration values the run keeps to, with the reason in the table.
  std::vector<Pick> picks = {};
  // The operation-list boxes unticked before the run, with the reason in the table.
  std::vector<const char*> untick = {};
  // Why Verify cannot compare the chip, and the failure it ends with; empty: it can.
  const char* noVerify = "";
  ErrorCode verifyFails = ec::Ok;
  // Where the configuration zone's bytes that the chip keeps hidden as its secret begin, and how
  // many there are.
  std::uint32_t secretAt = 0, secretLength = 0;
  // Where the configuration zone's byte that picks the secret the chip checks lies (0: every
  // secret is checked); the secrets are 8 bytes each, counted from 1.
  std::uint32_t secretInUse = 0;
  // Configuration bytes the chip keeps as its own: neither written nor compared.
  std::uint32_t ownAt = 0, ownLength = 0;
  // Why the chip's zones are not compared with the buffer's bytes; empty: they are.
  const char* noDump = "";
};

// A locked chip hides its contents from reads: Verify could compare nothing, so the lock stays
// open in these runs.
const std::vector<CatalogueChip>& Catalogue() {
  static const std::vector<CatalogueChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .picks = {{"edItem0", {"FF", "87", "3F"}}}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .picks = {{"edItem0", {"FF", "87", "3F"}}}},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301", .noVerify = "the encoder's words cannot be read back; Verify says so and fails",
       .verifyFails = ec::NotReadBack},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D"},
      // With no secret in use the secrets are not written, and the run says so.
      {.maker = "MAXIM", .chip = "DS2460", .picks = {{"cmbField1_0", {"1", "2", "3"}}}, .secretAt = 8, .secretLength = 24,
       .secretInUse = 0x20},
      {.maker = "MAXIM", .chip = "DS28E01", .secretLength = 8, .ownAt = 16, .ownLength = 8},
      {.maker = "HITACHI", .chip = "HM62256"},
      // Its default run ends with the lock step, and a locked chip answers every read blank: a
      // person who verifies takes the lock off the list.
      {.maker = "NXP", .chip = "P89LV51RD2", .untick = {"ckbProtect"}},
      {.maker = "NXP", .chip = "P89V51RD2"},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .notRun = "a logic chip: it is tested, it holds nothing to program"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      // The form refuses a calibration step above 3.
      {.maker = "FUSEBAY", .chip = "FB8C05", .picks = {{"edField1_0", {"0", "1", "2", "3"}}}},
      {.maker = "LATTICE", .chip = "GAL16V8"},
      {.maker = "LATTICE", .chip = "ATF16LV8C"},
      {.maker = "LATTICE", .chip = "GAL20V8"},
      {.maker = "LATTICE", .chip = "GAL22V10"},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      {.maker = "ALTERA", .chip = "EPM3032A",
       .noDump = "the chip holds the fuse rows its fuse map makes of the data zone, not the zone's bytes; Verify compares "
                 "them"},
  };
  return chips;
}

// --- filling the buffer --------------------------------------------------------------------------

// Zones larger than this get a random block in every stretch of this size and one at their end;
// the rest stays blank.
constexpr std::uint32_t kWhole = 256u << 10, kBlock = 4u << 10;

// Random bytes for a stretch of a zone, as its cells can hold them (a word zone's words within its
// blank value's bits, high byte first).
Bytes RandomCells(std::mt19937& random, const tgZoneInfo& z, std::uint32_t count) {
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const auto mask = static_cast<std::uint16_t>(z.InitMaskValue ? z.InitMaskValue : 0xFFFF);
  if (z.WordMode) {
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
      bytes[i] &= static_cast<std::uint8_t>(mask >> 8);
      bytes[i + 1] &= static_cast<std::uint8_t>(mask);
    }
  } else {
    for (auto& b : bytes) b &= static_cast<std::uint8_t>(mask);
  }
  return bytes;
}

void FillZone(TfrmMain& w, std::mt19937& random, int k) {
  const tgZoneInfo& z = w.pBasicInfo()->Zone[static_cast<std::size_t>(k)];
  THexEditCtrl& hex = testing::HexView(w);
  const std::uint32_t size = hex.GetZoneSizes(k);
  auto fill = [&](std::uint32_t from, std::uint32_t count) {
    Bytes bytes = RandomCells(random, z, count);
    // This PLD's data zone holds one fuse a byte.
    if (k == 0 && w.pBasicInfo()->Rules.Has(ChipRule::Epm3032a))
      for (auto& b : bytes) b &= 1;
    ASSERT_TRUE(hex.SetData(k, from, count, bytes.data(), clDefault, true)) << "zone " << k;
  };
  if (size <= kWhole) return fill(0, size);
  for (std::uint32_t at = 0; at + kWhole <= size; at += kWhole) fill(at + (random() % (kWhole - kBlock)) / 2 * 2, kBlock);
  fill(size - kBlock, kBlock);
}

std::string HexDigits(std::mt19937& random, int digits) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < digits; ++i) text += kDigits[random() % 16];
  return text;
}

const Pick* PickFor(const CatalogueChip& c, const QString& control) {
  for (const Pick& p : c.picks)
    if (control == p.control) return &p;
  return nullptr;
}

// The configuration form, every control set as a person would: a drop-down list to one of its
// named values, a hexadecimal field to a value that fits it, an item's bytes typed; then OK.
void FillSetform(setform::TfrmSetform& f, const setform::CfgForm& form, const CatalogueChip& c, std::mt19937& random) {
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const setform::CfgItem& item = form.items[i];
    if (auto* e = f.findChild<QLineEdit*>(QStringLiteral("edItem%1").arg(i))) {
      QString text;
      if (const Pick* p = PickFor(c, e->objectName())) {
        text = p->values[random() % p->values.size()];
      } else if (item.length > 8) {
        QStringList bytes;
        for (int b = 0; b < item.length; ++b) bytes << QString::fromStdString(HexDigits(random, 2));
        text = bytes.join(' ');
      } else {
        text = QString::fromStdString(HexDigits(random, item.length * 2));
      }
      e->setText(text);
      emit e->editingFinished();
      continue;
    }
    for (std::size_t k = 0; k < item.fields.size(); ++k) {
      const setform::CfgField& field = item.fields[k];
      const QString name = QStringLiteral("Field%1_%2").arg(i).arg(k);
      if (auto* combo = f.findChild<QComboBox*>("cmb" + name)) {
        std::vector<int> allowed;
        const Pick* p = PickFor(c, combo->objectName());
        for (int at = 0; at < static_cast<int>(field.choices.size()); ++at) {
          const std::uint32_t value = field.choices[static_cast<std::size_t>(at)].value;
          if (!p || std::any_of(p->values.begin(), p->values.end(), [&](const char* v) { return std::strtoul(v, nullptr, 16) == value; }))
            allowed.push_back(at);
        }
        ASSERT_FALSE(allowed.empty()) << combo->objectName().toStdString();
        combo->setCurrentIndex(allowed[random() % allowed.size()]);
      } else if (auto* e = f.findChild<QLineEdit*>("ed" + name)) {
        const Pick* p = PickFor(c, e->objectName());
        e->setText(p ? QString(p->values[random() % p->values.size()])
                     : QString::number(random() & field.Mask(), 16).toUpper());
        emit e->editingFinished();
      }
    }
  }
  Named<QPushButton>(f, "BtnOK")->click();
}

// An LPC900 configuration dialog set at random: a choice of every group, every box, a boot vector
// and each section's security flags.
void FillLpc900Config(TfrmLpc900Config& d, std::mt19937& random) {
  for (QButtonGroup* g : d.findChildren<QButtonGroup*>()) {
    const auto buttons = g->buttons();
    buttons[static_cast<int>(random() % static_cast<unsigned>(buttons.size()))]->click();
  }
  for (QCheckBox* b : d.findChildren<QCheckBox*>())
    if (b->isVisible() && b->isEnabled() && (random() & 1)) b->click();
  if (auto* e = d.findChild<QLineEdit*>("edBootVect"); e && e->isEnabled()) e->setText(QString::fromStdString(HexDigits(random, 2)));
  Named<QPushButton>(d, "BtnSetting")->click();
}

// Fills the window's buffer as the person does; false when a step failed.
void FillBuffer(ReadDialogRig& r, const CatalogueChip& c, std::mt19937& random) {
  TfrmMain& w = r.main();
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) {
    TBinEdit& fuses = *Named<TBinEdit>(w, "BinEdit1");
    Bytes map(static_cast<std::size_t>(fuses.Size()));
    for (auto& f : map) f = static_cast<std::uint8_t>(random() & 1);
    ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), map.data(), true));
    return;
  }
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present || testing::HexView(w).GetZoneSizes(k) == 0) continue;
    if (k == 3 && chip.Rules.family == ChipFamily::Lpc900) {
      auto answer = ModalAnswer::For<TfrmLpc900Config>([&](TfrmLpc900Config& d) { FillLpc900Config(d, random); });
      Named<QToolButton>(w, "BtnConfig")->click();
      ASSERT_EQ(answer->answered(), 1);
      continue;
    }
    if (k == 3 && chip.HasConfigFile) {
      const setform::CfgForm* form = w.Configuration().Words().Setform().Form();
      ASSERT_NE(form, nullptr);
      auto answer = ModalAnswer::For<setform::TfrmSetform>([&](setform::TfrmSetform& f) { FillSetform(f, *form, c, random); });
      Named<QToolButton>(w, "BtnConfig")->click();
      ASSERT_EQ(answer->answered(), 1);
      continue;
    }
    FillZone(w, random, k);
  }
}

// --- the runs ------------------------------------------------------------------------------------

// What a program run offered and wrote: the zones whose boxes were ticked, and the zone-3 items.
struct Programmed {
  bool ran = false;
  bool passed = false;
  std::string line;  // the status line's last line
  std::set<int> zones;
  struct Item {
    std::uint32_t address, length;
    bool verified;
  };
  std::vector<Item> items;
};

std::string SuccessTimeStart() { return CategoryLine(kCategorySuccess, Msg(S_Time)); }

Programmed ProgramMemoryChip(ReadDialogRig& r, const CatalogueChip& c) {
  Programmed p;
  p.ran = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    if (!c.untick.empty()) {
      // The operation list as a person sets it: through the dialog's setup button.
      auto setup = ModalAnswer::For<TfrmProgramSetup>([&](TfrmProgramSetup& s) {
        for (const char* box : c.untick) Named<QCheckBox>(s, box)->setChecked(false);
        Named<QPushButton>(s, "BtnSet")->click();
      });
      Named<QPushButton>(d, "BtnSetup")->click();
      EXPECT_EQ(setup->answered(), 1);
    }
    if (ui.ckbCode->isChecked()) p.zones.insert(0);
    QCheckBox* boxes[] = {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4};
    for (int i = 0; i < kParameterBoxCount; ++i) {
      QCheckBox* b = boxes[i];
      if (b->isHidden() || !b->isChecked()) continue;
      const ParameterBoxItem item = DecodeParameterBox(
          {true, b->property("Tag").toUInt(), b->property("Hint").toString().toStdString(), b->text().toStdString()}, i);
      if (item.kind == ParameterBoxItem::Config) {
        p.items.push_back({item.address, item.length, item.Verified()});
      } else if (item.zone > 0) {
        p.zones.insert(item.zone);
      }
    }
    ui.BtnProgram->click();
    p.line = testing::LastLine(d);
    p.passed = p.line.starts_with(SuccessTimeStart());
    ui.BtnCancel->click();
  });
  return p;
}

Programmed ProgramPld(ReadDialogRig& r) {
  Programmed p;
  auto answer = ModalAnswer::For<TfrmProgramPLD>([&](TfrmProgramPLD& d) {
    if (Named<QCheckBox>(d, "ckbCode")->isChecked()) p.zones = {0, 1};
    Named<QPushButton>(d, "BtnProgram")->click();
    p.line = testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    p.passed = p.line.starts_with(SuccessTimeStart());
    d.reject();
  });
  r.main().MenuItem("menuProgram")->trigger();
  p.ran = answer->answered() == 1;
  return p;
}

// The outcome of a verify: passed, or the text that tells where it failed.
struct Verified {
  bool ran = false;
  bool passed = false;
  std::string where;
};

Verified VerifyByReadDialog(ReadDialogRig& r) {
  Verified v;
  auto report = ModalAnswer::For<TfrmResult>([](TfrmResult& window) { window.close(); });
  v.ran = r.WithReadDialog(kTagVerify, [&](TfrmRead& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    const THintBar& bar = *Named<THintBar>(d, "HintBar1");
    const std::vector<std::string> lines = testing::Lines(bar);
    v.passed = lines.size() >= 2 && lines[lines.size() - 2] == CategoryLine(kCategoryStatus, " " + Msg(S_VerifyOK)) &&
               lines.back().starts_with(SuccessTimeStart());
    v.where = testing::LastLine(bar);
    Named<QPushButton>(d, "Button2")->click();
  });
  return v;
}

Verified VerifyPld(ReadDialogRig& r) {
  Verified v;
  auto answer = ModalAnswer::For<TfrmReadPLD>([&](TfrmReadPLD& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    v.where = testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    v.passed = v.where.starts_with(SuccessTimeStart());
    d.reject();
  });
  r.main().MenuItem("menuVerify")->trigger();
  v.ran = answer->answered() == 1;
  return v;
}

Verified VerifyLpc900(ReadDialogRig& r) {
  Verified v;
  const bool eeprom = r.main().pBasicInfo()->Zone[2].Present && r.main().pBasicInfo()->Zone[2].Size > 0;
  auto look = [&](QDialog& d) {
    if (auto* box = d.findChild<QCheckBox*>("ckbEEP")) box->setChecked(eeprom);
    Named<QPushButton>(d, "BtnVerify")->click();
    v.where = testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    v.passed = v.where.starts_with(SuccessTimeStart());
    d.reject();
  };
  std::unique_ptr<ModalAnswer> answer = r.main().pBasicInfo()->Capabilities.lpc954
                                            ? ModalAnswer::For<TfrmVerifyLPC954>([&](TfrmVerifyLPC954& d) { look(d); })
                                            : ModalAnswer::For<TfrmVerify900>([&](TfrmVerify900& d) { look(d); });
  Named<QToolButton>(r.main(), "BtnVerify")->click();
  v.ran = answer->answered() == 1;
  return v;
}

// Ravelin's verify: the rows that differ name the place.
Verified VerifyByPlugin(ReadDialogRig& r) {
  Verified v;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d || d->objectName() != "frmRavelinVerify" || v.ran) return;
    v.ran = true;
    d->findChild<QPushButton*>("Verify")->click();
    const QString status = d->findChild<QWidget*>("HintBar1")->property("strDisplay").toString();
    v.passed = status == "Success";
    QStringList failed;
    for (const char* row : {"edResultCode", "edResultEEPROM1", "edResultEEPROM2", "edResultEEPROM3", "edResultConfig"})
      if (d->findChild<QWidget*>(row)->property("Text").toString() != "OK") failed << row;
    v.where = status.toStdString() + " " + failed.join(", ").toStdString();
    d->close();
  });
  timer.start(0);
  EXPECT_TRUE(r.main().Operations().Run(OperationCommand::Verify));
  return v;
}

Verified Verify(ReadDialogRig& r) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  switch (RouteFor(OperationCommand::Verify, chip).dialog) {
    case OperationDialog::PluginVerify: return VerifyByPlugin(r);
    case OperationDialog::ReadPLD: return VerifyPld(r);
    case OperationDialog::Verify900:
    case OperationDialog::VerifyLPC954: return VerifyLpc900(r);
    default: return VerifyByReadDialog(r);
  }
}

// --- the table test ------------------------------------------------------------------------------

// The chip's bytes of a zone, as far as the buffer's zone goes (a NAND chip's buffer is a window
// of the chip from the zone's begin).
Bytes ChipZone(ReadDialogRig& r, int k, std::uint32_t from, std::uint32_t count) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  const std::uint32_t base = chip.Rules.Has(ChipRule::NandFlash) ? static_cast<std::uint32_t>(chip.Zone[static_cast<std::size_t>(k)].Begin) : 0;
  Bytes out;
  r.unit().UpdateState([&](sim::UnitState& s) {
    const sim::SocketZone& z = s.socket.zones[static_cast<std::size_t>(k)];
    if (!z.present || base + from + count > z.memory.Size()) return;
    out.resize(count);
    z.memory.Read(base + from, out);
  });
  return out;
}

void ChipZoneWrite(ReadDialogRig& r, int k, std::uint32_t at, std::uint8_t value) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  const std::uint32_t base = chip.Rules.Has(ChipRule::NandFlash) ? static_cast<std::uint32_t>(chip.Zone[static_cast<std::size_t>(k)].Begin) : 0;
  r.SocketWrite(k, base + at, {value});
}

// The chip's bytes of a stretch of the configuration zone: its secret's from where the chip keeps
// them hidden.
Bytes ChipConfig(ReadDialogRig& r, const CatalogueChip& c, std::uint32_t from, std::uint32_t count) {
  if (c.secretLength == 0 || from + count <= c.secretAt || from >= c.secretAt + c.secretLength) return ChipZone(r, 3, from, count);
  Bytes out;
  r.unit().UpdateState([&](sim::UnitState& s) {
    const auto& secret = s.socket.secret;
    if (from < c.secretAt || from + count > c.secretAt + c.secretLength || from - c.secretAt + count > secret.size()) return;
    out.assign(secret.begin() + (from - c.secretAt), secret.begin() + (from - c.secretAt + count));
  });
  return out;
}

void ChipConfigWrite(ReadDialogRig& r, const CatalogueChip& c, std::uint32_t at, std::uint8_t value) {
  if (c.secretLength == 0 || at < c.secretAt || at >= c.secretAt + c.secretLength) return ChipZoneWrite(r, 3, at, value);
  r.unit().UpdateState([&](sim::UnitState& s) { s.socket.secret.at(at - c.secretAt) = value; });
}

// A byte the cells can hold that differs from value.
std::uint8_t Changed(const tgZoneInfo& z, std::uint32_t at, std::uint8_t value) {
  const auto mask = static_cast<std::uint16_t>(z.InitMaskValue ? z.InitMaskValue : 0xFFFF);
  const auto bits = static_cast<std::uint8_t>(z.WordMode && at % 2 == 0 ? mask >> 8 : mask);
  const std::uint8_t low = bits & static_cast<std::uint8_t>(-bits);  // its lowest bit
  return static_cast<std::uint8_t>(value ^ (low ? low : 1));
}

// How the zone is named where a verify tells what differs.
std::string ZoneWord(ReadDialogRig& r, int k) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  switch (RouteFor(OperationCommand::Verify, chip).dialog) {
    case OperationDialog::PluginVerify: return k == 0 ? "edResultCode" : k == 3 ? "edResultConfig" : "edResultEEPROM";
    // The sectors' checksums, the EEPROM and the configuration bytes.
    case OperationDialog::Verify900:
    case OperationDialog::VerifyLPC954: return k <= 1 ? "Sector" : k == 2 ? "EEPROM" : "/BV/SB";
    case OperationDialog::ReadPLD: return ZoneName(chip.Zone[static_cast<std::size_t>(k)].Name);
    default: return chip.Zone[static_cast<std::size_t>(k)].Name;
  }
}

// The number stands in the text, not as part of a longer one.
bool NamesNumber(const std::string& text, std::int64_t number) {
  const std::string digits = std::to_string(number);
  for (std::size_t at = text.find(digits); at != std::string::npos; at = text.find(digits, at + 1)) {
    const bool before = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
    const std::size_t end = at + digits.size();
    const bool after = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
    if (!before && !after) return true;
  }
  return false;
}

std::uint32_t Fnv(const char* text) {
  std::uint32_t h = 2166136261u;
  for (; *text; ++text) h = (h ^ static_cast<std::uint8_t>(*text)) * 16777619u;
  return h;
}

class CatalogueRun : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(CatalogueRun, ProgramsVerifiesAndFindsAChangedByteInEveryZone) {
  const CatalogueChip& c = GetParam();
  if (*c.notRun) GTEST_SKIP() << c.notRun;
  ReadDialogRig r({[] {
    sim::UnitConfig u;
    u.socketMode = sim::SocketMode::Match;
    return u;
  }()});
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  const CBasicInfo& chip = *w.pBasicInfo();
  std::mt19937 random(Fnv(c.chip));
  ASSERT_NO_FATAL_FAILURE(FillBuffer(r, c, random));

  const Programmed p = chip.Rules.Pld() ? ProgramPld(r) : ProgramMemoryChip(r, c);
  ASSERT_TRUE(p.ran);
  ASSERT_TRUE(p.passed) << p.line;
  EXPECT_FALSE(p.zones.empty() && p.items.empty()) << "nothing was ticked";
  const bool fuseMap = chip.Capabilities.fuseMapData;
  const CFuseMap& design = Named<TBinEdit>(w, "BinEdit1")->Map();
  for (int k : p.zones) {
    if (*c.noDump) continue;
    // A design of the fuse map reaches the chip as fuse rows, compared by the tests' own layout.
    Bytes wanted;
    if (fuseMap) {
      ASSERT_TRUE(testing::GalChipZone(chip, design, k, wanted)) << "zone " << k;
    } else {
      wanted = r.BufferZone(k);
    }
    EXPECT_TRUE(ChipZone(r, k, 0, static_cast<std::uint32_t>(wanted.size())) == wanted) << "zone " << k;
  }
  const Bytes config = r.BufferZone(3);
  for (const Programmed::Item& item : p.items) {
    ASSERT_LE(item.address + item.length, config.size());
    Bytes wanted(config.begin() + item.address, config.begin() + item.address + item.length);
    const Bytes held = ChipConfig(r, c, item.address, item.length);
    for (std::uint32_t at = item.address; at < item.address + item.length && held.size() == wanted.size(); ++at)
      if (at >= c.ownAt && at < c.ownAt + c.ownLength) wanted[at - item.address] = held[at - item.address];
    EXPECT_EQ(held, wanted) << "configuration item at " << item.address;
  }

  const Verified v = Verify(r);
  ASSERT_TRUE(v.ran);
  if (*c.noVerify) {
    EXPECT_FALSE(v.passed) << c.noVerify;
    EXPECT_NE(v.where.find(ErrorCodeText(w.Context(), c.verifyFails)), std::string::npos) << v.where;
    return;
  }
  ASSERT_TRUE(v.passed) << v.where;

  // One changed byte of the chip per zone: Verify fails and names the zone (and the fuse, where
  // -1 is not given).
  auto expectFound = [&](int k, const std::string& what, std::int64_t fuse = -1) {
    const Verified changed = Verify(r);
    EXPECT_FALSE(changed.passed) << what;
    EXPECT_NE(changed.where.find(ZoneWord(r, k)), std::string::npos) << what << ": " << changed.where;
    if (fuse >= 0) {
      EXPECT_TRUE(NamesNumber(changed.where, fuse)) << what << ": " << changed.where;
    }
  };
  for (int k : p.zones) {
    if (fuseMap) {
      // One fuse of each row zone, as the window's fuse map numbers it.
      const std::vector<std::int64_t> fuses = testing::GalChipFuses(chip, design, k);
      ASSERT_FALSE(fuses.empty()) << "zone " << k;
      std::uint32_t at = static_cast<std::uint32_t>(random() % fuses.size());
      while (fuses[at] < 0) at = (at + 1) % static_cast<std::uint32_t>(fuses.size());
      const std::uint8_t was = ChipZone(r, k, at, 1).at(0);
      ChipZoneWrite(r, k, at, static_cast<std::uint8_t>(was ^ 1));
      expectFound(k, "zone " + std::to_string(k) + " fuse " + std::to_string(fuses[at]), fuses[at]);
      ChipZoneWrite(r, k, at, was);
      continue;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(r.BufferZone(k).size());
    if (size == 0) continue;
    const std::uint32_t at = size - 1 - random() % std::min(size, kBlock);
    const std::uint8_t was = ChipZone(r, k, at, 1).at(0);
    ChipZoneWrite(r, k, at, Changed(chip.Zone[static_cast<std::size_t>(k)], at, was));
    expectFound(k, "zone " + std::to_string(k) + " byte " + std::to_string(at));
    ChipZoneWrite(r, k, at, was);
  }
  for (const Programmed::Item& item : p.items) {
    if (!item.verified) continue;
    std::uint32_t at = item.address + static_cast<std::uint32_t>(random() % item.length);
    // An LPC900's Verify compares its configuration bytes; the sectors' security bytes after them
    // only keep sectors from being read.
    if (chip.Rules.family == ChipFamily::Lpc900) {
      if (item.address >= 4) continue;
      at = item.address + static_cast<std::uint32_t>(random() % std::min(4 - item.address, item.length));
    }
    if (c.ownLength && at >= c.ownAt && at < c.ownAt + c.ownLength) at = c.ownAt + c.ownLength;
    if (c.secretInUse && at >= c.secretAt && at < c.secretAt + c.secretLength)
      at = c.secretAt + (config.at(c.secretInUse) - 1u) * 8u + at % 8u;
    const std::uint8_t was = ChipConfig(r, c, at, 1).at(0);
    ChipConfigWrite(r, c, at, Changed(chip.Zone[3], at, was));
    expectFound(3, "configuration byte " + std::to_string(at));
    ChipConfigWrite(r, c, at, was);
  }
}

void PrintTo(const CatalogueChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueRun, ::testing::ValuesIn(Catalogue()), ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueRunTable, ListsEveryChipOfTheCatalogue) {
  std::set<std::pair<std::string, std::string>> tabled;
  for (const CatalogueChip& c : Catalogue()) tabled.insert({c.maker, c.chip});
  EXPECT_EQ(tabled, testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
