// The binary and Holtek OTP readers.

#include "fusebay/buffer/tests/data_file_fixture.h"

namespace fb {
namespace {

using namespace testing;

class BinaryReaderTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    Define(buf_, 0, {.size = 16, .base = 0x100});
    events_ = std::make_unique<ChangeLog>(buf_);
  }
  void ExpectNothingLoaded(bool result, ErrorCode code) {
    EXPECT_EQ(code == ec::Ok, result);
    EXPECT_EQ(code, static_cast<ErrorCode>(buf_.GetLastEro()));
    EXPECT_EQ(ByteVec(16, 0xFF), Contents(buf_, 0));
    EXPECT_TRUE(events_->events.empty());
  }
  std::unique_ptr<ChangeLog> events_;
};

ByteVec Counting(int n, int from = 0) {
  ByteVec v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(from + i);
  return v;
}

TEST_F(BinaryReaderTest, WindowOfTheFile) {
  const auto file = WriteBytes("a.bin", Counting(32));
  buf_.SetLastEro(ec::FileChecksum);
  ASSERT_TRUE(files_.LoadFromBinFile(0, file, 4, 3, 0x102, LOAD_ALL_Style));
  EXPECT_EQ(0, static_cast<int>(buf_.GetLastEro()));
  EXPECT_EQ(Bytes({0xFF, 0xFF, 4, 5, 6, 0xFF}), Slice(buf_, 0, 0, 6));
  EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{0, 0}}), events_->events);
  // The style counts file offsets; a window past the file's end is cut there.
  ASSERT_TRUE(files_.LoadFromBinFile(0, file, 24, 100, 0x108, LOAD_DWORD_BYTE2_Style));
  EXPECT_EQ(Bytes({25, 29, 0xFF}), Slice(buf_, 0, 8, 3));
}

TEST_F(BinaryReaderTest, WordZoneSwapsEachWord) {
  // The buffer keeps a word zone's high bytes masked, so an 8-bit word loses its high byte here
  // as it does from a text file.
  const auto file = WriteBytes("w.bin", Bytes({0x34, 0x12, 0x78, 0x56, 0x9A}));
  for (auto [bits, expected] : {std::pair{14u, Bytes({0x12, 0x34, 0x16, 0x78, 0x3F, 0x9A})},
                                std::pair{8u, Bytes({0x00, 0x34, 0x00, 0x78, 0x00, 0x9A})}}) {
    SCOPED_TRACE(bits);
    Define(buf_, 0, {.size = 6, .base = 0, .style = HEX_WORD_Style, .bits = bits});
    ASSERT_TRUE(files_.LoadFromBinFile(0, file, 0, 100, 0, LOAD_ALL_Style));
    EXPECT_EQ(expected, Contents(buf_, 0));
  }
}

TEST_F(BinaryReaderTest, NothingToLoad) {
  const auto file = WriteBytes("n.bin", Counting(8));
  ExpectNothingLoaded(files_.LoadFromBinFile(0, file, 8, 4, 0x100, LOAD_ALL_Style), ec::Ok);
  ExpectNothingLoaded(files_.LoadFromBinFile(0, file, 0, 4, 0xFF, LOAD_ALL_Style), ec::Ok);
}

TEST_F(BinaryReaderTest, RefusedFiles) {
  const auto file = WriteBytes("r.bin", Counting(8));
  // Data past the zone's end, or a start at its end: nothing is loaded, and the caller hears it.
  ExpectNothingLoaded(files_.LoadFromBinFile(0, file, 0, 8, 0x10A, LOAD_ALL_Style), ec::FileOutOfZone);
  ExpectNothingLoaded(files_.LoadFromBinFile(0, file, 0, 8, 0x110, LOAD_ALL_Style), ec::FileOutOfZone);
  // The same picks eight bytes' worth in fewer places and fits.
  EXPECT_TRUE(files_.LoadFromBinFile(0, file, 0, 8, 0x10C, LOAD_DWORD_LOW_Style));
  EXPECT_EQ(Bytes({0, 1, 4, 5}), Slice(buf_, 0, 12, 4));
  Define(buf_, 0, {.size = 16, .base = 0x100});
  events_->events.clear();
  ExpectNothingLoaded(files_.LoadFromBinFile(0, dir_ / "missing.bin", 0, 8, 0x100, LOAD_ALL_Style),
                      ec::FileMissing);
  ExpectNothingLoaded(files_.LoadFromBinFile(0, WriteBytes("empty.bin", {}), 0, 8, 0x100, LOAD_ALL_Style),
                      ec::FileEmpty);
}

// Holtek OTP records: tag, 16-bit length of the rest, then for data: 24-bit address, one unused
// byte, the data and one more byte.
ByteVec OtpRecord(std::uint8_t tag, std::uint32_t address, const ByteVec& data) {
  const std::size_t length = data.size() + 5;
  ByteVec r = {tag, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address >> 16), 0x00};
  r.insert(r.end(), data.begin(), data.end());
  r.push_back(0xCC);
  return r;
}

ByteVec Join(std::initializer_list<ByteVec> parts) {
  ByteVec all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(BinaryReaderTest, OtpRecordsFillZoneZeroThenZoneThree) {
  Define(buf_, 0, {.size = 16, .base = 0x100});
  Define(buf_, 3, {.size = 4, .base = 0});
  const auto file = WriteBytes("a.otp", Join({OtpRecord(0x88, 0, Bytes({9, 9})), OtpRecord(0x65, 0x104, Bytes({1, 2})),
                                              OtpRecord(0xC0, 0, {}), OtpRecord(0x65, 0x555, Bytes({3, 4})),
                                              OtpRecord(0x65, 0, Bytes({5}))}));
  events_->events.clear();
  ASSERT_TRUE(files_.LoadFromOTPFile(0, file));
  EXPECT_EQ(Bytes({0xFF, 1, 2, 0xFF}), Slice(buf_, 0, 3, 4));
  EXPECT_EQ(Bytes({3, 4, 0xFF, 0xFF}), Contents(buf_, 3));  // from address 0, its own ignored
  EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{3, 0}}), events_->events);
  // Into zone 1, only the first data record, from address 0.
  Define(buf_, 1, {.size = 4, .base = 0});
  events_->events.clear();
  ASSERT_TRUE(files_.LoadFromOTPFile(1, file));
  EXPECT_EQ(Bytes({1, 2, 0xFF, 0xFF}), Contents(buf_, 1));
  EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{1, 0}}), events_->events);
  // Zone 3 takes its record from address 0: with a higher base it has no room for it.
  Define(buf_, 3, {.size = 4, .base = 0x8000});
  EXPECT_FALSE(files_.LoadFromOTPFile(0, file));
  EXPECT_EQ(ec::FileOutOfZone, static_cast<ErrorCode>(buf_.GetLastEro()));
}

TEST_F(BinaryReaderTest, OtpWordZone) {
  Define(buf_, 1, {.size = 4, .base = 0, .style = HEX_WORD_Style, .bits = 14});
  ASSERT_TRUE(files_.LoadFromOTPFile(1, WriteBytes("w.otp", OtpRecord(0x65, 0, Bytes({0x34, 0xF2, 0x78})))));
  EXPECT_EQ(Bytes({0x32, 0x34, 0x3F, 0x78}), Contents(buf_, 1));
}

TEST_F(BinaryReaderTest, RefusedOtpFiles) {
  const ByteVec good = OtpRecord(0x65, 0x100, Bytes({1, 2}));
  const ByteVec truncated(good.begin(), good.end() - 1);
  const std::pair<ByteVec, ErrorCode> cases[] = {
      {Join({good, OtpRecord(0x42, 0, {})}), ec::FileInvalidChar},  // unknown tag
      {truncated, ec::FileInvalidChar},                              // runs past the end
      {Join({good, Bytes({0x88, 0x01})}), ec::FileInvalidChar},      // a header cut short
      {OtpRecord(0x65, 0x10F, Bytes({1, 2})), ec::FileOutOfZone},
      {OtpRecord(0x65, 0x0FF, Bytes({1, 2})), ec::FileOutOfZone},
      {OtpRecord(0x88, 0, Bytes({1})), ec::FileEmpty},
      {{}, ec::FileEmpty},
  };
  for (const auto& [content, code] : cases) {
    SCOPED_TRACE(code);
    ExpectNothingLoaded(files_.LoadFromOTPFile(0, WriteBytes("bad.otp", content)), code);
  }
  ExpectNothingLoaded(files_.LoadFromOTPFile(0, dir_ / "missing.otp"), ec::FileMissing);
}

}  // namespace
}  // namespace fb
