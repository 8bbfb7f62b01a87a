// Loading without the dialog: format detection, where zones sit in a file, the zone loop with its
// clear, progress and results, the report texts, the lock-key LEDs and the password comparison.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/messages.h"
#include "fusebay/common/secrets.h"
#include "fusebay/common/testing/fakes.h"
#include "base/testing/fifo_without_writer.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/load_plan.h"
#include "fusebay/mainwindow/load_report.h"
#include "fusebay/mainwindow/lock_keys.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path WriteFile(const fs::path& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir / name, std::ios::binary) << text;
  return dir / name;
}

std::string Lines(const std::string& first, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += first + "\n";
  return s;
}

TEST(LoadFormat, DetectionByExtensionAndLines) {
  const fs::path dir = testing::FreshTestFolder("files");
  struct Row {
    std::string name, text;
    bool noBinary;
    DetectedFormat expected;
  } rows[] = {
      {"a.otp", ":00000001FF\n", false, DetectedFormat::HoltekOtp},
      {"a.POF", "", false, DetectedFormat::Pof},
      {"empty.dat", "", false, DetectedFormat::Binary},
      {"empty.dat", "", true, DetectedFormat::SRecord},
      // As many ':' lines as other lines, nothing else: Intel HEX.
      {"tie.x", Lines(":00", 2) + Lines("x", 2), false, DetectedFormat::IntelHex},
      // As many ':' lines as 'S' lines: no kind wins, binary.
      {"tie2.x", Lines(":00", 2) + Lines("S1", 2), false, DetectedFormat::Binary},
      {"s.x", Lines("S1", 3) + Lines(":0", 2), false, DetectedFormat::SRecord},
      {"t.x", Lines("/0", 3) + Lines("%", 2), false, DetectedFormat::Tektronix},
      {"p.x", Lines("%0", 3) + Lines("/", 2), false, DetectedFormat::TekExtended},
      {"bin.hex", Lines("\x01\x02", 5) + Lines(":", 1), false, DetectedFormat::Binary},
      // A record counts by its first character after blanks: indented records are records.
      {"indented.x", Lines("    :00", 3) + Lines("x", 2), false, DetectedFormat::IntelHex},
      {"tabbed.x", Lines("\t :00", 3) + Lines("x", 2), false, DetectedFormat::IntelHex},
      {"s-indented.x", Lines("  S1", 3) + Lines(":0", 2), false, DetectedFormat::SRecord},
      {"t-indented.x", Lines("\t/0", 3) + Lines("%", 2), false, DetectedFormat::Tektronix},
      {"p-indented.x", Lines(" %0", 3) + Lines("/", 2), false, DetectedFormat::TekExtended},
      {"blanks.x", Lines("   ", 3) + Lines(":0", 2), false, DetectedFormat::Binary},
      // Only the first 1025 lines count.
      {"late.x", Lines("x", 1025) + Lines(":00", 2000), false, DetectedFormat::Binary},
      // A line longer than 4095 characters counts again from its 4096th.
      {"long.x", std::string(4095, 'x') + ":0\n" + Lines("S1", 1), false, DetectedFormat::Binary},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.expected, DetectFormat(WriteFile(dir, r.name, r.text), r.noBinary));
  }
  EXPECT_EQ(DetectedFormat::Binary, DetectFormat(dir / "missing.x", false));
  // A FIFO is looked at without waiting for a writer, and is no data file.
  testing::FifoWithoutWriter fifo(dir / "pipe.hex");
  ASSERT_TRUE(fifo.Created());
  DetectedFormat detected = DetectedFormat::IntelHex;
  EXPECT_TRUE(fifo.ReturnsWithoutWaiting([&] { detected = DetectFormat(fifo.Path(), false); }));
  EXPECT_EQ(DetectedFormat::Binary, detected);
  EXPECT_EQ(lffIntelHex, FormatByExtension("/a/b.HEX"));
  EXPECT_EQ(lffHoltekOtp, FormatByExtension("b.otp"));
  EXPECT_EQ(-1, FormatByExtension("b.s19"));
}

std::array<tgZoneInfo, kZoneCount> Zones(std::initializer_list<std::pair<int, int>> baseSize) {
  std::array<tgZoneInfo, kZoneCount> zones{};
  int k = 0;
  for (auto [base, size] : baseSize) {
    tgZoneInfo& z = zones[static_cast<std::size_t>(k++)];
    z.Present = size > 0;
    z.Base = z.Begin = base;
    z.Size = size;
    z.End = base + size - 1;
  }
  return zones;
}

TEST(LoadPlan, ZoneOrderAndWindows) {
  // Zones with a Base take the free places in ascending Base; the others keep their own.
  auto zones = Zones({{0, 16}, {0x300, 16}, {0, 0}, {0x200, 8}});
  EXPECT_EQ(0, ZoneInBaseOrder(zones, 0));
  EXPECT_EQ(3, ZoneInBaseOrder(zones, 1));
  EXPECT_EQ(2, ZoneInBaseOrder(zones, 2));
  EXPECT_EQ(1, ZoneInBaseOrder(zones, 3));

  std::uint32_t start = 0x304, length = 0, base = 7;
  EXPECT_FALSE(ZoneWindow(zones[3], false, start, length, base));  // wholly before the start
  EXPECT_EQ(0x200u, base);
  EXPECT_TRUE(ZoneWindow(zones[1], false, start, length, base));
  EXPECT_EQ(0x304u, start);
  EXPECT_EQ(12u, length);
  start = 0x100;
  base = 5;
  EXPECT_TRUE(ZoneWindow(zones[1], true, start, length, base));
  EXPECT_EQ(0x300u, start);
  EXPECT_EQ(16u, length);
  EXPECT_EQ(5u, base);  // binary files keep their running offset
}

class PlannerTest : public ::testing::Test {
 protected:
  void Define(std::array<tgZoneInfo, kZoneCount> zones) {
    zones_ = zones;
    for (int z = 0; z < kZoneCount; ++z) {
      const tgZoneInfo& info = zones_[static_cast<std::size_t>(z)];
      TZoneOption o;
      o.Size = info.Present ? static_cast<std::uint32_t>(info.Size) : 16;
      o.InitAdr = static_cast<std::uint32_t>(info.Base);
      o.InitValue = 0xFF;
      o.ZoneEnable = info.Present;
      o.Style = info.WordMode ? HEX_WORD_Style : HEX_BYTE_Style;
      o.InitBits = 16;
      buffer_.AssignZone(z, &o);
    }
  }
  Bytes Zone(int z) {
    auto span = buffer_.ZoneBytes(z);
    return Bytes(span.begin(), span.end());
  }
  fs::path Binary(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return WriteFile(dir_, "image.bin", s);
  }

  fs::path dir_ = testing::FreshTestFolder("files");
  std::array<tgZoneInfo, kZoneCount> zones_{};
  CZoneBuffer buffer_;
  CDataFiles files_{buffer_};
  CLoadPlanner planner_{zones_, buffer_, files_};
};

Bytes Counting(std::uint8_t from, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

TEST_F(PlannerTest, BinaryZonesFollowEachOtherAndHexZonesSitAtTheirBase) {
  Define(Zones({{0, 16}, {0x40, 8}}));
  LoadRequest r;
  r.file = Binary(64);
  r.ZoneMask = 0b11;
  LoadOutcome out = planner_.Run(r);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(Counting(0, 16), Zone(0));
  EXPECT_EQ(Counting(16, 8), Zone(1));  // right after zone 0's bytes

  // Intel HEX: zone 1 from the file address of its Base.
  std::string hex = ":10000000000102030405060708090A0B0C0D0E0F78\n:08004000A0A1A2A3A4A5A6A79C\n:00000001FF\n";
  r.file = WriteFile(dir_, "a.hex", hex);
  r.FileFormat = lffIntelHex;
  r.ClearStyle = CLEAR_00_Style;
  out = planner_.Run(r);
  ASSERT_TRUE(out.ok) << std::hex << out.error;
  EXPECT_EQ(Counting(0xA0, 8), Zone(1));
}

TEST_F(PlannerTest, NothingInTheWindowIsNoLoad) {
  Define(Zones({{0, 16}}));
  LoadRequest r;
  r.file = Binary(16);
  r.BufferStart = 0x10;  // past every zone
  const LoadOutcome out = planner_.Run(r);
  EXPECT_FALSE(out.ok);
  EXPECT_FALSE(out.loaded);
  EXPECT_EQ(S_CannotLoad, LoadDialogMessage(out.error));
}

TEST_F(PlannerTest, ClearAppliesToAReadOnlyBufferAndZoneThreeTakesItsDefaults) {
  Define(Zones({{0, 16}, {0, 0}, {0, 0}, {0x100, 4}}));
  Bytes ones(16, 0x11);
  buffer_.SetData(0, 0, 16, ones.data(), true);
  buffer_.SetReadOnly(true);  // as every chip operation leaves it
  planner_.SetConfigDefaults({1, 2});
  LoadRequest r;
  r.file = WriteFile(dir_, "short.bin", std::string("\xAA\xBB", 2));
  r.ZoneMask = 0b1001;
  r.ClearStyle = CLEAR_DEFAULT_Style;
  ASSERT_TRUE(planner_.Run(r).ok);
  Bytes expected(16, 0xFF);
  expected[0] = 0xAA;
  expected[1] = 0xBB;
  EXPECT_EQ(expected, Zone(0));  // no byte of the old contents left behind the file's
  EXPECT_TRUE(buffer_.GetReadOnly());
  EXPECT_EQ((Bytes{1, 2, 0xFF, 0xFF}), Zone(3));
  // Defaults longer than the zone: the zone takes what fits.
  planner_.SetConfigDefaults({5, 6, 7, 8, 9, 10});
  ASSERT_TRUE(planner_.Run(r).ok);
  EXPECT_EQ((Bytes{5, 6, 7, 8}), Zone(3));
}

TEST_F(PlannerTest, OneReaderCallPerZoneWithProgressToTheEnd) {
  // 200 KiB of Intel HEX into a 192 KiB zone: three 64 KiB steps, one read of the file per pass.
  Define(Zones({{0, 192 << 10}}));
  std::string hex;
  for (std::uint32_t a = 0; a < (192u << 10); a += 16) {
    if (a % 0x10000 == 0) {
      char seg[32];
      const unsigned s = a >> 16;
      std::snprintf(seg, sizeof seg, ":02000004%04X%02X\n", s, (0x100 - ((6 + (s >> 8) + (s & 0xFF)) & 0xFF)) & 0xFF);
      hex += seg;
    }
    char line[64];
    unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
    std::string data;
    for (int i = 0; i < 16; ++i) {
      char b[3];
      std::snprintf(b, sizeof b, "%02X", (a + i) & 0xFF);
      data += b;
      sum += (a + i) & 0xFF;
    }
    std::snprintf(line, sizeof line, ":10%04X00%s%02X\n", a & 0xFFFF, data.c_str(), (0x100 - (sum & 0xFF)) & 0xFF);
    hex += line;
  }
  hex += ":00000001FF\n";
  LoadRequest r;
  r.file = WriteFile(dir_, "big.hex", hex);
  r.FileFormat = lffIntelHex;
  r.ShowReport = true;
  testing::RecordingProgress bar;
  planner_.SetProgress(&bar);
  files_.SetReadChunkBytes(4096);
  int loads = 0;
  buffer_.OnProtectedChange.Add([&](int, std::uint32_t) { ++loads; });
  const LoadOutcome out = planner_.Run(r);
  ASSERT_TRUE(out.ok) << std::hex << out.error;
  EXPECT_EQ(1, loads);  // one reader call for the whole zone
  EXPECT_EQ(4, bar.MaxValue());  // three steps and the report's
  EXPECT_EQ(3, bar.Progress());
  EXPECT_GE(bar.updates, 4);  // step by step while the file is read, not all at the end
  EXPECT_EQ(0xFEu, Zone(0)[0x1FFFE]);
}

TEST(LoadReport, Texts) {
  UseBuiltInLanguage();
  EXPECT_EQ(Msg(S_Hexloader) + "a.hex    \n\r\n\r" + Msg(S_LoadBgn) + "00008000    \n\r" + Msg(S_LoadEnd) +
                "0000FFFF    \n\r" + Msg(S_OverflowWarning) + "\n\r",
            HexLoadReport("/x/y/a.hex", 0x8000, 0xFFFF, HexReportWarning(0xFFFF, true, false, std::nullopt)));
  EXPECT_EQ("0xFFF0地址内容已装载为配置信息", HexReportWarning(0xFFFF, false, true, std::nullopt));
  const auto zones = Zones({{0, 0x100}, {0x200, 0x100}});
  const std::string base = Msg(S_Hexloader) + "b.bin    \n\r\n\r" + Msg(S_LoadBgn) + "00000000    \n\r" + Msg(S_LoadEnd);
  EXPECT_EQ(base + "00000200    \n\r", BinaryLoadReport("b.bin", 0x200, 0, 0, zones));
  EXPECT_EQ(base + "00000201    \n\r" + Msg(S_OverflowWarning), BinaryLoadReport("b.bin", 0x201, 0, 0, zones));
  // Starting into the zones leaves that much less room.
  EXPECT_EQ(base + "00000200    \n\r" + Msg(S_OverflowWarning), BinaryLoadReport("b.bin", 0x200, 0, 0x10, zones));
  EXPECT_EQ(base + "00000200    \n\r", BinaryLoadReport("b.bin", 0x200, 0x10, 0x10, zones));
}

TEST(LoadReport, AJedecFileForAnotherCountOfFuses) {
  UseBuiltInLanguage();
  EXPECT_EQ("", FuseCountWarning(std::nullopt, 2194));  // a file that names no count
  EXPECT_EQ("", FuseCountWarning(2194, 2194));
  EXPECT_EQ(Txt(T_JedecFuseCountDiffers, {"2194", "5892"}), FuseCountWarning(2194, 5892));
  EXPECT_NE(std::string::npos, FuseCountWarning(5892, 2194).find("QF5892"));
}

TEST(LockKeys, FromKeyboardLeds) {
  const fs::path leds = testing::FreshTestFolder("leds");
  auto led = [&](const std::string& name, int brightness) {
    fs::create_directories(leds / name);
    std::ofstream(leds / name / "brightness") << brightness << "\n";
  };
  EXPECT_FALSE(CLockKeyLeds(leds).Known());
  led("input3::capslock", 0);
  led("input3::numlock", 1);
  led("input7::capslock", 1);
  led("input3::scrolllock", 1);
  const CLockKeyLeds keys(leds);
  ASSERT_TRUE(keys.Known());
  const LockKeyState s = keys.Read();
  EXPECT_EQ("CAPS", CapsPanelText(s));
  EXPECT_EQ("NUM", NumPanelText(s));
  led("input7::capslock", 0);
  EXPECT_EQ("", CapsPanelText(keys.Read()));
}

TEST(Secrets, EqualOnlyWhenWhole) {
  EXPECT_TRUE(SecretsEqual("", ""));
  EXPECT_TRUE(SecretsEqual("k3y", "k3y"));
  EXPECT_FALSE(SecretsEqual("k3y", "k3"));
  EXPECT_FALSE(SecretsEqual("k3", "k3y"));
  EXPECT_FALSE(SecretsEqual("k3y", "k3Y"));
  EXPECT_FALSE(SecretsEqual(std::string("a\0b", 3), "a"));
}

}  // namespace
}  // namespace fb
