// The four text readers: decoding, records, the load window and styles, word zones, and every
// way a file can be refused.

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string_view>

#include "fusebay/buffer/tests/data_file_fixture.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "base/testing/fifo_without_writer.h"

namespace fb {
namespace {

using namespace testing;

enum class Fmt { Intel, SRec, Tek, TekEx };

const char* Name(Fmt f) {
  switch (f) {
    case Fmt::Intel: return "Intel";
    case Fmt::SRec: return "SRec";
    case Fmt::Tek: return "Tek";
    case Fmt::TekEx: return "TekEx";
  }
  return "";
}

// One data record of each format at a 16-bit address, and the file's end.
std::string DataRecord(Fmt f, unsigned address, const ByteVec& data, int checksumDelta = 0) {
  switch (f) {
    case Fmt::Intel: return IntelRecord(0, address, data, checksumDelta);
    case Fmt::SRec: return SRecord('1', address, data, checksumDelta);
    case Fmt::Tek: return TekRecord(address, data, checksumDelta);
    case Fmt::TekEx: return TekExRecord(6, Hex2(address >> 8) + Hex2(address), data, checksumDelta);
  }
  return "";
}

std::string EndRecord(Fmt f) {
  switch (f) {
    case Fmt::Intel: return ":00000001FF";
    case Fmt::SRec: return SRecord('9', 0, {});
    case Fmt::Tek: return TekRecord(0, {});
    case Fmt::TekEx: return TekExRecord(8, "0000", {});
  }
  return "";
}

class TextReaderTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    Define(buf_, 0, {.size = 64, .base = 0, .init = 0xFF});
    events_ = std::make_unique<ChangeLog>(buf_);
  }

  bool Load(Fmt f, const fs::path& file, std::uint32_t fileBgn = 0, std::uint32_t len = 0x10000,
            std::uint32_t buffBgn = 0, en_LoadStyle style = LOAD_ALL_Style, int zone = 0) {
    switch (f) {
      case Fmt::Intel: return files_.LoadFromHexFile(zone, file, fileBgn, len, buffBgn, style, false);
      case Fmt::SRec: return files_.LoadFromSRecordFile(zone, file, fileBgn, len, buffBgn, style);
      case Fmt::Tek: return files_.LoadFromTekFile(zone, file, fileBgn, len, buffBgn, style);
      case Fmt::TekEx: return files_.LoadFromTekExFile(zone, file, fileBgn, len, buffBgn, style);
    }
    return false;
  }

  // Loads and expects the zone unchanged, no event and the code.
  void ExpectRefused(Fmt f, const std::string& content, ErrorCode code) {
    SCOPED_TRACE(std::string(Name(f)) + ": " + content);
    const ByteVec before = Contents(buf_, 0);
    events_->events.clear();
    EXPECT_FALSE(Load(f, Write("refused.txt", content)));
    EXPECT_EQ(code, static_cast<ErrorCode>(buf_.GetLastEro()));
    EXPECT_EQ(before, Contents(buf_, 0));
    EXPECT_TRUE(events_->events.empty());
  }

  std::unique_ptr<ChangeLog> events_;
};

constexpr Fmt kFormats[] = {Fmt::Intel, Fmt::SRec, Fmt::Tek, Fmt::TekEx};

TEST_F(TextReaderTest, EachFormatLoadsItsRecordsAndFiresOneEvent) {
  for (Fmt f : kFormats) {
    SCOPED_TRACE(Name(f));
    buf_.InitBuff(0, CLEAR_FF_Style);
    buf_.SetLastEro(ec::FileChecksum);  // an earlier load's code must not survive
    events_->events.clear();
    const auto file = Write("a.txt", Lines({DataRecord(f, 0x04, Bytes({1, 2, 3})),
                                            DataRecord(f, 0x10, Bytes({0xA0, 0xB1})), EndRecord(f)}));
    ASSERT_TRUE(Load(f, file));
    EXPECT_EQ(0, static_cast<int>(buf_.GetLastEro()));
    EXPECT_EQ(Bytes({0xFF, 1, 2, 3, 0xFF}), Slice(buf_, 0, 3, 5));
    EXPECT_EQ(Bytes({0xA0, 0xB1}), Slice(buf_, 0, 0x10, 2));
    EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{0, 0}}), events_->events);
    EXPECT_EQ(0, prompts_);
  }
}

TEST_F(TextReaderTest, LowerCaseDigitsReadAsUpperCase) {
  for (Fmt f : kFormats) {
    SCOPED_TRACE(Name(f));
    std::string text = Lines({DataRecord(f, 0x20, Bytes({0xAB, 0xCD, 0xEF})), EndRecord(f)});
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(std::tolower(c)) : c; });
    buf_.InitBuff(0, CLEAR_00_Style);
    ASSERT_TRUE(Load(f, Write("lower.txt", text)));
    EXPECT_EQ(Bytes({0xAB, 0xCD, 0xEF}), Slice(buf_, 0, 0x20, 3));
  }
}

TEST_F(TextReaderTest, RecordsAcrossReadPiecesLoadTheSame) {
  for (Fmt f : kFormats) {
    std::string text = "; made by hand\r\n";
    for (unsigned a = 0; a < 60; a += 7) text += DataRecord(f, a, Bytes({int(a), int(a + 1), int(a + 2)})) + "\n";
    text += EndRecord(f) + "\n";
    const auto file = Write("pieces.txt", text);
    files_.SetReadChunkBytes(0);
    buf_.InitBuff(0, CLEAR_FF_Style);
    ASSERT_TRUE(Load(f, file));
    const ByteVec whole = Contents(buf_, 0);
    for (std::size_t chunk : {1, 2, 3, 5, 8, 13}) {
      SCOPED_TRACE(std::string(Name(f)) + " chunk " + std::to_string(chunk));
      files_.SetReadChunkBytes(chunk);
      buf_.InitBuff(0, CLEAR_FF_Style);
      ASSERT_TRUE(Load(f, file));
      EXPECT_EQ(whole, Contents(buf_, 0));
    }
  }
  files_.SetReadChunkBytes(0);
}

TEST_F(TextReaderTest, LinesBeforeTheFirstRecordAreSkippedButNotAfterIt) {
  const std::string rec = IntelRecord(0, 0, Bytes({0x11}));
  ASSERT_TRUE(Load(Fmt::Intel, Write("c1.hex", Lines({"; 12 made by 0xABCD", "", rec, ":00000001FF"}))));
  EXPECT_EQ(0x11, buf_.GetBuff_Value_atAdr(0, 0));
  // After the first record, text outside a record is ignored unless it holds a digit.
  ASSERT_TRUE(Load(Fmt::Intel, Write("c2.hex", Lines({rec, "; ok", ":00000001FF"}))));
  ExpectRefused(Fmt::Intel, Lines({rec, "; 12", ":00000001FF"}), ec::FileInvalidChar);
  // "ok" passes, "end" would not: e and d are digits.
  ExpectRefused(Fmt::Intel, Lines({rec, "; end"}), ec::FileInvalidChar);
}

// Records indented by blanks or tabs, the first one too, load as if they were not.
TEST_F(TextReaderTest, IndentedRecordsLoad) {
  for (Fmt f : kFormats) {
    SCOPED_TRACE(Name(f));
    buf_.InitBuff(0, CLEAR_FF_Style);
    const auto file = Write("indented.txt", Lines({"  " + DataRecord(f, 0x00, Bytes({0x11, 0x22})),
                                                   "\t" + DataRecord(f, 0x08, Bytes({0x33})), " \t" + EndRecord(f)}));
    ASSERT_TRUE(Load(f, file));
    EXPECT_EQ(Bytes({0x11, 0x22}), Slice(buf_, 0, 0, 2));
    EXPECT_EQ(0x33, buf_.GetBuff_Value_atAdr(0, 8));
  }
}

TEST_F(TextReaderTest, AByteOrderMarkDoesNotHideTheFirstRecord) {
  ASSERT_TRUE(Load(Fmt::Intel, Write("bom.hex", "\xEF\xBB\xBF" + Lines({IntelRecord(0, 0, Bytes({0x42})), ":00000001FF"}))));
  EXPECT_EQ(0x42, buf_.GetBuff_Value_atAdr(0, 0));
}

TEST_F(TextReaderTest, IntelEndRecordStopsTheReading) {
  ASSERT_TRUE(Load(Fmt::Intel, Write("end.hex", Lines({IntelRecord(0, 0, Bytes({7})), ":00000001FF",
                                                       "!! not a record $$", IntelRecord(0, 1, Bytes({8}))}))));
  EXPECT_EQ(Bytes({7, 0xFF}), Slice(buf_, 0, 0, 2));
}

TEST_F(TextReaderTest, IntelRecordTypes) {
  // 03 and 05 are skipped without their checksums being looked at; 02 and 04 move the base
  // whatever their checksum says.
  const auto file = Write("types.hex", Lines({IntelRecord(3, 0, Bytes({1, 2, 3, 4}), 1),
                                             IntelRecord(5, 0, Bytes({1, 2, 3, 4}), 1),
                                             IntelRecord(4, 0, Bytes({0x00, 0x01}), 5),
                                             IntelRecord(0, 0x0010, Bytes({0x44})),
                                             IntelRecord(2, 0, Bytes({0x10, 0x00}), 3),
                                             IntelRecord(0, 0x0020, Bytes({0x55})), ":00000001FF"}));
  Define(buf_, 0, {.size = 0x20000, .base = 0});
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 0x20000));
  EXPECT_EQ(0, prompts_);
  EXPECT_EQ(0x44, buf_.GetBuff_Value_atAdr(0, 0x10010));  // 04: base 0x10000
  EXPECT_EQ(0x55, buf_.GetBuff_Value_atAdr(0, 0x10020));  // 02: base 0x1000 x 16
}

TEST_F(TextReaderTest, WindowTakesRecordsThatTouchIt) {
  Define(buf_, 0, {.size = 0x100, .base = 0x1000});
  ByteVec sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<std::uint8_t>(0x80 + i);
  // 16 bytes at 0xF8: the last 8 land at the window's positions 0..7.
  ASSERT_TRUE(Load(Fmt::Intel, Write("w1.hex", Lines({IntelRecord(0, 0xF8, sixteen), ":00000001FF"})), 0x100,
                   0x100, 0x1000));
  EXPECT_EQ(ByteVec(sixteen.begin() + 8, sixteen.end()), Slice(buf_, 0, 0, 8));
  EXPECT_EQ(0xFF, buf_.GetBuff_Value_atAdr(0, 8));
  // A record at 0x200 still counts (its checksum is tested), one at 0x201 is passed over.
  ASSERT_TRUE(Load(Fmt::Intel, Write("w2.hex", Lines({IntelRecord(0, 0x201, Bytes({1}), 1), ":00000001FF"})),
                   0x100, 0x100, 0x1000));
  EXPECT_EQ(0, prompts_);
  ASSERT_TRUE(Load(Fmt::Intel, Write("w3.hex", Lines({IntelRecord(0, 0x200, Bytes({1}), 1), ":00000001FF"})),
                   0x100, 0x100, 0x1000));
  EXPECT_EQ(1, prompts_);
  EXPECT_EQ(0xFF, buf_.GetBuff_Value_atAdr(0, 0xFF));
}

TEST_F(TextReaderTest, WindowBelowTheZone) {
  Define(buf_, 0, {.size = 16, .base = 0x100, .init = 0xEE});
  const auto file = Write("low.hex", Lines({IntelRecord(0, 0x0, Bytes({1, 2, 3, 4})), ":00000001FF"}));
  buf_.SetLastEro(ec::FileEmpty);
  // Ends below the zone: nothing happens, and it is no failure.
  EXPECT_TRUE(Load(Fmt::Intel, file, 0, 0x10, 0x10));
  EXPECT_EQ(0, static_cast<int>(buf_.GetLastEro()));
  EXPECT_TRUE(events_->events.empty());
  EXPECT_EQ(ByteVec(16, 0xEE), Contents(buf_, 0));
  // Reaches the zone: the window's first position lands on the zone's first byte.
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 0x10, 0xF8));
  EXPECT_EQ(Bytes({1, 2, 3, 4, 0xEE}), Slice(buf_, 0, 0, 5));
}

TEST_F(TextReaderTest, AWindowEndingJustBelowTheZoneLoadsNothing) {
  for (Fmt f : kFormats) {
    SCOPED_TRACE(Name(f));
    Define(buf_, 0, {.size = 16, .base = 0x100, .init = 0xEE});
    events_->events.clear();
    const auto file = Write("edge.txt", Lines({DataRecord(f, 0, Bytes({0x11, 0x22, 0x33, 0x44})), EndRecord(f)}));
    // Window positions 0xFC..0xFF: the last one lies just below the zone.
    EXPECT_TRUE(Load(f, file, 0, 4, 0xFC));
    EXPECT_TRUE(events_->events.empty());
    EXPECT_EQ(ByteVec(16, 0xEE), Contents(buf_, 0));
    // One further reaches the zone, and the window starts at its first byte.
    ASSERT_TRUE(Load(f, file, 0, 4, 0xFD));
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33, 0x44, 0xEE}), Slice(buf_, 0, 0, 5));
  }
}

TEST_F(TextReaderTest, ChecksumMismatchAsksOnceAndNoKeepsTheZone) {
  const std::string text = Lines({IntelRecord(0, 0, Bytes({1, 2}), 1), IntelRecord(0, 8, Bytes({3}), 2),
                                  ":00000001FF"});
  answer_ = false;
  ExpectRefused(Fmt::Intel, text, ec::FileChecksum);
  EXPECT_EQ(1, prompts_);
  answer_ = true;
  ASSERT_TRUE(Load(Fmt::Intel, Write("yes.hex", text)));
  EXPECT_EQ(2, prompts_);
  EXPECT_EQ(Bytes({1, 2}), Slice(buf_, 0, 0, 2));
  EXPECT_EQ(3, buf_.GetBuff_Value_atAdr(0, 8));
  // S-records ask the same way; Tektronix files are refused without a question.
  answer_ = false;
  ExpectRefused(Fmt::SRec, Lines({SRecord('1', 0, Bytes({9}), 1), EndRecord(Fmt::SRec)}), ec::FileChecksum);
  EXPECT_EQ(3, prompts_);
  answer_ = true;
  ExpectRefused(Fmt::Tek, Lines({TekRecord(0, Bytes({9}), 1), EndRecord(Fmt::Tek)}), ec::FileChecksum);
  ExpectRefused(Fmt::TekEx, Lines({TekExRecord(6, "0000", Bytes({9}), 1), EndRecord(Fmt::TekEx)}),
                ec::FileChecksum);
  std::string badHeader = TekRecord(0, Bytes({9}));
  badHeader[8] = badHeader[8] == '0' ? '1' : '0';
  ExpectRefused(Fmt::Tek, Lines({badHeader, EndRecord(Fmt::Tek)}), ec::FileChecksum);
  EXPECT_EQ(3, prompts_);
  // Without anyone to ask, a mismatch fails.
  files_.SetChecksumPrompt(nullptr);
  ExpectRefused(Fmt::Intel, text, ec::FileChecksum);
}

TEST_F(TextReaderTest, RefusedFiles) {
  struct Case {
    Fmt format;
    std::string content;
    ErrorCode code;
  };
  const std::string good = IntelRecord(0, 0, Bytes({1, 2, 3, 4}));
  const Case cases[] = {
      // a record whose length runs past its line, in each format
      {Fmt::Intel, Lines({":10000000" + std::string(8, '1') + "00", ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({"S10F0000" + std::string(8, '1') + "00", "S9030000FC"}), ec::FileInvalidChar},
      {Fmt::Tek, Lines({"/00000808" + std::string(8, '1') + "08", "/00000000"}), ec::FileInvalidChar},
      {Fmt::TekEx, Lines({"%2060040000" + std::string(8, '1'), TekExRecord(8, "0000", {})}), ec::FileInvalidChar},
      // a record longer than its length field says, in each format
      {Fmt::Intel, Lines({":0400100001020304E2AABB", ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({SRecord('1', 0x10, Bytes({1, 2, 3, 4})) + "AABB", "S9030000FC"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({SRecord('1', 0x10, Bytes({1})), "S9030000FC00"}), ec::FileInvalidChar},
      {Fmt::Tek, Lines({TekRecord(0x10, Bytes({1, 2, 3, 4})) + "AABB", "/00000000"}), ec::FileInvalidChar},
      {Fmt::Tek, Lines({TekRecord(0x10, Bytes({1})), "/0000000000"}), ec::FileInvalidChar},
      {Fmt::TekEx, Lines({TekExRecord(6, "0010", Bytes({1, 2, 3, 4})) + "AB", TekExRecord(8, "0000", {})}),
       ec::FileInvalidChar},
      // a length field that leaves no room for the rest
      {Fmt::Intel, Lines({":0100", ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({"S1", "S9030000FC"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({"S1020000", "S9030000FC"}), ec::FileInvalidChar},
      {Fmt::Intel, Lines({IntelRecord(4, 0, Bytes({1})), ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::TekEx, Lines({"%04600", TekExRecord(8, "0000", {})}), ec::FileInvalidChar},
      // a digit without its partner, a character that no record holds
      {Fmt::Intel, Lines({good + "0", ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::Intel, Lines({good.substr(0, 11) + "G" + good.substr(12), ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::Intel, Lines({good + "\t", ":00000001FF"}), ec::FileInvalidChar},
      {Fmt::SRec, Lines({SRecord('1', 0, Bytes({1})), "1234", EndRecord(Fmt::SRec)}), ec::FileInvalidChar},
      // the character check covers the records after an S9 too; an Intel end record ends all
      {Fmt::SRec, Lines({SRecord('1', 0, Bytes({1})), EndRecord(Fmt::SRec), "S1zz"}), ec::FileInvalidChar},
      // no record at all
      {Fmt::Intel, "", ec::FileEmpty},
      {Fmt::Intel, Lines({"just text", "more text 1234"}), ec::FileEmpty},
      {Fmt::Tek, Lines({":00000001FF"}), ec::FileEmpty},
      // data past the end of the zone (64 bytes)
      {Fmt::Intel, Lines({IntelRecord(0, 0x3E, Bytes({1, 2, 3})), ":00000001FF"}), ec::FileOutOfZone},
      {Fmt::SRec, Lines({SRecord('1', 0x40, Bytes({1})), EndRecord(Fmt::SRec)}), ec::FileOutOfZone},
  };
  for (const Case& c : cases) ExpectRefused(c.format, c.content, c.code);
  buf_.SetLastEro(ec::FileChecksum);
  EXPECT_FALSE(Load(Fmt::Intel, dir_ / "no such file.hex"));
  EXPECT_EQ(ec::FileMissing, static_cast<ErrorCode>(buf_.GetLastEro()));
  EXPECT_FALSE(Load(Fmt::Intel, dir_));  // a folder is no file
  EXPECT_EQ(ec::FileMissing, static_cast<ErrorCode>(buf_.GetLastEro()));
}

TEST_F(TextReaderTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  FifoWithoutWriter fifo(dir_ / "pipe.hex");
  ASSERT_TRUE(fifo.Created());
  const fs::path& p = fifo.Path();
  std::uint32_t maxAdr = 0, minAdr = 0;
  bool beyond = false;
  const std::pair<const char*, std::function<bool()>> readers[] = {
      {"Intel", [&] { return Load(Fmt::Intel, p); }},
      {"SRec", [&] { return Load(Fmt::SRec, p); }},
      {"Tek", [&] { return Load(Fmt::Tek, p); }},
      {"TekEx", [&] { return Load(Fmt::TekEx, p); }},
      {"binary", [&] { return files_.LoadFromBinFile(0, p, 0, 16, 0, LOAD_ALL_Style); }},
      {"OTP", [&] { return files_.LoadFromOTPFile(0, p); }},
      {"span", [&] { return files_.GetMaxMinAdr_HexFile(p, maxAdr, minAdr, 0, beyond, 1) == ec::Ok; }},
  };
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    buf_.SetLastEro(ec::Ok);
    bool result = true;
    EXPECT_TRUE(fifo.ReturnsWithoutWaiting([&] { result = read(); }));
    EXPECT_FALSE(result);
    if (std::string_view(name) != "span") {
      EXPECT_EQ(ec::FileMissing, static_cast<ErrorCode>(buf_.GetLastEro()));
    }
  }
  EXPECT_TRUE(events_->events.empty());
}

TEST_F(TextReaderTest, WindowPastTheZoneWithoutDataThereLoads) {
  // Only data beyond the zone are refused, not a window that is merely longer than the zone.
  ASSERT_TRUE(Load(Fmt::Intel, Write("w.hex", Lines({IntelRecord(0, 0x3F, Bytes({5})), ":00000001FF"})), 0,
                   0x1000, 0));
  EXPECT_EQ(5, buf_.GetBuff_Value_atAdr(0, 0x3F));
}

TEST_F(TextReaderTest, SRecordEndRecords) {
  // S9 closes the S1 data: what follows is not loaded.
  ASSERT_TRUE(Load(Fmt::SRec, Write("s9.s19", Lines({SRecord('0', 0, Bytes({'h', 'i'})), SRecord('1', 0, Bytes({1})),
                                                    SRecord('5', 1, {}), SRecord('9', 0, {}),
                                                    SRecord('1', 1, Bytes({2}))}))));
  EXPECT_EQ(Bytes({1, 0xFF}), Slice(buf_, 0, 0, 2));
  // S8 does not close S1 data: the file is read to its end.
  ASSERT_TRUE(Load(Fmt::SRec, Write("s8.s19", Lines({SRecord('1', 0, Bytes({3})), SRecord('8', 0, {}),
                                                    SRecord('1', 1, Bytes({4}))}))));
  EXPECT_EQ(Bytes({3, 4}), Slice(buf_, 0, 0, 2));
  // S1 and S2 data need both S9 and S8.
  ASSERT_TRUE(Load(Fmt::SRec, Write("s98.s28", Lines({SRecord('1', 0, Bytes({5})), SRecord('2', 1, Bytes({6})),
                                                     SRecord('9', 0, {}), SRecord('3', 2, Bytes({7})),
                                                     SRecord('8', 0, {}), SRecord('7', 0, {}),
                                                     SRecord('1', 3, Bytes({8}))}))));
  EXPECT_EQ(Bytes({5, 6, 7, 0xFF}), Slice(buf_, 0, 0, 4));
}

TEST_F(TextReaderTest, TektronixEndAndAddresses) {
  ASSERT_TRUE(Load(Fmt::Tek, Write("t.tek", Lines({TekRecord(2, Bytes({1})), TekRecord(0, {}),
                                                  TekRecord(3, Bytes({2}))}))));
  EXPECT_EQ(Bytes({1, 0xFF}), Slice(buf_, 0, 2, 2));
  // An address of three digits has the first digit alone as its top byte: ABC is 0x0ABC.
  Define(buf_, 0, {.size = 0x1000, .base = 0});
  ASSERT_TRUE(Load(Fmt::TekEx, Write("x.tek", Lines({TekExRecord(6, "ABC", Bytes({0x5A})), TekExRecord(8, "0", {}),
                                                    TekExRecord(6, "ABD", Bytes({0x5B}))}))));
  EXPECT_EQ(0x5A, buf_.GetBuff_Value_atAdr(0, 0xABC));
  EXPECT_EQ(0xFF, buf_.GetBuff_Value_atAdr(0, 0xABD));
  // Symbol records (type 3, with section and symbol names in any letters) hold no data: passed
  // over, before and after the data, as a linker's tools write them.
  ASSERT_TRUE(Load(Fmt::TekEx, Write("sym.tek", Lines({"%113F45.data110228", TekExRecord(6, "0AB0", Bytes({0x11})),
                                                      "%1F3015.data40_binary_s_bin_st10",
                                                      TekExRecord(6, "0AB1", Bytes({0x22})), TekExRecord(8, "0", {})}))));
  EXPECT_EQ(0x11, buf_.GetBuff_Value_atAdr(0, 0xAB0));
  EXPECT_EQ(0x22, buf_.GetBuff_Value_atAdr(0, 0xAB1));
  // One ends where its length says: data records after it on its line are read.
  ASSERT_TRUE(Load(Fmt::TekEx, Write("symline.tek", Lines({"%113F45.data110228" + TekExRecord(6, "0AB2", Bytes({0x33})) +
                                                              TekExRecord(6, "0AB3", Bytes({0x44})),
                                                          TekExRecord(8, "0", {})}))));
  EXPECT_EQ(0x33, buf_.GetBuff_Value_atAdr(0, 0xAB2));
  EXPECT_EQ(0x44, buf_.GetBuff_Value_atAdr(0, 0xAB3));
}

TEST_F(TextReaderTest, LoadStylePicksByFileAddress) {
  // Word low from file address 1: the byte at 1 is dropped, the one at 2 comes first.
  const auto file = Write("s.hex", Lines({IntelRecord(0, 0, Bytes({0x10, 0x11, 0x12, 0x13, 0x14, 0x15})), ":00000001FF"}));
  ASSERT_TRUE(Load(Fmt::Intel, file, 1, 5, 0, LOAD_WORD_LOW_Style));
  EXPECT_EQ(Bytes({0x12, 0x14, 0xFF}), Slice(buf_, 0, 0, 3));
  buf_.InitBuff(0, CLEAR_FF_Style);
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 6, 8, LOAD_DWORD_HIGH_Style));
  EXPECT_EQ(Bytes({0xFF, 0x12, 0x13, 0xFF}), Slice(buf_, 0, 7, 4));
}

TEST_F(TextReaderTest, ByteZoneKeepsItsBytesWordZoneGetsItsFill) {
  const auto file = Write("g.hex", Lines({IntelRecord(0, 2, Bytes({0x34, 0x12})), ":00000001FF"}));
  Define(buf_, 0, {.size = 8, .base = 0, .init = 0xFF});
  const ByteVec old = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  buf_.SetData(0, 0, 8, old.data(), true);
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 8, 0, LOAD_WORD_LOW_Style));
  // The picked bytes of the even addresses 0, 2, 4, 6 go to offsets 0..3; the rest stays.
  EXPECT_EQ(Bytes({1, 0x34, 3, 4, 5, 6, 7, 8}), Contents(buf_, 0));
  // A word zone (14 bits) gets InitValue at the low bytes and the masked InitValue at the high
  // bytes wherever the window has no data; a file word 34 12 reads 12 34.
  Define(buf_, 0, {.size = 8, .base = 0, .style = HEX_WORD_Style, .bits = 14, .init = 0xFF});
  buf_.SetData(0, 0, 8, old.data(), true);
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 6, 0));
  EXPECT_EQ(Bytes({0x3F, 0xFF, 0x12, 0x34, 0x3F, 0xFF, 0x07, 0x08}), Contents(buf_, 0));
  // 8-bit words lose the high byte.
  Define(buf_, 0, {.size = 8, .base = 0, .style = HEX_WORD_Style, .bits = 8, .init = 0xFF});
  ASSERT_TRUE(Load(Fmt::Intel, file, 0, 8, 0));
  EXPECT_EQ(Bytes({0x00, 0x34}), Slice(buf_, 0, 2, 2));
}

// The buffer tells which bytes a reader stored from the file: each record's, as the load style
// picks them and the zone keeps them (a word zone's bytes swapped in their words), never the
// bytes between them nor a word zone's fill.
TEST_F(TextReaderTest, TheStoredBytesAreTold) {
  using Stored = std::vector<std::array<std::uint32_t, 3>>;
  Stored stored;
  const int watch = buf_.OnFileStored.Add(
      [&stored](int zone, std::uint32_t offset, std::uint32_t length) { stored.push_back({static_cast<std::uint32_t>(zone), offset, length}); });
  const auto file = Write("runs.hex", Lines({IntelRecord(0, 0x02, Bytes({1, 2, 3})), IntelRecord(0, 0x10, Bytes({4, 5, 6, 7})),
                                             ":00000001FF"}));
  struct Row {
    const char* what;
    std::uint32_t fileBgn, buffBgn;
    en_LoadStyle style;
    bool word;
    Stored told;
  } rows[] = {
      {"as they lie", 0, 0, LOAD_ALL_Style, false, {{0, 2, 3}, {0, 0x10, 4}}},
      {"from a file start", 0x10, 0, LOAD_ALL_Style, false, {{0, 0, 4}}},
      {"low bytes of words", 0, 0, LOAD_WORD_LOW_Style, false, {{0, 1, 2}, {0, 8, 2}}},
      {"word zone", 0, 0, LOAD_ALL_Style, true, {{0, 2, 2}, {0, 5, 1}, {0, 0x10, 4}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Define(buf_, 0, {.size = 64, .base = 0, .style = r.word ? HEX_WORD_Style : HEX_BYTE_Style, .init = 0xFF});
    stored.clear();
    ASSERT_TRUE(Load(Fmt::Intel, file, r.fileBgn, 0x40, r.buffBgn, r.style));
    EXPECT_EQ(r.told, stored);
  }
  // A binary file's window.
  stored.clear();
  Define(buf_, 0, {.size = 64, .base = 0, .init = 0xFF});
  ASSERT_TRUE(files_.LoadFromBinFile(0, Write("b.bin", std::string(8, 'x')), 2, 0x40, 4, LOAD_ALL_Style));
  EXPECT_EQ((Stored{{0, 4, 6}}), stored);
  buf_.OnFileStored.Remove(watch);
}

TEST_F(TextReaderTest, Lpc900ConfigurationRecord) {
  Define(buf_, 3, {.size = 8, .base = 0});
  const auto file = Write("lpc.hex", Lines({IntelRecord(0, 0x0000, Bytes({0x11, 0x22})),
                                           IntelRecord(0, 0xFFF0, Bytes({0xC1, 0xC2, 0xC3})), ":00000001FF"}));
  // Without the mode the record at 0xFFF0 lies outside the window.
  ASSERT_TRUE(files_.LoadFromHexFile(3, file, 0, 8, 0, LOAD_ALL_Style, false));
  EXPECT_FALSE(buf_.IfLpc900ConfigFFF0());
  EXPECT_EQ(Bytes({0x11, 0x22, 0xFF}), Slice(buf_, 3, 0, 3));
  // With it, the record goes to the window's start and is remembered.
  ASSERT_TRUE(files_.LoadFromHexFile(3, file, 0, 8, 0, LOAD_ALL_Style, true));
  EXPECT_TRUE(buf_.IfLpc900ConfigFFF0());
  EXPECT_EQ(Bytes({0xC1, 0xC2, 0xC3}), Slice(buf_, 3, 0, 3));
  // A taken record at 0xFF00 ends the mode for the rest of the file.
  buf_.SetLpc900ConfigFFF0(false);
  buf_.InitBuff(3, CLEAR_FF_Style);
  const auto ended = Write("lpc2.hex", Lines({IntelRecord(0, 0xFF00, Bytes({0x99})),
                                             IntelRecord(0, 0xFFF0, Bytes({0xC1})), ":00000001FF"}));
  ASSERT_TRUE(files_.LoadFromHexFile(3, ended, 0xFF00, 8, 0, LOAD_ALL_Style, true));
  EXPECT_FALSE(buf_.IfLpc900ConfigFFF0());
  EXPECT_EQ(Bytes({0x99, 0xFF}), Slice(buf_, 3, 0, 2));
}

TEST_F(TextReaderTest, AZoneRedefinedDuringTheQuestionIsStillKeptTo) {
  const auto file = Write("r.hex", Lines({IntelRecord(0, 0, Bytes({1, 2})), IntelRecord(0, 0x30, Bytes({3, 4}), 1),
                                         ":00000001FF"}));
  files_.SetChecksumPrompt([this] {
    Define(buf_, 0, {.size = 16, .base = 0, .style = HEX_WORD_Style, .bits = 16});
    return true;
  });
  EXPECT_FALSE(Load(Fmt::Intel, file));
  EXPECT_EQ(ec::FileOutOfZone, static_cast<ErrorCode>(buf_.GetLastEro()));
  EXPECT_EQ(Bytes({2, 1}), Slice(buf_, 0, 0, 2));  // what fitted is there, and the caller hears
}

TEST_F(TextReaderTest, AFileChangedDuringTheQuestionIsNotTakenAsLoaded) {
  const std::string first = IntelRecord(0, 0, Bytes({1, 2}), 1);
  const auto file = Write("c.hex", Lines({first, IntelRecord(0, 8, Bytes({3})), ":00000001FF"}));
  files_.SetChecksumPrompt([&] {
    Write("c.hex", Lines({first, ":00000001FF"}));
    return true;
  });
  EXPECT_FALSE(Load(Fmt::Intel, file));
  EXPECT_EQ(ec::FileMissing, static_cast<ErrorCode>(buf_.GetLastEro()));
}

TEST_F(TextReaderTest, TheChecksumQuestionThroughTheMessageBoxes) {
  ScriptedPrompt prompt;
  prompt.answers = {PromptAnswer::No, PromptAnswer::Yes};
  files_.SetChecksumPrompt([&] { return AskChecksumContinue(prompt); });
  const auto file = Write("q.hex", Lines({IntelRecord(0, 0, Bytes({1}), 1), ":00000001FF"}));
  EXPECT_FALSE(Load(Fmt::Intel, file));
  EXPECT_TRUE(Load(Fmt::Intel, file));
  ASSERT_EQ(2u, prompt.asked.size());
  EXPECT_EQ("校验和", prompt.asked[0].title);
  EXPECT_EQ("所调文件的校验和有误!是否继续?\r\n如果要继续，请点'是',\r\n如果要退出，请点'否'.", prompt.asked[0].text);
  EXPECT_EQ(PromptButtons::YesNo, prompt.asked[0].buttons);
  EXPECT_EQ(PromptIcon::Information, prompt.asked[0].icon);
  ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
  AskChecksumContinue(prompt);
  UseBuiltInLanguage();
  EXPECT_EQ("Checksum", prompt.asked[2].title);
}

TEST(ConvertCharToHexTest, Pairs) {
  EXPECT_EQ(0xAB, ConvertCharToHex('A', 'b'));
  EXPECT_EQ(0x09, ConvertCharToHex('0', '9'));
  EXPECT_EQ(-1, ConvertCharToHex('G', '0'));
  EXPECT_EQ(-1, ConvertCharToHex('0', ' '));
}

}  // namespace
}  // namespace fb
