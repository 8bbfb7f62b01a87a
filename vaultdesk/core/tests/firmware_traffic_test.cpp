// What Vaultdesk says to the programmer: every command and vendor request of a whole session on
// each medium is a frame the programmer's firmware knows, or one of the Wirebus layer's table of
// undocumented frames (platform/wirebus/README.md), stated here again as the oracle.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/testing/sim_units.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

// The kind of a command packet, or "" for one the firmware does not know.
std::string KindOf(const sim::Packet& p) {
  const int code = p[2], params = p[6] | p[7] << 8, pipe = p[4], sub = p[8];
  const bool data = p[3] == 1;
  struct Form {
    int code;
    bool data;
    int pipeOrSub;
    int params;
    const char* kind;
  } forms[] = {
      // The firmware's own: resync, status light, model name, storage-card state, programmer flash.
      {0x20, false, 0, 0, "resync"},
      {0x21, false, 0x01, 2, "light"},
      {0x27, false, 0x04, 1, "model name"},
      {0x2B, false, 0x01, 1, "card state"},
      {0x2C, false, 0x02, 5, "flash erase"},
      {0x2C, true, 1, 8, "flash read"},
      {0x2C, true, 3, 8, "flash write"},
      // The table of undocumented frames.
      {0x27, false, 0x06, 1, "unit text"},
      {0x2C, false, 0x03, 1, "flash id"},
      {0x2B, false, 0x02, 1, "card identify"},
      {0x2B, true, 1, 8, "card read"},
      {0x2B, true, 3, 8, "card write"},
  };
  for (const Form& f : forms)
    if (code == f.code && data == f.data && params == f.params && (data ? pipe : params ? sub : 0) == f.pipeOrSub)
      return f.kind;
  return "";
}

TEST(VaultTraffic, EveryCommandIsTheFirmwaresOrOfTheOneTable) {
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    SCOPED_TRACE(m == Medium::Cf ? "CF" : "FLASH");
    VirtualClock clock;
    auto sim = std::make_shared<sim::Simulator>(
        clock, std::vector<sim::UnitConfig>{testing::VaultUnit("Briskcut 3300U", "U-1")});
    sim->RecordTraffic();
    testing::RecordingFeedback feedback;
    VaultCore core(wirebus::SimLinkFactory(sim), clock, feedback);

    // List (formats after the question), store three, read one back, delete (with its collate),
    // collate, format, show the programmer.
    ASSERT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(core.ListMedia(rows));
    ASSERT_TRUE(core.ReadDirectory(m));
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(core.AddProject(testing::SampleImage("P" + std::to_string(i), 20000 + 30000 * i, i + 1)));
    std::vector<std::uint8_t> image;
    std::uint16_t quantity = 0;
    ASSERT_TRUE(core.ReadProject(1, image, quantity));
    ASSERT_TRUE(core.DeleteSelectedProjects({0}));
    ASSERT_EQ(core.Files().size(), 2u);
    ASSERT_TRUE(core.CollateSelectedMedium(m));
    ASSERT_TRUE(core.FormatSelectedMedium(m));
    core.BlinkProgrammer(*core.Programmers().Current()->bus);

    std::map<std::string, int> seen;
    for (const sim::Packet& p : sim->GetUnit(0).Commands()) {
      const std::string kind = KindOf(p);
      EXPECT_NE(kind, "") << "code " << int(p[2]) << " sub " << int(p[8]);
      ++seen[kind];
    }
    std::set<std::string> kinds;
    for (const auto& [kind, n] : seen) kinds.insert(kind);
    std::set<std::string> expected{"resync", "light", "model name", "unit text", "flash id", "card identify"};
    if (m == Medium::Flash) expected.insert({"flash erase", "flash read", "flash write"});
    else expected.insert({"card state", "card read", "card write"});
    for (const std::string& k : expected) EXPECT_TRUE(kinds.count(k)) << k;
    // The tables in the EEPROM go by the controller's request 0xA2, a piece at most 1 KiB.
    int eeprom = 0;
    for (const sim::TrafficEntry& e : sim->GetUnit(0).Traffic(sim::kVendorLog)) {
      EXPECT_EQ(e.request, 0xA2);
      EXPECT_LE(e.requested, 1024);
      EXPECT_LE(e.value + e.requested, 8192);
      ++eeprom;
    }
    EXPECT_GT(eeprom, 0);  // the listing formats the FLASH's tables too
  }
}

}  // namespace
}  // namespace fb::vault
