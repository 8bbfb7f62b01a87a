// Every chip of the default catalogue with an ID text, on the simulated programmer: the chip in
// the socket answers an ID that the chip record accepts with the default check, so a default run
// gets past its Read ID.

#include <cstdlib>

#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb {
namespace {

// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, bits least significant first); a ROM ID with its check
// byte gives 0.
std::uint8_t OneWireCrc(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t b : bytes)
    for (int bit = 0; bit < 8; ++bit, b >>= 1) crc = ((crc ^ b) & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
  return crc;
}

TEST(CatalogueIds, EveryChipAnswersAnIdItsRecordAccepts) {
  catalog::CatalogSource source;
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(catalog::LoadCatalogSources(std::filesystem::path(root) / "data" / "catalog", source, &error)) << error;
  constexpr int kIdText = 20;
  int withId = 0, readById = 0;
  for (const catalog::ChipSource& c : source.chips) {
    const std::optional<std::string> idText = catalog::RecordValue(c, kIdText);
    if (!idText || idText->empty()) continue;
    SCOPED_TRACE(c.name);
    ++withId;
    testing::EngineRig e;
    e.z.Select(c.name, c.maker);
    const CBasicInfo& chip = e.info();
    const std::vector<std::uint8_t> id = e.rig().unit().State().socket.id;
    // As many bytes as the text names: a pattern longer than the answer never matches.
    EXPECT_EQ(id.size() * 2, idText->size());
    EXPECT_TRUE(e.comm().MatchId(id.data(), static_cast<int>(id.size())));
    if (chip.Rules.Has(ChipRule::Ds28e01Mac)) {
      EXPECT_EQ(OneWireCrc(id), 0) << "a 1-Wire ROM ID ends in its check byte";
    }
    // Through the link's own read, where the chip has one.
    if (chip.Opcode[kOpReadId] <= 0 || chip.Rules.family == ChipFamily::Lpc900) continue;
    ++readById;
    ASSERT_EQ(e.comm().PowerOn(false, nullptr, 0), ec::Ok);
    std::string text;
    EXPECT_EQ(e.comm().ReadId(&text), ec::Ok) << text;
    EXPECT_EQ(e.comm().PowerOff(false), ec::Ok);
  }
  EXPECT_GE(withId, 20);
  EXPECT_GT(readById, 0);
}

}  // namespace
}  // namespace fb
