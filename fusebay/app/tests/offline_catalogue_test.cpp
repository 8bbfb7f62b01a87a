// Every chip of the default catalogue on the offline path: its project made in the main window
// with data in every zone and its configuration items, stored by Vaultdesk, every entry of its
// menu run by the simulated programmer, and the chip compared with the window zone by zone after
// every entry that writes it. A chip whose project cannot be made, stored or run is listed with
// what the person is told, and that is a refusal, never a success; the entries after one that
// cannot run are run all the same.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb::testing {
namespace {

// Where a chip's project stops, and what the person sees there.
enum class Stop {
  None,   // made, stored, every entry passes and the chip holds the window's data
  Made,   // the window refuses to make it
  Store,  // Vaultdesk refuses to store it
  Run,    // an entry fails or cannot run on the programmer
};

using Ranges = std::vector<OfflineJourney::ByteRange>;

struct CatalogueChip {
  const char* maker;
  const char* chip;
  Stop stop = Stop::None;
  // What the person is told where it stops (part of the text).
  const char* told = "";
  // The entries that stop (their menu names), for Stop::Run.
  std::vector<std::string> entries = {};
  // Zone 3 as the person sets it through the chip's configuration dialog, which offers only these
  // values; empty: random bytes in the ranges below.
  std::vector<std::uint8_t> config = {};
  // The zone-3 bytes the configuration items set and the chip keeps; none: zone 3 is no memory of
  // the chip (it travels with a command). Without: the whole zone.
  std::optional<Ranges> kept = std::nullopt;
  // The zones an Erase returns to blank; the others keep what they held. Without: every zone.
  std::optional<std::set<int>> erased = std::nullopt;
};

// The LPC900 family's erase clears the code and ISP sectors; the data EEPROM and the
// configuration stay.
const std::set<int> kLpc900Erased{0, 1};

// One configuration as the LPC900 dialogs write it: UCFG1, UCFG2, boot vector, status byte, then
// the three flags of each sector's security byte.
std::vector<std::uint8_t> Lpc900Config(int sectors) {
  std::vector<std::uint8_t> bytes{0x63, 0x00, 0x1F, 0x01};
  for (int s = 0; s < sectors; ++s) bytes.push_back(static_cast<std::uint8_t>((s * 3 + 1) % 8));
  return bytes;
}

const std::vector<CatalogueChip>& Catalogue() {
  static const std::vector<CatalogueChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52"},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44"},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      // Its ID words and configuration word; the device ID is the chip's own.
      {.maker = "MICROCHIP", .chip = "PIC16F628A", .kept = Ranges{{0, 8}, {14, 2}}},
      // Its words are not compared offline: a verify would pass having checked nothing.
      {.maker = "MICROCHIP", .chip = "HCS301", .stop = Stop::Made,
       .told = "无法为芯片 HCS301 制作脱机工程: 写入该芯片的字不能读回"},
      // Each page goes with its spare bytes, which offline steps cannot carry.
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .stop = Stop::Made,
       .told = "无法为芯片 K9F1G08U0D 制作脱机工程: 编程器只有在连接电脑时才能把 NAND 闪存每页的备用区与该页一同写入."},
      // Its catalogue record allows neither medium.
      {.maker = "MAXIM", .chip = "DS2460", .stop = Stop::Made, .told = "the dialog offers no medium"},
      // Every write goes with a code the computer works out from its secret.
      {.maker = "MAXIM", .chip = "DS28E01", .stop = Stop::Made,
       .told = "无法为芯片 DS28E01 制作脱机工程: 该芯片的每次写入都带有电脑根据密钥算出的认证码"},
      // A static RAM keeps nothing once the programmer powers it off.
      {.maker = "HITACHI", .chip = "HM62256", .stop = Stop::Made,
       .told = "无法为芯片 HM62256 制作脱机工程: 静态存储器 (SRAM) 在编程器断电后会丢失写入的内容"},
      // Security level "none": a chip whose reads are disabled cannot be verified.
      {.maker = "NXP", .chip = "P89LV51RD2", .config = {0xFF}},
      // UCFG1, the code security byte and the EEPROM's security bytes.
      {.maker = "NXP", .chip = "P89V51RD2", .kept = Ranges{{0, 5}}},
      {.maker = "NXP", .chip = "LPC2103"},
      // A logic chip holds no data to program.
      {.maker = "NXP", .chip = "74HC00", .stop = Stop::Made,
       .told = "无法为芯片 74HC00 制作脱机工程: 逻辑器件中没有可编程的内容"},
      {.maker = "NXP", .chip = "P89LPC932A1", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC936", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC972", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC952", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC9151", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC9321", .config = Lpc900Config(8), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC9102", .config = Lpc900Config(4), .erased = kLpc900Erased},
      {.maker = "NXP", .chip = "P89LPC954", .config = Lpc900Config(16), .erased = kLpc900Erased},
      // Its option byte, calibration and user ID.
      {.maker = "FUSEBAY", .chip = "FB8C05", .kept = Ranges{{0, 1}, {3, 5}}},
      {.maker = "LATTICE", .chip = "GAL16V8"},
      {.maker = "LATTICE", .chip = "ATF16LV8C"},
      {.maker = "LATTICE", .chip = "GAL20V8", .stop = Stop::Made,
       .told = "无法为芯片 GAL20V8 制作脱机工程: 编程器只有在连接电脑时才能写入该芯片的熔丝."},
      {.maker = "LATTICE", .chip = "GAL22V10"},
      // Zone 3 is the password its protection commands carry.
      {.maker = "INFINEON", .chip = "XC888", .kept = Ranges{}},
      // An OTP sector cannot be erased, and the status bytes are not.
      {.maker = "AMIC", .chip = "A25L016", .erased = std::set<int>{0}},
      {.maker = "ALTERA", .chip = "EPM3032A", .stop = Stop::Made,
       .told = "无法为芯片 EPM3032A 制作脱机工程: 脱机工程只能装载 GAL 类芯片的熔丝图"},
  };
  return chips;
}

// Words of a programmer or window that says it succeeded.
bool SaysSuccess(const std::string& text) {
  for (const char* word : {"成功", "PASS", "OK", "相符", "Successful"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

// Random data in every zone of the window, as the chip can hold it, zone 3 as the table says; a
// fuse-map chip gets a random fuse map.
void FillWindow(TfrmMain& w, const CatalogueChip& c) {
  std::mt19937 random(ChipSeed(c.chip));
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) return FillFuseMap(w, random);
  THexEditCtrl& hex = HexView(w);
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present) continue;
    const std::uint32_t size = hex.GetZoneSizes(k);
    if (size == 0 || size == kNoZone) continue;
    if (k == 3 && !c.config.empty()) {
      ASSERT_EQ(size, c.config.size());
      ASSERT_TRUE(hex.SetData(3, 0, size, c.config.data(), clDefault, true));
    } else if (k == 3 && c.kept) {
      for (const OfflineJourney::ByteRange& r : *c.kept) {
        const Bytes bytes = RandomCells(random, z, r.length);
        ASSERT_TRUE(hex.SetData(3, r.offset, r.length, bytes.data(), clDefault, true));
      }
    } else {
      ASSERT_NO_FATAL_FAILURE(FillZone(w, random, k));
    }
  }
}

// A single entry of the menu, as a Chinese and an English window name it, and the One Touch box
// that does the same to a chip (none: One Touch has none; Encrypt's box is never offered).
struct SingleEntry {
  const char* zh;
  const char* en;
  const char* oneTouchBox = nullptr;
};

// The single entries in the order a person tries them on one chip: the checks of a blank chip,
// program and check it, protect it, then take the protection off and erase it.
const std::vector<SingleEntry>& SingleEntries() {
  static const std::vector<SingleEntry> order = {
      {"检查芯片ID", "Check ID"}, {"查空", "Blank Check"}, {"编程", "Program"},
      {"校验", "Verify"},         {"加密芯片", "Encrypt"},
      {"加保护", "Protect", "ckbProtect"}, {"解保护", "UnProtect", "ckbUnProtect"},
      {"擦除", "Erase"}};
  return order;
}

// The window's One Touch with only one of its operation boxes ticked, run once on the chip in the
// socket; empty, or what went wrong.
std::string OneTouchOnly(OfflineJourney& journey, const char* box) {
  std::string said = "One Touch did not open";
  auto answer = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    auto* ticked = d.findChild<QCheckBox*>(box);
    if (!ticked || ticked->isHidden()) {
      said = std::string("One Touch offers no ") + box;
    } else {
      for (QCheckBox* b : Named<QGroupBox>(d, "gbOperate")->findChildren<QCheckBox*>()) b->setChecked(b == ticked);
      Named<QPushButton>(d, "BtnRun")->click();
      said = journey.Programmer().State().led != kLightFailed ? "" : "One Touch's run failed:";
      const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
      for (std::size_t i = 0; i < lines.Count() && !said.empty(); ++i) said += " " + lines.At(i).text;
    }
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(journey.Window(), "BtnOneTouch")->click();
  return said;
}

class OfflineCatalogue : public ::testing::TestWithParam<CatalogueChip> {};

// Every entry of the chip's project, in the order above, then its run on a new chip. After Protect
// and Unprotect the chip is compared with the one the window's One Touch leaves when it does only
// that to the chip as the entry found it: lock, secret, every zone and what the chip got beside
// them; after Encrypt, the lock is as the entry found it.
void RunEveryEntry(const CatalogueChip& c, bool english) {
  OfflineJourney journey(english);
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  ASSERT_NO_FATAL_FAILURE(FillWindow(w, c));

  const sim::OfflineMedium medium = journey.MediumForChip();
  const std::string name = "整片";
  std::string problem;
  const auto file = journey.MakeProject(name, medium, &problem);
  if (!file) {
    EXPECT_EQ(c.stop, Stop::Made) << problem;
    EXPECT_NE(problem.find(c.told), std::string::npos) << problem;
    EXPECT_FALSE(SaysSuccess(problem)) << problem;
    return;
  }
  ASSERT_NE(c.stop, Stop::Made) << "made a project";
  if (!journey.StoreWithVaultdesk(*file, medium, &problem)) {
    EXPECT_EQ(c.stop, Stop::Store) << problem;
    EXPECT_NE(problem.find(c.told), std::string::npos) << problem;
    EXPECT_FALSE(SaysSuccess(problem)) << problem;
    return;
  }
  ASSERT_NE(c.stop, Stop::Store) << "stored the project";

  // The menu's names, the single entries by their Chinese names.
  std::vector<std::string> menu = journey.EntryNames(name, medium);
  ASSERT_FALSE(menu.empty());
  for (std::string& entry : menu)
    for (const SingleEntry& e : SingleEntries())
      if (english && entry == e.en) entry = e.zh;
  std::set<std::string> stopped;
  // Runs an entry; false when it stopped where the table says it stops.
  auto run = [&](int index) {
    const std::string& entry = menu[static_cast<std::size_t>(index)];
    SCOPED_TRACE(entry);
    const sim::OfflineRunResult r = journey.Run(name, medium, index);
    if (c.stop == Stop::Run && std::find(c.entries.begin(), c.entries.end(), entry) != c.entries.end()) {
      const std::string told = Shown(r) + " " + r.detail;
      EXPECT_NE(r.outcome, sim::OfflineOutcome::Passed) << told;
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_FALSE(SaysSuccess(LastShown(r))) << told;
      stopped.insert(entry);
      return false;
    }
    EXPECT_EQ(r.outcome, sim::OfflineOutcome::Passed)
        << r.detail << " (section " << r.section << " step " << r.step << ") " << Shown(r);
    return r.outcome == sim::OfflineOutcome::Passed;
  };
  const Ranges* kept = c.kept ? &*c.kept : nullptr;
  const bool encryptEntry = std::find(menu.begin() + 1, menu.end(), "加密芯片") != menu.end();
  // The chip after an entry: blank in the zones an Erase clears, else the window's data; zone 3
  // only once the Encrypt entry, where the menu has one, has written its items after Program.
  auto compare = [&](const std::string& entry) {
    if (entry == "检查芯片ID" || entry == "查空" || entry == "校验") return;  // they only read it
    const Ranges none;
    const std::set<int> blank = entry == "擦除" ? c.erased.value_or(std::set<int>{0, 1, 2, 3}) : std::set<int>{};
    EXPECT_EQ(journey.ChipDifference(entry == "编程" && encryptEntry ? &none : kept, blank), "") << "after " << entry;
  };
  std::size_t ran = 1;
  for (const SingleEntry& single : SingleEntries()) {
    const std::string entry = single.zh;
    const auto at = std::find(menu.begin() + 1, menu.end(), entry);
    // Without a program entry the run programs the chip for the checks.
    if (at == menu.end() && entry != "编程") continue;
    const int index = at == menu.end() ? 0 : static_cast<int>(at - menu.begin());
    if (index > 0) ++ran;
    const sim::SocketState before = journey.Chip();
    journey.Programmer().ClearChipWork();
    if (run(index)) {
      compare(entry);
      // Encrypt writes the configuration (compared above), never the lock itself.
      if (entry == "加密芯片") {
        EXPECT_EQ(journey.Chip().protect, before.protect) << "after " << entry;
        EXPECT_EQ(journey.Chip().secret, before.secret) << "after " << entry;
      }
      if (entry == "解保护") {
        EXPECT_FALSE(journey.Chip().protect) << "after " << entry;
      }
      if (single.oneTouchBox) {
        const sim::SocketState project = journey.Chip();
        const ChipWorkSeen projectWork = SeenOf(journey.Programmer().ChipWorkDone());
        journey.InsertChip(before);
        journey.Programmer().ClearChipWork();
        EXPECT_EQ(OneTouchOnly(journey, single.oneTouchBox), "") << "in the place of " << entry;
        const sim::SocketState window = journey.Chip();
        EXPECT_EQ(ChipsDifference({}, {}, window, project, "One Touch's", "the project's"), "") << "after " << entry;
        EXPECT_EQ(WorkDifference(SeenOf(journey.Programmer().ChipWorkDone()), projectWork, "One Touch's chip got",
                                 "the project's"),
                  "")
            << "after " << entry;
        journey.InsertChip(project);
      }
    } else if (entry == "编程") {
      // The chip the later entries expect: the window programs it in the stopped entry's place.
      const Programmed p = Program(journey.Dialogs());
      EXPECT_TRUE(p.passed) << "the window's Program in place of the project's: " << p.line;
    }
  }
  EXPECT_EQ(ran, menu.size()) << "an entry of the menu was not run";
  // A production run meets a new chip.
  journey.InsertFreshChip();
  if (run(0)) {
    EXPECT_EQ(journey.ChipDifference(kept), "") << "after the run";
  }
  EXPECT_EQ(stopped, std::set<std::string>(c.entries.begin(), c.entries.end())) << "the entries that stopped";
}

TEST_P(OfflineCatalogue, EveryEntryRunsOrTheProjectIsRefused) { RunEveryEntry(GetParam(), false); }

// One chip's whole menu with the window, and so the project, in English.
TEST(OfflineCatalogueInEnglish, EveryEntryRunsOrTheProjectIsRefused) {
  for (const CatalogueChip& c : Catalogue())
    if (std::string(c.chip) == "AT89S52") RunEveryEntry(c, true);
}

void PrintTo(const CatalogueChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, OfflineCatalogue, ::testing::ValuesIn(Catalogue()), ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(OfflineCatalogueTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(TabledChips(Catalogue()), DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb::testing
