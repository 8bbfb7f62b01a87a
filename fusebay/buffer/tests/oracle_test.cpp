// Byte-order exchange and fill patterns against srec_cat, an independent tool that knows the
// same transformations (-byte-swap, -repeat-data, -constant), on zones of whole groups.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // fb::testing, the buffer test helpers

constexpr std::uint32_t kZoneBytes = 4096;  // a whole number of every group and pattern below

// Gives each test a working directory and a way to run the tool. A test writes its input there if
// it needs one, does the same operation with CZoneBuffer, and compares the bytes from Run with the
// bytes in the zone.
class SrecOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a machine without the tool reports
    // no failures.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    const char* out = std::getenv("FB_TEST_OUTPUT");
    dir_ = fs::path(out ? out : fs::temp_directory_path().string()) / "buffer_oracle";
    fs::create_directories(dir_);
  }

  // Runs srec_cat with the given arguments before "-o OUT -binary" and returns OUT's bytes.
  ByteVec Run(const std::string& args) {
    const fs::path outFile = dir_ / "out.bin";
    // An output left by an earlier run could pass for the result of a command that failed; without
    // it the read below gives an empty vector.
    fs::remove(outFile);
    const std::string cmd = "srec_cat " + args + " -o '" + outFile.string() + "' -binary";
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    std::ifstream in(outFile, std::ios::binary);
    return ByteVec(std::istreambuf_iterator<char>(in), {});
  }

  fs::path WriteInput(const ByteVec& data) {
    const fs::path file = dir_ / "in.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // srec_cat reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               static_cast<std::streamsize>(data.size()));
    return file;
  }

  static std::string Repeat(const ByteVec& pattern) {
    std::string s = "-repeat-data";
    // The bytes go out as decimal numbers: {1, 2} gives "-repeat-data 1 2".
    for (std::uint8_t b : pattern) s += " " + std::to_string(b);
    return s;
  }

  fs::path dir_;
};

TEST_F(SrecOracle, ExchangeBufSwapsLikeByteSwap) {
  ByteVec data(kZoneBytes);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const fs::path input = WriteInput(data);
  for (int bits : {16, 32, 64}) {
    SCOPED_TRACE(bits);
    // ExchangeBuf works in place, so each width needs a fresh buffer.
    CZoneBuffer buf;
    Define(buf, 0, {.size = kZoneBytes, .base = 0x8000});
    buf.SetData(0, 0, kZoneBytes, data.data(), false);
    buf.ExchangeBuf(0, bits);
    // ExchangeBuf takes the group width in bits and -byte-swap in bytes: 32 becomes 4.
    EXPECT_EQ(Run("'" + input.string() + "' -binary -byte-swap " + std::to_string(bits / 8)), Contents(buf, 0));
  }
}

TEST_F(SrecOracle, FillPatternsRepeatLikeRepeatData) {
  ByteVec inc(256), dec(256);
  for (int i = 0; i < 256; ++i) {
    inc[i] = static_cast<std::uint8_t>(i);
    // Counts down modulo 256: 0, 255, 254 and so on to 1.
    dec[i] = static_cast<std::uint8_t>(-i);
  }
  struct Row {
    int style;
    ByteVec pattern;
  };
  const Row rows[] = {
      {FILL_INC_Style, inc},
      {FILL_DEC_Style, dec},
      {FILL_SHIFTLEFT_Style, {1, 2, 4, 8, 16, 32, 64, 128}},
      {FILL_SHIFTRIGHT_Style, {128, 64, 32, 16, 8, 4, 2, 1}},
  };
  constexpr std::uint32_t kFocus = 1024;  // the patterns start at the focus
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    CZoneBuffer buf;
    // The zone is longer by the part before the focus, which leaves exactly kZoneBytes to fill: 16
    // runs of 256 bytes or 512 runs of 8.
    Define(buf, 1, {.size = kZoneBytes + kFocus, .init = 0});
    buf.SetCaret({1, kFocus, HS_Hex, 0, true});
    ASSERT_TRUE(buf.FillData(r.style));
    const ByteVec expected = Run("-generate 0 " + std::to_string(kZoneBytes) + " " + Repeat(r.pattern));
    EXPECT_EQ(expected, testing::Slice(buf, 1, kFocus, kZoneBytes));
    // Nothing before the focus may be touched.
    EXPECT_EQ(ByteVec(kFocus, 0), testing::Slice(buf, 1, 0, kFocus));
  }

  CZoneBuffer buf;
  Define(buf, 2, {.size = kZoneBytes, .init = 0x5A});
  buf.FillData(FILL_INITVALUE_Style);
  EXPECT_EQ(Run("-generate 0 " + std::to_string(kZoneBytes) + " -constant 0x5A"), Contents(buf, 2));
}

TEST_F(SrecOracle, FillBlockRepeatsItsValue) {
  for (int unit : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE(unit);
    const std::uint64_t value = 0x8877665544332211ull;
    ByteVec pattern;
    // The lowest byte of the value comes first: unit 3 repeats 0x11, 0x22, 0x33, and the higher
    // bytes of the value are not used.
    for (int k = 0; k < unit; ++k) pattern.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    // 4096 is not a multiple of 3, but 3072 is, and it divides by 8 as well.
    const std::uint32_t len = kZoneBytes / 4 * 3;  // a whole number of 1-, 2-, 3-, 4- and 8-byte units
    CZoneBuffer buf;
    Define(buf, 0, {.size = len, .base = 0x100, .init = 0});
    ASSERT_TRUE(buf.FillBlock(0, 0x100, len, unit, value));
    EXPECT_EQ(Run("-generate 0 " + std::to_string(len) + " " + Repeat(pattern)), Contents(buf, 0));
  }
}

}  // namespace
}  // namespace fb
