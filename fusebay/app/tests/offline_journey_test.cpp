// Offline projects end to end: made in the main window, stored by Vaultdesk, run by the simulated
// programmer, and the chip compared with the window's buffer.

#include <gtest/gtest.h>

#include "base/text.h"
#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb::testing {
namespace {

// A serial EEPROM: the chip ends holding the buffer; a chip that differs afterwards fails the
// project's verify entry, which names the byte and stops there.
TEST(OfflineJourney, SerialEepromThroughTheWindowVaultdeskAndTheProgrammer) {
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  THexEditCtrl& hex = HexView(w);
  std::vector<std::uint8_t> data(hex.GetZoneSizes(0));
  ASSERT_EQ(data.size(), 256u);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 11 + 3);
  ASSERT_TRUE(hex.SetData(0, 0, static_cast<std::uint32_t>(data.size()), data.data(), clDefault, true));
  ASSERT_NE(journey.ChipDifference(), "") << "the socket's chip is blank before the run";

  for (sim::OfflineMedium medium : {sim::OfflineMedium::Flash, sim::OfflineMedium::Cf}) {
    const std::string name = medium == sim::OfflineMedium::Flash ? "存储器" : "Card copy";
    SCOPED_TRACE(name);
    journey.Programmer().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Erase(); });
    const sim::OfflineRunResult r = journey.MakeStoreAndRun(name, medium);
    ASSERT_EQ(r.outcome, sim::OfflineOutcome::Passed) << r.detail << " " << Shown(r);
    EXPECT_EQ(journey.ChipDifference(), "");
  }

  journey.Programmer().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0x42, 0x00); });
  const int verify = journey.EntryNamed("存储器", sim::OfflineMedium::Flash, "校验");
  ASSERT_GT(verify, 0);
  const sim::OfflineRunResult r = journey.Run("存储器", sim::OfflineMedium::Flash, verify);
  EXPECT_EQ(r.outcome, sim::OfflineOutcome::Failed);
  EXPECT_NE(r.detail.find("校验未通过,代码区(字节 0x00000042: 0x00/ 0x"), std::string::npos) << r.detail;
  EXPECT_EQ(Shown(r), "正在校验...|校验出错|");
}

// Chips with more than a data zone: the lock bits, the LPC900 configuration bytes and sector
// security, and a GAL's fuse map travel with the project, and the chip ends holding all of it.
// A chip changed afterwards fails the project's verify entry.
TEST(OfflineJourney, ConfigurationBytesAndFuseMapsReachTheChip) {
  struct Case {
    const char *maker, *chip;
    std::vector<std::uint8_t> config;  // zone 3 of the buffer; empty: the chip's fuse map instead
    bool blankEntry;                   // the chip's operations include a blank check
  } cases[] = {
      {"ATMEL", "AT89S52", {0xFC}, true},
      // UCFG1, UCFG2, boot vector, status byte; then one security byte per sector (three flags).
      {"NXP", "P89LPC932A1", {0x63, 0x00, 0x1F, 0x01, 0x01, 0x02, 0x04, 0x07, 0x00, 0x03, 0x05, 0x06}, false},
      {"LATTICE", "GAL16V8", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    OfflineJourney journey;
    TfrmMain& w = journey.Window();
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
    const CBasicInfo& chip = *w.pBasicInfo();
    if (c.config.empty()) {
      TBinEdit& fuses = *Named<TBinEdit>(w, "BinEdit1");
      std::vector<std::uint8_t> map(static_cast<std::size_t>(fuses.Size()));
      for (std::size_t i = 0; i < map.size(); ++i) map[i] = (i * 7) % 5 == 0 ? 0 : 1;
      ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), map.data(), true));
    } else {
      THexEditCtrl& hex = HexView(w);
      for (int k = 0; k < 3; ++k) {
        if (!chip.Zone[static_cast<std::size_t>(k)].Present) continue;
        std::vector<std::uint8_t> data(hex.GetZoneSizes(k));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 7 * k + 1);
        ASSERT_TRUE(hex.SetData(k, 0, static_cast<std::uint32_t>(data.size()), data.data(), clDefault, true));
      }
      ASSERT_EQ(hex.GetZoneSizes(3), c.config.size());
      ASSERT_TRUE(hex.SetData(3, 0, static_cast<std::uint32_t>(c.config.size()), c.config.data(), clDefault, true));
    }

    std::string problem;
    const auto file = journey.MakeProject("整片", sim::OfflineMedium::Flash, &problem);
    ASSERT_TRUE(file && journey.StoreWithVaultdesk(*file, sim::OfflineMedium::Flash, &problem)) << problem;
    // The socket's chip is blank: the blank-check entry passes, then the run programs it.
    const int blank = journey.EntryNamed("整片", sim::OfflineMedium::Flash, "查空");
    ASSERT_EQ(blank > 0, c.blankEntry);
    for (int entry : {blank, 0}) {
      if (entry < 0) continue;
      const sim::OfflineRunResult r = journey.Run("整片", sim::OfflineMedium::Flash, entry);
      ASSERT_EQ(r.outcome, sim::OfflineOutcome::Passed)
          << "entry " << entry << ": " << r.detail << " (section " << r.section << " step " << r.step << ") " << Shown(r);
    }
    EXPECT_EQ(journey.ChipDifference(), "");

    journey.Programmer().UpdateState([](sim::UnitState& s) {
      sim::SparseMemory& code = s.socket.zones[0].memory;
      code.Set(0x21, static_cast<std::uint8_t>(code.Get(0x21) ^ 0x01));
    });
    const int verify = journey.EntryNamed("整片", sim::OfflineMedium::Flash, "校验");
    ASSERT_GT(verify, 0);
    EXPECT_EQ(journey.Run("整片", sim::OfflineMedium::Flash, verify).outcome, sim::OfflineOutcome::Failed);
  }
}

}  // namespace
}  // namespace fb::testing
