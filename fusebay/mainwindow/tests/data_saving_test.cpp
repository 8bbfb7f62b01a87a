#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/tests/buffer_fixture.h"
#include "base/testing/jedutil.h"
#include "base/testing/test_folder.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "fusebay/mainwindow/data_saving.h"
#include "platform/pof/pof_file.h"

namespace fb {
namespace {

using testing::ByteVec;

ByteVec SavedBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return ByteVec(std::istreambuf_iterator<char>(in), {});
}

struct SaveRig {
  CBasicInfo chip;
  CZoneBuffer buffer;
  CFuseMap fuses;
  std::filesystem::path dir = testing::FreshTestFolder("save");

  SaveRig(const char* type, const char* key, int size0, int size1 = 0, int size2 = 0) {
    chip.ChipName = key[0] ? key : "CHIP";
    chip.ChipType = type;
    chip.SpecialKey = key;
    chip.UpdateRules();
    const int sizes[4] = {size0, size1, size2, 0};
    for (int z = 0; z < 4; ++z) {
      chip.Zone[static_cast<std::size_t>(z)].Size = sizes[z];
      chip.Zone[static_cast<std::size_t>(z)].Present = sizes[z] > 0;
      testing::Define(buffer, z, {.size = static_cast<std::uint32_t>(sizes[z] ? sizes[z] : 1), .init = 0,
                                  .enable = sizes[z] > 0});
      ByteVec bytes(static_cast<std::size_t>(sizes[z]));
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + z);
      buffer.SetData(z, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true);
    }
  }
};

TEST(DataSaving, FormatByTheLastFourCharacters) {
  struct Row {
    const char* path;
    SaveFormat save, zone;
  } rows[] = {
      {"a.hex", SaveFormat::IntelHex, SaveFormat::IntelHex}, {"A.BIN", SaveFormat::Binary, SaveFormat::Binary},
      {"a.JeD", SaveFormat::Jedec, SaveFormat::Binary},      {"a.pof", SaveFormat::Pof, SaveFormat::Binary},
      {"a.txt", SaveFormat::Unknown, SaveFormat::Binary},    {"hex", SaveFormat::Unknown, SaveFormat::Binary},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.save, SaveFormatOf(r.path)) << r.path;
    EXPECT_EQ(r.zone, ZoneSaveFormatOf(r.path)) << r.path;
  }
}

TEST(DataSaving, WritesByExtensionAndSaysWhyNot) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
  SaveRig rig("MCU", "", 0x120);
  const ByteVec zone0 = testing::Contents(rig.buffer, 0);

  SaveOutcome out = SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "a.HEX");
  ASSERT_TRUE(out.ok()) << out.text;
  // srec_cat reads the Intel HEX back to the same bytes.
  const auto bin = rig.dir / "a.oracle.bin";
  ASSERT_EQ(0, std::system(("srec_cat '" + (rig.dir / "a.HEX").string() + "' -intel -o '" + bin.string() +
                            "' -binary >/dev/null 2>&1").c_str()));
  EXPECT_EQ(zone0, SavedBytes(bin));
  ASSERT_TRUE(SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "a.bin").ok());
  EXPECT_EQ(zone0, SavedBytes(rig.dir / "a.bin"));
  // A zone saved under any other name is binary.
  ASSERT_TRUE(SaveZoneFile(rig.chip, rig.buffer, 0, rig.dir / "z.jed").ok());
  EXPECT_EQ(zone0, SavedBytes(rig.dir / "z.jed"));

  struct Refused {
    const char* name;
    ErrorCode code;
  } refused[] = {{"a.txt", ec::BadRequest}, {"a.jed", ec::BadRequest}, {"a.pof", ec::BadRequest}};
  for (const Refused& r : refused) {
    out = SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / r.name);
    EXPECT_EQ(r.code, out.code) << r.name;
    EXPECT_FALSE(out.text.empty());
    EXPECT_FALSE(std::filesystem::exists(rig.dir / r.name)) << r.name;
  }
  // A file that cannot be written is reported, and an old file stays whole.
  out = SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "missing" / "a.hex");
  EXPECT_EQ(ec::FileWrite, out.code);
  EXPECT_NE(std::string::npos, out.text.find("a.hex"));
  EXPECT_EQ(ec::FileWrite, SaveZoneFile(rig.chip, rig.buffer, 0, rig.dir / "missing" / "z.bin").code);
}

// A save that cannot write says why (the folder gone, a file where a folder should be), and a
// file made read-only is left as it is, said so, whatever the save.
TEST(DataSaving, AFailureSaysWhyAndAReadOnlyFileIsLeftAsItIs) {
  SaveRig rig("MCU", "", 0x40);
  std::ofstream(rig.dir / "plain.txt") << "a file";
  struct Case {
    std::filesystem::path file;
    std::string why;
  } cases[] = {{rig.dir / "missing" / "a.hex", SystemReason(ENOENT)}, {rig.dir / "plain.txt" / "a.bin", SystemReason(ENOTDIR)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const SaveOutcome out = SaveDataFile(rig.chip, rig.buffer, rig.fuses, c.file);
    EXPECT_EQ(ec::FileWrite, out.code);
    EXPECT_NE(std::string::npos, out.text.find(c.why)) << out.text;
    EXPECT_NE(std::string::npos, SaveZoneFile(rig.chip, rig.buffer, 0, c.file).text.find(c.why));
  }
  const std::filesystem::path guarded = rig.dir / "released.hex";
  std::ofstream(guarded) << ":00000001FF\n";
  std::filesystem::permissions(guarded, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  const ByteVec before = SavedBytes(guarded);
  for (const SaveOutcome& out : {SaveDataFile(rig.chip, rig.buffer, rig.fuses, guarded), SaveZoneFile(rig.chip, rig.buffer, 0, guarded)}) {
    EXPECT_EQ(ec::FileWrite, out.code);
    EXPECT_NE(std::string::npos, out.text.find(Txt(T_ReadOnlyLeftAlone))) << out.text;
  }
  EXPECT_EQ(before, SavedBytes(guarded));
  EXPECT_EQ(std::filesystem::perms::none, std::filesystem::status(guarded).permissions() & std::filesystem::perms::all &
                                              (std::filesystem::perms::owner_write | std::filesystem::perms::group_write));
}

// A chip as the catalogue describes it: each zone's begin and end (in cells), word mode and option
// text, and the buffer zones the window makes of them, filled with varied bytes.
struct ZoneShape {
  int begin = 0, end = -1;  // end below begin: no such zone
  bool word = false;
  const char* option = "";
};

struct ChipRig {
  CBasicInfo chip;
  CZoneBuffer buffer;
  CFuseMap fuses;

  ChipRig(const char* maker, const char* family, const char* key2, std::array<ZoneShape, 4> shapes) {
    chip.ChipName = "CHIP";
    chip.Maker = maker;
    chip.ChipType = "MCU";
    chip.Family = family;
    chip.SpecialKey2 = key2;
    chip.UpdateRules();
    for (int z = 0; z < 4; ++z) {
      const ZoneShape& s = shapes[static_cast<std::size_t>(z)];
      tgZoneInfo& info = chip.Zone[static_cast<std::size_t>(z)];
      const int scale = s.word ? 2 : 1;
      info.Present = s.end >= s.begin;
      info.WordMode = s.word;
      info.Begin = s.begin;
      info.End = s.end;
      info.Option = s.option;
      info.Base = s.begin * scale;
      info.Size = info.Present ? (s.end - s.begin + 1) * scale : 0;
      testing::Define(buffer, z, {.size = static_cast<std::uint32_t>(info.Present ? info.Size : 1),
                                  .base = static_cast<std::uint32_t>(info.Base),
                                  .style = s.word ? HEX_WORD_Style : HEX_BYTE_Style,
                                  .enable = info.Present});
      ByteVec bytes(static_cast<std::size_t>(info.Size));
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + z * 64 + 1);
      buffer.SetData(z, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true);
    }
  }
  ByteVec Zone(int z) const { return testing::Contents(buffer, z); }
};

// The file image of a zone: its bytes from at (a word zone's words low byte first), or one every
// other byte (the bytes between 0x00).
void Put(ByteVec& image, std::size_t at, const ByteVec& zone, bool word, bool everyOther = false) {
  const std::size_t step = everyOther ? 2 : 1;
  image.resize(std::max(image.size(), at + zone.size() * step), 0xFF);
  for (std::size_t i = 0; i < zone.size(); ++i) {
    image[at + i * step] = zone[word ? i ^ 1 : i];
    if (everyOther) image[at + i * step + 1] = 0x00;
  }
}

// Each zone lies in a saved file where the open command reads it from, with the load dialog's
// fields as a chip selection leaves them: the chip's own places where it has them, and a file
// written without a zone says which. srec_cat reads the Intel HEX files.
TEST(DataSaving, EachZoneGoesWhereTheOpenCommandReadsIt) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
  const auto dir = testing::FreshTestFolder("save-places");
  // Code words, ID and configuration words from 0x4000, data EEPROM bytes in the words from 0x4200.
  ChipRig pic("MICROCHIP", "PIC16F6XX", "OldPICStyle",
                    {{{0, 0x7FF, true}, {0, 0x7F, false, "4200"}, {}, {0x2000, 0x2007, true, "2000;2007"}}});
  ByteVec picImage;
  Put(picImage, 0, pic.Zone(0), true);
  Put(picImage, 0x4000, pic.Zone(3), true);
  Put(picImage, 0x4200, pic.Zone(1), false, true);
  // The configuration in the hex file's record at 0xFFF0.
  ChipRig lpc("NXP", "P89LPC9xx", "", {{{0, 0x1DFF}, {0x1E00, 0x1FFF}, {0x2000, 0x21FF}, {0, 0x13}}});
  ByteVec lpcImage;
  for (int z = 0; z < 3; ++z) Put(lpcImage, lpc.chip.Zone[static_cast<std::size_t>(z)].Base, lpc.Zone(z), false);
  ByteVec lpcHexImage = lpcImage;
  Put(lpcHexImage, 0xFFF0, lpc.Zone(3), false);
  // A configuration zone and nothing else stands at the file's start.
  ChipRig encoder("MICROCHIP", "HCS30X", "", {{{}, {}, {}, {0, 11, true}}});
  ByteVec encoderImage;
  Put(encoderImage, 0, encoder.Zone(3), true);
  // Code from 0x80: at its address in a hex file, at the start of a binary one; the configuration
  // shares the code's addresses and has no place.
  ChipRig high("MAXIM", "DS2460", "", {{{0x80, 0xEF}, {}, {}, {0, 0x3F}}});
  ByteVec highHex, highBin;
  Put(highHex, 0x80, high.Zone(0), false);
  Put(highBin, 0, high.Zone(0), false);

  // A zone placed inside another's addresses: the file holds the first one's bytes there.
  ChipRig inside("ATMEL", "AT89SXX", "", {{{0, 0xFF}, {0x80, 0x8F}, {}, {}}});
  ByteVec insideImage;
  Put(insideImage, 0, inside.Zone(0), false);

  struct Row {
    const char* name;
    ChipRig& rig;
    ByteVec image;
    std::vector<int> notHeld;
  } rows[] = {
      {"pic.hex", pic, picImage, {}},         {"pic.bin", pic, picImage, {}},
      {"lpc.hex", lpc, lpcHexImage, {}},      {"lpc.bin", lpc, lpcImage, {3}},
      {"encoder.hex", encoder, encoderImage, {}}, {"encoder.bin", encoder, encoderImage, {}},
      {"high.hex", high, highHex, {3}},       {"high.bin", high, highBin, {3}},
      {"inside.hex", inside, insideImage, {1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const SaveOutcome out = SaveDataFile(r.rig.chip, r.rig.buffer, r.rig.fuses, dir / r.name);
    ASSERT_TRUE(out.ok()) << out.text;
    EXPECT_EQ(r.notHeld, out.zonesNotHeld);
    EXPECT_EQ(r.notHeld.empty(), out.notice.empty()) << out.notice;
    auto bin = dir / r.name;
    if (SaveFormatOf(r.name) == SaveFormat::IntelHex) {
      bin = dir / (std::string(r.name) + ".oracle");
      const std::string command = "srec_cat '" + (dir / r.name).string() + "' -intel -fill 0xFF 0 " +
                                  std::to_string(r.image.size()) + " -o '" + bin.string() + "' -binary >/dev/null 2>&1";
      ASSERT_EQ(0, std::system(command.c_str())) << command;
    }
    EXPECT_EQ(r.image, SavedBytes(bin));
  }
}

TEST(DataSaving, PldChipWritesItsFuseMapAsJedec) {
  if (!testing::JedutilInstalled()) GTEST_SKIP() << "jedutil is not installed";
  SaveRig rig("PLD/GAL", "", 64, 16);
  const int pairs[] = {16, 5};
  ASSERT_TRUE(rig.fuses.SetBuffSize(pairs));
  ByteVec fuses(80);
  for (std::size_t i = 0; i < fuses.size(); ++i) fuses[i] = (i % 3) == 0;
  ASSERT_TRUE(rig.fuses.SetBinData(0, 80, fuses.data(), true));
  ASSERT_TRUE(SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "g.jed").ok());
  ByteVec read;
  ASSERT_TRUE(testing::JedutilReadFuses(rig.dir / "g.jed", read));
  EXPECT_EQ(fuses, read);
}

TEST(DataSaving, PofFilesOfTheTwoCplds) {
  {
    SaveRig rig("PLD/GAL", "EPM3032A", 32);
    rig.chip.Zone[0].Option = "20 bytes";
    ASSERT_TRUE(SavePofFile(rig.chip, rig.buffer, rig.dir / "e.pof").ok());
    ByteVec back(32, 0xEE);
    std::string message;
    std::uint8_t b = 0;
    ASSERT_EQ(ec::Ok, pof::ReadPof(rig.dir / "e.pof", back, "EPM3032A", message, b));
    ByteVec expect = testing::Contents(rig.buffer, 0);
    std::fill(expect.begin() + 20, expect.end(), 0);  // past the count: zeros
    EXPECT_EQ(expect, back);
    // Without a count the whole zone is the design.
    rig.chip.Zone[0].Option = "";
    ASSERT_TRUE(SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "w.pof").ok());
    ASSERT_EQ(ec::Ok, pof::ReadPof(rig.dir / "w.pof", back, "EPM3032A", message, b));
    EXPECT_EQ(testing::Contents(rig.buffer, 0), back);
    // A count above the zone writes no file.
    rig.chip.Zone[0].Option = "33";
    const SaveOutcome out = SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "f.pof");
    EXPECT_EQ(ec::BadRequest, out.code);
    EXPECT_NE(std::string::npos, out.text.find("33"));
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "f.pof"));
  }
  {
    SaveRig rig("PLD/GAL", "MAXII_EPM570", 64, 16, 8);
    ASSERT_TRUE(SaveDataFile(rig.chip, rig.buffer, rig.fuses, rig.dir / "m.POF").ok());
    ByteVec logic(64), flash(24);
    std::string message;
    std::uint8_t b = 0;
    ASSERT_EQ(ec::Ok, pof::ReadPof(rig.dir / "m.POF", logic, "MAXII_EPM570", message, b));
    ASSERT_EQ(ec::Ok, pof::ReadPofUserFlash(rig.dir / "m.POF", 0, flash));
    EXPECT_EQ(testing::Contents(rig.buffer, 0), logic);
    ByteVec zones12 = testing::Contents(rig.buffer, 1);
    const ByteVec z2 = testing::Contents(rig.buffer, 2);
    zones12.insert(zones12.end(), z2.begin(), z2.end());
    EXPECT_EQ(zones12, flash);
  }
}

}  // namespace
}  // namespace fb
