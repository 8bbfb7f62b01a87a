/*
 * Takes a chip through a programming run on the simulated programmer: random data into the buffer,
 * programming, verifying, and a direct look at the chip's cells. FillBuffer chooses between the
 * fuse map, plain zones and the configuration dialogs; Program and Verify choose the dialog that
 * serves the chip. Program also records which zones and configuration items were ticked, and
 * ExpectChipHolds compares just those with the buffer. The random data is drawn from the caller's
 * engine, so a change in the order of draws changes the data that follows.
 */
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/messages.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/tests/gal_layout.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/frm_program_setup.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/frm_result.h"
#include "platform/setform/setform.h"
#include "platform/setform/ui/frm_setform.h"

namespace fb::testing {

std::vector<sim::UnitConfig> MatchingSocket() {
  sim::UnitConfig u;
  u.socketMode = sim::SocketMode::Match;
  return {u};
}

// The 32-bit FNV-1a hash of the name, so a chip gets the same seed, and with it the same data, in
// each run. The cast keeps characters above 0x7F from being sign-extended.
std::uint32_t ChipSeed(const char* chip) {
  std::uint32_t h = 2166136261u;
  for (; *chip; ++chip) h = (h ^ static_cast<std::uint8_t>(*chip)) * 16777619u;
  return h;
}

// --- filling the buffer --------------------------------------------------------------------------

Bytes RandomCells(std::mt19937& random, const tgZoneInfo& z, std::uint32_t count, bool inverted) {
  // With inverted set, an engine in the same state gives the complement of the plain bytes. Two
  // such fills put both a 0 and a 1 into each bit that the mask leaves free.
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(inverted ? ~random() : random());
  // A mask of 0 in the zone's record counts as no restriction.
  const auto mask = static_cast<std::uint16_t>(z.InitMaskValue ? z.InitMaskValue : 0xFFFF);
  if (z.WordMode) {
    // Words lie high byte first: a mask of 0x3FFF limits the even byte to 0x3F and leaves the odd
    // one whole. In byte mode the low half of the mask is the one that applies.
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
      bytes[i] &= static_cast<std::uint8_t>(mask >> 8);
      bytes[i + 1] &= static_cast<std::uint8_t>(mask);
    }
  } else {
    for (auto& b : bytes) b &= static_cast<std::uint8_t>(mask);
  }
  return bytes;
}

// A zone up to kWholeZone is filled completely. A larger one gets a block in each full piece of
// that size and one at its very end; the bytes between keep what the buffer held.
void FillZone(TfrmMain& w, std::mt19937& random, int k, bool inverted) {
  const tgZoneInfo& z = w.pBasicInfo()->Zone[static_cast<std::size_t>(k)];
  THexEditCtrl& hex = HexView(w);
  const std::uint32_t size = hex.GetZoneSizes(k);
  auto fill = [&](std::uint32_t from, std::uint32_t count) {
    Bytes bytes = RandomCells(random, z, count, inverted);
    // This PLD's data zone holds one fuse a byte.
    if (k == 0 && w.pBasicInfo()->Rules.Has(ChipRule::Epm3032a))
      for (auto& b : bytes) b &= 1;
    ASSERT_TRUE(hex.SetData(k, from, count, bytes.data(), clDefault, true)) << "zone " << k;
  };
  if (size <= kWholeZone) return fill(0, size);
  // The random start is rounded down to even, 7 to 6, so that a block does not begin in the middle
  // of a word, where the mask's halves would be swapped. It also leaves room for the block to end
  // inside its piece.
  for (std::uint32_t at = 0; at + kWholeZone <= size; at += kWholeZone)
    fill(at + (random() % (kWholeZone - kZoneBlock)) / 2 * 2, kZoneBlock);
  // Reaches the last addresses, which the loop can miss when the size is no multiple of
  // kWholeZone.
  fill(size - kZoneBlock, kZoneBlock);
}

// The map holds one fuse a byte, 0 or 1, so inverting flips the lowest bit and not the whole byte.
void FillFuseMap(TfrmMain& w, std::mt19937& random, bool inverted) {
  TBinEdit& fuses = *Named<TBinEdit>(w, "BinEdit1");
  Bytes map(static_cast<std::size_t>(fuses.Size()));
  for (auto& f : map) f = static_cast<std::uint8_t>((random() & 1) ^ (inverted ? 1 : 0));
  ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), map.data(), true));
}

namespace {

std::string HexDigits(std::mt19937& random, int digits) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < digits; ++i) text += kDigits[random() % 16];
  return text;
}

// A null result means the control is not restricted and may take a random value. The first entry
// for a control counts.
const Pick* PickFor(const std::vector<Pick>& picks, const QString& control) {
  for (const Pick& p : picks)
    if (control == p.control) return &p;
  return nullptr;
}

// The configuration form, every control set as a person would: a drop-down list to one of its
// named values, a hexadecimal field to a value that fits it, an item's bytes typed; then OK.
void FillSetform(setform::TfrmSetform& f, const setform::CfgForm& form, const std::vector<Pick>& picks,
                 std::mt19937& random) {
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const setform::CfgItem& item = form.items[i];
    // An item has either one edit field for its bytes or separate controls for its fields; the
    // indices in the control names are those of the form's lists.
    if (auto* e = f.findChild<QLineEdit*>(QStringLiteral("edItem%1").arg(i))) {
      QString text;
      if (const Pick* p = PickFor(picks, e->objectName())) {
        text = p->values[random() % p->values.size()];
      } else if (item.length > 8) {
        // Items longer than 8 bytes are typed as bytes with spaces between; shorter ones are one
        // number of two digits a byte, so a length of 2 gives four digits.
        QStringList bytes;
        for (int b = 0; b < item.length; ++b) bytes << QString::fromStdString(HexDigits(random, 2));
        text = bytes.join(' ');
      } else {
        text = QString::fromStdString(HexDigits(random, item.length * 2));
      }
      e->setText(text);
      // setText does not emit editingFinished, so it is emitted by hand, as leaving the field
      // would do.
      emit e->editingFinished();
      continue;
    }
    for (std::size_t k = 0; k < item.fields.size(); ++k) {
      const setform::CfgField& field = item.fields[k];
      const QString name = QStringLiteral("Field%1_%2").arg(i).arg(k);
      if (auto* combo = f.findChild<QComboBox*>("cmb" + name)) {
        // Holds positions in the list, not values, because the combo box is set by its index. The
        // picks are hexadecimal text and are compared with the choices as numbers.
        std::vector<int> allowed;
        const Pick* p = PickFor(picks, combo->objectName());
        for (int at = 0; at < static_cast<int>(field.choices.size()); ++at) {
          const std::uint32_t value = field.choices[static_cast<std::size_t>(at)].value;
          if (!p || std::any_of(p->values.begin(), p->values.end(), [&](const char* v) { return std::strtoul(v, nullptr, 16) == value; }))
            allowed.push_back(at);
        }
        // A pick that matches none of the choices fails here; otherwise the remainder below would
        // divide by zero.
        ASSERT_FALSE(allowed.empty()) << combo->objectName().toStdString();
        combo->setCurrentIndex(allowed[random() % allowed.size()]);
      } else if (auto* e = f.findChild<QLineEdit*>("ed" + name)) {
        const Pick* p = PickFor(picks, e->objectName());
        // A pick is typed as it stands. A random value is cut to the field's mask first: 0xA7 with
        // a mask of 0x0F is typed as "7".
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
  // Visibility and enabling are read after the groups are set, so they reflect those choices. A
  // click toggles the box from its present state, and a box that cannot be clicked draws no random
  // number.
  for (QCheckBox* b : d.findChildren<QCheckBox*>())
    if (b->isVisible() && b->isEnabled() && (random() & 1)) b->click();
  // Two digits make one byte; the field is left alone when it is missing or disabled.
  if (auto* e = d.findChild<QLineEdit*>("edBootVect"); e && e->isEnabled()) e->setText(QString::fromStdString(HexDigits(random, 2)));
  Named<QPushButton>(d, "BtnSetting")->click();
}

}  // namespace

// The LPC900 family is tested first, so its own dialog is used even if the chip has a
// configuration file as well. A chip with neither is left unchanged.
void FillConfiguration(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random) {
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Rules.family == ChipFamily::Lpc900) {
    auto answer = ModalAnswer::For<TfrmLpc900Config>([&](TfrmLpc900Config& d) { FillLpc900Config(d, random); });
    Named<QToolButton>(w, "BtnConfig")->click();
    ASSERT_EQ(answer->answered(), 1);
  } else if (chip.HasConfigFile) {
    // Fetched before the dialog opens, since FillSetform finds the controls by walking this form's
    // items.
    const setform::CfgForm* form = w.Configuration().Words().Setform().Form();
    ASSERT_NE(form, nullptr);
    auto answer = ModalAnswer::For<setform::TfrmSetform>([&](setform::TfrmSetform& f) { FillSetform(f, *form, picks, random); });
    Named<QToolButton>(w, "BtnConfig")->click();
    ASSERT_EQ(answer->answered(), 1);
  }
}

// A chip with a fuse map gets just that map, and its zones are not filled here.
void FillBuffer(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random, bool inverted) {
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) return FillFuseMap(w, random, inverted);
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present || HexView(w).GetZoneSizes(k) == 0) continue;
    // Here zone 3 is set through the configuration dialog, so its bytes come from values the
    // controls accept. The inverted flag has no effect on it.
    if (k == 3 && (chip.Rules.family == ChipFamily::Lpc900 || chip.HasConfigFile)) {
      // A fatal failure inside the call would end just that call; the macro ends this function as
      // well.
      ASSERT_NO_FATAL_FAILURE(FillConfiguration(w, picks, random));
      continue;
    }
    FillZone(w, random, k, inverted);
  }
}

// --- the runs ------------------------------------------------------------------------------------

namespace {

// The part of the closing line that does not depend on the time taken; the runs below judge
// success by it.
std::string SuccessTimeStart() { return CategoryLine(kCategorySuccess, Msg(S_Time)); }

Programmed ProgramMemoryChip(ReadDialogRig& r, const std::vector<const char*>& untick) {
  Programmed p;
  p.ran = r.WithProgramDialog([&](TfrmProgram& d) {
    const ProgramControls ui(d);
    if (!untick.empty()) {
      // The operation list as a person sets it: through the dialog's setup button.
      auto setup = ModalAnswer::For<TfrmProgramSetup>([&](TfrmProgramSetup& s) {
        for (const char* box : untick) Named<QCheckBox>(s, box)->setChecked(false);
        Named<QPushButton>(s, "BtnSet")->click();
      });
      Named<QPushButton>(d, "BtnSetup")->click();
      EXPECT_EQ(setup->answered(), 1);
    }
    // Recorded after the setup dialog, which can change the boxes, and before the run, so that it
    // describes what this run was asked to do.
    if (ui.ckbCode->isChecked()) p.zones.insert(0);
    QCheckBox* boxes[] = {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4};
    for (int i = 0; i < kParameterBoxCount; ++i) {
      QCheckBox* b = boxes[i];
      if (b->isHidden() || !b->isChecked()) continue;
      // The box's tag, hint and caption together tell what it stands for: a configuration item
      // with address and length, or a whole zone.
      const ParameterBoxItem item = DecodeParameterBox(
          {true, b->property("Tag").toUInt(), b->property("Hint").toString().toStdString(), b->text().toStdString()}, i);
      if (item.kind == ParameterBoxItem::Config) {
        p.items.push_back({item.address, item.length, item.Verified()});
      } else if (item.zone > 0) {
        // Zone 0 is entered through the code box above, so a decoded 0 adds nothing.
        p.zones.insert(item.zone);
      }
    }
    ui.BtnProgram->click();
    p.line = LastLine(d);
    p.passed = p.line.starts_with(SuccessTimeStart());
    ui.BtnCancel->click();
  });
  return p;
}

// The code box stands for zones 0 and 1 together. Rejecting the dialog at the end lets the menu
// command return; ran is true if the dialog appeared exactly once.
Programmed ProgramPld(ReadDialogRig& r) {
  Programmed p;
  auto answer = ModalAnswer::For<TfrmProgramPLD>([&](TfrmProgramPLD& d) {
    if (Named<QCheckBox>(d, "ckbCode")->isChecked()) p.zones = {0, 1};
    Named<QPushButton>(d, "BtnProgram")->click();
    p.line = LastLine(*Named<THintBar>(d, "HintBar1"));
    p.passed = p.line.starts_with(SuccessTimeStart());
    d.reject();
  });
  r.main().MenuItem("menuProgram")->trigger();
  p.ran = answer->answered() == 1;
  return p;
}

Verified VerifyByReadDialog(ReadDialogRig& r) {
  Verified v;
  // Closes the result window if one comes up. How often it was answered is not checked, so a run
  // without it is fine too.
  auto report = ModalAnswer::For<TfrmResult>([](TfrmResult& window) { window.close(); });
  v.ran = r.WithReadDialog(kTagVerify, [&](TfrmRead& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    const THintBar& bar = *Named<THintBar>(d, "HintBar1");
    const std::vector<std::string> lines = Lines(bar);
    // Success takes two lines, the verify message and then the time. The size test comes first
    // because with fewer than two lines the index would wrap around.
    v.passed = lines.size() >= 2 && lines[lines.size() - 2] == CategoryLine(kCategoryStatus, " " + Msg(S_VerifyOK)) &&
               lines.back().starts_with(SuccessTimeStart());
    v.where = LastLine(bar);
    Named<QPushButton>(d, "Button2")->click();
  });
  return v;
}

// Unlike the read dialog's verify, this one is judged by the last line alone.
Verified VerifyPld(ReadDialogRig& r) {
  Verified v;
  auto answer = ModalAnswer::For<TfrmReadPLD>([&](TfrmReadPLD& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    v.where = LastLine(*Named<THintBar>(d, "HintBar1"));
    v.passed = v.where.starts_with(SuccessTimeStart());
    d.reject();
  });
  r.main().MenuItem("menuVerify")->trigger();
  v.ran = answer->answered() == 1;
  return v;
}

Verified VerifyLpc900(ReadDialogRig& r) {
  Verified v;
  // The EEPROM box is ticked just for a chip whose zone 2 is present and not empty.
  const bool eeprom = r.main().pBasicInfo()->Zone[2].Present && r.main().pBasicInfo()->Zone[2].Size > 0;
  // Serves both dialog classes below, which share these control names; a dialog without the EEPROM
  // box is accepted.
  auto look = [&](QDialog& d) {
    if (auto* box = d.findChild<QCheckBox*>("ckbEEP")) box->setChecked(eeprom);
    Named<QPushButton>(d, "BtnVerify")->click();
    v.where = LastLine(*Named<THintBar>(d, "HintBar1"));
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
  // The plugin's window is recognised by its object name, not by a class, so a timer looks for it
  // in place of a ModalAnswer.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d || d->objectName() != "frmRavelinVerify" || v.ran) return;
    // Set before the click: if events are handled while the verify runs, the next tick sees it and
    // does not click again.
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
  // An interval of 0 fires whenever the event loop is idle. It starts before Run so that it also
  // ticks in the loop of the dialog that Run opens.
  timer.start(0);
  EXPECT_TRUE(r.main().Operations().Run(OperationCommand::Verify));
  return v;
}

}  // namespace

// For NAND flash the zone's Begin is added, because the buffer starts at the window and the chip's
// memory at 0: with Begin at 0x100000, offset 0 reads cell 0x100000. An absent zone or a range
// past its end gives an empty result, which differs from whatever bytes the caller expects.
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

Bytes ChipConfig(ReadDialogRig& r, const KeptBytes& kept, std::uint32_t from, std::uint32_t count) {
  // Ranges that do not touch the secret part are read from zone 3. With secretAt 16 and
  // secretLength 8, four bytes from 12 end just before it and come from the zone; four from 16 are
  // the secret's first four.
  if (kept.secretLength == 0 || from + count <= kept.secretAt || from >= kept.secretAt + kept.secretLength)
    return ChipZone(r, 3, from, count);
  Bytes out;
  r.unit().UpdateState([&](sim::UnitState& s) {
    const auto& secret = s.socket.secret;
    // A range partly inside the secret part, such as four bytes from 14 in that example, gives an
    // empty result, as does one beyond the bytes the socket holds.
    if (from < kept.secretAt || from + count > kept.secretAt + kept.secretLength || from - kept.secretAt + count > secret.size())
      return;
    out.assign(secret.begin() + (from - kept.secretAt), secret.begin() + (from - kept.secretAt + count));
  });
  return out;
}

// With zones false the zone contents are skipped, while the configuration items are still
// compared.
void ExpectChipHolds(ReadDialogRig& r, const Programmed& p, const KeptBytes& kept, bool zones, const std::string& step) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  const bool fuseMap = chip.Capabilities.fuseMapData;
  const CFuseMap& design = Named<TBinEdit>(r.main(), "BinEdit1")->Map();
  // The buffer's bytes of zone k from `from`, with the bits the chip fixes.
  auto fixed = [&](int k, std::uint32_t from, Bytes wanted) {
    // The listed offsets count from the start of the zone and wanted from `from`, so the
    // difference is the index; entries outside the range are passed over.
    for (const SetBits& b : kept.fixed)
      if (b.zone == k && b.offset >= from && b.offset - from < wanted.size()) {
        std::uint8_t& byte = wanted[b.offset - from];
        byte = static_cast<std::uint8_t>((byte & ~b.bits) | (b.value & b.bits));
      }
    return wanted;
  };
  for (int k : p.zones) {
    if (!zones) break;
    Bytes wanted;
    if (fuseMap) {
      // The buffer holds fuses here, so the bytes expected in the chip's zone are worked out from
      // the fuse map first.
      ASSERT_TRUE(GalChipZone(chip, design, k, wanted)) << step << ": zone " << k;
    } else {
      wanted = fixed(k, 0, r.BufferZone(k));
    }
    // Compared inside EXPECT_TRUE so that a failure names the zone without printing its whole
    // contents.
    EXPECT_TRUE(ChipZone(r, k, 0, static_cast<std::uint32_t>(wanted.size())) == wanted) << step << ": zone " << k;
  }
  const Bytes config = r.BufferZone(3);
  for (const Programmed::Item& item : p.items) {
    // Must be fatal, since the iterators below would otherwise run past the end of the
    // configuration.
    ASSERT_LE(item.address + item.length, config.size()) << step;
    Bytes wanted = fixed(3, item.address, Bytes(config.begin() + item.address, config.begin() + item.address + item.length));
    const Bytes held = ChipConfig(r, kept, item.address, item.length);
    // Bytes in the chip's own range are taken over from what was read, so they cannot fail the
    // comparison. An empty or short read skips this and fails below by its size.
    for (std::uint32_t at = item.address; at < item.address + item.length && held.size() == wanted.size(); ++at)
      if (at >= kept.ownAt && at < kept.ownAt + kept.ownLength) wanted[at - item.address] = held[at - item.address];
    EXPECT_EQ(held, wanted) << step << ": configuration item at " << item.address;
  }
}

// The untick list applies to the memory chip dialog; for a PLD it is ignored.
Programmed Program(ReadDialogRig& r, const std::vector<const char*>& untick) {
  return r.main().pBasicInfo()->Rules.Pld() ? ProgramPld(r) : ProgramMemoryChip(r, untick);
}

Verified Verify(ReadDialogRig& r) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  // The dialog comes from the chip's route; kinds not named here go to the read dialog in its
  // verify mode.
  switch (RouteFor(OperationCommand::Verify, chip).dialog) {
    case OperationDialog::PluginVerify: return VerifyByPlugin(r);
    case OperationDialog::ReadPLD: return VerifyPld(r);
    case OperationDialog::Verify900:
    case OperationDialog::VerifyLPC954: return VerifyLpc900(r);
    default: return VerifyByReadDialog(r);
  }
}

}  // namespace fb::testing
