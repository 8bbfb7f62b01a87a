/*
 * Fills the main window's buffer for the selected chip by driving the same widgets a person would
 * use. FillBuffer picks one of two paths: a fuse map written whole into the fuse editor, or the
 * zones in ascending order, with zone 3 going through a modal dialog where the chip has one. All
 * random values come from the caller's one generator, so seeding it from ChipSeed repeats a run
 * only while the order and number of draws stay the same. The chip must be selected first, since
 * its zone descriptions and rules steer every choice.
 */
#include "fusebay/operations/ui/tests/catalogue_fill.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "platform/setform/setform.h"
#include "platform/setform/ui/frm_setform.h"

namespace fb::testing {
namespace {

// Random bytes for a stretch of a zone, as its cells can hold them (a word zone's words within its
// blank value's bits, high byte first).
std::vector<std::uint8_t> RandomCells(std::mt19937& random, const tgZoneInfo& z, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  // A zero InitMaskValue means no limit. With 0x3FFF, a word's high byte is cut to 0x3F and its
  // low byte keeps all bits; a byte zone uses only the low eight bits of the mask.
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
  THexEditCtrl& hex = HexView(w);
  const std::uint32_t size = hex.GetZoneSizes(k);
  auto fill = [&](std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint8_t> bytes = RandomCells(random, z, count);
    // This PLD's data zone holds one fuse a byte.
    if (k == 0 && w.pBasicInfo()->Rules.Has(ChipRule::Epm3032a))
      for (auto& b : bytes) b &= 1;
    ASSERT_TRUE(hex.SetData(k, from, count, bytes.data(), clDefault, true)) << "zone " << k;
  };
  if (size <= kWhole) return fill(0, size);
  // The offset is rounded down to even so that a block never starts inside a word. The largest is
  // 258046, and 258046 + 4096 = 262142 still lies within the 262144-byte stretch.
  for (std::uint32_t at = 0; at + kWhole <= size; at += kWhole) fill(at + (random() % (kWhole - kBlock)) / 2 * 2, kBlock);
  // Covers the zone's very end, and any remainder shorter than a stretch that the loop leaves out.
  // It may overlap the last random block.
  fill(size - kBlock, kBlock);
}

std::string HexDigits(std::mt19937& random, int digits) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < digits; ++i) text += kDigits[random() % 16];
  return text;
}

// The first pick with the control's name wins; null leaves the control random. A pick whose name
// matches no control has no effect and raises no failure.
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
    // Control names carry the item's index in the form, so the loop must follow form.items. An
    // item without an edItem box is set field by field below.
    if (auto* e = f.findChild<QLineEdit*>(QStringLiteral("edItem%1").arg(i))) {
      QString text;
      if (const Pick* p = PickFor(picks, e->objectName())) {
        text = p->values[random() % p->values.size()];
      } else if (item.length > 8) {
        // Long items are typed as byte pairs separated by spaces, shorter ones as one run of
        // digits: a length of 2 gives four digits.
        QStringList bytes;
        for (int b = 0; b < item.length; ++b) bytes << QString::fromStdString(HexDigits(random, 2));
        text = bytes.join(' ');
      } else {
        text = QString::fromStdString(HexDigits(random, item.length * 2));
      }
      e->setText(text);
      // setText does not emit editingFinished by itself, so it is raised here as if the person had
      // left the field.
      emit e->editingFinished();
      continue;
    }
    for (std::size_t k = 0; k < item.fields.size(); ++k) {
      const setform::CfgField& field = item.fields[k];
      const QString name = QStringLiteral("Field%1_%2").arg(i).arg(k);
      if (auto* combo = f.findChild<QComboBox*>("cmb" + name)) {
        // Holds list positions, not values: with picks 1, 2 and 3, a choice of value 0 is left
        // out. An empty result fails before the modulo below could divide by zero.
        std::vector<int> allowed;
        const Pick* p = PickFor(picks, combo->objectName());
        for (int at = 0; at < static_cast<int>(field.choices.size()); ++at) {
          const std::uint32_t value = field.choices[static_cast<std::size_t>(at)].value;
          if (!p || std::any_of(p->values.begin(), p->values.end(), [&](const char* v) { return std::strtoul(v, nullptr, 16) == value; }))
            allowed.push_back(at);
        }
        ASSERT_FALSE(allowed.empty()) << combo->objectName().toStdString();
        combo->setCurrentIndex(allowed[random() % allowed.size()]);
      } else if (auto* e = f.findChild<QLineEdit*>("ed" + name)) {
        const Pick* p = PickFor(picks, e->objectName());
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
  // Visibility is tested because click() would toggle a hidden box too. The state is read after
  // the group choices above, so whatever they show or enable counts.
  for (QCheckBox* b : d.findChildren<QCheckBox*>())
    if (b->isVisible() && b->isEnabled() && (random() & 1)) b->click();
  if (auto* e = d.findChild<QLineEdit*>("edBootVect"); e && e->isEnabled()) e->setText(QString::fromStdString(HexDigits(random, 2)));
  Named<QPushButton>(d, "BtnSetting")->click();
}

}  // namespace

void FillBuffer(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random) {
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) {
    TBinEdit& fuses = *Named<TBinEdit>(w, "BinEdit1");
    // One byte per fuse, each 0 or 1.
    std::vector<std::uint8_t> map(static_cast<std::size_t>(fuses.Size()));
    for (auto& f : map) f = static_cast<std::uint8_t>(random() & 1);
    ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), map.data(), true));
    return;
  }
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present || HexView(w).GetZoneSizes(k) == 0) continue;
    // Tested before HasConfigFile, so an LPC900 takes its own dialog even if both hold. A zone 3
    // that matches neither case is filled like a data zone.
    if (k == 3 && chip.Rules.family == ChipFamily::Lpc900) {
      // The answer has to be in place before the click that opens the dialog; the count afterwards
      // proves that it appeared exactly once.
      auto answer = ModalAnswer::For<TfrmLpc900Config>([&](TfrmLpc900Config& d) { FillLpc900Config(d, random); });
      Named<QToolButton>(w, "BtnConfig")->click();
      ASSERT_EQ(answer->answered(), 1);
      continue;
    }
    if (k == 3 && chip.HasConfigFile) {
      const setform::CfgForm* form = w.Configuration().Words().Setform().Form();
      ASSERT_NE(form, nullptr);
      auto answer = ModalAnswer::For<setform::TfrmSetform>([&](setform::TfrmSetform& f) { FillSetform(f, *form, picks, random); });
      Named<QToolButton>(w, "BtnConfig")->click();
      ASSERT_EQ(answer->answered(), 1);
      continue;
    }
    FillZone(w, random, k);
  }
}

std::uint32_t ChipSeed(const char* chip) {
  // 32-bit FNV-1a: xor a byte in, then multiply, wrapping modulo 2^32. The result depends only on
  // the name's bytes, and the cast keeps those above 0x7F from being sign-extended.
  std::uint32_t h = 2166136261u;
  for (; *chip; ++chip) h = (h ^ static_cast<std::uint8_t>(*chip)) * 16777619u;
  return h;
}

}  // namespace fb::testing
