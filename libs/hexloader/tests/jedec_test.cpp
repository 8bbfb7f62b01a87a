// JEDEC: the reader's fields, bad characters and checksum, each file also cut at every place; the
// writer's lines and checksum.

#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

// Checks CJed on fuse maps, where one area byte holds one fuse. Jedec() wraps a row's fields in a
// complete transmission with a matching checksum, so a call in the expected outcome comes from the
// fields themselves or from a checksum spoilt on purpose. Writer tests build an area, compare the
// saved text and load it back with the same object.
constexpr Call kJedecTold{0, 0, 0};

// STX, the fields, ETX and the right transmission checksum (delta spoils it).
std::string Jedec(const std::string& fields, int delta = 0) {
  // The literal is split after \x02 because the d and e that follow are hexadecimal digits and
  // would become part of the escape. The text before the first star contains something like a fuse
  // field, yet rows whose fuse 0 must stay 0xEE show that it is not loaded.
  std::string text = "\x02" "device ABC L0000 1*\r\n" + fields + "\x03";
  // The sum runs from STX to ETX, both included, and is cut to 16 bits.
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "%04X", (sum + delta) & 0xFFFF);
  return text + tail;
}


// Has no answer or result: the callback returns 0 throughout, so these loads must give 1 even when
// something is told.
struct JedecCase {
  const char* name;
  Layout layout;
  std::string text;
  std::vector<std::pair<std::uint32_t, Bytes>> contents;
  std::size_t told;
  unsigned char defaultValue = 0;
};

class JedecReader : public HexloaderTest {};

TEST_F(JedecReader, FieldsLoadAlikeInOnePieceAndCutAnywhere) {
  const std::uint32_t kTop = 0xFFFFFFFFu;
  // A skipped character leaves the rest of its field in force: L00a2 still means fuse 2. With F1,
  // fuses that are not listed become 1, so clearing fuse 1 of four gives 1 0 1 1. From fuse
  // 4294967295 one value fits; the other two share one call and must not appear at 0.
  const JedecCase cases[] = {
      {"fuse runs and single fuses", Blocks({{0, 20}}), Jedec("QF20*QP24*\r\nL0000 0101*\r\nL0016 1 1 1*\r\nC0003*\r\n"),
       {{0, {0, 1, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 1, 1, 0xEE}}}, 0},
      {"the default fills every block", Blocks({{0, 4}, {0x100, 2}}), Jedec("F1*L0001 0*"), {{0, {1, 0, 1, 1}}, {0x100, {1, 1}}},
       0, 1},
      {"a wrong transmission checksum is told", Blocks({{0, 2}}), Jedec("L0 10*", 1), {{0, {1, 0}}}, 1},
      {"fuses outside the blocks are dropped", Blocks({{4, 2}}), Jedec("L0002 111111*"), {{4, {1, 1}}}, 0},
      {"other characters in a run are told and skipped", Blocks({{0, 4}}), Jedec("L0000 01x1*"),
       {{0, {0, 1, 1, 0xEE}}}, 1},
      {"other characters in a fuse number are told", Blocks({{0, 4}}), Jedec("L00a2 1*"), {{0, {0xEE, 0xEE, 1, 0xEE}}},
       1},
      {"other characters between runs are told", Blocks({{0, 4}}), Jedec("L0000 1 - 1*"), {{0, {1, 1, 0xEE, 0xEE}}}, 1},
      {"a fuse number past 32 bits skips its field", Blocks({{0, 2}}), Jedec("L4294967296 11*L0 1*"), {{0, {1, 0xEE}}},
       1},
      {"fuses past the last fuse number are told, not wrapped", Blocks({{0, 2}, {kTop, 1}}),
       Jedec("L4294967295 111*"), {{0, {0xEE, 0xEE}}, {kTop, {1}}}, 1},
      {"a fuse list without fuses ends at its star", Blocks({{0, 2}}), Jedec("L0008*L0001 1*"), {{0, {0xEE, 1}}}, 0},
      {"no checksum after ETX", Blocks({{0, 2}}), "\x02*L0 1*\x03", {{0, {1, 0xEE}}}, 0},
  };
  for (const JedecCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = ExpectSameInPieces<CJed>(c.text, c.layout);
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(c.contents, o.contents);
    EXPECT_EQ(std::vector<Call>(c.told, kJedecTold), o.calls);
    EXPECT_EQ(c.defaultValue, o.defaultValue);
  }
}

class JedecWriter : public HexloaderTest {};

TEST_F(JedecWriter, WritesLinesOfThirtyTwoFusesAndTheChecksum) {
  Area area;
  ASSERT_TRUE(area.Add(0, 40, 0));
  ASSERT_TRUE(area.Add(100, 3, 1));
  // Sets fuses 0, 3, 6 up to 39. The second line starts at fuse 32, so its first 1 is fuse 33 and
  // it reads 01001001.
  for (std::uint32_t i = 0; i < 40; i += 3) (*area)[i] = 1;
  CJed jed;
  const fs::path file = dir_ / "out.jed";
  ASSERT_EQ(1, jed.Save(*area, 0, file.string()));
  const std::string body =
      "\x02*\r\nF0*\r\nL0000 10010010010010010010010010010010*\r\nL0032 01001001*\r\nL0100 111*\r\n\x03";
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "%04X", sum & 0xFFFF);
  EXPECT_EQ(body + tail, ReadText(file));

  // What it wrote reads back without a word, the default value too.
  Area back;
  // 0xEE is neither fuse value, so a fuse that gets neither a listed value nor the default is
  // noticed.
  ASSERT_TRUE(back.Add(0, 40, 0xEE));
  ASSERT_TRUE(back.Add(100, 3, 0xEE));
  jed.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, jed.Load(*back, 0, file.string()));
  EXPECT_EQ(area.Contents(), back.Contents());
  EXPECT_EQ(1u, Reported().size()) << "the piece report only";
}

TEST_F(JedecWriter, TheDefaultValueIsWrittenInHexadecimal) {
  Area area;
  ASSERT_TRUE(area.Add(0, 1, 0));
  area->Init(0xFF);
  (*area)[0] = 1;
  CJed jed;
  const fs::path file = dir_ / "ff.jed";
  ASSERT_EQ(1, jed.Save(*area, 0, file.string()));
  // Position 0 means that the file starts with this text; the ETX and checksum behind it are not
  // compared here.
  EXPECT_EQ(0u, ReadText(file).find("\x02*\r\nFff*\r\nL0000 1*\r\n"));
  // Read back, each character counts as a digit: only 0 to 9 survive the trip.
  Area back;
  ASSERT_TRUE(back.Add(0, 1, 0));
  ASSERT_EQ(1, jed.Load(*back, 0, file.string()));
  // 102 - 48 = 54, not the 255 that was saved.
  EXPECT_EQ('f' - '0', back->GetDefaultValue());
}

}  // namespace
}  // namespace hexloader::testing
