// The project file: its keys in writing order, reading back, defaults for values a project cannot
// hold, the data-file names, and the project password (hash and the older scrambled key).

#include "fusebay/projects/project_file.h"

#include <gtest/gtest.h>

#include <random>

#include "base/text.h"
#include "fusebay/projects/project_key.h"

namespace fb {
namespace project_file_test {

// Test-only hashing cost: the format, not the rounds, is under test.
constexpr int kFastRounds = kProjectKeyMinIterations;

// Records as a chip's defaults give them: names present, states to be read.
FormOptionSet SampleRecords() {
  FormOptionSet set;
  tgFormOption& program = set[foProgram];
  EXPECT_TRUE(program.Add(ControlKind::CheckBox, "ckbVerify", 1));
  EXPECT_TRUE(program.Add(ControlKind::CheckBox, "ckbBlank", 0));
  // An edit control keeps its content in the text argument; the number is the state used by the
  // other kinds.
  EXPECT_TRUE(program.Add(ControlKind::Edit, "edBgnAdr", 0, "00001000"));
  EXPECT_TRUE(program.Add(ControlKind::RadioButton, "rdbAll", 1));
  EXPECT_TRUE(program.Add(ControlKind::ComboBox, "cmbZone", 2));
  EXPECT_TRUE(set[foAutoInc].Add(ControlKind::Edit, "edInitFile", 0, "工程_sn0.oda"));
  // -1 stands for no selection and must survive the file like a real index.
  EXPECT_TRUE(set[foAutoInc].Add(ControlKind::ComboBox, "cmbStep", -1));
  EXPECT_TRUE(set[foSelect].Add(ControlKind::CheckBox, "ckbAll", 1));
  EXPECT_TRUE(set[foSetting].Add(ControlKind::CheckBox, "ckbZone3", 0));
  // This record is not among those a project stores; the round-trip test uses it to show that
  // reading leaves such a record alone.
  EXPECT_TRUE(set[foRead900].Add(ControlKind::CheckBox, "ckbNotKept", 1));
  return set;
}

// Several values differ from their defaults, such as the two switches set to false, so a key lost
// in writing or reading shows up as a wrong value. The checksum configuration stays unset, and a
// later test expects its key to be absent.
ProjectValues SampleValues() {
  ProjectValues v;
  v.pnlLeftDragV = false;
  v.ChipName = "AT29C256";
  v.Manufactory = "ATMEL";
  v.Path = "/home/u/固件.hex";
  v.SnExist = true;
  v.InitFile = "/p/x_sn0.oda";
  v.OperationList[0] = opErase;
  v.OperationList[1] = opProgram;
  v.OperationList[2] = opVerify;
  v.KeyHash = HashProjectPassword("secret", kFastRounds);
  v.Description = "产品 A, rev 2";
  v.Crc = "12 AB 00 FF";
  v.CheckSumIncludeSN = false;
  v.UseExtern = true;
  v.ExternDSName = "Source.so";
  return v;
}

// The scrambled key of older projects, built as they built it: lead, then seven fillers and the
// character per password character.
std::string LegacyKey(std::string_view password, unsigned seed) {
  // A fixed seed gives the same key in each run, so a failure can be repeated.
  std::mt19937 gen(seed);
  auto randomChar = [&] {
    // r lies in 0 to 79. Values up to 32 are moved up by 33, which gives 33 to 65, and the others
    // stay at 33 to 79, so fillers and lead are printable and hold no space or line break.
    const int r = static_cast<int>(gen() % 80);
    return static_cast<char>(r > 32 ? r : r + 33);
  };
  const char lead = randomChar();
  std::string key(1, lead);
  for (char c : password) {
    for (int i = 0; i < 7; ++i) key += randomChar();
    // Only the low four bits of the lead are mixed in, so the upper half of the character is
    // unchanged: with lead 'A' (0x41) an 's' (0x73) becomes 'r' (0x72). The casts to unsigned char
    // keep bytes above 0x7F, as in GBK text, from being sign-extended.
    key += static_cast<char>(static_cast<unsigned char>(c) ^ (static_cast<unsigned char>(lead) & 0x0F));
  }
  return key;
}

// Text that comes out unchanged after another parse and write shows that the file's form is
// stable.
std::string Reparsed(const IniFile& ini) { return IniFile::Parse(ini.Serialize()).Serialize(); }

TEST(ProjectFile, RoundTripKeepsEveryValueAndRecord) {
  const ProjectValues v = SampleValues();
  const FormOptionSet records = SampleRecords();
  const auto ini = BuildProjectFile(v, records);
  ASSERT_TRUE(ini);
  const IniFile back = IniFile::Parse(ini->Serialize());

  const ProjectValues r = ReadProjectValues(back);
  EXPECT_EQ(r.pnlLeftDragV, false);
  EXPECT_EQ(r.pnlBottomDragV, true);
  EXPECT_EQ(r.ChipName, v.ChipName);
  EXPECT_EQ(r.Manufactory, v.Manufactory);
  EXPECT_EQ(r.Path, v.Path);
  EXPECT_EQ(r.SnExist, true);
  EXPECT_EQ(r.InitFile, v.InitFile);
  EXPECT_EQ(r.OperationList, v.OperationList);
  EXPECT_EQ(r.KeyHash, v.KeyHash);
  // Only the hash was written, so the older key reads back empty.
  EXPECT_EQ(r.LegacyKey, "");
  EXPECT_EQ(r.Description, v.Description);
  EXPECT_EQ(r.Crc, v.Crc);
  EXPECT_EQ(r.CheckSumIncludeSN, false);
  EXPECT_EQ(r.UseExtern, true);
  EXPECT_EQ(r.ExternDSName, "Source.so");

  // Reading starts from the chip's defaults: same names, other states.
  FormOptionSet read = SampleRecords();
  // The states are changed on purpose, so the equality below can hold only if the values really
  // came from the file. The names stay, because reading looks up the controls already in the
  // record.
  read[foProgram].CheckState = {};
  read[foProgram].EditText[0] = "FFFF";
  read[foProgram].ComboIndex[0] = 0;
  read[foAutoInc].ComboIndex[0] = 3;
  read[foAutoInc].EditText[0].clear();
  read[foRead900].CheckState[0] = 0;
  ReadProjectRecords(back, read);
  // Compares just the records listed as stored by a project; the Read900 record would differ.
  for (const auto& rec : kProjectRecords) EXPECT_EQ(read[rec.index], records[rec.index]) << rec.prefix;
  EXPECT_EQ(read[foRead900].CheckState[0], 0) << "a record the project does not keep";
}

TEST(ProjectFile, KeysInWritingOrder) {
  const auto ini = BuildProjectFile(SampleValues(), SampleRecords());
  ASSERT_TRUE(ini);
  const std::vector<std::string> expected{
      "Windows", "Chip", "OpenSave", "ProgramFormC", "ProgramFormT", "ProgramFormR", "ProgramFormB",
      "AutoIncFormT", "AutoIncFormB", "SlectChipC", "SettingC", "AutoINC", "Operation", "Secrity",
      "Setting", "ExternDataSource"};
  // A record has one section per kind of control: C for check boxes, T for edits, R for radio
  // buttons and B for combo boxes. A kind without controls gives no section, which is why the
  // AutoInc record shows only T and B, and the empty PLD record shows none.
  EXPECT_EQ(ini->Sections(), expected);
  const std::string text = ini->Serialize();
  // Within one record the lists interleave: entry 0 of each kind, then entry 1.
  EXPECT_LT(text.find("ckbVerify=1"), text.find("ckbBlank=0"));
  // The list is stored as numbers, erase 1, program 4 and verify 5, and 255 marks the entries
  // after the last operation.
  EXPECT_NE(text.find("[Operation]\r\nIndex0=1\r\nIndex1=4\r\nIndex2=5\r\nIndex3=255\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Secrity]\r\nKeyHash=pbkdf2-sha256$1000$"), std::string::npos);
  // The search includes the equals sign, so KeyHash= and KeyCRC= do not match it.
  EXPECT_EQ(text.find("Key="), std::string::npos) << "the scrambled key is never written";
  EXPECT_EQ(text.find("CheckSumConfig"), std::string::npos);
  EXPECT_NE(text.find("CRC=12 AB 00 FF\r\n"), std::string::npos);
  EXPECT_EQ(text, Reparsed(*ini));
}

TEST(ProjectFile, OptionalKeysFollowTheirSwitches) {
  ProjectValues v;
  v.ExternDSName = "Source.so";  // not used: not written
  const auto ini = BuildProjectFile(v, FormOptionSet{});
  ASSERT_TRUE(ini);
  EXPECT_FALSE(ini->Value("Secrity", "KeyHash"));
  EXPECT_FALSE(ini->Value("ExternDataSource", "ExternDSName"));
  // The switch itself is written even when off, while the name that depends on it is left out.
  EXPECT_EQ(ini->Value("ExternDataSource", "UseExtern"), "0");
  EXPECT_FALSE(ini->Value("AutoINC", "SharedInitFile"));
  // CRC is written even without a value. Its presence is what tells a complete file from a cut
  // one, so it cannot be optional.
  EXPECT_EQ(ini->Value("Secrity", "CRC"), "");
}

// A project keeps the data file's folder and the description whatever letters they hold, GBK's
// or not (a German or Spanish folder, Hangul, an emoji, a rare Chinese name).
TEST(ProjectFile, TextsOfAnyLanguageAreKept) {
  for (const char* text : {"/home/u/Straße ñ ç ø Ü/motor.hex", "/home/u/한국어/motor.hex", "\xF0\x9F\x98\x80 motor",
                           "刘䶮的工程"}) {
    SCOPED_TRACE(text);
    ProjectValues v;
    v.Path = text;
    v.Description = text;
    std::vector<std::string> problems;
    const auto ini = BuildProjectFile(v, FormOptionSet{}, &problems);
    ASSERT_TRUE(ini) << ::testing::PrintToString(problems);
    // Goes through the serialized text and not just the object in memory, so the encoding of the
    // file is tested as well.
    const ProjectValues back = ReadProjectValues(IniFile::Parse(ini->Serialize()));
    EXPECT_EQ(back.Path, text);
    EXPECT_EQ(back.Description, text);
  }
}

TEST(ProjectFile, TextsThatCannotBeStoredRefuseTheDocument) {
  // A line break would end the value early and turn the remainder into a line of its own; 0xC3
  // needs a continuation byte, and '(' is not one.
  for (const char* description : {"two\nlines", "\xC3( not UTF-8"}) {
    ProjectValues v;
    v.Description = description;
    std::vector<std::string> problems;
    EXPECT_FALSE(BuildProjectFile(v, FormOptionSet{}, &problems)) << description;
    // One bad text refuses the whole document, and the caller learns the section and key it
    // belongs to.
    EXPECT_EQ(problems, std::vector<std::string>{"[Secrity] Description"});
  }
}

TEST(ProjectFile, ValuesOutsideTheirRangeGiveDefaults) {
  // The operation list mixes the highest accepted number, 7, with one past it, a negative, a word
  // and a number too large for an integer. The combo boxes do the same around -1, the lowest index
  // accepted, and 2147483648, one more than a 32-bit int holds.
  const IniFile ini = IniFile::Parse(
      "[Operation]\nIndex0=7\nIndex1=8\nIndex2=-1\nIndex3=abc\nIndex4=4\nIndex5=99999999999999999999\n"
      "[ProgramFormB]\ncmbA=-1\ncmbB=-2\ncmbC=x\ncmbD=2147483648\ncmbE=12\n"
      "[ProgramFormC]\nckbA=yes\nckbB=2\n"
      "[Windows]\npnlLeftDragV=maybe\n[Setting]\nPinsCheck=\n");
  const ProjectValues v = ReadProjectValues(ini);
  EXPECT_EQ(v.OperationList[0], opProtect);
  // Entries are judged one by one: a bad one becomes the end mark, yet entry 4 behind them is
  // still read as program.
  for (int i : {1, 2, 3, 5}) EXPECT_EQ(v.OperationList[static_cast<std::size_t>(i)], kOperationListEnd) << i;
  EXPECT_EQ(v.OperationList[4], opProgram);
  EXPECT_TRUE(v.pnlLeftDragV);
  EXPECT_TRUE(v.PinsCheck);
  EXPECT_FALSE(v.Crc) << "no CRC key";

  FormOptionSet records;
  tgFormOption& r = records[foProgram];
  // The starting values 7 and 1 are ones that a replaced entry does not keep, so a default can be
  // told from a state that was never touched.
  for (const char* name : {"cmbA", "cmbB", "cmbC", "cmbD", "cmbE"}) ASSERT_TRUE(r.Add(ControlKind::ComboBox, name, 7));
  for (const char* name : {"ckbA", "ckbB", "ckbMissing"}) ASSERT_TRUE(r.Add(ControlKind::CheckBox, name, 1));
  ASSERT_TRUE(r.Add(ControlKind::Edit, "edMissing", 0, "kept?"));
  ASSERT_TRUE(records[foSetting].Add(ControlKind::CheckBox, "ckbZone0", 0));
  ReadProjectRecords(ini, records);
  // -1 and 12 are taken as they are; -2, the letter and the overflowing number become 0.
  EXPECT_EQ((std::vector<int>(r.ComboIndex.begin(), r.ComboIndex.begin() + 5)),
            (std::vector<int>{-1, 0, 0, 0, 12}));
  // "yes" is not a number and reads as 0, 2 counts as ticked and reads as 1, and the missing key
  // gives 0.
  EXPECT_EQ((std::vector<int>(r.CheckState.begin(), r.CheckState.begin() + 3)), (std::vector<int>{0, 1, 0}));
  // A missing edit key clears the text that was there before.
  EXPECT_EQ(r.EditText[0], "");
  EXPECT_EQ(records[foSetting].CheckState[0], 1) << "missing states of the settings record are true";
}

// The PLD program dialog's record travels with the project; a project written before it was kept
// leaves the chip's defaults, where the other records read a missing state as unticked.
TEST(ProjectFile, PldProgramRecordTravelsAndOlderProjectsKeepTheChipsDefaults) {
  FormOptionSet saved;
  tgFormOption& pld = saved[foProgramPLD];
  // These states differ from the chip's defaults below in three of four controls, so equality
  // after reading cannot be a leftover of the defaults.
  ASSERT_TRUE(pld.Add(ControlKind::CheckBox, "ckbCode", 1));
  ASSERT_TRUE(pld.Add(ControlKind::CheckBox, "ckbParameter1", 1));
  ASSERT_TRUE(pld.Add(ControlKind::CheckBox, "ckbVerifyAft", 0));
  ASSERT_TRUE(pld.Add(ControlKind::Edit, "edCNT", 0, "7"));
  const auto ini = BuildProjectFile(ProjectValues{}, saved);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->Value("ProgramPLDFormC", "ckbParameter1"), "1");

  // The chip's defaults: the code box ticked, encrypt not, verify ticked, the counter 0.
  FormOptionSet defaults;
  ASSERT_TRUE(defaults[foProgramPLD].Add(ControlKind::CheckBox, "ckbCode", 1));
  ASSERT_TRUE(defaults[foProgramPLD].Add(ControlKind::CheckBox, "ckbParameter1", 0));
  ASSERT_TRUE(defaults[foProgramPLD].Add(ControlKind::CheckBox, "ckbVerifyAft", 1));
  ASSERT_TRUE(defaults[foProgramPLD].Add(ControlKind::Edit, "edCNT", 0, "0"));
  FormOptionSet read = defaults;
  ReadProjectRecords(IniFile::Parse(ini->Serialize()), read);
  EXPECT_EQ(read[foProgramPLD], pld);

  FormOptionSet older = defaults;
  // The file has a program record but no PLD section, which is how a project looks that was
  // written without it.
  ReadProjectRecords(IniFile::Parse("[ProgramFormC]\nckbVerify=1\n"), older);
  EXPECT_EQ(older[foProgramPLD], defaults[foProgramPLD]);
}

// A file is whole when its CRC key is there and its key's check matches the key; the checks stand
// before CRC, so a file cut anywhere before CRC has lost it. Older files have no checks.
TEST(ProjectFile, ChecksFindACutFileAndADamagedKey) {
  ProjectValues v = SampleValues();
  v.FuseCrc = ProjectCheckText(std::vector<std::uint8_t>{0, 1, 1, 0});
  const auto ini = BuildProjectFile(v, SampleRecords());
  ASSERT_TRUE(ini);
  const std::string text = ini->Serialize();
  ASSERT_LT(text.find("KeyCRC="), text.find("FuseCRC="));
  // "CRC=12 AB" is searched with its value because a bare "CRC=" would already be found inside
  // KeyCRC= and FuseCRC=.
  ASSERT_LT(text.find("FuseCRC="), text.find("CRC=12 AB"));
  const ProjectValues whole = ReadProjectValues(IniFile::Parse(text));
  EXPECT_TRUE(ProjectFileWhole(whole));
  EXPECT_EQ(whole.FuseCrc, v.FuseCrc);
  // Changing one fuse of four must change the check text.
  EXPECT_NE(ProjectCheckText(std::vector<std::uint8_t>{0, 1, 1, 1}), *v.FuseCrc);

  auto without = [&](std::initializer_list<std::string_view> keys) {
    std::string t = text;
    for (std::string_view key : keys) {
      // The leading line break ties the match to the start of a line, so a key is not found inside
      // a longer one. The erase then takes the line up to and including its own line break and
      // leaves the one before it.
      const std::size_t at = t.find("\n" + std::string(key) + "=");
      EXPECT_NE(at, std::string::npos) << key;
      if (at != std::string::npos) t.erase(at + 1, t.find('\n', at + 1) - at);
    }
    return t;
  };
  std::string damagedKey = text;
  // Finds the end of the KeyHash line, goes back to its last '$', where the digest starts, and
  // picks the fifth digit behind it.
  const std::size_t digit = damagedKey.rfind('$', damagedKey.find("\n", damagedKey.find("KeyHash="))) + 5;
  // The new digit is always a different hexadecimal one, so the key still has a valid form and
  // just its check can reveal the change.
  damagedKey[digit] = damagedKey[digit] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string text;
    bool whole;
  } cases[] = {
      {"cut before its key section", text.substr(0, text.find("[Secrity]")), false},
      {"cut before CRC", text.substr(0, text.find("CRC=12 AB")), false},
      {"a digit of the key changed", damagedKey, false},
      {"the key gone, its check left", without({"KeyHash"}), false},
      {"an older project: no checks", without({"KeyCRC", "FuseCRC"}), true},
  };
  for (const Case& c : cases) {
    // Each text is read like an ordinary project, so damage has to be recognised from the values
    // alone; reading itself gives no error.
    const ProjectValues r = ReadProjectValues(IniFile::Parse(c.text));
    EXPECT_EQ(ProjectFileWhole(r), c.whole) << c.what;
  }
}

// How the data file was opened travels with its name; a project without it (older ones), or with
// a part of it missing or unusable, has none.
TEST(ProjectFile, TheDataFilesOpenTravelsWithItsNameOrNotAtAll) {
  ProjectValues v;
  v.Path = "/home/u/pic.hex";
  // Format, style and clear are given different numbers so that swapped keys would show. The two
  // addresses are texts, and the leading zero of "0200" must come back unchanged.
  v.PathOpenedWith = ProjectDataFileOpen{3, 2, 0, false, "100", "0200"};
  const auto ini = BuildProjectFile(v, FormOptionSet{});
  ASSERT_TRUE(ini);
  const std::optional<ProjectDataFileOpen> back = ReadProjectValues(IniFile::Parse(ini->Serialize())).PathOpenedWith;
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format, 3);
  EXPECT_EQ(back->style, 2);
  EXPECT_EQ(back->clear, 0);
  EXPECT_FALSE(back->report);
  EXPECT_EQ(back->bufferStart, "100");
  EXPECT_EQ(back->fileStart, "0200");

  const std::string whole = "[OpenSave]\nPath=a.hex\nLoadFormat=1\nLoadStyle=0\nClearBuff=1\nLoadReport=1\n";
  // Confirms that the text is accepted when complete, so each refusal below is due to the one part
  // that is missing or bad.
  EXPECT_TRUE(ReadProjectValues(IniFile::Parse(whole + "BuffBgn=0\nFileBgn=0\n")).PathOpenedWith);
  // In turn: both addresses missing, one missing, one empty, one of nine digits, and one with a 0x
  // prefix. A single unusable part drops the whole record.
  for (const char* rest : {"", "BuffBgn=0\n", "BuffBgn=0\nFileBgn=\n", "BuffBgn=0\nFileBgn=123456789\n",
                           "BuffBgn=0x10\nFileBgn=0\n"})
    EXPECT_FALSE(ReadProjectValues(IniFile::Parse(whole + rest)).PathOpenedWith) << rest;
  for (const char* out : {"LoadFormat=7", "LoadStyle=9", "ClearBuff=-1", "LoadFormat=x"}) {
    std::string text = whole + "BuffBgn=0\nFileBgn=0\n";
    const std::string key = std::string(out).substr(0, std::string(out).find('='));
    const auto at = text.find(key + "=");
    // Replaces one line of the accepted text and keeps the others, so the value under test is the
    // sole difference.
    text.replace(at, text.find('\n', at) - at, out);
    EXPECT_FALSE(ReadProjectValues(IniFile::Parse(text)).PathOpenedWith) << out;
  }
}

TEST(ProjectFile, DataFileNamesCutOnlyTheFileName) {
  // The dot in the folder "rel.1" is the trap: cutting at the last dot of the whole path would
  // turn "/w/rel.1/p" into "/w/rel". In "p.v2.opj" only the last extension goes.
  struct Case {
    const char* project;
    const char* base;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/w/p.opj", "/w/p"},
           {"/w/p.v2.opj", "/w/p.v2"},
           {"/w/rel.1/p", "/w/rel.1/p"},
           {"/w/rel.1/p.opj", "/w/rel.1/p"},
           {"p.opj", "p"},
       }) {
    EXPECT_EQ(ProjectBaseName(c.project), std::filesystem::path(c.base)) << c.project;
    EXPECT_EQ(ProjectZoneFile(c.project, 2), std::filesystem::path(std::string(c.base) + "_2.oda"));
    EXPECT_EQ(ProjectSnFile(c.project), std::filesystem::path(std::string(c.base) + "_sn0.oda"));
  }
}

// A project numbers from its own file wherever it now lies, whatever path an earlier build (or
// another system) stored; one that shares the file the user named numbers from that file.
TEST(ProjectFile, TheInitialValueFileAProjectNumbersFrom) {
  ProjectValues earlier;
  earlier.InitFile = "C:\\lots\\old_sn0.oda";
  // The stored path is ignored because the project does not share its file; the name follows the
  // place where the project lies now.
  EXPECT_EQ(ProjectInitFile("/w/moved.opj", earlier), std::filesystem::path("/w/moved_sn0.oda"));
  ProjectValues shared;
  shared.InitFile = "/w/serial.bin";
  shared.SharedInitFile = true;
  const auto ini = BuildProjectFile(shared, FormOptionSet{});
  ASSERT_TRUE(ini);
  // Reading from the built document also shows that the sharing switch is written and read,
  // without which the stored path would be ignored again.
  const ProjectValues back = ReadProjectValues(*ini);
  EXPECT_TRUE(back.SharedInitFile);
  EXPECT_EQ(ProjectInitFile("/x/p.opj", back), std::filesystem::path("/w/serial.bin"));
}

TEST(ProjectFile, CrcComparison) {
  EXPECT_TRUE(ProjectCrcMatches(std::string("12 AB 00 FF"), "12 AB 00 FF"));
  // Blanks around either text do not count, but those between the bytes belong to it.
  EXPECT_TRUE(ProjectCrcMatches(std::string("  12 AB 00 FF "), "12 AB 00 FF  "));
  EXPECT_FALSE(ProjectCrcMatches(std::string("12 AB 00 FE"), "12 AB 00 FF"));
  // A project without the key, or with an empty one, does not match; a missing value is not taken
  // as agreement.
  EXPECT_FALSE(ProjectCrcMatches(std::nullopt, "12 AB 00 FF"));
  EXPECT_FALSE(ProjectCrcMatches(std::string(""), "12 AB 00 FF"));
}

TEST(ProjectFile, LibraryNamesBecomeBareNames) {
  struct Case {
    const char* stored;
    std::optional<std::string> name;
  };
  // Both kinds of slash are cut on any system, because a project may come from another one. Names
  // that are empty or ".." after the cut give nothing, and so does "C:x.dll", whose drive prefix
  // has no slash to cut at.
  for (const Case& c : std::initializer_list<Case>{
           {"Serial.so", "Serial.so"},
           {"C:\\Prog\\SN\\Serial.dll", "Serial.dll"},
           {"/usr/lib/evil.so", "evil.so"},
           {"..", std::nullopt},
           {"SN\\..", std::nullopt},
           {"", std::nullopt},
           {"C:\\", std::nullopt},
           {"C:x.dll", std::nullopt},
       }) {
    EXPECT_EQ(ProjectLibraryName(c.stored), c.name) << c.stored;
  }
}

TEST(ProjectKey, LegacyKeysDecode) {
  for (std::string_view password : {"a", "secret", "Pa55 w0rd~", "1234567890123456"}) {
    for (unsigned seed : {1u, 7u, 1234u}) {
      const std::string key = LegacyKey(password, seed);
      // One lead plus eight characters per password character: "secret" gives 1 + 8 x 6 = 49.
      EXPECT_EQ(key.size(), 1 + 8 * password.size());
      EXPECT_EQ(DecodeProjectKey(key), password) << seed;
    }
  }
  EXPECT_EQ(DecodeProjectKey(""), "");
  // A lone lead carries no password character, so it decodes to an empty password just as an empty
  // key does.
  EXPECT_EQ(DecodeProjectKey("A"), "");
  // A partial last group yields one more character, of code k.
  const std::string key = LegacyKey("ab", 3) + "xyz";
  // The missing character counts as code 0, and 0 mixed with the lead's low four bits gives those
  // bits themselves.
  const char k = static_cast<char>(key[0] & 0x0F);
  EXPECT_EQ(DecodeProjectKey(key), std::string("ab") + k);
}

TEST(ProjectKey, HashesVerifyAndDiffer) {
  const std::string a = HashProjectPassword("secret");
  const std::string b = HashProjectPassword("secret");
  EXPECT_NE(a, b) << "a fresh salt each time";
  // The rounds are stored within the text, so a hash made with another number can still be
  // checked.
  EXPECT_NE(a.find("pbkdf2-sha256$" + std::to_string(kProjectKeyIterations) + "$"), std::string::npos);
  EXPECT_EQ(a.find("secret"), std::string::npos);
  for (const std::string& h : {a, b}) {
    EXPECT_TRUE(IsProjectKeyHash(h));
    EXPECT_TRUE(ProjectPasswordMatches(h, "secret"));
    EXPECT_FALSE(ProjectPasswordMatches(h, "secreT"));
    EXPECT_FALSE(ProjectPasswordMatches(h, "secret "));
    EXPECT_FALSE(ProjectPasswordMatches(h, ""));
  }
  // Too few rounds give an empty result instead of a weak hash.
  EXPECT_EQ(HashProjectPassword("x", kProjectKeyMinIterations - 1), "");
  // The prompt: a project without password takes only the empty one.
  EXPECT_TRUE(ProjectPasswordAccepts("", ""));
  EXPECT_FALSE(ProjectPasswordAccepts("", "x"));
  EXPECT_TRUE(ProjectPasswordAccepts(a, "secret"));
  EXPECT_FALSE(ProjectPasswordAccepts(a, ""));
}

TEST(ProjectKey, MalformedHashesMatchNothing) {
  const std::string good = HashProjectPassword("pw", kFastRounds);
  // Keeps its leading '$', so it can be put behind any faulty first part to form the final field;
  // the case with the empty salt therefore drops that character.
  const std::string digest = good.substr(good.rfind('$'));
  for (const std::string& h : std::initializer_list<std::string>{
           "", "pw", "pbkdf2-sha256$1000$00", "md5$1000$0011" + digest,
           "pbkdf2-sha256$999$0011" + digest, "pbkdf2-sha256$99999999999$0011" + digest,
           // More rounds than ours with a wide margin would freeze the window at every check.
           "pbkdf2-sha256$1000001$0011" + digest, "pbkdf2-sha256$10000000$0011" + digest,
           "pbkdf2-sha256$1e3$0011" + digest, "pbkdf2-sha256$1000$0g11" + digest,
           "pbkdf2-sha256$1000$$" + digest.substr(1), good + "00", good + "$00"}) {
    EXPECT_FALSE(IsProjectKeyHash(h)) << h;
    EXPECT_FALSE(ProjectPasswordMatches(h, "pw")) << h;
  }
  // The largest permitted number of rounds is still accepted with the same salt and digest, which
  // shows that the refusals above come from the round count and not from the other fields.
  EXPECT_TRUE(IsProjectKeyHash("pbkdf2-sha256$" + std::to_string(kProjectKeyMaxIterations) + "$0011" + digest));
}

TEST(ProjectKey, OpenedProjectsGetAHash) {
  ProjectValues v;
  EXPECT_EQ(ProjectKeyHashOf(v), "") << "no password";
  // A key that holds just its lead protects nothing and must not be turned into a hash of the
  // empty password.
  v.LegacyKey = "A";
  EXPECT_EQ(ProjectKeyHashOf(v), "") << "a key with no characters";

  v.LegacyKey = LegacyKey("old", 5);
  // The older key is decoded and hashed again, so a project with one leaves here with a password
  // in the new form.
  std::string h = ProjectKeyHashOf(v);
  EXPECT_TRUE(ProjectPasswordMatches(h, "old"));

  std::string gbk;
  // The older key holds the password's GBK bytes, while the user now types UTF-8. It must be
  // converted before hashing, or the same password would no longer match.
  ASSERT_TRUE(Utf8ToGbk("密码", gbk));
  v.LegacyKey = LegacyKey(gbk, 9);
  EXPECT_TRUE(ProjectPasswordMatches(ProjectKeyHashOf(v), "密码")) << "code-page password typed as UTF-8";

  v.KeyHash = HashProjectPassword("new", kFastRounds);
  EXPECT_EQ(ProjectKeyHashOf(v), v.KeyHash) << "the hash wins over the older key";
  // An empty result would mean no password, and the prompt would then accept an empty entry. Text
  // that is no valid hash therefore has to give something that is not empty.
  v.KeyHash = "garbage";
  h = ProjectKeyHashOf(v);
  EXPECT_FALSE(h.empty()) << "a damaged hash still protects";
  EXPECT_FALSE(ProjectPasswordMatches(h, "old"));
}

}  // namespace project_file_test
}  // namespace fb
