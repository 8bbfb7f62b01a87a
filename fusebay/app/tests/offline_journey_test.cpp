// Offline projects end to end: made in the main window, stored by Vaultdesk, run by the simulated
// programmer, and the chip compared with the window's buffer.

#include <gtest/gtest.h>

#include "base/text.h"
#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb::testing {
namespace {

std::string Shown(const sim::OfflineRunResult& r) {
  std::string text;
  for (const std::string& line : r.display) {
    std::string utf8;
    text += (GbkToUtf8(line, utf8) ? utf8 : line) + "|";
  }
  return text;
}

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
  EXPECT_NE(r.detail.find("byte 0x42: the chip holds 0x00, the project 0x"), std::string::npos) << r.detail;
  EXPECT_EQ(Shown(r), "正在校验...|校验出错|");
}

}  // namespace
}  // namespace fb::testing
