// Every chip of the default catalogue on the offline path: its project made in the main window
// with data in every zone and its configuration items, stored by Vaultdesk, every entry of its
// menu run by the simulated programmer, and the chip compared with the window zone by zone. A
// chip whose project cannot be made, stored or run is listed with what the person is told, and
// that is a refusal, never a success.

#include <gtest/gtest.h>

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
  // The entry that stops (its menu name), for Stop::Run.
  const char* entry = "";
  // Zone 3 as the person sets it through the chip's configuration dialog, which offers only these
  // values; empty: random bytes in the ranges below.
  std::vector<std::uint8_t> config = {};
  // The zone-3 bytes the configuration items set and the chip keeps; none: zone 3 is no memory of
  // the chip (it travels with a command). Without: the whole zone.
  std::optional<Ranges> kept = std::nullopt;
};

// The simulated FLASH holds 4 MB; a project larger than this goes on the CF card.
constexpr std::uint64_t kFlashRoom = 3u << 20;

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
      // Its blocks go with a code made from its secret; the simulated programmer does not model
      // the project's write frames for them.
      {.maker = "MAXIM", .chip = "DS28E01", .stop = Stop::Run,
       .told = "正在编程...| section 2, step 2: the simulated programmer does not model frame 0x00", .entry = "量产"},
      {.maker = "HITACHI", .chip = "HM62256"},
      // Security level "none": a chip whose reads are disabled cannot be verified.
      {.maker = "NXP", .chip = "P89LV51RD2", .config = {0xFF}},
      // It is verified by CRC frames the simulated programmer does not model.
      {.maker = "NXP", .chip = "P89V51RD2", .stop = Stop::Run,
       .told = "正在校验...| section 1, step 2: the simulated programmer does not model a CRC verify", .entry = "校验"},
      {.maker = "NXP", .chip = "LPC2103"},
      // A logic chip holds no data to program.
      {.maker = "NXP", .chip = "74HC00", .stop = Stop::Made,
       .told = "无法为芯片 74HC00 制作脱机工程: 逻辑器件中没有可编程的内容"},
      {.maker = "NXP", .chip = "P89LPC932A1", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC936", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC972", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC952", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC9151", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC9321", .config = Lpc900Config(8)},
      {.maker = "NXP", .chip = "P89LPC9102", .config = Lpc900Config(4)},
      {.maker = "NXP", .chip = "P89LPC954", .config = Lpc900Config(16)},
      // Its option byte, calibration and user ID.
      {.maker = "FUSEBAY", .chip = "FB8C05", .kept = Ranges{{0, 1}, {3, 5}}},
      {.maker = "LATTICE", .chip = "GAL16V8"},
      {.maker = "LATTICE", .chip = "ATF16LV8C"},
      {.maker = "LATTICE", .chip = "GAL20V8", .stop = Stop::Made,
       .told = "无法为芯片 GAL20V8 制作脱机工程: 编程器只有在连接电脑时才能写入该芯片的熔丝."},
      {.maker = "LATTICE", .chip = "GAL22V10"},
      // Zone 3 is the password its protection commands carry.
      {.maker = "INFINEON", .chip = "XC888", .kept = Ranges{}},
      {.maker = "AMIC", .chip = "A25L016"},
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

// Random data in every zone of the window, as the chip can hold it (a word zone's words within its
// blank value's bits); zones larger than 256 KiB get a random 4 KiB block in every 256 KiB and at
// their end, the rest staying blank. A fuse-map chip gets a random fuse map.
void FillWindow(TfrmMain& w, const CatalogueChip& c) {
  std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(c.chip)));
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) {
    TBinEdit& fuses = *Named<TBinEdit>(w, "BinEdit1");
    std::vector<std::uint8_t> map(static_cast<std::size_t>(fuses.Size()));
    for (auto& f : map) f = static_cast<std::uint8_t>(random() & 1);
    ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), map.data(), true));
    return;
  }
  THexEditCtrl& hex = HexView(w);
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present) continue;
    const std::uint32_t size = hex.GetZoneSizes(k);
    if (size == 0 || size == kNoZone) continue;
    const auto mask = static_cast<std::uint16_t>(z.InitMaskValue ? z.InitMaskValue : 0xFFFF);
    auto fill = [&](std::uint32_t from, std::uint32_t count) {
      std::vector<std::uint8_t> bytes(count);
      for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(random());
      if (z.WordMode)  // high byte first
        for (std::uint32_t i = 0; i + 1 < count; i += 2) bytes[i] &= static_cast<std::uint8_t>(mask >> 8);
      ASSERT_TRUE(hex.SetData(k, from, count, bytes.data(), clDefault, true)) << "zone " << k;
    };
    if (k == 3 && !c.config.empty()) {
      ASSERT_EQ(size, c.config.size());
      ASSERT_TRUE(hex.SetData(3, 0, size, c.config.data(), clDefault, true));
      continue;
    }
    if (k == 3 && c.kept) {
      for (const OfflineJourney::ByteRange& r : *c.kept) fill(r.offset, r.length);
      continue;
    }
    constexpr std::uint32_t kWhole = 256u << 10, kBlock = 4u << 10;
    if (size <= kWhole) {
      fill(0, size);
      continue;
    }
    for (std::uint32_t at = 0; at + kWhole <= size; at += kWhole) fill(at + (random() % (kWhole - kBlock)) / 2 * 2, kBlock);
    fill(size - kBlock, kBlock);
  }
}

std::uint64_t DataBytes(const CBasicInfo& chip) {
  std::uint64_t n = 0;
  for (const tgZoneInfo& z : chip.Zone) n += z.Present ? static_cast<std::uint64_t>(std::max(z.Size, 0)) : 0;
  return n;
}

// The single entries in the order a person tries them on one chip: the checks of a blank chip,
// program and check it, protect it, then take the protection off and erase it. The menu's names,
// as a Chinese window writes them.
const std::vector<std::string>& SingleEntries() {
  static const std::vector<std::string> order = {"检查芯片ID", "查空", "编程", "校验", "加密芯片", "加保护",
                                                 "解保护", "擦除"};
  return order;
}

class OfflineCatalogue : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(OfflineCatalogue, EveryEntryRunsOrTheProjectIsRefused) {
  const CatalogueChip& c = GetParam();
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  const CBasicInfo& chip = *w.pBasicInfo();
  ASSERT_NO_FATAL_FAILURE(FillWindow(w, c));

  const auto medium =
      DataBytes(chip) > kFlashRoom || chip.NoInnerFlashTarget ? sim::OfflineMedium::Cf : sim::OfflineMedium::Flash;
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

  const std::vector<std::string> menu = journey.EntryNames(name, medium);
  ASSERT_FALSE(menu.empty());
  // Runs an entry; false when it stopped where the table says it stops.
  auto run = [&](int index) {
    const std::string& entry = menu[static_cast<std::size_t>(index)];
    SCOPED_TRACE(entry);
    const sim::OfflineRunResult r = journey.Run(name, medium, index);
    if (c.stop == Stop::Run && entry == c.entry) {
      const std::string told = Shown(r) + " " + r.detail;
      EXPECT_NE(r.outcome, sim::OfflineOutcome::Passed) << told;
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_FALSE(SaysSuccess(LastShown(r))) << told;
      return false;
    }
    EXPECT_EQ(r.outcome, sim::OfflineOutcome::Passed)
        << r.detail << " (section " << r.section << " step " << r.step << ") " << Shown(r);
    return r.outcome == sim::OfflineOutcome::Passed;
  };
  const Ranges* kept = c.kept ? &*c.kept : nullptr;
  std::size_t ran = 1;
  for (const std::string& entry : SingleEntries()) {
    const auto at = std::find(menu.begin() + 1, menu.end(), entry);
    if (at != menu.end()) {
      ++ran;
      if (!run(static_cast<int>(at - menu.begin()))) return;
    } else if (entry == "编程") {
      // Without a program entry the run programs the chip for the checks.
      if (!run(0)) return;
      EXPECT_EQ(journey.ChipDifference(kept), "") << "after the run";
    }
  }
  EXPECT_EQ(ran, menu.size()) << "an entry of the menu was not run";
  // A production run meets a new chip.
  journey.InsertFreshChip();
  if (!run(0)) return;
  EXPECT_EQ(c.stop, Stop::None) << "every entry passed";
  EXPECT_EQ(journey.ChipDifference(kept), "") << "after the run";
}

void PrintTo(const CatalogueChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, OfflineCatalogue, ::testing::ValuesIn(Catalogue()), ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(OfflineCatalogueTable, ListsEveryChipOfTheCatalogue) {
  std::set<std::pair<std::string, std::string>> tabled;
  for (const CatalogueChip& c : Catalogue()) tabled.insert({c.maker, c.chip});
  EXPECT_EQ(tabled, DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb::testing
