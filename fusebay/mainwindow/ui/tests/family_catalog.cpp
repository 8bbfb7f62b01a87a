/*
 * Builds a throwaway program folder whose chip catalogue holds the real sources plus made-up
 * chips, one for each unusual combination of keys, and points the program at it for a test. The
 * constructor loads the sources, adds the extra chips and one derived algorithm, compiles an index
 * and data file per model, then writes the algorithms and default data files. Any failing step
 * returns early, so a test must look at ok before relying on the folder. Two helpers list the
 * chips of the catalogue in use and turn a chip name into a test name.
 */
#include "fusebay/mainwindow/ui/tests/family_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "fusebay/chiptools/chip_index.h"
#include "base/testing/test_folder.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb::testing {
namespace {

using catalog::AlgorithmSource;
using catalog::CatalogFiles;
using catalog::CatalogSource;

// Zones of a plain 256-byte chip; the families differ in the keys around them.
constexpr const char* kSmallZones = R"(Zone0.Name = 代码区
Zone0.InitMaskValue = 0xFF
Zone0.InitBits = 8
Zone0.Begin = 0
Zone0.End = 0xFF
Zone1.Name =
Zone2.Name =
Zone3.Name =
AddressWidth = 2
)";

// Joins heading, body and zones with no separator of its own, so body has to end in a newline or
// its last key would run into the first zone line.
std::string Chip(const std::string& name, const std::string& body, const std::string& zones = kSmallZones) {
  return "[chip " + name + "]\nModels = B3K R8 R5\n" + body + zones;
}

// The chips name algorithm files that come from the loaded sources, such as EP27C010.ALG and
// MC89S52.ALG. PINOFF2.ALG is the exception: the constructor adds it.
std::string ExtraChips() {
  std::string s = "[maker LATTICE]\n";
  // Replaces the default zones with a bit-wide one: End is the last address, as 0xFF is for 256
  // bytes, so 0 to 2193 makes 2194 cells of one bit.
  s += Chip("GAL16V8D", "Series = GAL\nType = PLD/GAL\nFamily = GAL\nChipType = PLD/GAL\nMaker = LATTICE\n"
                        "SpecialKey = GAL16V8\nAlgorithmFile = EP27C010.ALG\n",
            "Zone0.Name = 代码区\nZone0.InitBits = 1\nZone0.Begin = 0\nZone0.End = 2193\nZone1.Name =\nZone2.Name =\n"
            "Zone3.Name =\n");
  s += "[maker ALTERA]\n";
  s += Chip("EPM570T100", "Series = MAXII\nType = CPLD\nFamily = MAXII\nChipType = PLD/GAL\nMaker = ALTERA\n"
                          "SpecialKey = MAXII_EPM570\nAlgorithmFile = EP27C010.ALG\n");
  s += "[maker HOLTEK]\n";
  s += Chip("HT48R05", "Series = HT48\nType = MCU\nFamily = HT48\nChipType = MCU\nMaker = HOLTEK\n"
                       "SpecialKey = NoSpecial\nAlgorithmFile = MC89S52.ALG\n");
  s += "[maker RENESAS]\n";
  s += Chip("R5F21", "Series = R8C\nType = MCU\nFamily = R8C\nChipType = MCU\nMaker = RENESAS\n"
                     "SpecialKey = NoSpecial\nSpecialKey2 = RENESAS_NO_BIN\nAlgorithmFile = MC89S52.ALG\n");
  s += "[maker MOTOROLA]\n";
  s += Chip("MC68HC705", "Series = HC05\nType = MCU\nFamily = HC05\nChipType = MCU\nMaker = MOTOROLA\n"
                         "SpecialKey = NoSpecial\nAdapter = 3A~7F\nAlgorithmFile = MC89S52.ALG\n");
  s += "[maker PHILIPS]\n";
  s += Chip("P89LPC932", "Series = LPC900\nType = MCU\nFamily = P89LPC9xx\nChipType = MCU\nMaker = PHILIPS\n"
                         "SpecialKey = NoSpecial\nConfigFile = LPC932.cfg\nAdapter = IDC10_ICP900\n"
                         "AlgorithmFile = MC89S52.ALG\n");
  s += "[maker INFINEON]\n";
  s += Chip("XC866", "Series = XC800\nType = MCU\nFamily = XC800\nChipType = MCU\nMaker = INFINEON\n"
                     "SpecialKey = INFINEON_MCU_XC8XX_ICP\nAlgorithmFile = MC89S52.ALG\n");
  s += "[maker SUNPLUS]\n";
  s += Chip("SPMC65P2404A", "Series = SPMC65\nType = MCU\nFamily = SPMC65\nChipType = MCU\nMaker = SUNPLUS\n"
                            "SpecialKey = Hispeed\nAdapterChoice1 = SPMC65P2404A\nAdapterText1 = BA-SPH48\n"
                            "AlgorithmFile = MC89S52.ALG\n");
  s += "[maker SPECIAL]\n";
  s += Chip("OFFSET2", "Series = S\nType = EPROM\nFamily = EPROM27\nChipType = EPROM\nMaker = SPECIAL\n"
                       "SpecialKey = NoSpecial\nAlgorithmFile = PINOFF2.ALG\n");
  s += Chip("NOREAD1", "Series = S\nType = EEPROM\nFamily = X\nChipType = EEPROM\nMaker = SPECIAL\n"
                       "SpecialKey = NO_READ\nAlgorithmFile = EP27C010.ALG\n");
  // The DefaultFile names here and in the next chip must match, letter case included, the files
  // the constructor writes under Lib.
  s += Chip("WITHBIN", "Series = S\nType = EEPROM\nFamily = X\nChipType = EEPROM\nMaker = SPECIAL\n"
                       "SpecialKey = NoSpecial\nDefaultFile = withbin.bin\nDefaultFileZone = 代码区\n"
                       "AlgorithmFile = EP27C010.ALG\n");
  s += Chip("WITHHEX", "Series = S\nType = EEPROM\nFamily = X\nChipType = EEPROM\nMaker = SPECIAL\n"
                       "SpecialKey = NoSpecial\nDefaultFile = withhex.HEX\nDefaultFileZone = 代码区\n"
                       "AlgorithmFile = EP27C010.ALG\n");
  s += Chip("ICP24", "Series = S\nType = SEEPROM\nFamily = SEEP24\nChipType = SEEPROM\nMaker = SPECIAL\n"
                     "SpecialKey = NoCheckID\nAdapter = IDC10_ICP24\nAlgorithmFile = SE24C02.ALG\n");
  return s;
}

bool Write(const std::filesystem::path& file, const std::string& bytes, std::string* error) {
  return catalog::WriteFileAtomically(file, bytes, error);
}

}  // namespace

FamilyCatalog::FamilyCatalog() {
  root_ = FreshTestFolder("program");
  const char* source = std::getenv("FB_SOURCE_DIR");
  CatalogSource sources;
  // The null test comes first because a path must not be built from a null pointer.
  if (!source || !catalog::LoadCatalogSources(std::filesystem::path(source) / "data" / "catalog", sources, &error))
    return;
  // Parses into the same sources object, so the extra chips join the loaded ones and can use their
  // algorithms.
  if (!catalog::ParseCatalogSource(ExtraChips(), "extra.txt", sources, &error)) return;
  // An EPROM algorithm that wants the chip two rows higher in the socket.
  auto eprom = std::find_if(sources.algorithms.begin(), sources.algorithms.end(),
                            [](const AlgorithmSource& a) { return a.fileName == "EP27C010.ALG"; });
  if (eprom == sources.algorithms.end()) return;
  // Taken as a copy, since the push_back below may reallocate the vector and leave eprom dangling.
  // The copy also keeps the folders list, which decides further down whether the file is written.
  AlgorithmSource offset = *eprom;
  offset.fileName = "PINOFF2.ALG";
  offset.header.push_back({17, "2"});
  sources.algorithms.push_back(offset);

  for (std::string_view model : catalog::kModels) {
    CatalogFiles files;
    const auto lib = root_ / "Lib" / std::string(model);
    if (model == "Tiny") continue;  // the extra chips are not offered there
    if (!catalog::BuildModelCatalog(sources, model, files, &error) || !Write(lib / "index.dvx", files.index, &error) ||
        !Write(lib / "data.dvf", files.data, &error))
      return;
  }
  // Algorithm files go out for B3K alone; the other models get just their index and data.
  for (const AlgorithmSource& a : sources.algorithms) {
    std::string file;
    if (std::find(a.folders.begin(), a.folders.end(), "B3K") == a.folders.end()) continue;
    if (!catalog::BuildAlgorithm(a, file, &error) || !Write(root_ / "Bin" / "B3K" / a.fileName, file, &error)) return;
  }
  // The default data files lie in the common catalogue folder.
  std::string bin(256, '\0');
  // Each byte equals its own offset, so a misplaced load shows at once, and 256 bytes fill the
  // zone 0 to 0xFF exactly.
  for (int i = 0; i < 256; ++i) bin[static_cast<std::size_t>(i)] = static_cast<char>(i);
  // The hex record puts 11 22 33 44 at address 0x0010. Its bytes 04, 00, 10, 00, 11, 22, 33 and 44
  // add up to 0xBE, and the checksum 0x42 brings that to 0x100.
  if (!Write(root_ / "Lib" / "withbin.bin", bin, &error) ||
      !Write(root_ / "Lib" / "withhex.HEX", ":040010001122334442\r\n:00000001FF\r\n", &error))
    return;
  // Comes last, so the program is switched to the folder when its files are complete.
  SetProgramFolderForTesting(root_);
  ok = true;
}

// Runs after a failed construction too, when the folder was not switched.
FamilyCatalog::~FamilyCatalog() { SetProgramFolderForTesting(""); }

// Reads the program folder in force at the call, so the result depends on whether it was switched
// before. The pairs are maker and chip name, sorted and free of duplicates; an unreadable index
// fails the test and gives an empty set.
std::set<std::pair<std::string, std::string>> DefaultCatalogueChips() {
  std::set<std::pair<std::string, std::string>> listed;
  CChipIndex index;
  std::vector<CChipIndex::TreeMaker> tree;
  if (!index.Load(ProgramFolder() / "Lib" / "B3K" / "index.dvx") || !index.BuildTree(kTypeAll, "", tree)) {
    ADD_FAILURE() << "the default catalogue's index cannot be read";
    return listed;
  }
  for (const CChipIndex::TreeMaker& maker : tree) {
    CChipIndex::ChipList chips;
    // A maker that cannot be listed is reported by name and the loop goes on with the next.
    EXPECT_TRUE(index.ListMakerChips(maker.name, kTypeAll, "", chips)) << maker.name;
    for (std::uint32_t i : chips) listed.insert({maker.name, index.Name(i)});
  }
  return listed;
}

// Works on its own copy and keeps the length: "AB-12/C" becomes "AB_12_C". Names that differ just
// in punctuation come out equal, which matters where test names must be unique. The cast is needed
// because isalnum is undefined for negative char values.
std::string ChipTestName(std::string chip) {
  for (char& ch : chip)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return chip;
}

}  // namespace fb::testing
