/*
 * Checks what a well-formed catalogue yields, from finding a chip in the index to the fields,
 * options and zones its record and algorithm header produce. Most tests write files through the
 * fixture, load a chip and look at info and app.state, which the same test often loads into again
 * to see what is replaced, cleared or kept. That difference is the thread through the tests:
 * option flags start afresh with each record, while fields whose tags are absent keep the previous
 * chip's value. The tests at the end call the parsing helpers and a CBasicInfo without a context.
 */
#include <gtest/gtest.h>

#include "fusebay/link/tests/catalog_fixture.h"

namespace fb::testing {
namespace {

using CatalogReader = CatalogFixture;

TEST_F(CatalogReader, IndexPicksTheMakersEntryAndEmptyNamesPickTheFirstChip) {
  // X is listed under both makers and Y comes first, so each lookup below has one distinguishable
  // answer: "fb" for X of B, "fa" for X with no maker, and Y for an empty chip name.
  WriteCatalog({{"A", "Y", Record({{"131", "A.alg"}, {"17", "fy"}})},
                {"A", "X", Record({{"131", "A.alg"}, {"17", "fa"}})},
                {"B", "X", Record({{"131", "A.alg"}, {"17", "fb"}})}});
  ASSERT_TRUE(info.LoadChip("X", "B"));
  EXPECT_EQ(info.Family, "fb");
  ASSERT_TRUE(info.LoadChip("X", ""));
  EXPECT_EQ(info.Family, "fa");
  ASSERT_TRUE(info.LoadChip("", ""));
  EXPECT_EQ(info.ChipName, "Y");
  EXPECT_EQ(info.Family, "fy");
  ASSERT_TRUE(info.LoadChip("", "B"));  // an empty chip name ignores the maker
  EXPECT_EQ(info.ChipName, "Y");

  // Not listed: false without an error code; the current chip stays.
  EXPECT_FALSE(info.LoadChip("X", "C"));
  EXPECT_FALSE(info.LoadChip("Z", "A"));
  EXPECT_EQ(CatalogError, 0);
  EXPECT_EQ(info.ChipName, "Y");
}

TEST_F(CatalogReader, FirstRecordCountsTheDataSignature) {
  // "131" and "A.alg" with their NULs take 4 + 6 = 10 bytes, "17" and 86 letters take 3 + 87 = 90,
  // which makes 100.
  std::string first = Record({{"131", "A.alg"}, {"17", std::string(86, 'f')}});
  ASSERT_EQ(first.size(), 100u);
  WriteCatalog({{"M", "P", first}, {"M", "Q", Record({{"131", "A.alg"}})}});
  int length = 0, offset = 0;
  ASSERT_TRUE(info.FindInIndex("P", "M", length, offset));
  EXPECT_EQ(length, 100);  // "_SIZE" 115 less the 15 signature bytes
  EXPECT_EQ(offset, 15);
  ASSERT_TRUE(info.FindInIndex("Q", "M", length, offset));
  // 15 signature bytes plus the 100 bytes of P's record. Only FindInIndex has run so far, so the
  // chip name checked next is set by the lookup itself and not by a load.
  EXPECT_EQ(offset, 115);
  EXPECT_EQ(info.ChipName, "Q");

  // After an empty first record the second record starts right after the signature, whole.
  WriteCatalog({{"M", "E", ""}, {"M", "F", Record({{"131", "A.alg"}, {"17", "f"}})}});
  ASSERT_TRUE(info.FindInIndex("F", "M", length, offset));
  EXPECT_EQ(offset, 15);
  EXPECT_EQ(length, 15);
  ASSERT_TRUE(info.LoadChip("F", "M"));
  EXPECT_EQ(info.Family, "f");
}

TEST_F(CatalogReader, IndexSignatureAndMissingFiles) {
  WriteCatalog({{"M", "C", Record({{"131", "A.alg"}})}});
  // One extra space at the end is enough to make the signature wrong.
  WriteLib("index.dvx", Strings({"Orv Programmer ", "_MANU", "M", "_CHP", "C", "_SIZE", "30"}));
  EXPECT_FALSE(info.LoadChip("C", "M"));
  EXPECT_EQ(CatalogError, ec::CatalogIndex);

  WriteCatalog({{"M", "C", Record({{"131", "A.alg"}})}});
  // The index is intact here, so the lookup succeeds and the error names the records. Once
  // index.dvx is gone as well the error names the index, which is needed first.
  std::filesystem::remove(root_ / "Lib" / "B3K" / "data.dvf");
  EXPECT_FALSE(info.LoadChip("C", "M"));
  EXPECT_EQ(CatalogError, ec::CatalogRecords);

  std::filesystem::remove(root_ / "Lib" / "B3K" / "index.dvx");
  EXPECT_FALSE(info.LoadChip("C", "M"));
  EXPECT_EQ(CatalogError, ec::CatalogIndex);

  // Folder names resolve without regard to case.
  WriteCatalog({{"M", "C", Record({{"131", "A.alg"}})}});
  app.state.Folders.LibFolder = "LIB\\b3k\\";
  // The trailing backslash is left off as well, and the folder still has to be found.
  app.state.Folders.BinFolder = "bin\\B3K";
  EXPECT_TRUE(info.LoadChip("C", "M"));
  EXPECT_EQ(CatalogError, 0);
}

TEST_F(CatalogReader, CatalogErrorIsClearedByEveryLoad) {
  WriteCatalog({{"M", "C", Record({{"131", "gone.alg"}})}, {"M", "D", Record({{"131", "A.alg"}})}});
  EXPECT_FALSE(info.LoadChip("C", "M"));
  EXPECT_EQ(CatalogError, ec::AlgorithmMissing);
  EXPECT_TRUE(info.LoadChip("D", "M"));
  EXPECT_EQ(CatalogError, 0);
  EXPECT_FALSE(info.ReadAlgorithmHeader("gone.alg"));
  EXPECT_EQ(CatalogError, ec::AlgorithmMissing);
  EXPECT_TRUE(info.ReadAlgorithmHeader("A.alg"));
  EXPECT_EQ(CatalogError, 0);
}

TEST_F(CatalogReader, LineBreaksBetweenPairsAreSkipped) {
  Pairs pairs{{"131", "A.alg"}, {"17", "fam"}, {"19", "MK"}, {"20", "9D5A"}, {"32", "Code"}, {"38", "255"}};
  ASSERT_TRUE(LoadOne(pairs));
  CBasicInfo plain = info;
  // The breaks stand as strings of their own, each with its NUL, before the first tag and after
  // each value. If one were taken for a tag, the tags and values after it would change places.
  std::string withBreaks = Strings({"\r\n"});
  for (const auto& [tag, value] : pairs) withBreaks += Strings({tag, value, "\n", "\r", "\r\n"});
  WriteCatalog({{"M", "C", withBreaks}});
  ASSERT_TRUE(info.LoadChip("C", "M"));
  EXPECT_EQ(info.Family, plain.Family);
  EXPECT_EQ(info.Maker, plain.Maker);
  EXPECT_EQ(info.IdCount, 1);
  // Tag 38 gives the last address, not the length, so 0 to 255 makes 256.
  EXPECT_EQ(info.Zone[0].Size, 256);
}

TEST_F(CatalogReader, TextsAreGbkInTheFilesAndUtf8InTheRecord) {
  // The bytes are the GBK forms of the texts looked up and compared below, two bytes to a
  // character. The caller passes UTF-8, so maker and chip names match only after conversion.
  WriteCatalog({{"\xC4\xA3", "\xD0\xBE", Record({{"131", "A.alg"}, {"32", "\xB4\xFA\xC2\xEB\xC7\xF8"}})}});
  ASSERT_TRUE(info.LoadChip("芯", "模"));
  EXPECT_EQ(info.ChipName, "芯");
  EXPECT_EQ(info.Zone[0].Name, "代码区");
}

TEST_F(CatalogReader, OptionWordsAreSetPerRecordAndClearedByTheNext) {
  // Pointers to members let one loop check a different flag in each row. NANDFLASH appears twice
  // because both tag 21 and tag 104 may carry it.
  const struct {
    const char* tag;
    const char* word;
    bool ChipOptionsGroup::*flag;
  } rows[] = {
      {"21", "EraseBeforeID", &ChipOptionsGroup::EraseBeforeID},
      {"21", "IAPLock", &ChipOptionsGroup::IAPLock},
      {"21", "PowerOnlyOneTime", &ChipOptionsGroup::PowerOnlyOneTime},
      {"104", "NoPowerOnInProcedure", &ChipOptionsGroup::NoPowerOnInProcedure},
      {"104", "OldPICStyle", &ChipOptionsGroup::OldPICStyle},
      {"21", "NANDFLASH", &ChipOptionsGroup::NANDFLASH},
      {"104", "NANDFLASH", &ChipOptionsGroup::NANDFLASH},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(LoadOne({{row.tag, row.word}})) << row.word;
    EXPECT_TRUE(app.state.ChipOptions.*row.flag) << row.tag << " " << row.word;
    // This record has neither tag 21 nor tag 104, so the flag has to be cleared by the load itself
    // and not by a new text.
    ASSERT_TRUE(LoadOne({{"17", "plain"}}));
    EXPECT_FALSE(app.state.ChipOptions.*row.flag) << row.word;
  }
  // Only the whole text counts.
  ASSERT_TRUE(LoadOne({{"104", "NANDFLASH&MotoNRBVBlock"}}));
  EXPECT_FALSE(app.state.ChipOptions.NANDFLASH);
}

TEST_F(CatalogReader, ChipRulesComeWithTheRecordAndGoWithTheNext) {
  // The rules draw on four texts: 17 gives the family, 18 the kind, 21 and 104 the special cases.
  // In 104 a single item of the &-separated list is enough here, unlike the NANDFLASH option,
  // which needs the whole text.
  ASSERT_TRUE(LoadOne({{"17", "P89LPC9xx"}, {"18", "MCU"}, {"21", "HCS301"}, {"104", "X&MB95F_SECRET"}}));
  EXPECT_EQ(info.Rules.family, ChipFamily::Lpc900);
  EXPECT_TRUE(info.Rules.Mcu());
  EXPECT_TRUE(info.Rules.Has(ChipRule::Hcs301));
  EXPECT_TRUE(info.Rules.Has(ChipRule::Mb95fSecret));
  EXPECT_FALSE(info.Zone[0].Present) << "the HCS301 has no code zone";
  // Key texts a record leaves out stay as they were; this one names its own.
  ASSERT_TRUE(LoadOne({{"17", "plain"}, {"18", "EPROM"}, {"21", "NoSpecial"}, {"104", ""}}));
  EXPECT_EQ(info.Rules, ChipRules{});
}

TEST_F(CatalogReader, SpeedNoticeComesOnlyFromTag21) {
  ASSERT_TRUE(LoadOne({{"21", "Hispeed"}}));
  ASSERT_TRUE(LoadOne({{"104", "Hispeed"}}));
  ASSERT_TRUE(LoadOne({{"21", "Lowspeed"}}));
  // One notice per tag 21 load, 0 for "Hispeed" and 1 for "Lowspeed"; the load in between, with
  // the word in tag 104, adds none.
  EXPECT_EQ(app.host.speedNotices, (std::vector<int>{0, 1}));
}

TEST_F(CatalogReader, AdapterChoiceAppliesOnlyToLaterTextTags) {
  ASSERT_TRUE(LoadOne({{"116", "C"}, {"124", "ADP-51"}}));
  EXPECT_EQ(app.state.ChipOptions.AdapterName, "ADP-51");
  // The same tags in reverse order: when 124 is read no choice has matched yet, so its text is
  // passed over. The empty result also shows that the name from the load before is cleared.
  ASSERT_TRUE(LoadOne({{"124", "ADP-51"}, {"116", "C"}}));
  EXPECT_EQ(app.state.ChipOptions.AdapterName, "");
  // Another chip's choice, and a later matching choice that replaces an earlier one.
  ASSERT_TRUE(LoadOne({{"115", "OTHER"}, {"123", "T1"}, {"116", "C"}, {"123", "T1b"}, {"124", "T2"},
                       {"117", "C"}, {"124", "T2b"}, {"125", "T3"}}));
  EXPECT_EQ(app.state.ChipOptions.AdapterName, "T3");
}

TEST_F(CatalogReader, FirstPowerOnParameterZoneWins) {
  // Odd starting values show that a range found in the record overwrites both ends.
  app.state.PowerOnParameter.PowerOnBegin = 7;
  app.state.PowerOnParameter.PowerOnEnd = 8;
  // Tag 55 belongs to zone 1 and tag 71 to zone 2. Both hold a range, and the lower zone is taken;
  // its ends are hexadecimal, so 1000 means 0x1000.
  ASSERT_TRUE(LoadOne({{"55", "POWERON_PARAMETER 1000-10FF"}, {"71", "POWERON_PARAMETER 0-FF"}}));
  EXPECT_EQ(app.state.PowerOnParameter.PowerOnZone, 1);
  EXPECT_EQ(app.state.PowerOnParameter.PowerOnBegin, 0x1000);
  EXPECT_EQ(app.state.PowerOnParameter.PowerOnEnd, 0x10FF);
  // Without the option the zone is none and the range stays.
  ASSERT_TRUE(LoadOne({{"55", "WriteOnly"}, {"71", ""}}));
  EXPECT_EQ(app.state.PowerOnParameter.PowerOnZone, -1);
  EXPECT_EQ(app.state.PowerOnParameter.PowerOnBegin, 0x1000);
}

TEST_F(CatalogReader, IdPatternsWithWildcards) {
  // Two characters make one entry. An x counts as 0 in the low byte and sets a mark above it,
  // 0x1000 for the first digit and 0x0100 for the second: "xx" gives 0x1100, "x3" gives 0x1003 and
  // "3x" gives 0x0130. Outer spaces do not count as digits, yet IdText keeps them.
  ASSERT_TRUE(LoadOne({{"20", " 9D5A;xxx3;3x "}}));
  EXPECT_EQ(info.IdText, " 9D5A;xxx3;3x ");
  ASSERT_EQ(info.IdCount, 3);
  EXPECT_EQ(info.Ids[0].Count, 2);
  EXPECT_EQ(info.Ids[0].Bytes[0], 0x9D);
  EXPECT_EQ(info.Ids[0].Bytes[1], 0x5A);
  EXPECT_EQ(info.Ids[1].Count, 2);
  EXPECT_EQ(info.Ids[1].Bytes[0], 0x1100);
  EXPECT_EQ(info.Ids[1].Bytes[1], 0x1003);
  EXPECT_EQ(info.Ids[2].Count, 1);
  EXPECT_EQ(info.Ids[2].Bytes[0], 0x0130);

  // A trailing odd character is dropped; a last group of one character is not a pattern.
  ASSERT_TRUE(LoadOne({{"20", "1E5106;X"}}));
  EXPECT_EQ(info.IdCount, 1);
  // CD is kept and the E dropped. This leniency holds only at the very end of the text; an odd
  // digit before a semicolon is an error.
  ASSERT_TRUE(LoadOne({{"20", "AB;CDE"}}));
  EXPECT_EQ(info.IdCount, 2);
  EXPECT_EQ(info.Ids[1].Count, 1);
  ASSERT_TRUE(LoadOne({{"20", ""}}));
  EXPECT_EQ(info.IdCount, 0);
}

TEST_F(CatalogReader, FieldsWithoutTagsKeepThePreviousChipsValues) {
  ASSERT_TRUE(LoadOne({{"23", "a.hex"}, {"20", "AA"}, {"22", "cfg.dll"}}));
  EXPECT_TRUE(info.HasConfigFile);
  // This record has neither 23 nor 20, so the file name and the ID pattern are those of the load
  // before. Clearing a field takes an empty value, as tag 22 shows next.
  ASSERT_TRUE(LoadOne({{"17", "other"}}));
  EXPECT_EQ(info.DefaultFile, "a.hex");
  EXPECT_EQ(info.IdCount, 1);
  ASSERT_TRUE(LoadOne({{"22", ""}}));
  EXPECT_FALSE(info.HasConfigFile);
}

TEST_F(CatalogReader, ListsAndKeys) {
  // Lists allow spaces around items and either case of hex digit. Tags 113 and 167 are hexadecimal
  // and 146 is decimal, so "20" there is pin 20. The first erase item is the count: 03 announces
  // the three bytes after it.
  ASSERT_TRUE(LoadOne({{"113", "03, 1A,2b ,FF"}, {"146", "1, 20,48"}, {"167", "02,00,AB,CD"},
                       {"162", "0A14E"}}));
  EXPECT_EQ(info.EraseParamText, "03, 1A,2b ,FF");
  EXPECT_EQ(info.EraseParam[0], 3);
  EXPECT_EQ(info.EraseParam[2], 0x2B);
  EXPECT_EQ(info.EraseParam[3], 0xFF);
  EXPECT_EQ(info.ExemptPinCount, 3);
  EXPECT_EQ(info.ExemptPins[1], 20);
  EXPECT_EQ(info.ChipParams[2], 0xAB);
  // The key is the last three characters of the text, so "0A14E" gives "14E"; a shorter text is
  // kept whole.
  EXPECT_EQ(info.ChipParamKey, "14E");
  // An empty erase text clears the count byte; an empty pin list has no entries.
  ASSERT_TRUE(LoadOne({{"113", ""}, {"146", ""}, {"162", "1"}}));
  EXPECT_EQ(info.EraseParam[0], 0);
  EXPECT_EQ(info.ExemptPinCount, 0);
  EXPECT_EQ(info.ExemptPins[0], 0);
  EXPECT_EQ(info.ChipParamKey, "1");
}

TEST_F(CatalogReader, ChipParamsAreSentWhenTheKeyNamesThePowerOnOpcode) {
  // The key ends in 4E, which is 78 and equals the power-on opcode that tag 32 gives in this
  // header. 79 is 0x4F and does not match. Opcode 5 is compared as "05", so the key "105" matches
  // it.
  WriteBin("4E.alg", Algorithm({{"32", "78"}}));
  WriteBin("4F.alg", Algorithm({{"32", "79"}}));
  ASSERT_TRUE(LoadOne({{"162", "0A14E"}, {"131", "4E.alg"}}));
  EXPECT_TRUE(info.SendChipParams);
  ASSERT_TRUE(LoadOne({{"162", "0A14E"}, {"131", "4F.alg"}}));
  EXPECT_FALSE(info.SendChipParams);
  WriteBin("05.alg", Algorithm({{"32", "5"}}));
  ASSERT_TRUE(LoadOne({{"162", "105"}, {"131", "05.alg"}}));  // two digits at least
  EXPECT_TRUE(info.SendChipParams);
}

TEST_F(CatalogReader, ZoneSizesFollowWordModeAndHcs301HasNoCodeZone) {
  // Zone tags repeat every 16 numbers: 32 to 38 for zone 0, 48 to 54 for zone 1 and so on. Tag 33
  // turns on word mode, which doubles the bytes: 4095 - 0 + 1 = 4096 words are 0x2000 bytes. Zone
  // 2 has an end address but an empty name, so it is not present and its size is 0.
  ASSERT_TRUE(LoadOne({{"32", "Code"}, {"33", "1"}, {"37", "0"}, {"38", "4095"},
                       {"48", "Data"}, {"53", "16"}, {"54", "31"}, {"64", ""}, {"70", "99"}}));
  EXPECT_EQ(info.Zone[0].Size, 0x2000);
  EXPECT_EQ(info.Zone[0].Base, 0);
  EXPECT_EQ(info.Zone[1].Size, 16);
  EXPECT_EQ(info.Zone[1].Base, 16);
  EXPECT_FALSE(info.Zone[2].Present);
  EXPECT_EQ(info.Zone[2].Size, 0);
  // Name and bounds are kept from the load before, so the same 4096 addresses now count as single
  // bytes.
  ASSERT_TRUE(LoadOne({{"33", "0"}}));
  EXPECT_EQ(info.Zone[0].Size, 0x1000);

  ASSERT_TRUE(LoadOne({{"21", "HCS301"}, {"32", "Code"}, {"80", "Config"}, {"85", "0"}, {"86", "11"},
                       {"81", "1"}}));
  EXPECT_FALSE(info.Zone[0].Present);
  EXPECT_EQ(info.Zone[0].Size, 0);
  // Addresses 0 to 11 in word mode are 12 words, or 24 bytes.
  EXPECT_EQ(info.Zone[3].Size, 24);
}

TEST_F(CatalogReader, BlockSizeDefaultsAndCaps) {
  WriteBin("new.alg", Algorithm({{"32", "69"}}));  // power-on 0x45
  WriteBin("old.alg", Algorithm({{"32", "32"}}));  // power-on 0x20
  // A block size of 0 asks for a default. With power-on 0x45 it is 32768 for this zone of 1 MiB
  // and 1024 for the one of 512 KiB below; with power-on 0x20 it is 1024 even at 1 MiB.
  ASSERT_TRUE(LoadOne({{"131", "new.alg"}, {"98", "0"}, {"99", "0"}, {"37", "0"}, {"38", "1048575"}}));
  EXPECT_EQ(info.ReadBlockSize, 32768);
  EXPECT_EQ(info.WriteBlockSize, 32768);
  EXPECT_EQ(info.ReadBlockSizeRaw, 0);
  ASSERT_TRUE(LoadOne({{"131", "new.alg"}}));  // no tag 98: the previous value stays
  EXPECT_EQ(info.ReadBlockSize, 32768);
  ASSERT_TRUE(LoadOne({{"131", "new.alg"}, {"98", "0"}, {"38", "524287"}}));
  EXPECT_EQ(info.ReadBlockSize, 1024);
  ASSERT_TRUE(LoadOne({{"131", "old.alg"}, {"98", "4096"}, {"99", "2048"}}));
  // Power-on 0x20 caps the read block at 1984 while the raw value keeps the 4096 from the record.
  // The cap does not apply to writes, where 2048 stays.
  EXPECT_EQ(info.ReadBlockSize, 1984);
  EXPECT_EQ(info.ReadBlockSizeRaw, 4096);
  EXPECT_EQ(info.WriteBlockSize, 2048);
  ASSERT_TRUE(LoadOne({{"131", "old.alg"}, {"98", "0"}, {"38", "1048575"}}));
  EXPECT_EQ(info.ReadBlockSize, 1024);
}

TEST_F(CatalogReader, NandWindowReplacesLargeZones) {
  app.state.NandRange.BgnAdr = 0x20000;
  app.state.NandRange.EndAdr = 0x3FFFF;
  // The main zone is 128 MiB and the spare zone 4 MiB, a ratio of 32 to 1. The spare window
  // follows the main one in that ratio: 0x20000 / 32 = 0x1000, and 0x40000 / 32 - 1 = 0x1FFF.
  Pairs nand{{"21", "NANDFLASH"}, {"32", "Main"}, {"37", "0"}, {"38", "134217727"},
             {"48", "Spare"}, {"53", "0"}, {"54", "4194303"}};
  ASSERT_TRUE(LoadOne(nand));
  EXPECT_EQ(info.Zone[0].Begin, 0x20000);
  EXPECT_EQ(info.Zone[0].End, 0x3FFFF);
  EXPECT_EQ(info.Zone[0].Size, 0x20000);
  EXPECT_EQ(info.Zone[1].Begin, 0x1000);
  EXPECT_EQ(info.Zone[1].End, 0x1FFF);
  EXPECT_EQ(app.state.ChipOptions.NandRealEnd, 0x7FFFFFFu);
  EXPECT_TRUE(app.state.ChipOptions.NandWindowed);
  EXPECT_FALSE(app.state.ChipOptions.NandWindowRefused);

  // A window reversed or past the chip's end gives way to the default one, which the window keeps.
  for (const NandRangeGroup refused : {NandRangeGroup{0x7F00000, 0x80FFFFF}, NandRangeGroup{0x200000, 0x100000}}) {
    app.state.NandRange = refused;
    ASSERT_TRUE(LoadOne(nand));
    EXPECT_EQ(info.Zone[0].Begin, 0);
    EXPECT_EQ(info.Zone[0].Size, 0x800000);
    ASSERT_TRUE(app.state.ChipOptions.NandWindowRefused);
    EXPECT_EQ(app.state.ChipOptions.NandWindowRefused->BgnAdr, refused.BgnAdr);
    EXPECT_EQ(app.state.NandRange.BgnAdr, 0u);
    EXPECT_EQ(app.state.NandRange.EndAdr, 0x7FFFFFu);
  }

  // 16 MiB exactly is not windowed, and neither is a large chip without the NAND word.
  nand[3].second = "16777215";
  ASSERT_TRUE(LoadOne(nand));
  EXPECT_FALSE(app.state.ChipOptions.NandWindowed);
  EXPECT_EQ(info.Zone[0].End, 0xFFFFFF);
  nand[0] = {"17", "x"};
  nand[3].second = "134217727";
  ASSERT_TRUE(LoadOne(nand));
  EXPECT_FALSE(app.state.ChipOptions.NandWindowed);
  EXPECT_EQ(info.Zone[0].Size, 0x8000000);
}

TEST_F(CatalogReader, AlgorithmHeaderFields) {
  WriteBin("H.alg",
           Algorithm({{"0", "zero"}, {"1", "one"}, {"20", "twenty"}, {"16", "40"}, {"17", "4"},
                      {"18", "1"}, {"19", "9"}, {"32", "64"}, {"43", "75"}, {"42", "0"},
                      {"565", "71"}, {"48", "80"}, {"96", "1"}, {"97", "40"}, {"97", "20"},
                      {"101", "33"}, {"98", "20"}, {"99", "7"}, {"100", "1a2b3"},
                      {"112", "AbCd"}, {"112", "Ef"}, {"113", "\x01.\xFF."}, {"999", "ignored"}},
                     "CODE", "PARAMS"));
  info.Opcode[5] = 1;
  ASSERT_TRUE(info.ReadAlgorithmHeader("H.alg"));
  EXPECT_EQ(info.HeaderTag0Text, "zero");
  EXPECT_EQ(info.HeaderTag1Text, "one");
  EXPECT_EQ(info.HeaderTag20Text, "twenty");
  EXPECT_EQ(info.PinCount, 40);
  EXPECT_EQ(info.PinOffset, 4);
  EXPECT_TRUE(info.PinSideSwap);
  EXPECT_EQ(info.Tag19Value, 9);
  EXPECT_EQ(info.Opcode[kOpProgram1], 71);
  EXPECT_EQ(info.Opcode[kOpSpare16], 80);
  EXPECT_TRUE(info.CanErase);
  EXPECT_FALSE(info.CanReadId);
  // One count for each pin kind. Tag 97 appears twice and each occurrence adds a pin, hence the 2;
  // pin 20 may be a supply and a ground pin at once.
  EXPECT_EQ(info.PowerPinCounts, (std::array<int, 4>{1, 2, 1, 1}));
  EXPECT_EQ(info.PowerPins[kPowerPinsSupply][1], 20);
  EXPECT_EQ(info.PowerPins[kPowerPinsBcd][0], 33);
  EXPECT_EQ(info.PowerPins[kPowerPinsGround][0], 20);
  EXPECT_EQ(info.Tag99Count, 1);
  // Only the first character of each pair is kept: "1a2b3" gives '1' and '2', and the lone 3 is
  // dropped. Tags 112 and 113 are read in the same way, so "AbCd" gives 'A' and 'C'.
  EXPECT_EQ(info.ExemptSocketPinCount, 2);
  EXPECT_EQ(info.ExemptSocketPins[0], '1');
  EXPECT_EQ(info.ExemptSocketPins[1], '2');
  EXPECT_EQ(info.PinRecordCount, 2);
  EXPECT_EQ(info.PinRecords[0][1], 'C');
  EXPECT_EQ(info.PinRecords[1][0], 'E');
  EXPECT_EQ(info.Tag113Values[1], -1);  // signed character codes

  // Tag 37 is not read; "1a2b3c" gives three entries; the lists are emptied per read.
  WriteBin("I.alg", Algorithm({{"37", "112"}, {"100", "1a2b3c"}, {"97", "5"}}));
  // No opcode is given that this header sets, so Opcode keeps the 71 of the previous read, whereas
  // the pin lists start empty and hold only what this header names.
  ASSERT_TRUE(info.ReadAlgorithmHeader("I.alg"));
  EXPECT_EQ(info.Opcode[kOpProgram1], 71);
  EXPECT_EQ(info.ExemptSocketPinCount, 3);
  EXPECT_EQ(info.PowerPinCounts[kPowerPinsSupply], 1);
  EXPECT_EQ(info.PowerPinCounts[kPowerPinsKind1], 0);
}

TEST_F(CatalogReader, TimeoutUnits) {
  // Bits 24 to 27 hold the unit and the low 24 bits the amount. Unit 2 divides by 1000 and unit 3
  // by 1000000, so 5000 and 7000000 become 5 and 7 ms; units 1 and 9 leave the amount alone. With
  // unit 0 a 5 becomes 5000 while 1000 stays. A result of 0 takes the tag's default, 2000 or 60000
  // ms, and 999 in unit 2 also rounds down to 0.
  const struct {
    const char* tag;
    int value;
    int ms;
  } rows[] = {
      {"64", 2 << 24 | 5000, 5},       {"64", 5, 5000},           {"64", 1000, 1000},
      {"64", 1 << 24 | 5, 5},           {"64", 3 << 24 | 7000000, 7}, {"64", 9 << 24 | 12, 12},
      {"64", 0x70000000 | 1 << 24 | 3, 3}, {"75", 0, 60000},       {"64", 0, 2000},
      {"66", 2 << 24 | 999, 2000},
  };
  for (const auto& row : rows) {
    WriteBin("T.alg", Algorithm({{row.tag, std::to_string(static_cast<unsigned>(row.value))}}));
    // The file is written again for each row; Timeout is indexed from tag 64, so tag 75 is entry
    // 11.
    ASSERT_TRUE(info.ReadAlgorithmHeader("T.alg"));
    EXPECT_EQ(info.Timeout[static_cast<std::size_t>(std::stoi(row.tag) - 64)], row.ms) << row.value;
  }
}

TEST_F(CatalogReader, ShortAndMissingAlgorithmFiles) {
  WriteBin("short.alg", std::string("Orv Programmer\0", 15));
  EXPECT_FALSE(info.ReadAlgorithmHeader("short.alg"));
  EXPECT_EQ(CatalogError, ec::AlgorithmInvalid);
  WriteBin("sixteen.alg", std::string("Orv Programmer\0\0", 16));
  EXPECT_FALSE(info.ReadAlgorithmHeader("sixteen.alg"));  // an empty tag then no value
  // Only the case of the first letter differs, so the signature comparison is exact.
  WriteBin("sig.alg", Algorithm({{"16", "8"}}).replace(0, 3, "orv"));
  EXPECT_FALSE(info.ReadAlgorithmHeader("sig.alg"));
  EXPECT_EQ(CatalogError, ec::AlgorithmInvalid);
  EXPECT_FALSE(info.ReadAlgorithmHeader("none.alg"));
  EXPECT_EQ(CatalogError, ec::AlgorithmMissing);
  std::filesystem::create_directory(root_ / "Bin" / "B3K" / "dir.alg");
  // A directory of the right name counts as a missing file, and so does a name with a folder in it
  // when passed here directly; in a chip record such a name is an error of the record instead.
  EXPECT_FALSE(info.ReadAlgorithmHeader("dir.alg"));
  EXPECT_EQ(CatalogError, ec::AlgorithmMissing);
  EXPECT_FALSE(info.ReadAlgorithmHeader("..\\Lib\\B3K\\index.dvx"));
  EXPECT_EQ(CatalogError, ec::AlgorithmMissing);
}

TEST_F(CatalogReader, HeaderStopsAtTheCodeBlockAndBlocksAreBounded) {
  std::string code = std::string("12\0" "99\0", 6);  // would be pairs if it were read as header
  std::string file = Algorithm({{"16", "28"}}, code, "P");
  // Puts a second pin count between the code and the parameter block. PinCount stays 28 because
  // the header ends where the code block begins, yet ReadAlgorithmBlocks has to step over these
  // strings to reach the parameters.
  file.insert(file.find("4832"), Strings({"16", "40", "\r\n"}));
  WriteBin("B.alg", file);
  ASSERT_TRUE(info.ReadAlgorithmHeader("B.alg"));
  EXPECT_EQ(info.PinCount, 28);
  // The views are compared while file is still alive, since they may point into it.
  std::string_view gotCode, gotParams;
  ASSERT_EQ(ReadAlgorithmBlocks(file, gotCode, gotParams), 0);
  EXPECT_EQ(gotCode, code);
  EXPECT_EQ(gotParams, "P");
}

TEST(CatalogHelpers, ListsTimeoutsAndPowerOnRanges) {
  EXPECT_TRUE(ListContains("A&MotoNRBVBlock&B", "MotoNRBVBlock"));
  EXPECT_FALSE(ListContains("A& MotoNRBVBlock", "MotoNRBVBlock"));  // items are not trimmed
  EXPECT_TRUE(ListContains("", ""));
  EXPECT_TRUE(ListContains("A&&B", ""));
  EXPECT_FALSE(ListContains("AB", "A"));

  std::vector<std::string> items;
  SplitList("&A&&B&", items);
  // A leading or doubled & yields an empty item, a trailing one does not.
  EXPECT_EQ(items, (std::vector<std::string>{"", "A", "", "B"}));
  items.clear();
  SplitList("", items);
  EXPECT_TRUE(items.empty());

  EXPECT_EQ(ScaleTimeout(2 << 24 | 5000), 5);
  EXPECT_EQ(ScaleTimeout(-1), 0xFFFFFF);  // unit 15, bits 28-31 ignored

  PowerOnParameterGroup range;
  EXPECT_TRUE(ParsePowerOnParameter("POWERON_PARAMETER 1000-10FF", range));
  EXPECT_EQ(range.PowerOnBegin, 0x1000);
  EXPECT_EQ(range.PowerOnEnd, 0x10FF);
  for (const char* bad : {"POWERON_PARAMETER 10G0-10FF", "POWERON_PARAMETER 1000", "POWERON_PARAMETER",
                          "POWERON_PARAMETER -FF", "POWERON_PARAMETER 0x10-20"}) {
    EXPECT_FALSE(ParsePowerOnParameter(bad, range)) << bad;
    // A failed parse leaves the range from the good text above untouched, so callers keep the old
    // values.
    EXPECT_EQ(range.PowerOnBegin, 0x1000) << bad;
  }
}

TEST(CatalogRecord, StartsEmptyAndClearKeepsOpcodes) {
  CBasicInfo info;
  EXPECT_TRUE(info.ChipName.empty());
  EXPECT_EQ(info.Timeout[0], 0);
  // Opcode and PinSideSwap survive Clear, while the time-outs, pin counts and pin records go back
  // to 0. Setting all of them first is what makes the difference visible.
  info.Opcode[3] = 0x43;
  info.Timeout[3] = 5;
  info.PowerPinCounts[1] = 2;
  info.PinRecords[3][4] = 9;
  info.PinSideSwap = true;
  info.Clear();
  EXPECT_EQ(info.Opcode[3], 0x43);
  EXPECT_EQ(info.Timeout[3], 0);
  EXPECT_EQ(info.PowerPinCounts[1], 0);
  EXPECT_EQ(info.PinRecords[3][4], 0);
  EXPECT_TRUE(info.PinSideSwap);
  // Without a context nothing can be loaded, and nothing breaks.
  EXPECT_FALSE(info.LoadChip("", ""));
  EXPECT_EQ(CatalogError, ec::CatalogIndex);
}

}  // namespace
}  // namespace fb::testing
