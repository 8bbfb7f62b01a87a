#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ExpectDefaults(const OptionValues& v) {
  EXPECT_TRUE(v.pnlLeftDragV);
  EXPECT_TRUE(v.pnlBottomDragV);
  EXPECT_EQ(v.ChipName, "");
  EXPECT_EQ(v.Manufactory, "");
  EXPECT_EQ(v.Path, "");
  EXPECT_TRUE(v.Hcs301Up);
  EXPECT_FALSE(v.Hcs301Hex);
  EXPECT_EQ(v.Hcs301Step, 0);
  EXPECT_EQ(v.Hcs301Data, 0);
  EXPECT_EQ(v.Hcs301Len, 0);
  EXPECT_TRUE(v.PinsCheck);
  EXPECT_TRUE(v.CheckSumConfig);
  EXPECT_TRUE(v.CheckSumIncludeSN);
  EXPECT_TRUE(v.AutoUpdate);
  EXPECT_EQ(v.Month, 0);
  EXPECT_EQ(v.ProjectOpened, "");
  EXPECT_EQ(v.NandBgnAdr, 0u);
  EXPECT_EQ(v.NandEndAdr, 0x7FFFFFu);
}

TEST(SettingsFiles, MissingFilesGiveTheDefaults) {
  auto folder = testing::FreshTestFolder("settings");
  ExpectDefaults(ReadOptionFile(folder / kOptionFile));
  // Neither is an empty file or one with other sections any different.
  WriteBytes(folder / kOptionFile, "[Other]\r\nPinsCheck=0\r\n");
  ExpectDefaults(ReadOptionFile(folder / kOptionFile));

  ExternValues e = ReadExternFile(folder / kExternFile);
  EXPECT_EQ(e.Enabled, 1);
  EXPECT_FALSE(e.OnlyOne);
  EXPECT_EQ(e.UpdaterName, "FusebaysUpdate.exe");
  std::string name;
  ASSERT_TRUE(Utf8ToGbk("升级.exe", name));
  WriteBytes(folder / kExternFile,
             "[Programmer]\r\nEnabled=3\r\nOnlyOne=1\r\n[UpdateSoftware]\r\nName=" + name + "\r\n");
  e = ReadExternFile(folder / kExternFile);
  EXPECT_EQ(e.Enabled, 3);
  EXPECT_TRUE(e.OnlyOne);
  EXPECT_EQ(e.UpdaterName, "升级.exe");
}

TEST(SettingsFiles, WrittenFileLayout) {
  auto folder = testing::FreshTestFolder("settings");
  OptionValues v;
  v.ChipName = "AT27C010";
  v.Manufactory = "ATMEL";
  v.Month = 7;
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v));
  EXPECT_EQ(ReadBytes(folder / kOptionFile),
            "[Windows]\r\npnlLeftDragV=1\r\npnlBottomDragV=1\r\n"
            "[Chip]\r\nChipName=AT27C010\r\nManufactory=ATMEL\r\n"
            "[OpenSave]\r\nPath=\r\n"
            "[HCS301]\r\nHcs301Up=1\r\nHcs301Hex=0\r\nHcs301Step=0\r\nHcs301Data=0\r\nHcs301Len=0\r\n"
            "[Setting]\r\nPinsCheck=1\r\nCheckSumIncludeSN=1\r\n"
            "[Update]\r\nAuto=1\r\n"
            "[MonthUpdate]\r\nMonth=7\r\n"
            "[Project]\r\nOpened=\r\n"
            "[NAND]\r\nBgnAdr=0\r\nEndAdr=8388607\r\n");
}

TEST(SettingsFiles, RoundTripWithGbkTexts) {
  auto folder = testing::FreshTestFolder("settings");
  OptionValues v;
  v.pnlLeftDragV = false;
  v.ChipName = "STC89C52RC";
  v.Manufactory = "宏晶";
  v.Path = "/home/用户/数据/fw.hex";
  v.Hcs301Up = false;
  v.Hcs301Hex = true;
  v.Hcs301Step = -2;
  v.Hcs301Data = 0x1234;
  v.Hcs301Len = 4;
  v.PinsCheck = false;
  v.CheckSumIncludeSN = false;
  v.AutoUpdate = false;
  v.Month = 12;
  v.ProjectOpened = "/home/用户/p.opj";
  v.NandBgnAdr = 0x100000;
  v.NandEndAdr = 0xFFFFFFFF;
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v));
  std::string gbk;
  ASSERT_TRUE(Utf8ToGbk("宏晶", gbk));
  EXPECT_NE(ReadBytes(folder / kOptionFile).find("Manufactory=" + gbk + "\r\n"), std::string::npos);

  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_EQ(r.pnlLeftDragV, v.pnlLeftDragV);
  EXPECT_EQ(r.ChipName, v.ChipName);
  EXPECT_EQ(r.Manufactory, v.Manufactory);
  EXPECT_EQ(r.Path, v.Path);
  EXPECT_EQ(r.Hcs301Up, v.Hcs301Up);
  EXPECT_EQ(r.Hcs301Hex, v.Hcs301Hex);
  EXPECT_EQ(r.Hcs301Step, v.Hcs301Step);
  EXPECT_EQ(r.Hcs301Data, v.Hcs301Data);
  EXPECT_EQ(r.Hcs301Len, v.Hcs301Len);
  EXPECT_EQ(r.PinsCheck, v.PinsCheck);
  EXPECT_EQ(r.CheckSumIncludeSN, v.CheckSumIncludeSN);
  EXPECT_EQ(r.AutoUpdate, v.AutoUpdate);
  EXPECT_EQ(r.Month, v.Month);
  EXPECT_EQ(r.ProjectOpened, v.ProjectOpened);
  EXPECT_EQ(r.NandBgnAdr, v.NandBgnAdr);
  EXPECT_EQ(r.NandEndAdr, v.NandEndAdr);
}

TEST(SettingsFiles, ValuesThatDoNotReadGiveTheirDefaults) {
  auto folder = testing::FreshTestFolder("settings");
  WriteBytes(folder / kOptionFile,
             "[Setting]\r\nPinsCheck=yes\r\nCheckSumIncludeSN=0\r\n"
             "[HCS301]\r\nHcs301Step=abc\r\nHcs301Len=99999999999\r\nHcs301Data=12 \r\n"
             "[NAND]\r\nBgnAdr=-1\r\nEndAdr=4294967296\r\n"
             "[Chip]\r\nChipName=\xD0\r\n");
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_TRUE(r.PinsCheck);
  EXPECT_FALSE(r.CheckSumIncludeSN);
  EXPECT_EQ(r.Hcs301Step, 0);
  EXPECT_EQ(r.Hcs301Len, 0);
  EXPECT_EQ(r.Hcs301Data, 12);
  EXPECT_EQ(r.NandBgnAdr, 0u);
  EXPECT_EQ(r.NandEndAdr, 0x7FFFFFu);
  EXPECT_EQ(r.ChipName, "");
}

TEST(SettingsFiles, HandAddedCheckSumConfigReadsButIsNotWrittenBack) {
  auto folder = testing::FreshTestFolder("settings");
  WriteBytes(folder / kOptionFile, "[Setting]\r\nCheckSumConfig=0\r\nPinsCheck=1\r\n");
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_FALSE(r.CheckSumConfig);
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, r));
  EXPECT_EQ(ReadBytes(folder / kOptionFile).find("CheckSumConfig"), std::string::npos);
  EXPECT_TRUE(ReadOptionFile(folder / kOptionFile).CheckSumConfig);
}

TEST(SettingsFiles, TextWithoutGbkFormIsWrittenEmptyAndReported) {
  auto folder = testing::FreshTestFolder("settings");
  OptionValues v;
  v.Path = "/home/\xF0\x9F\x98\x80/fw.hex";
  v.ChipName = "AT27C010";
  std::vector<std::string> problems;
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v, nullptr, &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Path"), std::string::npos);
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_EQ(r.Path, "");
  EXPECT_EQ(r.ChipName, "AT27C010");
}

TEST(SettingsFiles, WriterCreatesTheFolderAndReportsFailure) {
  auto folder = testing::FreshTestFolder("settings");
  ASSERT_TRUE(WriteOptionFile(folder / "config" / "fusebay" / kOptionFile, OptionValues{}));
  EXPECT_TRUE(fs::exists(folder / "config" / "fusebay" / kOptionFile));
  WriteBytes(folder / "plain-file", "x");
  std::string error;
  EXPECT_FALSE(WriteOptionFile(folder / "plain-file" / kOptionFile, OptionValues{}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(SettingsFiles, SettingsFolderChoice) {
  const fs::path program = "/opt/fusebay";
  EXPECT_EQ(ChooseSettingsFolder(program, true, "/x/cfg", "/home/u"), program);
  EXPECT_EQ(ChooseSettingsFolder(program, false, "/x/cfg", "/home/u"), "/x/cfg/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, nullptr, "/home/u"), "/home/u/.config/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, "", "/home/u"), "/home/u/.config/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, "relative", "/home/u"), "/home/u/.config/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, nullptr, nullptr), fs::path());

  // Reading falls back to the program folder's copy.
  auto folder = testing::FreshTestFolder("settings");
  SetProgramFolderForTesting(folder / "program");
  fs::create_directories(folder / "program");
  fs::create_directories(folder / "user");
  WriteBytes(folder / "program" / kExternFile, "[Programmer]\r\nEnabled=5\r\n");
  EXPECT_EQ(SettingsFileToRead(folder / "user", kExternFile), folder / "program" / kExternFile);
  WriteBytes(folder / "user" / kExternFile, "[Programmer]\r\nEnabled=6\r\n");
  EXPECT_EQ(SettingsFileToRead(folder / "user", kExternFile), folder / "user" / kExternFile);
  EXPECT_EQ(SettingsFolder(), folder / "program");  // writable here
  SetProgramFolderForTesting("");

  const int month = CurrentMonth();
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
}

}  // namespace
}  // namespace fb
