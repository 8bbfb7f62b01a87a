// The browser's reading of index.dvx: the tree, the two chip lists, the series of a chip, the
// name search and the type filters, on index bytes written here string by string.

#include "fusebay/chiptools/chip_index.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/error_codes.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/catalog_reader.h"

namespace fb {
namespace {

std::string Strings(std::initializer_list<std::string> strings) {
  std::string out;
  for (const std::string& s : strings) (out += s) += '\0';
  return out;
}

// One chip entry as the catalogue compiler writes it: series and type before the chip.
std::string Chip(const std::string& series, const std::string& type, const std::string& name) {
  return Strings({"_Ser", series, "_Type", type, "_CHP", name, "_SIZE", "40"});
}

std::string Maker(const std::string& name) { return Strings({"_MANU", name}); }

const std::string kSignature = Strings({"Orv Programmer"});

// Three makers, out of name order, with every type name the browser knows.
std::string SampleIndex() {
  return kSignature + Maker("STM") + Chip("M27Cxx", "EPROM", "M27C64") + Chip("M27Cxx", "EPROM", "M2716C4") +
         Chip("ST62", "MCU", "ST62T10") + Chip("M28Cxx", "EEPROM", "M28C16") +
         Maker("ATMEL") + Chip("AT89", "MCU", "AT89C51") + Chip("AT29", "FALSH Memory", "AT29C010") +
         Chip("AT49", "FLASH Memory", "AT49F040") + Chip("ATF", "PLD/GAL", "ATF16V8") +
         Chip("24C", "SEEPROM", "AT24C02") +
         Maker("\xCE\xF7\xC3\xC5") /* 西门 */ + Chip("74", "TTL/CMOS", "74HC00") + Chip("62", "SRAM", "HM62256") +
         Chip("X", "Gizmo", "ODD1");
}

std::vector<std::string> Names(const CChipIndex& index, const CChipIndex::ChipList& list) {
  std::vector<std::string> out;
  for (std::uint32_t i : list) out.push_back(index.Name(i));
  return out;
}

std::string Describe(const std::vector<CChipIndex::TreeMaker>& tree) {
  std::string out;
  for (const auto& m : tree) {
    out += m.name + "{";
    for (const auto& s : m.series) out += s + ",";
    out += "} ";
  }
  return out;
}

TEST(ChipIndex, TreeFollowsTheTypeFilterAndTheSearch) {
  CChipIndex index;
  index.Parse(SampleIndex());
  ASSERT_TRUE(index.Valid());
  std::vector<CChipIndex::TreeMaker> tree;
  struct Row {
    std::int16_t mask;
    const char* search;
    const char* tree;
  } rows[] = {
      // Sorted by name at both levels; the unknown type ("Gizmo") passes every filter.
      {kTypeAll, "", "ATMEL{24C,AT29,AT49,AT89,ATF,} STM{M27Cxx,M28Cxx,ST62,} 西门{62,74,X,} "},
      {kTypeParallel, "", "ATMEL{AT29,AT49,} STM{M27Cxx,M28Cxx,} 西门{X,} "},
      {kTypeMcu, "", "ATMEL{AT89,} STM{ST62,} 西门{X,} "},
      {kTypePld, "", "ATMEL{ATF,} 西门{X,} "},
      {kTypeSram, "", "西门{62,X,} "},
      {kTypeSerialEeprom, "", "ATMEL{24C,} 西门{X,} "},
      // The search picks chips, and so their makers and series.
      {kTypeAll, "2764", "STM{M27Cxx,} "},
      {kTypeAll, "c0", "ATMEL{24C,AT29,} 西门{74,} "},
      {kTypeMcu, "2764", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.mask) + " " + r.search);
    ASSERT_TRUE(index.BuildTree(r.mask, r.search, tree));
    EXPECT_EQ(Describe(tree), r.tree);
  }
}

TEST(ChipIndex, ListsOfAMakerAndOfASeries) {
  CChipIndex index;
  index.Parse(SampleIndex());
  CChipIndex::ChipList list;
  ASSERT_TRUE(index.ListMakerChips("STM", kTypeAll, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"M27C64", "M2716C4", "ST62T10", "M28C16"}));
  ASSERT_TRUE(index.ListMakerChips("STM", kTypeAll, "2764", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"M27C64", "M2716C4"}));
  ASSERT_TRUE(index.ListMakerChips("STM", kTypeAll, "m27c6", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"M27C64"}));
  ASSERT_TRUE(index.ListMakerChips("ATMEL", kTypeParallel, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"AT29C010", "AT49F040"}));
  // A type the lists do not know keeps the one before it: the logic chip is a serial EEPROM to
  // them, after ATMEL's last chip.
  ASSERT_TRUE(index.ListMakerChips("西门", kTypeSerialEeprom, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"74HC00"}));
  ASSERT_TRUE(index.ListMakerChips("西门", kTypeSram, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"HM62256", "ODD1"}));
  ASSERT_TRUE(index.ListMakerChips("NOBODY", kTypeAll, "", list));
  EXPECT_TRUE(list.empty());

  ASSERT_TRUE(index.ListSeriesChips("STM", "M27Cxx", kTypeAll, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"M27C64", "M2716C4"}));
  ASSERT_TRUE(index.ListSeriesChips("STM", "M27Cxx", kTypeMcu, "", list));
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(index.ListSeriesChips("ATMEL", "AT49", kTypeParallel, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"AT49F040"}));

  EXPECT_EQ(index.FindSeries("STM", "M28C16"), "M28Cxx");
  EXPECT_EQ(index.FindSeries("西门", "74HC00"), "74");
  CatalogError = ec::Ok;
  EXPECT_EQ(index.FindSeries("ATMEL", "M28C16"), "") << "another maker's chip";
  EXPECT_EQ(CatalogError, ec::CatalogIndex);
}

TEST(ChipIndex, OddIndexes) {
  CChipIndex index;
  std::vector<CChipIndex::TreeMaker> tree;
  CChipIndex::ChipList list;

  // A series name that comes back under a new maker gets a node there too; chips before any type
  // pass every filter; a chip without a series adds no series node.
  index.Parse(kSignature + Maker("A") + Strings({"_Ser", "S", "_CHP", "A1", "_SIZE", "9"}) + Maker("B") +
              Strings({"_CHP", "B1", "_Type", "MCU", "_CHP", "B2"}) + Maker("C") + Chip("S", "SRAM", "C1"));
  ASSERT_TRUE(index.BuildTree(kTypePld, "", tree));
  EXPECT_EQ(Describe(tree), "A{S,} B{S,} ");
  ASSERT_TRUE(index.BuildTree(kTypeSram, "", tree));
  EXPECT_EQ(Describe(tree), "A{S,} B{S,} C{S,} ");
  ASSERT_TRUE(index.ListMakerChips("B", kTypePld, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"B1"}));
  EXPECT_EQ(index.FindSeries("B", "B2"), "S") << "the series named last";

  // Not a catalogue: no signature, or a string that runs past the end of the file.
  for (const std::string& bad : {Strings({"Orv Programmer ", "_MANU", "A"}), kSignature + Maker("A") + "_CHP",
                                 kSignature + Maker(std::string(4096, 'm'))}) {
    index.Parse(bad);
    EXPECT_TRUE(index.Loaded());
    EXPECT_FALSE(index.Valid());
    CatalogError = ec::Ok;
    EXPECT_FALSE(index.BuildTree(kTypeAll, "", tree));
    EXPECT_EQ(CatalogError, ec::CatalogIndex);
    EXPECT_FALSE(index.ListMakerChips("A", kTypeAll, "", list));
    EXPECT_EQ(index.ChipCount(), 0u);
  }

  // A chip whose name is no GBK text cannot be chosen and is left out.
  index.Parse(kSignature + Maker("A") + Chip("S", "MCU", "\xFF\xFF") + Chip("S", "MCU", "OK1"));
  ASSERT_TRUE(index.ListMakerChips("A", kTypeAll, "", list));
  EXPECT_EQ(Names(index, list), (std::vector<std::string>{"OK1"}));

  // A missing file: nothing is loaded.
  CatalogError = ec::Ok;
  EXPECT_FALSE(index.Load(testing::FreshTestFolder("none") / "index.dvx"));
  EXPECT_FALSE(index.Loaded());
  EXPECT_EQ(CatalogError, ec::CatalogIndex);
  const auto file = testing::FreshTestFolder("index") / "index.dvx";
  std::ofstream(file, std::ios::binary) << SampleIndex();
  EXPECT_TRUE(index.Load(file));
  EXPECT_EQ(index.ChipCount(), 12u);
}

TEST(ChipIndex, NameSearchAndHelpers) {
  struct Row {
    const char* name;
    const char* search;
    bool match;
  } rows[] = {
      {"M27C64", "", true},      {"M27C64", "2764", true},   {"M2716C4", "2764", true},
      {"M27C64", "m27c", true},  {"M27C64", "M27C644", false}, {"AT89C51", "8c5", true},
      {"AT89C51", "5c", false},  {"西门子S7", "门7", true},   {"西门子S7", "子门", false},
  };
  for (const Row& r : rows) EXPECT_EQ(NameMatches(r.name, r.search), r.match) << r.name << " " << r.search;

  EXPECT_EQ(LineDownScrolls(15, 246, 20), 4);
  EXPECT_EQ(LineDownScrolls(11, 246, 20), 0);
  EXPECT_EQ(LineDownScrolls(12, 246, 20), 1);

  EXPECT_EQ(TypeMaskForChipType("MCU"), kTypeMcu);
  EXPECT_EQ(TypeMaskForChipType("FALSH Memory"), kTypeParallel);
  EXPECT_EQ(TypeMaskForChipType("SRAM"), kTypeSram);
  EXPECT_EQ(TypeMaskForChipType("PLD/GAL"), kTypePld);
  for (const char* other : {"FLASH Memory", "CPLD", "TTL/CMOS", "Other", ""})
    EXPECT_FALSE(TypeMaskForChipType(other)) << other;
  EXPECT_EQ(IndexTypeNumber("TTL/CMOS", IndexReader::Tree), 128);
  EXPECT_FALSE(IndexTypeNumber("TTL/CMOS", IndexReader::MakerList));
  EXPECT_EQ(IndexTypeNumber("Other", IndexReader::SeriesList), 128);
  EXPECT_FALSE(IndexTypeNumber("mcu", IndexReader::Tree)) << "names compare with case";
}

}  // namespace
}  // namespace fb
