/*
 * Checks that option values survive the trip to an INI file and back, and that several keepers
 * saving to one file merge their changes. The SettingsFiles tests put raw bytes or an OptionValues
 * into a fresh folder and compare what is read with defaults or exact bytes. The OptionKeeper
 * tests let two keepers in one process play two running copies of the program, with the file on
 * disk as what passes between them. There the order matters: both load before either saves, so the
 * later saver holds values that are out of date by the time it writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "fusebay/projects/option_keeper.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

// Replaces what the file held. The folder must exist already, as a failed open goes unreported
// here.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  // Binary mode keeps each \r\n as given, and the unnamed stream closes at the end of the
  // statement, so the bytes are on file before the next read.
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so callers cannot tell it from an empty
// file.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses EXPECT throughout, so one run lists all the fields that are off and not just the first.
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
  // Nothing has been written yet, so this read meets a path with no file.
  ExpectDefaults(ReadOptionFile(folder / kOptionFile));
  // Neither is an empty file or one with other sections any different.
  WriteBytes(folder / kOptionFile, "[Other]\r\nPinsCheck=0\r\n");
  // A key counts only inside its own section: PinsCheck=0 under [Other] must not switch off the
  // one that belongs to [Setting].
  ExpectDefaults(ReadOptionFile(folder / kOptionFile));

  ExternValues e = ReadExternFile(folder / kExternFile);
  EXPECT_EQ(e.Enabled, 1);
  EXPECT_FALSE(e.OnlyOne);
  EXPECT_EQ(e.UpdaterName, "FusebaysUpdate.exe");
  std::string name;
  // The name goes into the file as GBK bytes and is expected back as UTF-8, so the reader has to
  // convert it.
  ASSERT_TRUE(Utf8ToGbk("升级.exe", name));
  WriteBytes(folder / kExternFile,
             "[Programmer]\r\nEnabled=3\r\nOnlyOne=1\r\n[UpdateSoftware]\r\nName=" + name + "\r\n");
  e = ReadExternFile(folder / kExternFile);
  // Enabled is a number and not a flag: 3 comes back as 3, where a yes-or-no reading would give 1.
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
  // Comparing whole bytes pins the order of sections and keys, the \r\n endings, flags as 1 or 0,
  // empty texts as a bare "Path=", and addresses in decimal (0x7FFFFF is 8388607). A new or moved
  // key has to be entered here too.
  EXPECT_EQ(ReadBytes(folder / kOptionFile),
            "[Windows]\r\npnlLeftDragV=1\r\npnlBottomDragV=1\r\n"
            "[Chip]\r\nChipName=AT27C010\r\nManufactory=ATMEL\r\n"
            "[OpenSave]\r\nPath=\r\n"
            "[HCS301]\r\nHcs301Up=1\r\nHcs301Hex=0\r\nHcs301Step=0\r\nHcs301Data=0\r\nHcs301Len=0\r\n"
            "[Setting]\r\nPinsCheck=1\r\nCheckSumIncludeSN=1\r\n"
            "[Update]\r\nAuto=1\r\n"
            "[MonthUpdate]\r\nMonth=7\r\n"
            "[Project]\r\nOpened=\r\n"
            "[NAND]\r\nBgnAdr=0\r\nEndAdr=8388607\r\n"
            "[Programmer]\r\nSerialNumber=\r\n");
}

TEST(SettingsFiles, RoundTripWithGbkTexts) {
  auto folder = testing::FreshTestFolder("settings");
  OptionValues v;
  // The values set from here on differ from their defaults, so a key lost in writing or reading
  // shows up as a default and fails its comparison below.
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
  v.NandEndAdr = 0x10FFFFF;  // the largest window the dialog gives
  v.ProgrammerSerial = "BC3300U-000017";
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v));
  std::string gbk;
  ASSERT_TRUE(Utf8ToGbk("宏晶", gbk));
  // Looks at the bytes on disk, because a writer and a reader that both used UTF-8 would still
  // pass the round trip below.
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
  EXPECT_EQ(r.ProgrammerSerial, v.ProgrammerSerial);
}

TEST(SettingsFiles, ValuesThatDoNotReadGiveTheirDefaults) {
  auto folder = testing::FreshTestFolder("settings");
  // Good and bad lines are mixed within a section, to show that a bad value costs only its own
  // key: CheckSumIncludeSN=0 still reads right after PinsCheck=yes.
  WriteBytes(folder / kOptionFile,
             "[Setting]\r\nPinsCheck=yes\r\nCheckSumIncludeSN=0\r\n"
             "[HCS301]\r\nHcs301Step=abc\r\nHcs301Len=99999999999\r\nHcs301Data=12 \r\n"
             "[NAND]\r\nBgnAdr=-1\r\nEndAdr=4294967296\r\n"
             "[Chip]\r\nChipName=\xD0\r\n");
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_TRUE(r.PinsCheck);
  EXPECT_FALSE(r.CheckSumIncludeSN);
  EXPECT_EQ(r.Hcs301Step, 0);
  // 99999999999 is more than a 32-bit int holds; it gives the default, neither the largest int nor
  // a wrapped number.
  EXPECT_EQ(r.Hcs301Len, 0);
  // The space after 12 is forgiven, while the letters in "abc" are not.
  EXPECT_EQ(r.Hcs301Data, 12);
  EXPECT_EQ(r.NandBgnAdr, 0u);
  // 4294967296 is 2^32, one more than 32 bits hold. Wrapping would make it 0 and leave an end
  // address of 0 instead of the default.
  EXPECT_EQ(r.NandEndAdr, 0x7FFFFFu);
  // 0xD0 opens a two-byte GBK character whose second byte never comes, so the text cannot be
  // converted.
  EXPECT_EQ(r.ChipName, "");
}

TEST(SettingsFiles, HandAddedCheckSumConfigReadsButIsNotWrittenBack) {
  auto folder = testing::FreshTestFolder("settings");
  WriteBytes(folder / kOptionFile, "[Setting]\r\nCheckSumConfig=0\r\nPinsCheck=1\r\n");
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_FALSE(r.CheckSumConfig);
  // Writing back the values just read drops the key, so the 0 lasts for that one read: the next
  // read finds no key and gives the default, true.
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, r));
  EXPECT_EQ(ReadBytes(folder / kOptionFile).find("CheckSumConfig"), std::string::npos);
  EXPECT_TRUE(ReadOptionFile(folder / kOptionFile).CheckSumConfig);
}

// The folders a user works in are kept at Exit whatever their letters (GBK lacks many); only a
// text that is not UTF-8 at all is written empty, and said.
TEST(SettingsFiles, FoldersOfAnyLanguageAreKeptAndBrokenTextReported) {
  auto folder = testing::FreshTestFolder("settings");
  // The third path holds a character of four UTF-8 bytes. The test asks only that each path reads
  // back the same, and leaves open how the file stores it.
  for (const char* path : {"/home/u/Straße ñ ç ø Ü/fw.hex", "/home/u/한국어/fw.hex", "/home/\xF0\x9F\x98\x80/fw.hex",
                           "/home/u/刘䶮的工程/fw.hex"}) {
    SCOPED_TRACE(path);
    OptionValues v;
    v.Path = path;
    std::vector<std::string> problems;
    ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v, nullptr, &problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(ReadOptionFile(folder / kOptionFile).Path, path);
  }
  OptionValues v;
  // 0xC3 starts a two-byte UTF-8 character and must be followed by a byte from 0x80 to 0xBF; "("
  // is 0x28, so the text is broken.
  v.Path = "/home/\xC3(/fw.hex";
  v.ChipName = "AT27C010";
  std::vector<std::string> problems;
  // The write still returns true: a broken text costs its own key, not the save. A caller who
  // wants to know of the loss has to pass the list and look into it.
  ASSERT_TRUE(WriteOptionFile(folder / kOptionFile, v, nullptr, &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Path"), std::string::npos);
  OptionValues r = ReadOptionFile(folder / kOptionFile);
  EXPECT_EQ(r.Path, "");
  EXPECT_EQ(r.ChipName, "AT27C010");
}

TEST(SettingsFiles, WriterCreatesTheFolderAndReportsFailure) {
  auto folder = testing::FreshTestFolder("settings");
  // Both "config" and "fusebay" are missing here, so the writer has to make more than one level of
  // folders.
  ASSERT_TRUE(WriteOptionFile(folder / "config" / "fusebay" / kOptionFile, OptionValues{}));
  EXPECT_TRUE(fs::exists(folder / "config" / "fusebay" / kOptionFile));
  WriteBytes(folder / "plain-file", "x");
  std::string error;
  // A plain file stands where a folder is needed. This fails for any user, root included, which a
  // test built on permissions would not.
  EXPECT_FALSE(WriteOptionFile(folder / "plain-file" / kOptionFile, OptionValues{}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(SettingsFiles, SettingsFolderChoice) {
  const fs::path program = "/opt/fusebay";
  // The order of choice is a writable program folder, then the given configuration folder, then
  // .config under the home folder. A null, empty or relative configuration folder counts as not
  // given.
  EXPECT_EQ(ChooseSettingsFolder(program, true, "/x/cfg", "/home/u"), program);
  EXPECT_EQ(ChooseSettingsFolder(program, false, "/x/cfg", "/home/u"), "/x/cfg/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, nullptr, "/home/u"), "/home/u/.config/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, "", "/home/u"), "/home/u/.config/fusebay");
  EXPECT_EQ(ChooseSettingsFolder(program, false, "relative", "/home/u"), "/home/u/.config/fusebay");
  // With nothing to go on the result is an empty path, which a caller has to tell from a real
  // folder.
  EXPECT_EQ(ChooseSettingsFolder(program, false, nullptr, nullptr), fs::path());

  // Reading falls back to the program folder's copy.
  auto folder = testing::FreshTestFolder("settings");
  // The override belongs to the process and not to this test. The checks up to its reset are
  // EXPECTs, so a failed one does not return early and leave it set for later tests.
  SetProgramFolderForTesting(folder / "program");
  fs::create_directories(folder / "program");
  fs::create_directories(folder / "user");
  WriteBytes(folder / "program" / kExternFile, "[Programmer]\r\nEnabled=5\r\n");
  // Only the program folder has the file at this point; once the user's folder has its own copy,
  // that one wins.
  EXPECT_EQ(SettingsFileToRead(folder / "user", kExternFile), folder / "program" / kExternFile);
  WriteBytes(folder / "user" / kExternFile, "[Programmer]\r\nEnabled=6\r\n");
  EXPECT_EQ(SettingsFileToRead(folder / "user", kExternFile), folder / "user" / kExternFile);
  EXPECT_EQ(SettingsFolder(), folder / "program");  // writable here
  SetProgramFolderForTesting("");

  const int month = CurrentMonth();
  // Real months start at 1, so the default Month of 0 never equals the current one.
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
}

// Two copies of the program on one installation, each with its own keeper: what one saves, the
// other's later save keeps; each writes only what it changed.
TEST(OptionKeeper, ASecondCopyWritesOnlyWhatItChanged) {
  auto folder = testing::FreshTestFolder("settings");
  const fs::path file = folder / kOptionFile;
  WriteBytes(file, "[Chip]\r\nChipName=AT27C010\r\n; mine\r\n[HCS301]\r\nHcs301Data=4660\r\nHcs301Step=1\r\nHcs301Len=2\r\n"
                   "[Setting]\r\nCheckSumConfig=0\r\n");
  COptionKeeper a(folder, file), b(folder, file);
  std::vector<std::string> notes;
  // Both load before either saves, so B goes on holding 4660 while A counts on.
  OptionValues va = a.Load(&notes), vb = b.Load(&notes);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(notes.empty()) << notes.front();

  // A counts two chips, each chip's number taken and the next on disk before the chip.
  Hcs301SettingsGroup counter{.Hcs301On = true, .Hcs301Up = true, .Hcs301Hex = true, .Hcs301Step = 1, .Hcs301Data = 4660, .Hcs301Len = 2};
  const auto after = [](std::uint32_t n) { return n + 1; };
  // First pass: number 4660 is taken and the file moves to 4661. Second pass: 4661 is taken and
  // the file moves to 4662. With the file ahead of the chip, a kill in between can skip a number
  // but not give it twice.
  for (std::uint32_t chip : {4660u, 4661u}) {
    std::uint32_t number = static_cast<std::uint32_t>(counter.Hcs301Data);
    ASSERT_TRUE(a.ReserveHcs301Number(counter, number, after));
    EXPECT_EQ(chip, number);
    counter.Hcs301Data = static_cast<int>(number + 1);
    EXPECT_EQ(chip + 1, static_cast<std::uint32_t>(ReadOptionFile(file).Hcs301Data));
  }
  // Reserving wrote the file but not va, which still has the 4660 it was loaded with.
  va.Hcs301Data = counter.Hcs301Data;
  va.ChipName = "HCS301";
  va.ProgrammerSerial = "SN-A";
  ASSERT_EQ(COptionKeeper::Saved::Yes, a.Save(va));
  // B, which read the file before A counted, changes the pin check and exits later.
  vb.PinsCheck = false;
  // vb still carries the old counter, chip and empty serial. Only PinsCheck differs from what B
  // loaded, so only that may reach the file.
  ASSERT_EQ(COptionKeeper::Saved::Yes, b.Save(vb));

  const OptionValues r = ReadOptionFile(file);
  EXPECT_EQ(4662, r.Hcs301Data) << "the counter stays where A left it";
  EXPECT_EQ("HCS301", r.ChipName);
  EXPECT_EQ("SN-A", r.ProgrammerSerial) << "the programmer A last used stays";
  EXPECT_FALSE(r.PinsCheck);
  EXPECT_NE(ReadBytes(file).find("; mine\r\n"), std::string::npos) << "lines no copy wrote stay";
  EXPECT_EQ(ReadBytes(file).find("CheckSumConfig"), std::string::npos) << "a key only read lasts one run";

  // B counts too, from where it stood: its chip gets the file's number, never one A gave.
  Hcs301SettingsGroup behind = counter;
  behind.Hcs301Data = 4660;
  std::uint32_t number = 4660;
  // number goes in as 4660 and comes back as 4662, so the caller must use the returned value for
  // the chip and not its own counter.
  ASSERT_TRUE(b.ReserveHcs301Number(behind, number, after));
  EXPECT_EQ(4662u, number) << "B goes on from the file's counter";
  EXPECT_EQ(4663, ReadOptionFile(file).Hcs301Data);
  // A number the user set anew (the HCS301 dialog) is the user's, lower or not.
  Hcs301SettingsGroup anew = counter;
  anew.Hcs301Data = 0x10;
  number = 0x10;
  // B's 4660 was merely the value it had loaded, while 0x10 is neither loaded nor reached by A, so
  // it counts as a new choice: 16 is used and 17 stored, though the file stood at 4663.
  ASSERT_TRUE(a.ReserveHcs301Number(anew, number, after));
  EXPECT_EQ(0x10u, number);
  EXPECT_EQ(0x11, ReadOptionFile(file).Hcs301Data);
}

// Every key of Option.ini set by the user and set back to where it began, while another copy set it
// otherwise and exited: the user's last choice is saved. A value only noted, never changed, leaves
// the other copy's. The HCS301 counter never goes back below a number another copy reached.
TEST(OptionKeeper, AValueSetBackIsTheUsersLastChoiceOverAnotherCopys) {
  OptionValues start;
  start.ChipName = "AT27C010", start.Manufactory = "ATMEL", start.Path = "/data/a";
  start.Hcs301Step = 1, start.Hcs301Data = 4660, start.Hcs301Len = 2;
  start.Month = 3, start.ProjectOpened = "/projects/one.opj", start.ProgrammerSerial = "SN-A";
  // Each written key must differ here from its value in start, or its turn in the loop would prove
  // nothing. A key added to the file needs a value here as well.
  OptionValues other;
  other.pnlLeftDragV = other.pnlBottomDragV = false;
  other.ChipName = "AT24C02", other.Manufactory = "MICROCHIP", other.Path = "/data/b";
  other.Hcs301Up = false, other.Hcs301Hex = true, other.Hcs301Step = 2, other.Hcs301Data = 4700, other.Hcs301Len = 3;
  other.PinsCheck = other.CheckSumIncludeSN = other.AutoUpdate = false;
  other.Month = 4, other.ProjectOpened = "/projects/two.opj", other.ProgrammerSerial = "SN-B";
  other.NandBgnAdr = 0x100000, other.NandEndAdr = 0x2FFFFF;
  for (const OptionKey& k : OptionKeys()) {
    // A key that is only read never reaches the disk, so there would be nothing to compare.
    if (!k.written) continue;
    SCOPED_TRACE(std::string(k.section) + "/" + k.key);
    auto folder = testing::FreshTestFolder("settings");
    const fs::path file = folder / kOptionFile;
    ASSERT_TRUE(WriteOptionFile(file, start));
    COptionKeeper a(folder, file), b(folder, file);
    OptionValues va = a.Load(nullptr), vb = b.Load(nullptr);
    CopyOptionKey(k, other, va);
    // When A saves, va again equals what Load gave, so comparing the two shows no change. These
    // two Note calls are what tell the keeper that the value went away and came back.
    a.Note(va);
    CopyOptionKey(k, start, va);
    a.Note(va);
    CopyOptionKey(k, other, vb);
    ASSERT_EQ(COptionKeeper::Saved::Yes, b.Save(vb));
    // A saves after B, so its restored value has to replace the one B has just written.
    ASSERT_EQ(COptionKeeper::Saved::Yes, a.Save(va));
    IniFile disk;
    ASSERT_TRUE(disk.Load(file));
    OptionValues kept;
    ASSERT_TRUE(ReadOptionKey(disk, k, kept));
    // The counter is the exception: B reached 4700, and returning to A's 4660 would hand out
    // numbers again.
    EXPECT_TRUE(SameOptionKey(k, kept, std::string_view(k.key) == "Hcs301Data" ? other : start));

    // Noted as it began, never changed: the other copy's value stays.
    COptionKeeper c(folder, file), d(folder, file);
    OptionValues vc = c.Load(nullptr), vd = d.Load(nullptr);
    c.Note(vc);
    CopyOptionKey(k, start, vd);
    // D has to save something other than what C loaded. Usually the file holds start's value by
    // now, so other's is taken; for the counter it holds 4700, and start's 4660 already differs.
    if (SameOptionKey(k, vd, vc)) CopyOptionKey(k, other, vd);
    ASSERT_EQ(COptionKeeper::Saved::Yes, d.Save(vd));
    ASSERT_EQ(COptionKeeper::Saved::Yes, c.Save(vc));
    ASSERT_TRUE(disk.Load(file));
    ASSERT_TRUE(ReadOptionKey(disk, k, kept));
    EXPECT_TRUE(SameOptionKey(k, kept, vd));
  }
}

// A value of several keys set by two copies on one installation, both exiting: the file holds one
// copy's value whole (the last to exit), never half of each.
TEST(OptionKeeper, AValueOfSeveralKeysIsWrittenWholeByTheCopyThatChangedIt) {
  struct Row {
    const char* name;
    std::string file;
    // Each changes only some keys of its group, which shows whether the untouched ones come from
    // the same copy.
    std::function<void(OptionValues&)> first, last;  // the copy exiting first, and the one after it
    std::function<void(const OptionValues&)> check;
  } rows[] = {
      {"NAND window", "",
       [](OptionValues& v) { v.NandBgnAdr = 0x100000, v.NandEndAdr = 0x2FFFFF; },
       [](OptionValues& v) { v.NandBgnAdr = 0, v.NandEndAdr = 0xFFFFF; },
       [](const OptionValues& r) {
         // The last copy's begin equals the default it loaded, so only its end looks changed.
         // Writing the end alone would leave 0x100000 to 0xFFFFF, a window that ends before it
         // begins.
         EXPECT_EQ(r.NandBgnAdr, 0u);
         EXPECT_EQ(r.NandEndAdr, 0xFFFFFu);
       }},
      {"chip and maker", "[Chip]\r\nChipName=AT27C010\r\nManufactory=ATMEL\r\n",
       [](OptionValues& v) { v.ChipName = "W25Q64JV", v.Manufactory = "WINBOND"; },
       [](OptionValues& v) { v.ChipName = "AT24C02"; },
       [](const OptionValues& r) {
         EXPECT_EQ(r.ChipName, "AT24C02");
         // The last copy changed only the chip, yet the maker it had loaded goes with it;
         // otherwise AT24C02 would stand beside WINBOND.
         EXPECT_EQ(r.Manufactory, "ATMEL");
       }},
      {"HCS301 counter", "[HCS301]\r\nHcs301Data=4660\r\nHcs301Step=1\r\nHcs301Len=2\r\n",
       [](OptionValues& v) { v.Hcs301Len = 1; },
       [](OptionValues& v) { v.Hcs301Step = 2; },
       [](const OptionValues& r) {
         EXPECT_EQ(r.Hcs301Step, 2);
         // The first copy saved a length of 1; the last one's untouched 2 replaces it, since it
         // goes with the step that copy changed.
         EXPECT_EQ(r.Hcs301Len, 2);
         EXPECT_EQ(r.Hcs301Data, 4660);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto folder = testing::FreshTestFolder("settings");
    const fs::path file = folder / kOptionFile;
    WriteBytes(file, row.file);
    COptionKeeper a(folder, file), b(folder, file);
    OptionValues va = a.Load(nullptr), vb = b.Load(nullptr);
    row.first(va);
    row.last(vb);
    // Both copies have changed their values in memory by now, so the order of these two saves
    // alone decides whose group stays.
    ASSERT_EQ(COptionKeeper::Saved::Yes, a.Save(va));
    ASSERT_EQ(COptionKeeper::Saved::Yes, b.Save(vb));
    row.check(ReadOptionFile(file));
  }
}

// A copy that read a damaged NAND window replaces it with the default only while the file still
// holds it: a window another copy saved meanwhile stays.
TEST(OptionKeeper, ARepairGivesWayToAValueAnotherCopySaved) {
  auto folder = testing::FreshTestFolder("settings");
  const fs::path file = folder / kOptionFile;
  // The window runs from 0x200000 to 0xFFFFF, so it ends before it begins.
  WriteBytes(file, "[NAND]\r\nBgnAdr=2097152\r\nEndAdr=1048575\r\n");
  COptionKeeper damaged(folder, file), mending(folder, file);
  const OptionValues vd = damaged.Load(nullptr);
  OptionValues vm = mending.Load(nullptr);
  vm.NandBgnAdr = 0x200000;
  vm.NandEndAdr = 0x2FFFFF;
  ASSERT_EQ(COptionKeeper::Saved::Yes, mending.Save(vm));
  // vd holds what Load gave, with nothing changed by a user. The keeper has to look at the file as
  // it is now, not as it was loaded, or the default would wipe out the window just saved.
  ASSERT_EQ(COptionKeeper::Saved::Yes, damaged.Save(vd));
  const OptionValues r = ReadOptionFile(file);
  EXPECT_EQ(r.NandBgnAdr, 0x200000u);
  EXPECT_EQ(r.NandEndAdr, 0x2FFFFFu);
}

// On a read-only installation the first number kept in the user's folder carries what the
// installation's file held: a kill after that chip loses neither the chip nor the settings.
TEST(OptionKeeper, TheFirstSaveInTheUsersFolderCarriesTheInstallationsFile) {
  auto folder = testing::FreshTestFolder("settings");
  const fs::path program = folder / "program", user = folder / "user";
  fs::create_directories(program);
  const std::string installed = "[Chip]\r\nChipName=HCS301\r\nManufactory=MICROCHIP\r\n; installer's note\r\n"
                                "[HCS301]\r\nHcs301Data=4660\r\nHcs301Step=1\r\nHcs301Len=2\r\n"
                                "[Setting]\r\nPinsCheck=0\r\n";
  WriteBytes(program / kOptionFile, installed);
  // Saves go to the user's folder, but the first load comes from the program's file, as false
  // marks that folder as not writable and the user has no file yet.
  COptionKeeper k(user, OptionFileToRead(user, program, false));
  const OptionValues v = k.Load(nullptr);
  Hcs301SettingsGroup counter{.Hcs301On = true, .Hcs301Up = v.Hcs301Up, .Hcs301Hex = true, .Hcs301Step = 1,
                              .Hcs301Data = v.Hcs301Data, .Hcs301Len = 2};
  std::uint32_t number = 4660;
  // This is the only write of the test; Save is never called. Chip, maker, pin check and note must
  // all reach the user's file through this one call.
  ASSERT_TRUE(k.ReserveHcs301Number(counter, number, [](std::uint32_t n) { return n + 1; }));
  // Killed here: the next start reads the user's file.
  ASSERT_EQ(OptionFileToRead(user, program, false), user / kOptionFile);
  const OptionValues r = ReadOptionFile(user / kOptionFile);
  EXPECT_EQ(r.ChipName, "HCS301");
  EXPECT_EQ(r.Manufactory, "MICROCHIP");
  EXPECT_FALSE(r.PinsCheck);
  EXPECT_EQ(r.Hcs301Data, 4661);
  EXPECT_NE(ReadBytes(user / kOptionFile).find("; installer's note"), std::string::npos);
  EXPECT_EQ(ReadBytes(program / kOptionFile), installed) << "the installation's file is only read";
}

// A first save makes the whole file in its order; a file damaged or cut is said at start, and the
// next save makes it whole again; a killed save's leftover goes at start.
TEST(OptionKeeper, WhatStartUpFindsIsSaidAndMended) {
  auto folder = testing::FreshTestFolder("settings");
  const fs::path file = folder / kOptionFile;
  {
    COptionKeeper k(folder, file);
    std::vector<std::string> notes;
    OptionValues v = k.Load(&notes);
    // A missing file is a normal first start and not worth a note.
    EXPECT_TRUE(notes.empty());
    v.ChipName = "AT27C010";
    v.Manufactory = "ATMEL";
    v.Month = 7;
    ASSERT_EQ(COptionKeeper::Saved::Yes, k.Save(v));
    auto fresh = testing::FreshTestFolder("settings-fresh");
    ASSERT_TRUE(WriteOptionFile(fresh / kOptionFile, v));
    // WriteOptionFile's output is the yardstick: a keeper starting without a file must produce the
    // same bytes.
    EXPECT_EQ(ReadBytes(fresh / kOptionFile), ReadBytes(file));
  }
  struct Row {
    const char* name;
    // Zero bytes need the length given, or the string would end at the first of them: two zeros,
    // 0x7F, a space, "garbage" and \r\n make 13.
    std::string bytes;
    // The one note Load must give. For a refused window it shows both ends, in eight hex digits
    // where they read as numbers (2097152 as 00200000) and as they stand where they do not ("x").
    std::string note;
  } rows[] = {
      {"counter not a number", "[HCS301]\r\nHcs301Data=12a\r\n", Txt(T_Hcs301CounterUnread, {file.string()})},
      {"counter line cut", "[HCS301]\r\nHcs301Up=1\r\nHcs301Da", Txt(T_Hcs301CounterUnread, {file.string()})},
      {"garbage", std::string("\0\0\x7F garbage\r\n", 13), Txt(T_OptionFileDamaged, {file.string(), "1"})},
      {"oversized", std::string(IniFile::kMaxFileBytes + 1, ';'),
       Txt(T_OptionFileUnread, {file.string(), Txt(T_IniTooLarge, {file.string()})})},
      {"NAND window reversed", "[HCS301]\r\nHcs301Data=1\r\n[NAND]\r\nBgnAdr=2097152\r\nEndAdr=1048575\r\n",
       Txt(T_NandWindowDefault, {"00200000", "000FFFFF"})},
      {"NAND window of 2 GiB", "[HCS301]\r\nHcs301Data=1\r\n[NAND]\r\nBgnAdr=0\r\nEndAdr=2147483647\r\n",
       Txt(T_NandWindowDefault, {"00000000", "7FFFFFFF"})},
      {"NAND window not a number", "[HCS301]\r\nHcs301Data=1\r\n[NAND]\r\nBgnAdr=x\r\nEndAdr=1048575\r\n",
       Txt(T_NandWindowDefault, {"x", "000FFFFF"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(file, row.bytes);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::path leftover;
    ::close(CreateTemporaryFor(file, &leftover));
    // Set after the file is made, since making it stamps the present time; a save killed before an
    // earlier start would have left one of some age.
    fs::last_write_time(leftover, old);
    COptionKeeper k(folder, file);
    std::vector<std::string> notes;
    OptionValues v = k.Load(&notes);
    // Compares the whole list, so a second note for the same damage fails as well.
    EXPECT_EQ(notes, std::vector<std::string>{row.note});
    EXPECT_FALSE(fs::exists(leftover)) << "a killed save's leftover is swept";
    EXPECT_EQ(v.NandBgnAdr, 0u);
    EXPECT_EQ(v.NandEndAdr, 0x7FFFFFu);
    // v is saved just as it was loaded, so the repair cannot depend on the user changing
    // something.
    ASSERT_EQ(COptionKeeper::Saved::Yes, k.Save(v));
    notes.clear();
    // A new keeper reads from disk as the next start would, with nothing remembered from the
    // first.
    COptionKeeper again(folder, file);
    (void)again.Load(&notes);
    EXPECT_TRUE(notes.empty()) << "mended by the save: " << notes.front();
  }
}

// A read-only file is left as it is, and the keeper says so; a folder that cannot be written is
// said at start, and a save there fails with the reason.
TEST(OptionKeeper, AFileOrFolderThatCannotBeWrittenIsLeftAndSaid) {
  auto folder = testing::FreshTestFolder("settings");
  const fs::path file = folder / kOptionFile;
  WriteBytes(file, "[Setting]\r\nPinsCheck=1\r\n");
  // Only the file is read-only; its folder is not. Putting a new file in its place by a rename
  // would still work, so the keeper has to respect the file's mode itself.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  COptionKeeper k(folder, file);
  std::vector<std::string> notes;
  OptionValues v = k.Load(&notes);
  EXPECT_EQ(notes, std::vector<std::string>{Txt(T_OptionFileReadOnly, {file.string()})});
  v.PinsCheck = false;
  // ReadOnly is a result apart from Failed, so a caller can tell a file left alone on purpose from
  // a write that went wrong.
  EXPECT_EQ(COptionKeeper::Saved::ReadOnly, k.Save(v));
  Hcs301SettingsGroup counter;
  std::uint32_t number = 1;
  std::string why;
  // Without a place to store the next number none is given out, so the caller must not go on to a
  // chip after false.
  EXPECT_FALSE(k.ReserveHcs301Number(counter, number, [](std::uint32_t n) { return n + 1; }, &why));
  EXPECT_EQ(why, Txt(T_SettingsFileReadOnly));
  EXPECT_EQ("[Setting]\r\nPinsCheck=1\r\n", ReadBytes(file));

  WriteBytes(folder / "a-file", "x");
  const fs::path below = folder / "a-file" / "fusebay";
  COptionKeeper nowhere(below, below / kOptionFile);
  notes.clear();
  v = nowhere.Load(&notes);
  // ASSERT, because the next line reads notes[0].
  ASSERT_EQ(1u, notes.size());
  EXPECT_NE(notes[0].find(below.string()), std::string::npos) << notes[0];
  std::string error;
  // Load only noted the trouble and still returned values; the save is where the failure comes
  // back, with its reason.
  EXPECT_EQ(COptionKeeper::Saved::Failed, nowhere.Save(v, &error));
  EXPECT_FALSE(error.empty());
}

// With a program folder that cannot be written the settings go to the user's folder; until they
// are saved there, the installation's own file is the one read.
TEST(OptionKeeper, AReadOnlyProgramFoldersFileIsReadUntilTheUsersOwn) {
  const fs::path program = "/opt/fusebay", user = "/home/u/.config/fusebay";
  // Neither path is expected to exist on the machine running the test, so the user's file is
  // missing and the program's is chosen.
  EXPECT_EQ(program / kOptionFile, OptionFileToRead(user, program, false));
  EXPECT_EQ(user / kOptionFile, OptionFileToRead(user, program, true)) << "a writable program folder is the settings folder";
  EXPECT_EQ(program / kOptionFile, OptionFileToRead(program, program, true));
  auto folder = testing::FreshTestFolder("settings");
  // Being there is what counts: even an empty file in the user's folder is read in place of the
  // program's.
  WriteBytes(folder / kOptionFile, "");
  EXPECT_EQ(folder / kOptionFile, OptionFileToRead(folder, program, false));
}

}  // namespace
}  // namespace fb
