/*
 * Checks how typed serial-number settings become a stored area, how that area's bytes travel to
 * and from an initial-value file, and how HCS301 values are checked before storing. The area tests
 * follow the dialog's own path: SnZoneOfItem turns a list entry into a zone, then SnAreaFromDialog
 * turns that zone and the typed text into a tgINCStruct. The SnInitFile tests each get a new
 * buffer with one byte zone and one word zone, and write real files into a test folder. Most
 * tables carry a name or the input itself into the failure message, so a failing row can be told
 * apart.
 */
#include "fusebay/operations/serial_numbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/operations/hcs301_settings.h"
#include "fusebay/link/feedback_files.h"

namespace fb {
namespace {

tgZoneInfo Zone(const char* name, int begin, int end, bool word = false) {
  tgZoneInfo z;
  z.Present = true;
  z.Name = name;
  z.Begin = begin;
  z.End = end;
  z.WordMode = word;
  // End is inclusive, hence the + 1: 0 to 0xF gives 16 bytes. A word zone counts two bytes per
  // address, so the same range would give 32.
  z.Size = (end - begin + 1) * (word ? 2 : 1);
  return z;
}

// A chip with a code zone 0..F and a data zone 0x2100..0x217F; zone 1 is absent.
SnZoneInfos TwoZoneChip() {
  SnZoneInfos zones{};
  zones[0] = Zone("Code", 0, 0xF);
  // The gap at index 1 makes the position in the list differ from the zone number: the second
  // listed zone is zone 2.
  zones[2] = Zone("Data", 0x2100, 0x217F);
  return zones;
}

// Each present zone gives two entries, Hex then Asc, so entries 0 and 1 belong to the first
// present zone and 2 and 3 to the next. With this chip entry 3 must therefore answer zone 2, not
// zone 1.
TEST(SnZones, EntriesAndTheirZones) {
  const SnZoneInfos zones = TwoZoneChip();
  EXPECT_EQ(SnZoneItems(zones), (std::vector<std::string>{"Code Hex", "Code Asc", "Data Hex", "Data Asc"}));
  struct Case {
    int item;
    bool found;
    int zone;
  } cases[] = {{-1, true, 0}, {0, true, 0}, {1, true, 0}, {2, true, 2}, {3, true, 2}, {4, false, 0}};
  // Entry -1 is what a combo box reports with nothing selected; it counts as the first zone. Entry
  // 4 is one past the last, and is not found.
  for (const Case& c : cases) {
    const SnZoneChoice z = SnZoneOfItem(zones, c.item);
    EXPECT_EQ(z.found, c.found) << c.item;
    EXPECT_EQ(z.zone, c.zone) << c.item;
  }
  EXPECT_EQ(SnZoneOfItem(zones, 3).begin, 0x2100u);
  EXPECT_EQ(SnZoneOfItem(zones, 3).end, 0x217Fu);
  // With no zone present even entry 0 finds nothing, so callers have to look at found before they
  // use the range.
  EXPECT_FALSE(SnZoneOfItem(SnZoneInfos{}, 0).found);
}

// The proposal ends at the zone's last address and begins seven below it: 0x217F - 7 = 0x2178. A
// zone of fewer than eight addresses is proposed whole, as 0 to 3 shows. The text is padded to
// seven digits.
TEST(SnZones, DefaultRangeIsTheLastEightAddresses) {
  EXPECT_EQ(SnDefaultRange(0, 0xF).begin, "0000008");
  EXPECT_EQ(SnDefaultRange(0, 0xF).end, "000000F");
  EXPECT_EQ(SnDefaultRange(0, 3).begin, "0000000");
  EXPECT_EQ(SnDefaultRange(0, 3).end, "0000003");
  EXPECT_EQ(SnDefaultRange(0x2100, 0x217F).begin, "0002178");
}

// The expected records read in order: begin, end, zone number, 1 for a Hex entry or 0 for an Asc
// entry, the hex counting flag, the step, then the two high-end flags. The rows show which typed
// value lands in which place.
TEST(SnArea, DialogValuesFillTheRecord) {
  const SnZoneInfos zones = TwoZoneChip();
  struct Case {
    const char* what;
    SnDialogValues values;
    tgINCStruct expected;
  } cases[] = {
      {"defaults", {0, "0000008", "000000F", "1", true, false, false}, {8, 0xF, 0, 1, 1, 1, 0, 0}},
      {"begin above end is swapped", {0, "20", "10", "1", true, false, false}, {0x10, 0x20, 0, 1, 1, 1, 0, 0}},
      {"step is decimal", {0, "0", "3", "10", false, false, false}, {0, 3, 0, 1, 0, 10, 0, 0}},
      {"Asc entry of the second zone", {3, "2100", "2103", "1", true, false, false}, {0x2100, 0x2103, 2, 0, 1, 1, 0, 0}},
      {"flags", {2, "2170", "217F", "2", false, true, true}, {0x2170, 0x217F, 2, 1, 0, 2, 1, 1}},
      {"lower case and blanks", {0, " a ", "f", " 7", true, false, false}, {0xA, 0xF, 0, 1, 1, 7, 0, 0}},
      {"full 32 bits", {0, "FFFFFFFF", "0", "1", true, false, false}, {0, 0xFFFFFFFF, 0, 1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // The zone comes from the same entry number as the values, as in the dialog. Conversion does
    // not hold the range against the zone: the last row gives 0 to FFFFFFFF for a zone that ends
    // at F and is still ok.
    const SnAreaResult r = SnAreaFromDialog(c.values, SnZoneOfItem(zones, c.values.zoneItem));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.inc, c.expected) << c.what;
  }
  const SnAreaResult swapped = SnAreaFromDialog({0, "20", "10", "1"}, SnZoneOfItem(zones, 0));
  // The record holds the sorted range 10 to 20, while typedBegin keeps the 20 that was typed
  // first. The dialog scrolls its hex view to that address.
  EXPECT_EQ(swapped.typedBegin, 0x20u);
}

// The message quotes the text as typed and says which base was expected, since begin and end are
// hexadecimal and the step is decimal. Thus A is a good address but a bad step, and 100000000
// fails because it needs 33 bits.
TEST(SnArea, FieldsThatAreNotNumbersAreNamed) {
  const SnZoneChoice zone = SnZoneOfItem(TwoZoneChip(), 0);
  struct Case {
    SnDialogValues values;
    const char* message;
  } cases[] = {
      {{0, "", "F", "1"}, "'' is not a valid hexadecimal number"},
      {{0, "8", "G1", "1"}, "'G1' is not a valid hexadecimal number"},
      {{0, "8", "100000000", "1"}, "'100000000' is not a valid hexadecimal number"},
      {{0, "8", "F", "A"}, "'A' is not a valid decimal number"},
      {{0, "8", "F", ""}, "'' is not a valid decimal number"},
      {{0, "8", "F", "99999999999"}, "'99999999999' is not a valid decimal number"},
      {{0, "8", "F", "-"}, "'-' is not a valid decimal number"},
  };
  for (const Case& c : cases) {
    const SnAreaResult r = SnAreaFromDialog(c.values, zone);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
  }
}

// Zone 0 is a plain byte zone of 0x100 bytes. Zone 1 is a word zone, in which device addresses and
// buffer offsets differ, so that a mix-up of the two shows.
class SnInitFile : public ::testing::Test {
 protected:
  void SetUp() override {
    TZoneOption code;
    code.Size = 0x100;
    buffer.AssignZone(0, &code);
    TZoneOption words;  // a word zone whose device addresses start at 0x1000
    words.Size = 0x40;
    // 0x2000 counts bytes here; halved for 16-bit words it gives the first device address 0x1000.
    words.InitAdr = 0x2000;
    words.InitBits = 16;
    words.Style = HEX_WORD_Style;
    buffer.AssignZone(1, &words);
  }
  std::vector<std::uint8_t> Bytes(int zone, std::uint32_t offset, std::uint32_t len) {
    std::vector<std::uint8_t> out(len);
    EXPECT_TRUE(buffer.GetData(zone, offset, len, out.data()));
    return out;
  }
  // A file that cannot be opened gives an empty vector, so comparing with expected bytes fails
  // instead of crashing.
  static std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  CZoneBuffer buffer;
  std::filesystem::path folder = testing::FreshTestFolder("sn");
};

TEST_F(SnInitFile, HoldsExactlyTheAreaAndComesBack) {
  tgINCStruct inc;
  inc.BgnAdr = 0x10;
  inc.EndAdr = 0x13;
  const std::uint8_t number[] = {0x12, 0x34, 0x56, 0x78};
  buffer.SetData(0, 0x10, 4, number, false);
  const auto file = folder / "sn.bin";
  std::string error;
  ASSERT_TRUE(SaveSnInitFile(buffer, inc, file, &error)) << error;
  // Four addresses, 0x10 to 0x13 inclusive, give four bytes and nothing else: the file has no
  // header or padding.
  EXPECT_EQ(FileBytes(file), std::vector<std::uint8_t>(std::begin(number), std::end(number)));

  // The next number, saved again: the previous file stays as the backup.
  ASSERT_TRUE(buffer.SetINCStruct(&inc));
  // Increase counts in the area handed over by SetINCStruct just before, so the second save has
  // different bytes from the first.
  ASSERT_TRUE(buffer.Increase());
  ASSERT_TRUE(SaveSnInitFile(buffer, inc, file, &error)) << error;
  EXPECT_EQ(FileBytes(folder / "sn.~bin"), std::vector<std::uint8_t>(std::begin(number), std::end(number)));

  // A fresh, locked buffer takes the saved number back.
  const std::vector<std::uint8_t> saved = FileBytes(file);
  CZoneBuffer fresh;
  TZoneOption code;
  code.Size = 0x100;
  fresh.AssignZone(0, &code);
  // Loading has to get through both the read-only and the locked state.
  fresh.SetReadOnly(true);
  fresh.SetLocked(true);
  ASSERT_EQ(LoadSnInitFile(fresh, inc, file, &error), SnInitLoad::Loaded) << error;
  std::vector<std::uint8_t> loaded(4);
  fresh.GetData(0, 0x10, 4, loaded.data());
  EXPECT_EQ(loaded, saved);
  // Shows that the counted number came back and not the first one; without this the test would
  // also pass if Increase had changed nothing.
  EXPECT_NE(loaded, std::vector<std::uint8_t>(std::begin(number), std::end(number)));
}

TEST_F(SnInitFile, WordZoneUsesTheCountedBytesOfItsOwnBase) {
  tgINCStruct inc;
  inc.Zone = 1;
  inc.BgnAdr = 0x1004;  // device words 0x1004..0x1005 = buffer offsets 8..11
  inc.EndAdr = 0x1005;
  const std::uint8_t number[] = {0x00, 0x41, 0x00, 0x42};
  buffer.SetData(1, 8, 4, number, false);
  // The offset is (0x1004 - 0x1000) * 2 = 8, and two words make four bytes. Using the device
  // address as an offset would land far beyond the 0x40 bytes of the zone.
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(buffer, inc);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->offset, 8u);
  EXPECT_EQ(area->length, 4u);
  const auto file = folder / "words.oda";
  // The error pointer may be null when the caller does not want the text.
  ASSERT_TRUE(SaveSnInitFile(buffer, inc, file, nullptr));
  EXPECT_EQ(FileBytes(file), Bytes(1, 8, 4));

  tgINCStruct outside = inc;
  // Only the begin is outside; the end stays in the zone. The area is refused as a whole rather
  // than cut to fit, and no file is made.
  outside.BgnAdr = 0x0FFF;  // below the zone's first address
  std::string error;
  EXPECT_FALSE(SaveSnInitFile(buffer, outside, folder / "x.bin", &error));
  EXPECT_EQ(error, "the serial-number area lies outside its zone");
  EXPECT_FALSE(std::filesystem::exists(folder / "x.bin"));
}

TEST_F(SnInitFile, BadFilesLoadNothingAndSayWhy) {
  tgINCStruct inc;
  inc.BgnAdr = 0;
  inc.EndAdr = 3;
  const std::vector<std::uint8_t> before = Bytes(0, 0, 4);
  std::string error;

  // A file that does not exist has a result of its own, apart from Failed, so a caller can treat a
  // first use differently from a damaged file.
  EXPECT_EQ(LoadSnInitFile(buffer, inc, folder / "none.bin", &error), SnInitLoad::Missing);

  const auto shortFile = folder / "short.bin";
  // The unnamed stream closes at the end of the statement, so both bytes are on disk before the
  // load reads them.
  std::ofstream(shortFile, std::ios::binary) << "ab";
  EXPECT_EQ(LoadSnInitFile(buffer, inc, shortFile, &error), SnInitLoad::Failed);
  EXPECT_NE(error.find("holds 2 bytes; the serial-number area needs 4"), std::string::npos) << error;

  std::filesystem::create_directory(folder / "dir.bin");
  EXPECT_EQ(LoadSnInitFile(buffer, inc, folder / "dir.bin", &error), SnInitLoad::Failed);
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
  // Checked after all three refusals: none of them may have written even the two bytes that
  // short.bin could supply.
  EXPECT_EQ(Bytes(0, 0, 4), before);

  // A longer file gives its head.
  const auto longFile = folder / "long.bin";
  std::ofstream(longFile, std::ios::binary) << "123456";
  EXPECT_EQ(LoadSnInitFile(buffer, inc, longFile, &error), SnInitLoad::Loaded);
  EXPECT_EQ(Bytes(0, 0, 4), (std::vector<std::uint8_t>{'1', '2', '3', '4'}));
}

TEST_F(SnInitFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
  tgINCStruct inc;
  inc.EndAdr = 1;
  // A folder that cannot be created: its parent is a file.
  std::ofstream(folder / "plain") << "x";
  std::string error;
  EXPECT_FALSE(SaveSnInitFile(buffer, inc, folder / "plain" / "sn.bin", &error));
  EXPECT_NE(error.find("cannot write the initial-value file"), std::string::npos) << error;

  const auto file = folder / "keep.bin";
  std::ofstream(file, std::ios::binary) << "OLD";
  // The backup cannot take its place: a folder that is not empty holds its name.
  std::filesystem::create_directory(folder / "keep.~bin");
  std::ofstream(folder / "keep.~bin" / "inside") << "x";
  EXPECT_FALSE(SaveSnInitFile(buffer, inc, file, &error));
  // The old content has to survive a save that fails at the backup step, so the file still holds a
  // usable number.
  EXPECT_EQ(FileBytes(file), (std::vector<std::uint8_t>{'O', 'L', 'D'}));
}

// In a record only the first box named ckbINC is set: the foProgram record has two, and the second
// stays 0. Other boxes, such as ckbSound, and the foRead record stay as they were, both when
// switching on and when switching off.
TEST(SnOption, SetsTheFirstIncBoxOfTheProgramBatchAndOneTouchRecords) {
  FormOptionSet options;
  options[foProgram].Add(ControlKind::CheckBox, "ckbSound", 1);
  options[foProgram].Add(ControlKind::CheckBox, "ckbINC", 0);
  options[foProgram].Add(ControlKind::CheckBox, "ckbINC", 0);
  options[foProgramGuide].Add(ControlKind::CheckBox, "ckbINC", 0);
  options[foRead].Add(ControlKind::CheckBox, "ckbINC", 0);
  options[foOneTouch].Add(ControlKind::CheckBox, "ckbINC", 0);
  SetIncOption(options, true);
  EXPECT_EQ(options[foOneTouch].CheckState[0], 1);
  EXPECT_EQ(options[foProgram].CheckState[0], 1);
  EXPECT_EQ(options[foProgram].CheckState[1], 1);
  EXPECT_EQ(options[foProgram].CheckState[2], 0);
  EXPECT_EQ(options[foProgramGuide].CheckState[0], 1);
  EXPECT_EQ(options[foRead].CheckState[0], 0);
  SetIncOption(options, false);
  EXPECT_EQ(options[foProgram].CheckState[1], 0);
  EXPECT_EQ(options[foProgram].CheckState[0], 1);
}


// Each row is stored completely or not at all. Length counts 16-bit units and must lie between 1
// and kRoom. The start value must fit that length: FFFF fits one unit, while 10000 needs 17 bits
// and is refused for length 1, though it would fit two.
TEST(Hcs301Values, AllFieldsAreCheckedBeforeAnyIsStored) {
  constexpr int kRoom = 2;  // the HCS301 form's serial number: words 6 and 7
  const std::string range = Txt(T_Hcs301LengthRange, {"2"});
  struct Case {
    const char* name;
    Hcs301Typed typed;
    std::string error;  // empty: stored
    int step = 0, data = 0, length = 0;
  } cases[] = {
      {"hex start value", {"1", "00FF", "2"}, "", 1, 255, 2},
      {"all 32 bits", {"-3", "ffffffff", "2"}, "", -3, -1, 2},
      {"one unit holds 16 bits", {"1", "FFFF", "1"}, "", 1, 0xFFFF, 1},
      {"hex letter in the step", {"1A", "10", "2"}, Txt(T_Hcs301NotNumber, {"1A"}), 0, 0, 0},
      {"not hex", {"1", "0x10", "2"}, Txt(T_Hcs301NotNumber, {"0x10"}), 0, 0, 0},
      {"nine digits", {"1", "100000000", "2"}, Txt(T_Hcs301NotNumber, {"100000000"}), 0, 0, 0},
      {"empty length", {"1", "10", ""}, Txt(T_Hcs301NotNumber, {""}), 0, 0, 0},
      {"step beyond 32 bits", {"4294967296", "10", "2"}, Txt(T_Hcs301NotNumber, {"4294967296"}), 0, 0, 0},
      {"length 0", {"1", "10", "0"}, range, 0, 0, 0},
      {"past the serial number", {"1", "10", "3"}, range, 0, 0, 0},
      {"value longer than the counter", {"1", "10000", "1"}, Txt(T_Hcs301DataTooLong, {"10000", "1"}), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hcs301SettingsGroup settings;
    // 7, 8 and 9 occur in no row as a stored result, so a refused row that stores a field anyway
    // is noticed.
    settings.Hcs301Step = 7;
    settings.Hcs301Data = 8;
    settings.Hcs301Len = 9;
    Hcs301Typed typed = c.typed;
    // The opposite of the settings' initial true: in a refused row Hcs301Hex must still be true,
    // which shows that the flags wait for the checks too.
    typed.hex = false;
    typed.up = true;
    std::string error;
    EXPECT_EQ(StoreHcs301Values(typed, kRoom, settings, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(settings.Hcs301Step, c.step);
      EXPECT_EQ(settings.Hcs301Data, c.data);
      EXPECT_EQ(settings.Hcs301Len, c.length);
      EXPECT_FALSE(settings.Hcs301Hex);
      EXPECT_TRUE(settings.Hcs301Up);
    } else {
      EXPECT_EQ(settings.Hcs301Step, 7);
      EXPECT_EQ(settings.Hcs301Data, 8);
      EXPECT_EQ(settings.Hcs301Len, 9);
      EXPECT_TRUE(settings.Hcs301Hex);
    }
  }
  EXPECT_EQ(Hcs301DataText(0x1A2B), "1a2b");
  // The text is the unsigned form again, so -1 comes back as the ffffffff that was typed.
  EXPECT_EQ(Hcs301DataText(-1), "ffffffff");
}

}  // namespace
}  // namespace fb
