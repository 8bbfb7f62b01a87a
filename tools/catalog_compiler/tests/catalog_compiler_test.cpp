/*
 * Checks the catalogue compiler from both ends: the writer's bytes against hand-built strings, and
 * the source parser's tags against expected pairs. Written bytes are also handed to the readers
 * from catalog_reader.h, so writer and reader have to agree on sizes, offsets and block markers.
 * The source tests start from one sample text, which is parsed into chips and algorithms,
 * completed with default fields, merged with the behaviour block and built into files. Each test
 * parses or builds its own data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fusebay/link/catalog_reader.h"
#include "tools/catalog_compiler/catalog_source.h"
#include "tools/catalog_compiler/catalog_writer.h"

namespace fb::catalog {
namespace {

// Each argument ends at its first NUL and gets one NUL back, so a value with an embedded NUL
// cannot be built here. Raw blocks without a terminator are appended outside it.
std::string Z(std::initializer_list<const char*> strings) {
  std::string out;
  for (const char* s : strings) {
    out += s;
    out += '\0';
  }
  return out;
}

TEST(CatalogWriter, IndexAndRecordsByteForByte) {
  std::vector<MakerEntry> makers{
      {"MK", {{"C1", "S", "MCU", {{17, "f"}}}, {"C2", "S", "MCU", {}}}},
      {"模", {{"芯", "S", "EPROM", {{32, "代码区"}}}}}};
  CatalogFiles files;
  std::string error;
  ASSERT_TRUE(WriteCatalog(makers, files, &error)) << error;
  // The first record is "17" and "f" with their NULs, 3 + 2 = 5 bytes, which after the signature
  // gives 20 in the index. The last is "32" plus six GBK bytes, 3 + 7 = 10.
  EXPECT_EQ(files.data, Z({"Orv Programmer", "17", "f", "32", "\xB4\xFA\xC2\xEB\xC7\xF8"}));
  // The first size counts the 15 signature bytes of data.dvf; an empty record has size 0.
  EXPECT_EQ(files.index, Z({"Orv Programmer", "_MANU", "MK", "_Ser", "S", "_Type", "MCU", "_CHP", "C1", "_SIZE", "20",
                            "_Ser", "S", "_Type", "MCU", "_CHP", "C2", "_SIZE", "0", "_MANU", "\xC4\xA3", "_Ser", "S",
                            "_Type", "EPROM", "_CHP", "\xD0\xBE", "_SIZE", "10"}));

  std::optional<IndexHit> hit;
  // The lookup takes UTF-8 names although the index holds GBK. The record must be found at offset
  // 20, the sum of the sizes before it (20 + 0), with length 10.
  ASSERT_EQ(FindInIndexBytes(files.index, "芯", "模", hit), 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(files.data.substr(static_cast<std::size_t>(hit->offset), static_cast<std::size_t>(hit->length)),
            Z({"32", "\xB4\xFA\xC2\xEB\xC7\xF8"}));

  // An empty first record still leaves the signature out of the second record's size.
  ASSERT_TRUE(WriteCatalog({{"M", {{"A", "", "", {}}, {"B", "", "", {{17, "x"}}}}}}, files, &error));
  ASSERT_EQ(FindInIndexBytes(files.index, "B", "", hit), 0);
  EXPECT_EQ(hit->offset, 15);
  EXPECT_EQ(hit->length, 5);

  // The explicit length 3 keeps the NUL inside the first value; without it the string would be a
  // plain "a" and be accepted. The last value is an emoji in UTF-8, which GBK cannot express.
  for (const std::string& bad : {std::string("a\0b", 3), std::string(4096, 'x'), std::string("\xF0\x9F\x98\x80")})
    EXPECT_FALSE(WriteCatalog({{"M", {{"C", "", "", {{17, bad}}}}}}, files, &error)) << bad.size();
}

TEST(CatalogWriter, AlgorithmLayoutAndLimits) {
  std::string file;
  std::string error;
  ASSERT_TRUE(WriteAlgorithm({{{16, "8"}, {32, "64"}}, "CODE", "PP"}, file, &error)) << error;
  // The line break is a NUL-terminated string of its own after each pair. The code and parameter
  // bytes have no terminator, so a reader depends on the decimal size written before each block.
  EXPECT_EQ(file, Z({"Orv Programmer", "16", "8", "\r\n", "32", "64", "\r\n", "3721", "4"}) + "CODE" +
                      Z({"4832", "2"}) + "PP");
  tgOvInfor header;
  ASSERT_EQ(ParseAlgorithmHeaderBytes(file, header), 0);
  EXPECT_EQ(header.Opcode[0], 64);
  std::string_view code, params;
  ASSERT_EQ(ReadAlgorithmBlocks(file, code, params), 0);
  EXPECT_EQ(code, "CODE");
  EXPECT_EQ(params, "PP");

  EXPECT_FALSE(WriteAlgorithm({{}, std::string(kMaxCodeBlock + 1, 'c'), ""}, file, &error));
  EXPECT_FALSE(WriteAlgorithm({{}, "", std::string(kMaxParamBlock + 1, 'p')}, file, &error));
  // 3721 is the marker that opens the code block, so a header pair with that tag would be taken
  // for the end of the header.
  EXPECT_FALSE(WriteAlgorithm({{{3721, "1"}}, "", ""}, file, &error));
}

const char* kSource = R"(# a comment
[maker ACME]
[chip P1]
Models = B3K Tiny
Series = P
Type = MCU
Family = fam
Zone3.End = 0x2007
Zone1.Option = POWERON_PARAMETER 0-FF
AdapterChoice2 = P1
AdapterText2 = 适配器
Tag.999 = raw
AlgorithmFile = p1.alg

[algorithm p1.alg]
Folders = B3K
Opcode.PowerOn = 0x40
Opcode.Program1 = 0x45
Opcode.Read3 = 72
Timeout.Read0 = 500ms
Timeout.Erase = 2s
Timeout.PowerOn = 7
PowerPins.Supply = 40, 9
ExemptSocketPins = 1 48 -1
Params = 01 FF
Behaviour {
  # behaviour lines are descriptor lines
  family mcu
  op 0x50 extra-b
}
)";

TEST(CatalogSource, KeysBecomeTags) {
  CatalogSource source;
  std::string error;
  ASSERT_TRUE(ParseCatalogSource(kSource, "s.txt", source, &error)) << error;
  ASSERT_EQ(source.chips.size(), 1u);
  const ChipSource& chip = source.chips[0];
  EXPECT_EQ(chip.maker, "ACME");
  EXPECT_EQ(chip.models, (std::vector<std::string>{"B3K", "Tiny"}));
  EXPECT_EQ(chip.series, "P");
  EXPECT_EQ(chip.where, "s.txt:3");
  std::vector<std::pair<int, std::string>> record;
  for (const auto& p : chip.record) record.emplace_back(p.tag, p.value);
  // Zone tags are 32 + 16 * zone + field: Zone3.End is 32 + 48 + 6 = 86 and Zone1.Option is 32 +
  // 16 + 7 = 55. Hex numbers are stored as decimal text, 0x2007 as 8199.
  EXPECT_EQ(record, (std::vector<std::pair<int, std::string>>{{17, "fam"}, {86, "8199"},
                                                              {55, "POWERON_PARAMETER 0-FF"}, {116, "P1"},
                                                              {124, "适配器"}, {999, "raw"}, {131, "p1.alg"}}));

  ASSERT_EQ(source.algorithms.size(), 1u);
  const AlgorithmSource& a = source.algorithms[0];
  std::vector<std::pair<int, std::string>> header;
  for (const auto& p : a.header) header.emplace_back(p.tag, p.value);
  // A time-out with a unit is stored in milliseconds with bit 24 set, so 500ms becomes 16777716; a
  // bare 7 stays as it is and reads back as 7000. Exempt pins become one byte each followed by a
  // dot, so 48 shows as the character 0.
  EXPECT_EQ(header, (std::vector<std::pair<int, std::string>>{
                        {32, "64"}, {565, "69"}, {40, "72"}, {66, std::to_string(1 << 24 | 500)},
                        {75, std::to_string(1 << 24 | 2000)}, {64, "7"}, {97, "40"}, {97, "9"},
                        {100, std::string("\x01.0.\xFF.")}}));
  EXPECT_EQ(a.params, "\x01\xFF");
  EXPECT_EQ(a.behaviour.family, sim::Family::Mcu);

  sim::Descriptor merged;
  ASSERT_TRUE(MergedDescriptor(a, merged, &error)) << error;
  EXPECT_EQ(merged.OpcodeFor(sim::Role::PowerOn), 0x40);
  EXPECT_EQ(merged.OpcodeFor(sim::Role::Program, 1), 0x45);
  EXPECT_EQ(merged.OpcodeFor(sim::Role::Read, 3), 72);
  // This opcode comes from the behaviour block, the three above from the header keys; the merge
  // must keep both.
  EXPECT_EQ(merged.OpcodeFor(sim::Role::ExtraB), 0x50);

  std::string file;
  ASSERT_TRUE(BuildAlgorithm(a, file, &error)) << error;
  tgOvInfor h;
  ASSERT_EQ(ParseAlgorithmHeaderBytes(file, h), 0);
  EXPECT_EQ(h.Timeout[2], 500);
  EXPECT_EQ(h.Timeout[0], 7000);
  EXPECT_EQ(h.ExemptSocketPins[2], -1);
  std::string_view code, params;
  ASSERT_EQ(ReadAlgorithmBlocks(file, code, params), 0);
  sim::Descriptor carried;
  ASSERT_TRUE(sim::ParseDescriptor(code, carried, &error)) << error;
  EXPECT_EQ(carried, merged);
  EXPECT_EQ(params, "\x01\xFF");

  // Complete records and headers: every field once, the source's own pairs last and in order.
  std::vector<TagValue> full = CompleteRecord(chip);
  ASSERT_GE(full.size(), chip.record.size());
  EXPECT_EQ(full[full.size() - chip.record.size()].tag, 17);
  EXPECT_EQ(full.back().tag, 131);
  std::map<int, int> seen;
  for (const auto& p : full) ++seen[p.tag];
  for (int tag : {20, 21, 32, 87, 98, 104, 146, 162}) EXPECT_EQ(seen[tag], 1) << tag;
  EXPECT_EQ(seen[115], 0);  // no adapter choice unless the source gives one
  std::map<int, int> headerSeen;
  for (const auto& p : CompleteHeader(a)) ++headerSeen[p.tag];
  for (int tag : {0, 16, 32, 33, 48, 565, 64, 80}) EXPECT_EQ(headerSeen[tag], 1) << tag;
  // Tag 37 lies inside the 32 to 48 opcode run but must stay absent; Program1 is written under 565
  // instead.
  EXPECT_EQ(headerSeen[37], 0);
}

TEST(CatalogSource, ErrorsNameTheLine) {
  // Errors are matched as substrings, so only rows that spell out s.txt and a number check the
  // line. 20000s would be 20,000,000 ms, which no longer fits below bit 24 (16,777,216). Pin 0
  // would put a NUL into the character list.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"[chip X]\n", "s.txt:1: chip before any [maker"},
      {"[maker M]\n[chip X]\nColour = red\n", "s.txt:3: unknown chip setting: Colour"},
      {"[maker M]\n[chip X]\nZone0.End = 12k\n", "s.txt:3: not a number: 12k"},
      {"[maker M]\n[chip X]\nModels = B3K Z80\n", "unknown model: Z80"},
      {"Family = x\n", "s.txt:1: setting outside"},
      {"[maker M\n", "must end with ]"},
      {"[vendor M]\n", "unknown section kind"},
      {"[algorithm a]\nFolders = B3K X\n", "unknown algorithm folder: X"},
      {"[algorithm a]\nTimeout.Read0 = 20000s\n", "not a time-out"},
      {"[algorithm a]\nExemptSocketPins = 0\n", "character list"},
      {"[algorithm a]\nParams = 1\n", "hex bytes"},
      {"[algorithm a]\nBehaviour {\nfamily x\n", "without its closing"},
      {"[algorithm a]\nBehaviour {\nfamily rocket\n}\n", "s.txt:2: behaviour: line 2"},
  };
  for (const auto& row : rows) {
    // A fresh source and error for each row keep an earlier row's message from satisfying this
    // one.
    CatalogSource source;
    std::string error;
    EXPECT_FALSE(ParseCatalogSource(row.text, "s.txt", source, &error)) << row.text;
    EXPECT_NE(error.find(row.error), std::string::npos) << row.text << " -> " << error;
  }
}

TEST(CatalogSource, ModelCataloguesNeedTheirAlgorithms) {
  CatalogSource source;
  std::string error;
  ASSERT_TRUE(ParseCatalogSource(kSource, "s.txt", source, &error)) << error;
  CatalogFiles files;
  EXPECT_TRUE(BuildModelCatalog(source, "B3K", files, &error)) << error;
  EXPECT_FALSE(BuildModelCatalog(source, "Tiny", files, &error));  // p1.alg is not in Bin\Tiny
  EXPECT_NE(error.find("Bin\\Tiny\\"), std::string::npos) << error;
  EXPECT_TRUE(BuildModelCatalog(source, "R5", files, &error));  // lists no chip
  EXPECT_FALSE(BuildModelCatalog(source, "Z80", files, &error));

  // back() is the AlgorithmFile pair only because that setting comes last in the sample; a setting
  // added after it would be overwritten instead.
  source.chips[0].record.back().value = "missing.alg";
  EXPECT_FALSE(BuildModelCatalog(source, "B3K", files, &error));
  EXPECT_NE(error.find("names no algorithm"), std::string::npos);

  // An opcode the header gives one role and the behaviour another is refused.
  AlgorithmSource clash = source.algorithms[0];
  // The sample's header already gives 0x40 to PowerOn. The clash is made on a copy, directly in
  // the parsed descriptor, so the merge has to detect it.
  clash.behaviour.opcodes.push_back({0x40, sim::Role::Erase, -1});
  sim::Descriptor merged;
  EXPECT_FALSE(MergedDescriptor(clash, merged, &error));
  EXPECT_NE(error.find("two roles"), std::string::npos);
}

}  // namespace
}  // namespace fb::catalog
