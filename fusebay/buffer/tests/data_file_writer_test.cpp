// The Intel HEX and binary writers, and the pre-scan of an Intel HEX file.

#include <sstream>

#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/data_files/hex_span_scan.h"
#include "fusebay/buffer/tests/data_file_fixture.h"

namespace fb {
namespace {

using namespace testing;

// Cuts the text at each CR LF and drops the terminators. A last piece without CR LF fails the
// expectation and is left out of the result, so a test that counts lines notices it too. Empty
// text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(std::string::npos, end) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Saves go through files_ into dir_, and the tests read the file back to compare whole records or
// byte ranges with what the buffer holds.
class WriterTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    // Zones 1 to 3 start disabled, because saving zone 0 also writes other enabled zones. A test
    // that needs one of them defines it again.
    for (int z = 1; z < 4; ++z) Define(buf_, z, {.size = 16, .base = 0, .enable = false});
  }
  std::vector<std::string> SaveHex(int zone) {
    const fs::path file = dir_ / "out.hex";
    EXPECT_TRUE(files_.SaveToHexFile(zone, file));
    return SplitLines(ReadText(file));
  }
  // Byte i becomes from + 7 * i, modulo 256. Neighbouring bytes differ, so data shifted or swapped
  // by one place shows up. The pattern repeats after 256 bytes, so it cannot reveal a shift by
  // exactly that much.
  void Fill(int zone, int from = 0) {
    const auto size = buf_.GetZoneOption(zone).Size;
    ByteVec v(size);
    for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::uint8_t>(from + i * 7);
    buf_.SetData(zone, 0, size, v.data(), true);
  }
};

TEST_F(WriterTest, A64KZoneAtZero) {
  Define(buf_, 0, {.size = 0x10000, .base = 0});
  Fill(0);
  const auto lines = SaveHex(0);
  // 0x10000 bytes make 4096 records of 16, and the three extra lines are two segment records and
  // the end record.
  ASSERT_EQ(4096u + 3, lines.size());
  EXPECT_EQ(":020000040000FA", lines.front());
  EXPECT_EQ(IntelRecord(0, 0, Slice(buf_, 0, 0, 16)), lines[1]);
  // lines[0] is the segment record, so data record k stands at lines[k + 1]. Record 4095 starts at
  // 4095 * 16 = 0xFFF0.
  EXPECT_EQ(IntelRecord(0, 0xFFF0, Slice(buf_, 0, 0xFFF0, 16)), lines[4096]);
  // The data ends exactly at 0x10000, and the record for segment 1 is written although no data
  // follows it.
  EXPECT_EQ(":020000040001F9", lines[4097]);
  EXPECT_EQ(":00000001FF", lines.back());
}

TEST_F(WriterTest, RecordsAndSegments) {
  // 31 bytes give one full record of 16 and a last one of 15; the short record is not padded.
  Define(buf_, 0, {.size = 31, .base = 0});
  Fill(0);
  EXPECT_EQ((std::vector<std::string>{":020000040000FA", IntelRecord(0, 0, Slice(buf_, 0, 0, 16)),
                                      IntelRecord(0, 16, Slice(buf_, 0, 16, 15)), ":00000001FF"}),
            SaveHex(0));
  // A block across a segment boundary.
  Define(buf_, 0, {.size = 16, .base = 0x2FFF8});
  // Segment 2 has room for only 8 bytes from 0xFFF8, so the 16 bytes are split there. The rest
  // follows a record for segment 3, with its offset back at 0.
  Fill(0);
  EXPECT_EQ((std::vector<std::string>{":020000040002F8", IntelRecord(0, 0xFFF8, Slice(buf_, 0, 0, 8)),
                                      ":020000040003F7", IntelRecord(0, 0, Slice(buf_, 0, 8, 8)), ":00000001FF"}),
            SaveHex(0));
}

TEST_F(WriterTest, SegmentRecordChecksum) {
  struct Sink : IByteSink {
    std::string text;
    bool Write(const std::uint8_t* d, std::size_t n) override {
      text.append(reinterpret_cast<const char*>(d), n);
      return true;
    }
  } sink;
  ASSERT_TRUE(WriteSegmentAdr(0x100, sink));
  ASSERT_TRUE(WriteSegmentAdr(0xFFFF, sink));
  // The checksum is the two's complement of the byte sum. For 0x0100 the sum is 02 + 04 + 01 = 07,
  // giving F9; for 0xFFFF it is 0x204, whose low byte 04 gives FC.
  EXPECT_EQ(":020000040100F9\r\n:02000004FFFFFC\r\n", sink.text);
}

TEST_F(WriterTest, ZoneZeroTakesTheOtherZonesAlong) {
  Define(buf_, 0, {.size = 4, .base = 0});
  Define(buf_, 1, {.size = 2, .base = 0x2100});
  Define(buf_, 2, {.size = 2, .base = 0});  // at 0: not written with zone 0
  Define(buf_, 3, {.size = 2, .base = 0x3000, .enable = false});
  for (int z = 0; z < 3; ++z) Fill(z, 0x10 * (z + 1));
  // Zone 1 gets its own segment record although it lies in segment 0 like zone 0. The end record
  // is written once, after the last zone.
  EXPECT_EQ((std::vector<std::string>{":020000040000FA", IntelRecord(0, 0, Slice(buf_, 0, 0, 4)),
                                      ":020000040000FA", IntelRecord(0, 0x2100, Slice(buf_, 1, 0, 2)),
                                      ":00000001FF"}),
            SaveHex(0));
  EXPECT_EQ((std::vector<std::string>{":020000040000FA", IntelRecord(0, 0x2100, Slice(buf_, 1, 0, 2)), ":00000001FF"}),
            SaveHex(1));
  // Saving a disabled zone still succeeds, and the file then holds only the end record.
  EXPECT_EQ((std::vector<std::string>{":00000001FF"}), SaveHex(3));
}

TEST_F(WriterTest, WordZonesAreWrittenLowByteFirst) {
  Define(buf_, 0, {.size = 4, .base = 0, .style = HEX_WORD_Style, .bits = 16});
  // The buffer keeps the high byte of a word at the even offset, so these are the words 0x1234 and
  // 0x5678. Both file formats swap each pair.
  const ByteVec words = Bytes({0x12, 0x34, 0x56, 0x78});
  buf_.SetData(0, 0, 4, words.data(), true);
  EXPECT_EQ(IntelRecord(0, 0, Bytes({0x34, 0x12, 0x78, 0x56})), SaveHex(0)[1]);
  ASSERT_TRUE(files_.SaveToBinFile(0, dir_ / "w.bin"));
  EXPECT_EQ(Bytes({0x34, 0x12, 0x78, 0x56}), ReadBytes(dir_ / "w.bin"));
}

TEST_F(WriterTest, BinaryMapsByteAddressesFromZero) {
  Define(buf_, 0, {.size = 4, .base = 0x10});
  Define(buf_, 1, {.size = 256, .base = 0x2100});
  Define(buf_, 2, {.size = 4, .base = 0x12});  // inside zone 0: left out
  Define(buf_, 3, {.size = 2, .base = 0x2300});
  for (int z = 0; z < 4; ++z) Fill(z, z);
  ASSERT_TRUE(files_.SaveToBinFile(1, dir_ / "one.bin"));
  const ByteVec one = ReadBytes(dir_ / "one.bin");
  // A single zone is also placed at its own address: 0x2100 bytes of FF filler, then 256 bytes of
  // data, make 0x2200.
  ASSERT_EQ(0x2200u, one.size());
  EXPECT_EQ(ByteVec(0x2100, 0xFF), ByteVec(one.begin(), one.begin() + 0x2100));
  EXPECT_EQ(Contents(buf_, 1), ByteVec(one.begin() + 0x2100, one.end()));

  ASSERT_TRUE(files_.SaveToBinFile(0, dir_ / "all.bin"));
  const ByteVec all = ReadBytes(dir_ / "all.bin");
  ASSERT_EQ(0x2302u, all.size());
  EXPECT_EQ(Contents(buf_, 0), ByteVec(all.begin() + 0x10, all.begin() + 0x14));
  // Zone 2 would cover 0x12 to 0x15. Filler at 0x14, just past zone 0, shows that its tail was not
  // written either.
  EXPECT_EQ(0xFF, all[0x14]);
  EXPECT_EQ(Contents(buf_, 1), ByteVec(all.begin() + 0x2100, all.begin() + 0x2200));
  EXPECT_EQ(Contents(buf_, 3), ByteVec(all.begin() + 0x2300, all.end()));
}

TEST_F(WriterTest, AFailedWriteSaysSoAndLeavesNothingBehind) {
  Define(buf_, 0, {.size = 16, .base = 0});
  // The missing folder must not be created on the way, so the save fails.
  EXPECT_FALSE(files_.SaveToHexFile(0, dir_ / "no folder" / "out.hex"));
  EXPECT_FALSE(files_.SaveToBinFile(0, dir_ / "no folder" / "out.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "no folder"));
  // A folder in the way cannot be replaced by a file.
  fs::create_directories(dir_ / "taken.hex" / "inside");
  EXPECT_FALSE(files_.SaveToHexFile(0, dir_ / "taken.hex"));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.hex" / "inside"));
  // Only taken.hex may remain in dir_; a second entry would be a leftover of the failed save.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}))
      << "no temporary file is left behind";
}

// Enabled zones cover 0 to 0xFFF and 0x8000 to 0x80FF. Zone 3 at 0x20000 is disabled, so an
// address there counts as beyond.
class PrescanTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    Define(buf_, 0, {.size = 0x1000, .base = 0});
    Define(buf_, 1, {.size = 0x100, .base = 0x8000});
    Define(buf_, 2, {.size = 16, .base = 0, .enable = false});
    Define(buf_, 3, {.size = 16, .base = 0x20000, .enable = false});
  }
  struct Span {
    ErrorCode code;
    std::uint32_t maxAdr, minAdr;
    bool beyond;
  };
  // Writes the text to a file, scans it and gathers the results in one value. A margin of 0 and an
  // address unit of 1 compare plain byte addresses with the zone ends.
  Span Scan(const std::string& text, std::uint32_t margin = 0, int adrUnit = 1) {
    Span s{};
    s.code = files_.GetMaxMinAdr_HexFile(Write("scan.hex", text), s.maxAdr, s.minAdr, margin, s.beyond, adrUnit);
    return s;
  }
};

TEST_F(PrescanTest, SpanOfTheDataRecords) {
  // Blanks around a record are accepted. The record without data at 0 and the one after the end
  // record must not pull the minimum down to 0. The maximum is the last byte, 0x8010 + 2 - 1.
  auto s = Scan(Lines({" " + IntelRecord(0, 0x8010, Bytes({1, 2})) + "  ", IntelRecord(0, 0x8000, Bytes({1})),
                       IntelRecord(0, 0x0000, {}), ":00000001FF", IntelRecord(0, 0x0000, Bytes({1}))}));
  EXPECT_EQ(ec::Ok, s.code);
  EXPECT_EQ(0x8000u, s.minAdr);
  EXPECT_EQ(0x8011u, s.maxAdr);
  EXPECT_FALSE(s.beyond);  // inside zone 1
  // The four bytes of a type 05 record are not data, so both limits keep their start values.
  s = Scan(Lines({"; nothing", IntelRecord(5, 0, Bytes({0, 0, 0, 1})), ":00000001FF"}));
  EXPECT_EQ(0u, s.maxAdr);
  EXPECT_EQ(0x7FFFFFFFu, s.minAdr);
  // Every record above 2 GiB: the start value stands for "no data", not for a lower address.
  s = Scan(Lines({IntelRecord(4, 0, Bytes({0x90, 0x00})), IntelRecord(0, 0x20, Bytes({1, 2})),
                  IntelRecord(0, 0x10, Bytes({3})), ":00000001FF"}));
  EXPECT_EQ(0x90000010u, s.minAdr);
  EXPECT_EQ(0x90000021u, s.maxAdr);
}

TEST_F(PrescanTest, DataBeyondEveryZone) {
  const std::string at9000 = IntelRecord(0, 0x9000, Bytes({1}));
  EXPECT_TRUE(Scan(Lines({at9000, ":00000001FF"})).beyond);
  EXPECT_FALSE(Scan(Lines({at9000, ":00000001FF"}), 0x8000).beyond);  // within the margin
  // With a unit of 16, 0x9000 / 16 = 0x900, which falls inside zone 0.
  EXPECT_FALSE(Scan(Lines({at9000, ":00000001FF"}), 0, 16).beyond);   // 0x900 in file words
  // Bases: 02 counts in 16 bytes, 04 in 64 KB; a disabled zone holds nothing.
  auto s = Scan(Lines({IntelRecord(2, 0, Bytes({0x08, 0x00})), IntelRecord(0, 0x10, Bytes({1})), ":00000001FF"}));
  // The type 02 base is 0x0800 * 16 = 0x8000, so the byte lands at 0x8010 in zone 1.
  EXPECT_EQ(0x8010u, s.maxAdr);
  EXPECT_FALSE(s.beyond);
  s = Scan(Lines({IntelRecord(4, 0, Bytes({0x00, 0x02})), IntelRecord(0, 0x4, Bytes({1})), ":00000001FF"}));
  EXPECT_EQ(0x20004u, s.maxAdr);
  EXPECT_TRUE(s.beyond);
}

// An LPC900's configuration record, when the reader took it, is no data beyond the chip; what
// else lies past the zones still is.
TEST_F(PrescanTest, TheLpc900ConfigurationRecordIsNotBeyond) {
  // Zone 3 is enabled here with 24 bytes, and its size limits how long the configuration starting
  // at 0xFFF0 may be.
  Define(buf_, 3, {.size = 24, .base = 0});
  auto scan = [&](const std::string& text, bool lpc900Config) {
    std::uint32_t maxAdr = 0, minAdr = 0;
    bool beyond = false;
    EXPECT_EQ(ec::Ok, files_.GetMaxMinAdr_HexFile(Write("lpc.hex", text), maxAdr, minAdr, 0, beyond, 1, lpc900Config));
    return beyond;
  };
  const std::string config = IntelRecord(0, 0xFFF0, Bytes({0x63, 0xFC})), code = IntelRecord(0, 0x0000, Bytes({1}));
  const std::string past = IntelRecord(0, 0x9000, Bytes({1}));
  EXPECT_TRUE(scan(Lines({code, config, ":00000001FF"}), false));
  EXPECT_FALSE(scan(Lines({code, config, ":00000001FF"}), true));
  // The exemption covers only the configuration's own addresses. Data at 0x9000 is reported
  // whether it comes before or after that record.
  EXPECT_TRUE(scan(Lines({code, past, config, ":00000001FF"}), true));
  EXPECT_TRUE(scan(Lines({code, config, past, ":00000001FF"}), true));
  // The configuration as long as zone 3 (24 bytes here), across 64 KiB as a larger LPC900's, and
  // nothing past it.
  const std::string across = IntelRecord(4, 0, Bytes({0x00, 0x01}));
  // 24 bytes from 0xFFF0 end at 0x10007. Eight bytes after the boundary just fit, while nine reach
  // 0x10008 and count as beyond.
  EXPECT_FALSE(scan(Lines({code, IntelRecord(0, 0xFFF8, ByteVec(8, 1)), across, IntelRecord(0, 0, ByteVec(8, 2)), ":00000001FF"}), true));
  EXPECT_TRUE(scan(Lines({code, config, across, IntelRecord(0, 0, ByteVec(9, 2)), ":00000001FF"}), true));
  // 0xFFE0 lies below the start of the configuration, so the flag does not excuse it.
  EXPECT_TRUE(scan(Lines({code, IntelRecord(0, 0xFFE0, Bytes({0x63})), ":00000001FF"}), true));
}

TEST_F(PrescanTest, BrokenFiles) {
  // A character that is no hex digit, a record cut off in its header and one with less data than
  // its count of 02 announces give the same error code.
  EXPECT_EQ(ec::FileInvalidChar, Scan(Lines({":10zz0000", ":00000001FF"})).code);
  EXPECT_EQ(ec::FileInvalidChar, Scan(Lines({":100000", ":00000001FF"})).code);
  EXPECT_EQ(ec::FileInvalidChar, Scan(Lines({":0200000400", ":00000001FF"})).code);
  EXPECT_EQ(ec::Ok, Scan(Lines({":00000001FF", ":zz"})).code);
  std::uint32_t maxAdr = 1, minAdr = 1;
  bool beyond = true;
  // The outputs start at other values on purpose: a missing file must still reset the maximum and
  // the beyond flag.
  EXPECT_EQ(ec::FileMissing, files_.GetMaxMinAdr_HexFile(dir_ / "missing.hex", maxAdr, minAdr, 0, beyond, 1));
  EXPECT_EQ(0u, maxAdr);
  EXPECT_FALSE(beyond);
}

}  // namespace
}  // namespace fb
