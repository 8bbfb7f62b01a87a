/*
 * Saves a chip's design through the main window and checks what the buffer holds after a load.
 * Contents takes a snapshot of the zones and the fuse map; Restore writes one back, and Expected
 * combines one taken at the save with one taken before the load. ExpectHolds then compares that
 * prediction with a new snapshot, and FirstDifference words the first mismatch. The dialog helpers
 * set up their answer before they trigger the menu command, because the command runs the dialog.
 */
#include "fusebay/operations/ui/tests/catalogue_chip_files.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_setting.h"

namespace fb::testing {

// The bytes are copied out of the editors, so a snapshot stays as it was when the window changes
// later.
Held Contents(TfrmMain& w) {
  Held h;
  for (int k = 0; k < kZoneCount; ++k) {
    const auto span = HexView(w).Buffer().ZoneBytes(k);
    h.zones[static_cast<std::size_t>(k)].assign(span.begin(), span.end());
  }
  TBinEdit& map = *Named<TBinEdit>(w, "BinEdit1");
  h.fuses.resize(static_cast<std::size_t>(map.Size()));
  EXPECT_TRUE(map.GetBinData(0, map.Size(), h.fuses.data()));
  return h;
}

// The first write that is refused ends the function, leaving the later zones and the fuse map as
// they are.
void Restore(TfrmMain& w, const Held& h) {
  for (int k = 0; k < kZoneCount; ++k) {
    const Bytes& bytes = h.zones[static_cast<std::size_t>(k)];
    if (bytes.empty()) continue;
    ASSERT_TRUE(HexView(w).SetData(k, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), clDefault, true));
  }
  TBinEdit& map = *Named<TBinEdit>(w, "BinEdit1");
  ASSERT_TRUE(map.SetBinData(0, static_cast<std::int64_t>(h.fuses.size()), h.fuses.data(), true));
}

void SetBitsIn(TfrmMain& w, const std::vector<SetBits>& bits) {
  for (const SetBits& b : bits) {
    // The buffer is read afresh for each entry, so two entries for the same byte add up instead of
    // the second undoing the first. An offset outside the zone throws.
    const std::uint8_t was = Contents(w).zones[static_cast<std::size_t>(b.zone)].at(b.offset);
    // Bits outside the mask keep their value: 0xA5 with bits 0x01 and value 0x00 becomes 0xA4.
    const auto value = static_cast<std::uint8_t>((was & ~b.bits) | (b.value & b.bits));
    ASSERT_TRUE(HexView(w).SetData(b.zone, b.offset, 1, &value, clDefault, true));
  }
}

// Sizes are compared before bytes, and values are given in decimal: {1, 2, 3} and {1, 9, 3} give
// "at 1: 2 then 9".
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  if (a == b) return "";
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " then " + std::to_string(b[i]);
  return "";
}

Held Expected(const std::vector<RuleBits>& rules, const Held& saved, const Held& before, const std::set<int>& read,
              bool design) {
  Held e = before;
  for (int k : read) e.zones[static_cast<std::size_t>(k)] = saved.zones[static_cast<std::size_t>(k)];
  if (design) e.fuses = saved.fuses;
  // The rules come after the zones are copied, so they win over them, and they may change a zone
  // that was not read. With kOtpLock, reading zone 1 alone turns a status byte of 0x02 into 0x03
  // if the saved one had bit 0 set. The source bits come from the saved snapshot, so the order of
  // the rules does not matter for them.
  for (const RuleBits& r : rules) {
    if (!read.contains(r.via)) continue;
    std::uint8_t& b = e.zones[static_cast<std::size_t>(r.zone)].at(r.offset);
    b = static_cast<std::uint8_t>((b & ~r.bits) | (saved.zones[static_cast<std::size_t>(r.from)].at(r.fromOffset) & r.bits));
  }
  return e;
}

// The checks are not fatal, so one call reports every zone that differs. In the message the
// expected value stands before the one held.
void ExpectHolds(TfrmMain& w, const Held& expected, const std::string& step) {
  const Held now = Contents(w);
  EXPECT_EQ("", FirstDifference(expected.fuses, now.fuses)) << step << ": fuse map";
  for (int k = 0; k < kZoneCount; ++k)
    EXPECT_EQ("", FirstDifference(expected.zones[static_cast<std::size_t>(k)], now.zones[static_cast<std::size_t>(k)]))
        << step << ": zone " << k;
}

std::set<int> HeldZones(const SavedType& type) {
  std::set<int> held;
  for (int k = 0; k < kZoneCount; ++k)
    if (std::find(type.notHeld.begin(), type.notHeld.end(), k) == type.notHeld.end()) held.insert(k);
  return held;
}

namespace {

// The save dialog's types (without all files), by their patterns.
std::vector<std::string> OfferedTypes(const QStringList& filters) {
  std::vector<std::string> types;
  for (const QString& f : filters) {
    const int star = f.indexOf("(*.");
    // In "Hex (*.hex)" star is 4 and the closing bracket is at 10, so four characters from
    // position 6 give ".hex". A space ends the pattern too, so a filter with several patterns
    // counts by its first.
    const QString ext = f.mid(star + 2, f.indexOf(QRegularExpression("[ )]"), star + 3) - star - 2);
    if (star >= 0 && ext != ".*") types.push_back(ext.toStdString());
  }
  return types;
}

}  // namespace

SaveSeen SaveThroughTheWindow(MainWindowRig& rig, const SavedType& type, const std::filesystem::path& file) {
  SaveSeen seen;
  // Emptied so that what is returned as said belongs to this save.
  rig.prompt.asked.clear();
  auto save = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
    seen.offered = OfferedTypes(d.nameFilters());
    for (const QString& f : d.nameFilters())
      if (f.contains(QString("*") + type.extension)) d.selectNameFilter(f);
    d.selectFile(QString::fromStdString(file.string()));
    // QFileDialog declares accept as protected; through the QDialog base it can be called, and the
    // file dialog's own override still runs.
    static_cast<QDialog&>(d).accept();
  });
  rig.main().MenuItem("menuSaveFile")->trigger();
  EXPECT_EQ(1, save->answered());
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  for (const auto& a : rig.prompt.asked) seen.said.push_back(a.text);
  return seen;
}

void SelectAgain(TfrmMain& w, const char* maker, const char* chip) {
  ModalWatch notices;
  // If the selection fails the function returns here and the request keeps its former chip.
  ASSERT_EQ(w.SelectChip(maker, chip), 1);
  // As the chip browser leaves it: the chip a tool that borrows the record asks for again.
  w.State().ChipRequest.Manufactory = maker;
  w.State().ChipRequest.ChipName = chip;
}

void ChooseNandWindow(TfrmMain& w) {
  // The chip as the browser chose it: the command selects it again with the window.
  w.State().ChipRequest.Manufactory = w.pBasicInfo()->Maker;
  w.State().ChipRequest.ChipName = w.pBasicInfo()->ChipName;
  auto range = ModalAnswer::For<TfrmNandBgnEnd>([](TfrmNandBgnEnd& d) {
    // The field takes hexadecimal: 0x100000 plus the 2 MiB chosen below ends at 0x2FFFFF, the
    // window in kNandWindow.
    Named<QLineEdit>(d, "edBgn")->setText("00100000");
    Named<QComboBox>(d, "cmbSizes")->setCurrentIndex(1);  // 2M Bytes
    Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuSetNandBuff")->trigger();
  ASSERT_EQ(1, range->answered());
}

void ExpectNandImage(TfrmMain& w, const std::filesystem::path& file) {
  const Held h = Contents(w);
  EXPECT_EQ(HexView(w).GetZoneBgnAdr(0), kNandWindow.BgnAdr) << "the view's first address";
  // EndAdr is the last address inside the window, hence the 1: 0x200000 bytes in the main zone.
  ASSERT_EQ(h.zones[0].size(), kNandWindow.EndAdr - kNandWindow.BgnAdr + 1);
  std::ifstream in(file, std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  // Must be fatal: in a shorter file the iterator to the spare area would lie past the end.
  ASSERT_EQ(bytes.size(), h.zones[0].size() + h.zones[1].size()) << file;
  const auto spare = bytes.begin() + static_cast<std::ptrdiff_t>(h.zones[0].size());
  EXPECT_EQ("", FirstDifference(Bytes(bytes.begin(), spare), h.zones[0])) << "the main window from file offset 0";
  EXPECT_EQ("", FirstDifference(Bytes(spare, bytes.end()), h.zones[1])) << "the spare area after it";
}

}  // namespace fb::testing
