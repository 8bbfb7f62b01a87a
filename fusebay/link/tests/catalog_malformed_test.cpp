/*
 * Feeds damaged records, indexes and algorithm headers to the reader and checks both the error
 * code and that nothing already loaded has changed. The three table tests hand their rows to
 * Check, which loads an intact chip G, takes copies of the state, puts the damage in place and
 * then tries to load chip C. The rows of one test share a fixture, so Check writes the catalogue
 * anew and resets the NAND range for each of them. The last test makes the same demand of
 * ParseChipRecord and ReadAlgorithmHeader when they are called directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fusebay/link/tests/catalog_fixture.h"

namespace fb::testing {
namespace {

// The separator goes between items only, so Repeat("01", 3, ",") gives "01,01,01"; a trailing
// comma would add an empty item and could make a row fail for the wrong reason.
std::string Repeat(const std::string& item, int n, const std::string& separator = "") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? separator : "") + item;
  return out;
}

// Every malformed catalogue fails with a catalogue code and leaves the current chip, its option
// flags, adapter name and power-on range exactly as they were.
class CatalogMalformed : public CatalogFixture {
 protected:
  // Gives every piece of state that Check compares a value of its own: 104 sets NANDFLASH, 116
  // names chip G so that 124 supplies the adapter name, and 39 sets a power-on range. Without
  // these, a load that wrongly cleared them would go unnoticed.
  const std::string good_ = Record({{"131", "A.alg"}, {"17", "good"}, {"32", "Code"}, {"38", "255"},
                                    {"104", "NANDFLASH"}, {"116", "G"}, {"124", "ADP"},
                                    {"39", "POWERON_PARAMETER 10-20"}, {"20", "AABB"}});

  // An empty index or algorithm and a null before mean that the step is skipped, so a row spells
  // out only the part it damages.
  struct Case {
    const char* what;
    std::string record;       // chip C's record
    ErrorCode code;
    std::string index = "";   // replaces index.dvx once the good chip is loaded
    std::string algorithm = "";  // bad.alg, which C's record names
    std::function<void(CatalogMalformed&)> before = nullptr;
    const char* chip = "C";
  };

  void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    app.state.NandRange = NandRangeGroup{};
    std::string record = c.record;
    // Tag 131 goes in front of the record, so a row that supplies header bytes needs no algorithm
    // tag of its own.
    if (!c.algorithm.empty()) {
      WriteBin("bad.alg", c.algorithm);
      record = Record({{"131", "bad.alg"}}) + record;
    }
    WriteCatalog({{"M", "G", good_}, {"M", "C", record}});
    ASSERT_TRUE(info.LoadChip("G", "M"));
    // The copies are taken after G has loaded and before any damage, so the later comparisons see
    // only what the failed load did.
    CBasicInfo before = info;
    ChipOptionsGroup options = app.state.ChipOptions;
    PowerOnParameterGroup powerOn = app.state.PowerOnParameter;
    // The index is replaced only now because loading G needs the intact one. The before hook waits
    // for the same reason: a NAND range set earlier would already apply to G, which is a NANDFLASH
    // chip.
    if (!c.index.empty()) WriteLib("index.dvx", c.index);
    if (c.before) c.before(*this);

    EXPECT_FALSE(info.LoadChip(c.chip, ""));
    EXPECT_EQ(CatalogError, c.code);
    EXPECT_TRUE(static_cast<tgDevice&>(info) == static_cast<tgDevice&>(before));
    EXPECT_TRUE(static_cast<tgOvInfor&>(info) == static_cast<tgOvInfor&>(before));
    EXPECT_TRUE(app.state.ChipOptions.NANDFLASH);
    EXPECT_EQ(app.state.ChipOptions.AdapterName, options.AdapterName);
    EXPECT_EQ(app.state.PowerOnParameter.PowerOnZone, powerOn.PowerOnZone);
    EXPECT_EQ(app.state.PowerOnParameter.PowerOnBegin, powerOn.PowerOnBegin);
    EXPECT_EQ(app.state.PowerOnParameter.PowerOnEnd, powerOn.PowerOnEnd);
  }
};

TEST_F(CatalogMalformed, Records) {
  const ErrorCode bad = ec::CatalogRecords;
  // A valid start with visible effects, an option word and adapter name "X" for chip C. A reader
  // that applied tags as it went would have changed the adapter name before it reached the bad
  // tag.
  const std::string ok = Record({{"131", "A.alg"}, {"21", "EraseBeforeID"}, {"116", "C"}, {"124", "X"}});
  // Each row appends its fault to the valid start. Numeric rows sit at the edge: 4294967296 is
  // 2^32, and a word zone starting at 2147483648 has a byte base of twice that, again 2^32. The
  // row with the bad power-on range empties tag 39 first, because G left a range there and the
  // first zone with the option wins, so the text in 55 would not be looked at. The last row names
  // a second algorithm file, which overrides "A.alg".
  const Case cases[] = {
      {"last string without NUL", ok + std::string("17\0abc", 6), bad},
      {"tag without value", ok + Strings({"17"}), bad},
      {"tag not a number", ok + Record({{"1x7", "v"}}), bad},
      {"number with trailing text", ok + Record({{"38", "12abc"}}), bad},
      {"number without digits", ok + Record({{"98", "abc"}}), bad},
      {"flag not a number", ok + Record({{"33", "yes"}}), bad},
      {"number beyond 32 bits", ok + Record({{"38", "4294967296"}}), bad},
      {"decimal list item", ok + Record({{"146", "1,x"}}), bad},
      {"hex list item", ok + Record({{"113", "03,GG"}}), bad},
      {"empty hex item", ok + Record({{"167", "01,,02"}}), bad},
      {"hex item with prefix", ok + Record({{"113", "0x01"}}), bad},
      {"257 erase bytes", ok + Record({{"113", Repeat("01", 257, ",")}}), bad},
      {"2049 chip parameter bytes", ok + Record({{"167", Repeat("1", 2049, ",")}}), bad},
      {"257 exempt pins", ok + Record({{"146", Repeat("3", 257, ",")}}), bad},
      {"33 ID patterns", ok + Record({{"20", Repeat("AA;", 33)}}), bad},
      {"256 ID bytes", ok + Record({{"20", Repeat("AA", 256)}}), bad},
      {"ID pair not hex", ok + Record({{"20", "9G"}}), bad},
      {"ID odd digit before ;", ok + Record({{"20", "9D5;AA"}}), bad},
      {"string of 4096 bytes", ok + Record({{"17", std::string(4096, 'a')}}), bad},
      {"text not GBK", ok + Record({{"17", "\xFF\xFF"}}), bad},
      {"algorithm name with folder", ok + Record({{"131", "..\\A.alg"}}), bad},
      {"algorithm name absolute", ok + Record({{"131", "/tmp/A.alg"}}), bad},
      {"default file in sub-folder", ok + Record({{"23", "sub/a.hex"}}), bad},
      {"config file ..", ok + Record({{"22", ".."}}), bad},
      {"config file with drive", ok + Record({{"22", "C:x.cfg"}}), bad},
      {"zone end below begin", ok + Record({{"32", "Code"}, {"37", "10"}, {"38", "5"}}), bad},
      {"zone beyond any buffer", ok + Record({{"32", "Code"}, {"33", "1"}, {"37", "0"}, {"38", "4294967295"}}), bad},
      {"word zone base beyond 32 bits", ok + Record({{"32", "Code"}, {"33", "1"}, {"37", "2147483648"}, {"38", "2147483648"}}), bad},
      {"power-on range not hex", ok + Record({{"39", ""}, {"55", "POWERON_PARAMETER 1x-20"}}), bad},
      {"negative block size", ok + Record({{"98", "-4"}}), bad},
      {"NAND range below one page", ok + Record({{"21", "NANDFLASH"}, {"32", "Main"}, {"37", "0"}, {"38", "134217727"}, {"48", "Spare"}, {"54", "9"}}), bad,
       "", "", [](CatalogMalformed& t) { t.app.state.NandRange.EndAdr = 0x3FF; }},
      {"header missing", ok + Record({{"131", "none.alg"}}), ec::AlgorithmMissing},
  };
  for (const Case& c : cases) Check(c);
  // Failed loads must not reach the host either.
  EXPECT_TRUE(app.host.speedNotices.empty());
}

TEST_F(CatalogMalformed, Indexes) {
  const ErrorCode bad = ec::CatalogIndex;
  const std::string record = Record({{"131", "A.alg"}});
  // Puts the signature in front, so a row fails for its tail alone; the row without a signature
  // calls Strings directly.
  auto index = [](std::vector<std::string> tail) {
    tail.insert(tail.begin(), "Orv Programmer");
    return Strings(tail);
  };
  // A damaged entry in front of C matters too, since C's offset is the sum of the sizes before it.
  // The row with the undecodable chip name asks for an empty name, which selects the first entry.
  // In the last two rows the index itself is well formed and the sizes lead outside data.dvf, so
  // the records code is expected; 2147483000 + 10 still fits in a signed 32-bit integer.
  const Case cases[] = {
      {"first size below 15", record, bad, index({"_MANU", "M", "_CHP", "C", "_SIZE", "10"})},
      {"first size below 15, second chip", record, bad, index({"_MANU", "M", "_CHP", "G", "_SIZE", "10", "_CHP", "C", "_SIZE", "30"})},
      {"size not a number", record, bad, index({"_MANU", "M", "_CHP", "G", "_SIZE", "1O0", "_CHP", "C", "_SIZE", "30"})},
      {"negative size", record, bad, index({"_MANU", "M", "_CHP", "G", "_SIZE", "-100", "_CHP", "C", "_SIZE", "30"})},
      {"negative own size", record, bad, index({"_MANU", "M", "_CHP", "C", "_SIZE", "-1"})},
      {"string without NUL", record, bad, index({"_MANU", "M"}) + "_CHP"},
      {"string of 4096 bytes", record, bad, index({"_MANU", std::string(4096, 'm'), "_CHP", "C", "_SIZE", "30"})},
      {"chip name not GBK", record, bad, index({"_MANU", "M", "_CHP", "\xFF\xFF", "_SIZE", "30"}), "", nullptr, ""},
      {"no signature", record, bad, Strings({"_MANU", "M", "_CHP", "C", "_SIZE", "30"})},
      {"record past the end of data.dvf", record, ec::CatalogRecords, index({"_MANU", "M", "_CHP", "C", "_SIZE", "100000"})},
      {"offset past the end of data.dvf", record, ec::CatalogRecords, index({"_MANU", "M", "_CHP", "G", "_SIZE", "2147483000", "_CHP", "C", "_SIZE", "10"})},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(CatalogMalformed, AlgorithmHeaders) {
  const ErrorCode bad = ec::AlgorithmInvalid;
  // The valid pair 16, 28 after the signature makes the file 21 bytes long before the tail, so its
  // fault lies in the tail and not in the file's length.
  auto alg = [](const std::string& tail) { return Strings({"Orv Programmer", "16", "28"}) + tail; };
  // In tags 100, 112 and 113 every two characters give one value, so 50 characters are 25 values,
  // 514 are 257 and 258 are 129. Repeating tag 97, 99 or 112 adds an entry each time, which is how
  // the rows with nine pins and 65 records overrun their lists.
  const Case cases[] = {
      {"code block past the end", "", bad, "", alg(Strings({"3721", "100"}) + "abc")},
      {"code block over 16384", "", bad, "", alg(Strings({"3721", "16385"}) + std::string(16385, 'c'))},
      {"second code block", "", bad, "", alg(Strings({"3721", "1"}) + "c" + Strings({"3721", "1"}) + "c")},
      {"parameter block over 7074", "", bad, "", alg(Strings({"4832", "7075"}) + std::string(7075, 'p'))},
      {"parameter block past the end", "", bad, "", alg(Strings({"3721", "1"}) + "c" + Strings({"4832", "9"}))},
      {"block length not a number", "", bad, "", alg(Strings({"3721", "x"}) + "abc")},
      {"header string over 32767", "", bad, "", alg(Strings({"0", std::string(32768, 'h')}))},
      {"header tag not a number", "", bad, "", alg(Strings({"pin", "3"}))},
      {"header value missing", "", bad, "", alg(Strings({"17"}))},
      {"header string without NUL", "", bad, "", alg("17")},
      {"time-out not a number", "", bad, "", alg(Strings({"64", "2s"}))},
      {"nine supply pins", "", bad, "", alg(Repeat(Strings({"97", "5"}), 9))},
      {"nine tag-99 pins", "", bad, "", alg(Repeat(Strings({"99", "5"}), 9))},
      {"65 pin records", "", bad, "", alg(Repeat(Strings({"112", "ab"}), 65))},
      {"pin record of 25 values", "", bad, "", alg(Strings({"112", std::string(50, 'a')}))},
      {"257 exempt socket pins", "", bad, "", alg(Strings({"100", std::string(514, 'a')}))},
      {"129 tag-113 values", "", bad, "", alg(Strings({"113", std::string(258, 'a')}))},
      {"header text not GBK", "", bad, "", alg(Strings({"0", "\xFF\xFF"}))},
      {"wrong signature", "", bad, "", Strings({"Orv Programmer!", "16", "28"})},
      {"15 bytes", "", bad, "", std::string("Orv Programmer\0", 15)},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(CatalogMalformed, ParseChipRecordIsAllOrNothingToo) {
  ASSERT_TRUE(LoadOne({{"17", "good"}, {"21", "NANDFLASH"}}));
  CBasicInfo before = info;
  // The fault comes last, after a new family and a new option word, so both would show if they
  // were applied before the whole record had been checked.
  std::string record = Record({{"17", "new"}, {"21", "IAPLock"}, {"38", "x"}});
  EXPECT_FALSE(info.ParseChipRecord(reinterpret_cast<const std::uint8_t*>(record.data()),
                                    static_cast<int>(record.size())));
  EXPECT_EQ(CatalogError, ec::CatalogRecords);
  EXPECT_EQ(info.Family, "good");
  EXPECT_TRUE(app.state.ChipOptions.NANDFLASH);
  EXPECT_FALSE(app.state.ChipOptions.IAPLock);
  EXPECT_FALSE(info.ParseChipRecord(nullptr, 5));
  EXPECT_FALSE(info.ParseChipRecord(nullptr, -1));

  record = Record({{"17", "new"}, {"131", "A.alg"}});
  EXPECT_TRUE(info.ParseChipRecord(reinterpret_cast<const std::uint8_t*>(record.data()),
                                   static_cast<int>(record.size())));
  EXPECT_EQ(info.Family, "new");
  // The option flags belong to one record: this one has no NANDFLASH word, so a successful parse
  // clears the flag.
  EXPECT_FALSE(app.state.ChipOptions.NANDFLASH);

  // A failed direct header read keeps the header part too.
  WriteBin("bad.alg", Strings({"Orv Programmer", "16", "x"}));
  // Copies only the tgOvInfor part of info, which is the part a header read fills.
  tgOvInfor header = info;
  EXPECT_FALSE(info.ReadAlgorithmHeader("bad.alg"));
  EXPECT_TRUE(static_cast<tgOvInfor&>(info) == header);
}

}  // namespace
}  // namespace fb::testing
