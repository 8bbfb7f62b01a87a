// The user-library host against real shared libraries: the installed samples and scripted
// fixtures, copied into a program folder of each test's own.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/folder_lock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "base/testing/test_folder.h"
#include "fusebay/operations/extern_data_source.h"
#include "fusebay/operations/plugin_library.h"
#include "fusebay/operations/sn_plugin_host.h"
#include "fusebay/operations/tests/plugins/fixture_script.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using fixtures::ExternScript;
using fixtures::SnScript;

// The fixtures are looked for beside the running test binary, so the tests find them from whatever
// working directory they are started in.
fs::path FixtureFolder() { return fs::read_symlink("/proc/self/exe").parent_path() / "plugin_fixtures"; }

// One zone as a table row gives it. The base is in bytes even for a word zone, while a plug-in's
// address there counts words: with base 0x20, word address 0x18 is byte 0x30 and lands at offset
// 0x10.
struct ZoneSpec {
  std::uint32_t size = 0;  // 0: the zone is off
  std::uint32_t base = 0;
  bool word = false;
};

// Assigns all the zones up to kZoneCount, not just those listed, so a case in a loop does not
// inherit zones from the case before. It returns void because the ASSERT macros need that; a
// failed one leaves this helper, not the calling test.
void DefineZones(CZoneBuffer& buffer, const std::vector<ZoneSpec>& zones) {
  int z = 0;
  for (const ZoneSpec& spec : zones) {
    TZoneOption o;
    // A zone that is off still gets a nonzero size; ZoneEnable alone tells the buffer to leave it
    // out.
    o.Size = spec.size ? spec.size : 16;
    o.InitAdr = spec.base;
    // The tests recognise untouched zone bytes by this value, so changing it means changing their
    // expected contents too.
    o.InitValue = 0xFF;
    o.InitBits = 16;
    o.ZoneEnable = spec.size != 0;
    o.Style = spec.word ? HEX_WORD_Style : HEX_BYTE_Style;
    ASSERT_TRUE(buffer.AssignZone(z++, &o));
  }
  for (; z < kZoneCount; ++z) {
    TZoneOption off;
    off.ZoneEnable = false;
    ASSERT_TRUE(buffer.AssignZone(z, &off));
  }
}

// Returns a copy, so a snapshot taken before a host call can be compared with the zone after it.
std::vector<std::uint8_t> Bytes(const CZoneBuffer& buffer, int zone) {
  const auto span = buffer.ZoneBytes(zone);
  return {span.begin(), span.end()};
}

// Gives each test its own program folder with both plug-in folders filled, a fake application that
// records prompts, and a host and a buffer to work on. Tests usually script a fixture library
// first, then let the host load the same file, and read the fixture's record and the prompts
// afterwards.
class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be asked before SetProgramFolderForTesting below, since the samples are copied from
    // the real program folder and the call would give the test folder after that.
    const fs::path installed = ProgramFolder();
    home_ = testing::FreshTestFolder("home");
    for (const char* folder : {kSnPluginFolder, kExternDataFolder}) fs::create_directories(home_ / folder);
    for (const char* name : {"SnFixture.so", "SnNoRange.so"})
      fs::copy_file(FixtureFolder() / name, home_ / kSnPluginFolder / name);
    for (const char* name : {"ExternFixture.so", "ExternNoEntry.so"})
      fs::copy_file(FixtureFolder() / name, home_ / kExternDataFolder / name);
    fs::copy_file(installed / "SerialNumber/AsciiSerial.so", home_ / kSnPluginFolder / "AsciiSerial.so");
    fs::copy_file(installed / "ExternDataSource/ZonePattern.so", home_ / kExternDataFolder / "ZonePattern.so");
    SetProgramFolderForTesting(home_);
  }
  void TearDown() override {
    // Holding these handles until now keeps scripted libraries mapped for the whole test, even
    // when the host swaps them out, so references to their records stay valid.
    for (void* h : handles_) dlclose(h);
    // The next SetUp asks ProgramFolder() for the installed samples, so this test's folder must
    // not stay in force.
    SetProgramFolderForTesting("");
  }

  // Opens a fixture the way the host will (same file, so the same library) to script it.
  void* Fixture(const char* folder, const char* name) {
    // Opening a file that is already loaded gives the same library with one more reference.
    // Settings made through this handle are therefore the ones the host's calls meet, whichever
    // side opens it first.
    void* h = dlopen((home_ / folder / name).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    handles_.push_back(h);
    return h;
  }
  // Sets what the library will answer and returns a reference to its own record, not a copy: read
  // it after the host calls to see what they did. Tests that loop over cases script the library
  // anew each time and expect its counts to start again.
  const fixtures::SnRecord& ScriptSn(const SnScript& script, const char* name = "SnFixture.so") {
    void* h = Fixture(kSnPluginFolder, name);
    reinterpret_cast<SnFixtureConfigureFn>(dlsym(h, "Fixture_Configure"))(&script);
    return *reinterpret_cast<SnFixtureRecordFn>(dlsym(h, "Fixture_Record"))();
  }
  const fixtures::ExternRecord& ScriptExtern(const ExternScript& script) {
    void* h = Fixture(kExternDataFolder, "ExternFixture.so");
    reinterpret_cast<ExternFixtureConfigureFn>(dlsym(h, "Fixture_Configure"))(&script);
    return *reinterpret_cast<ExternFixtureRecordFn>(dlsym(h, "Fixture_Record"))();
  }
  // The prompt texts in the order they were shown. Tests clear app_.prompt.asked first when only
  // the next step's messages matter.
  std::vector<std::string> Told() const {
    std::vector<std::string> texts;
    for (const auto& a : app_.prompt.asked) texts.push_back(a.text);
    return texts;
  }

  fs::path home_;
  std::vector<void*> handles_;
  testing::FakeApp app_;
  // Must stay declared after app_: members are built in this order, and the host is given
  // app_.ctx. They are destroyed in reverse, so the host also goes before the application it
  // refers to.
  CSnPluginHost host_{app_.ctx};
  CZoneBuffer buffer_;
};

TEST_F(PluginHostTest, FindsLibrariesOnlyInTheirFolder) {
  const std::string missing = "\"Nothing.so\"  " + Msg(S_FileNotExist);
  // A Windows path is cut down to its file name, .dll is taken as .so, and letter case is ignored.
  // A full path counts only inside the folder asked for, so the extern library is refused here
  // although it exists. A relative path with folders in it is refused even when it leads back to
  // the right file.
  struct Case {
    std::string name;
    PluginLookup result;
    const char* file;
  } cases[] = {
      {"SnFixture.so", PluginLookup::Found, "SnFixture.so"},
      {"C:\\Fusebay\\SerialNumber\\SnFixture.dll", PluginLookup::Found, "SnFixture.so"},
      {"snfixture.DLL", PluginLookup::Found, "SnFixture.so"},
      {(home_ / "SerialNumber/SnFixture.so").string(), PluginLookup::Found, "SnFixture.so"},
      {(home_ / "ExternDataSource/ExternFixture.so").string(), PluginLookup::Refused, nullptr},
      {"/tmp/SnFixture.so", PluginLookup::Refused, nullptr},
      {"../SerialNumber/SnFixture.so", PluginLookup::Refused, nullptr},
      {"..", PluginLookup::Refused, nullptr},
      {"", PluginLookup::Refused, nullptr},
      {"Nothing.so", PluginLookup::Missing, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PluginFile f = FindPluginFile(kSnPluginFolder, c.name);
    EXPECT_EQ(f.result, c.result);
    if (c.file) {
      // The path comes back as the file is spelled on disk, not as it was asked for: snfixture.DLL
      // gives SnFixture.so.
      EXPECT_EQ(f.path, home_ / "SerialNumber" / c.file);
    }
    if (c.result == PluginLookup::Missing) {
      EXPECT_EQ(f.message, missing);
    }
    if (c.result == PluginLookup::Refused) {
      EXPECT_NE(f.message.find(c.name), std::string::npos);
    }
  }
}

// A file the user picks in a dialog is taken where it lies; a name is looked up in the folder.
TEST_F(PluginHostTest, APickedFileIsTakenWhereItLies) {
  const fs::path elsewhere = home_ / "Downloads";
  fs::create_directories(elsewhere);
  fs::copy_file(home_ / "ExternDataSource/ExternFixture.so", elsewhere / "Mine.so");
  const std::string gone = (elsewhere / "Gone.so").string();
  // Only a full path is taken where it lies. A bare name goes through the folder lookup, and a
  // relative path is refused although the file it leads to exists. A folder given in place of a
  // file counts as missing.
  struct Case {
    std::string chosen;
    PluginLookup result;
    fs::path path;
  } cases[] = {
      {(elsewhere / "Mine.so").string(), PluginLookup::Found, elsewhere / "Mine.so"},
      {"ExternFixture.dll", PluginLookup::Found, home_ / "ExternDataSource/ExternFixture.so"},
      {"../Downloads/Mine.so", PluginLookup::Refused, {}},
      {gone, PluginLookup::Missing, {}},
      {elsewhere.string(), PluginLookup::Missing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const PluginFile f = ChosenPluginFile(kExternDataFolder, c.chosen);
    EXPECT_EQ(f.result, c.result);
    // The path is filled only for a file that was found; refused and missing results leave it
    // empty.
    EXPECT_EQ(f.path, c.path);
    if (c.result == PluginLookup::Missing) {
      EXPECT_EQ(f.message, "\"" + c.chosen + "\"  " + Msg(S_FileNotExist));
    }
  }
}

TEST_F(PluginHostTest, LoadingReplacesTheActivePluginOnlyWhenTheFileIsThere) {
  ASSERT_TRUE(host_.LoadSnDll("SnFixture.so"));
  EXPECT_FALSE(host_.LoadSnDll("Nothing.dll"));
  EXPECT_EQ(Told(), std::vector<std::string>{"\"Nothing.dll\"  " + Msg(S_FileNotExist)});
  EXPECT_EQ(host_.LoadedPath(), home_ / "SerialNumber/SnFixture.so");
  // A refused name, like a missing one, must leave the active library in place; only a file that
  // is found replaces it.
  EXPECT_FALSE(host_.LoadSnDll("/tmp/SnFixture.so"));
  EXPECT_EQ(host_.LoadedPath(), home_ / "SerialNumber/SnFixture.so");

  // A library without SN_GetSNRange is refused, yet stays loaded with the entries it has.
  app_.prompt.asked.clear();
  EXPECT_FALSE(host_.LoadSnDll("SnNoRange.so"));
  EXPECT_EQ(host_.LoadedPath(), home_ / "SerialNumber/SnNoRange.so");
  std::string title;
  EXPECT_TRUE(host_.CallSnGetTitle(title));
  int zone = 9;
  std::uint32_t address = 9, length = 9;
  // With the entry absent the host answers 0 instead of calling through an empty pointer.
  EXPECT_EQ(host_.CallSnGetSNRange(0, zone, address, length), 0);
  // One message covers both the failed load and the later call to the missing entry, so the user
  // is not told twice.
  EXPECT_EQ(Told(), std::vector<std::string>{"Ero Fuction: SN_GetSNRange!"});
}

TEST_F(PluginHostTest, InspectingALibraryLeavesTheActivePluginAndReadsTextsWithinTheirBuffers) {
  SnScript script;
  // The title fills its whole buffer with no terminating zero, so the host must stop at
  // kSnTitleBytes by itself rather than look for the end.
  script.fillTitleWithoutNul = true;
  script.chipName = "AT24C02";
  script.maker = "\xB0\xA1";  // GBK for one Chinese character
  ScriptSn(script);
  ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.so"));

  const SnPluginInfo info = InspectSnPlugin(home_ / "SerialNumber/SnFixture.so");
  EXPECT_TRUE(info.usable);
  EXPECT_EQ(info.title, std::string(kSnTitleBytes, 'T'));
  EXPECT_EQ(info.chipName, "AT24C02");
  // The same character in UTF-8: the two GBK bytes B0 A1 become the three bytes E5 95 8A, so
  // plug-in texts are converted on the way in.
  EXPECT_EQ(info.maker, "\xE5\x95\x8A");
  EXPECT_EQ(info.description, "A plug-in for tests");
  EXPECT_FALSE(InspectSnPlugin(home_ / "SerialNumber/SnNoRange.so").usable);
  EXPECT_EQ(host_.LoadedPath(), home_ / "SerialNumber/AsciiSerial.so");
  std::string title;
  ASSERT_TRUE(host_.CallSnGetTitle(title));
  EXPECT_EQ(title, "ASCII serial number");

  // EnsureLoaded keeps an active library and swaps in another.
  EXPECT_TRUE(host_.EnsureLoaded("C:\\old\\AsciiSerial.dll"));
  EXPECT_TRUE(host_.EnsureLoaded("SnFixture.so"));
  EXPECT_EQ(host_.LoadedPath(), home_ / "SerialNumber/SnFixture.so");
}

TEST_F(PluginHostTest, MarksTheRangesThatFitAndReportsTheRest) {
  const std::string outside = "Ero of Function: SN_GetSNRange!";
  const std::string tooMany = Txt(T_SnTooManyRanges, {"41", "16"});
  // Each range is zone, address and length, in the zone's own units, so a word zone doubles both:
  // address 0x7C with length 4 marks bytes 0xF8 to 0xFF. The number of calls is one more than the
  // ranges read: three ranges make 4 calls, and a last index of -1 makes 1.
  struct Case {
    const char* name;
    int last;
    std::vector<fixtures::SnRangeAnswer> ranges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marked;  // first and last byte address
    std::vector<std::string> told;
    int calls;
  } cases[] = {
      {"three ranges", 2, {{0, 0x10, 4}, {1, 0x00, 2}, {3, 0x11E, 2}}, {{0x10, 0x13}, {0x00, 0x03}, {0x11E, 0x11F}}, {}, 4},
      {"below a zone's base", 0, {{3, 0xFF, 2}}, {}, {outside}, 2},
      {"none", -1, {{0, 0x10, 4}}, {}, {}, 1},
      {"end past the zone, next fits", 1, {{0, 0x3FE, 4}, {0, 0x20, 2}}, {{0x20, 0x21}}, {outside}, 3},
      {"zone absent or out of range", 1, {{2, 0, 4}, {7, 0, 4}}, {}, {outside, outside}, 3},
      {"length 0 is not marked", 0, {{0, 0x10, 0}}, {}, {}, 2},
      {"no wrap-around", 0, {{0, 0xFFFFFFF0u, 0x20}}, {}, {outside}, 2},
      {"word zone in words", 1, {{1, 0x7C, 4}, {1, 0x7D, 4}}, {{0xF8, 0xFF}}, {outside}, 3},
      {"more than the view holds", 40, {}, {}, {tooMany}, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zone 0 takes byte addresses up to 0x3FF, zone 1 is a word zone of 0x80 words, zone 2 is off,
    // and zone 3 covers 0x100 to 0x11F.
    DefineZones(buffer_, {{0x400}, {0x100, 0, true}, {0}, {0x20, 0x100}});
    SnScript script;
    script.rangeLast = c.last;
    std::copy(c.ranges.begin(), c.ranges.end(), script.ranges);
    // Every range here is valid by itself, so only the limit on their number can hold any back.
    if (c.last >= 40)
      for (auto& r : script.ranges) r = {0, 0, 1};
    const fixtures::SnRecord& record = ScriptSn(script);
    ASSERT_TRUE(host_.LoadSnDll("SnFixture.so"));
    app_.prompt.asked.clear();
    host_.MarkSnRanges(buffer_);
    EXPECT_EQ(record.rangeCalls, c.calls);
    EXPECT_EQ(Told(), c.told);
    if (c.last >= 40) {
      EXPECT_EQ(buffer_.GetSolidSections().size(), 16u);
      continue;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marked;
    // No case clears the sections itself, so comparing the complete list also shows that the marks
    // of the case before are gone.
    for (const tgSolidSection& s : buffer_.GetSolidSections()) marked.emplace_back(s.firstAdr, s.lastAdr);
    EXPECT_EQ(marked, c.marked);
  }
}

TEST_F(PluginHostTest, ALibraryWithoutRangesMarksNothing) {
  DefineZones(buffer_, {{0x100}});
  ASSERT_FALSE(host_.LoadSnDll("SnNoRange.so"));
  // The refused library is still the active one, so this runs against a missing entry: it must add
  // no section and no second message.
  host_.MarkSnRanges(buffer_);
  EXPECT_TRUE(buffer_.GetSolidSections().empty());
  EXPECT_EQ(Told(), std::vector<std::string>{"Ero Fuction: SN_GetSNRange!"});
}

TEST_F(PluginHostTest, WritesEachChipsBytesWhereTheyBelongOrNothingAtAll) {
  const std::string belowBase = "Ero of begin Address!";
  const std::string noFit = "Ero of setting data to buffer!";
  const std::string badLength = "Ero of data length!";
  const std::string badZone = "Ero of zone!";
  const std::string badMax = "Ero of Function: SN_GetMaxSNBytes!";
  // The plug-in's answers to one request and where the bytes should land. In a word zone the
  // address counts words but the length counts bytes, unlike the ranges above: address 0x10 with
  // length 4 changes the 4 bytes from offset 0x20.
  struct Case {
    const char* name;
    std::vector<ZoneSpec> zones;
    int maxBytes, zone, address, length;
    bool result;
    int wantZone;             // -1: nothing written
    std::uint32_t wantOffset;
    std::string told;
  } cases[] = {
      {"byte zone", {{0x100}}, 16, 0, 0x10, 4, true, 0, 0x10, ""},
      {"zone n-1 means the highest zone", {{0x100}, {0x100}, {0}, {0x40}}, 16, 2, 0, 4, true, 3, 0, ""},
      {"the highest zone itself", {{0x100}, {0x100}, {0}, {0x40}}, 16, 3, 4, 4, true, 3, 4, ""},
      {"word zone counts words", {{0x100, 0, true}}, 16, 0, 0x10, 4, true, 0, 0x20, ""},
      {"word zone with a base", {{0x100, 0x20, true}}, 16, 0, 0x18, 4, true, 0, 0x10, ""},
      {"below the base", {{0x100, 0x100}}, 16, 0, 0xFF, 4, true, -1, 0, belowBase},
      {"word below the base", {{0x100, 0x20, true}}, 16, 0, 0x0F, 4, true, -1, 0, belowBase},
      {"negative address", {{0x100}}, 16, 0, -1, 4, true, -1, 0, belowBase},
      {"past the zone's end", {{0x100}}, 16, 0, 0xFE, 4, true, -1, 0, noFit},
      {"far past the end of a word zone", {{0x100, 0, true}}, 16, 0, INT_MAX, 4, true, -1, 0, noFit},
      {"length up to max + 1024", {{0x800}}, 16, 0, 0, 16 + 1024, true, 0, 0, ""},
      {"length above max + 1024", {{0x800}}, 16, 0, 0, 16 + 1025, true, -1, 0, badLength},
      {"negative length", {{0x100}}, 16, 0, 0, -1, true, -1, 0, badLength},
      {"length 0", {{0x100}}, 16, 0, 0, 0, true, -1, 0, ""},
      {"zone absent", {{0x100}, {0}, {0x100}, {0x100}}, 16, 1, 0, 4, true, -1, 0, badZone},
      {"zone above 3", {{0x100}}, 16, 7, 0, 4, true, -1, 0, badZone},
      {"negative zone", {{0x100}}, 16, -1, 0, 4, true, -1, 0, badZone},
      {"negative maximum", {{0x100}}, -1, 0, 0, 4, true, -1, 0, badMax},
      {"huge maximum", {{0x100}}, kSnMaxBytesLimit + 1, 0, 0, 4, true, -1, 0, badMax},
      {"plug-in says no", {{0x100}}, 16, 0, 0, 4, false, -1, 0,
       "Failed Calling Fuction: SN_GetDataBeforeProgramming!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer_.ClearSolidSection();
    DefineZones(buffer_, c.zones);
    buffer_.SetLocked(true);  // the plug-in's bytes go past the locks
    SnScript script;
    script.maxBytes = c.maxBytes;
    script.zone = c.zone;
    script.address = c.address;
    script.length = c.length;
    script.beforeResult = c.result;
    const fixtures::SnRecord& record = ScriptSn(script);
    ASSERT_TRUE(host_.LoadSnDll("SnFixture.so"));
    // Taken after the zones are set up and before the host call, so the comparison below does not
    // depend on what the zones held.
    std::vector<std::vector<std::uint8_t>> before;
    for (int z = 0; z < kZoneCount; ++z) before.push_back(Bytes(buffer_, z));
    app_.prompt.asked.clear();
    EXPECT_EQ(host_.GetSnDataBeforeProgramming(buffer_, 5, false), c.told.empty());
    // A bad maximum stops the step before the plug-in is asked for bytes, so the record still
    // holds -1 for the chip; in the other cases, chip number 5 has reached the library.
    EXPECT_EQ(record.lastChip, c.told == badMax ? -1 : 5);
    EXPECT_EQ(Told(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    // All the zones are compared in full, so a byte written to the wrong zone or past the given
    // length shows up as well.
    for (int z = 0; z < kZoneCount; ++z) {
      std::vector<std::uint8_t> want = before[z];
      // The fixture's bytes count up from 0xA5 and wrap at 256: byte 91 is 0. The long case of
      // 1040 bytes goes round several times.
      if (z == c.wantZone)
        for (int i = 0; i < c.length; ++i) want[c.wantOffset + i] = static_cast<std::uint8_t>(0xA5 + i);
      EXPECT_EQ(Bytes(buffer_, z), want) << "zone " << z;
    }
    buffer_.SetLocked(false);
  }
}

TEST_F(PluginHostTest, MissingEntriesAreToldAndFailTheStep) {
  DefineZones(buffer_, {{0x100}});
  // Empty entry points stand for a library that exports nothing, with no file needed.
  host_.Attach(SnEntryPoints{});
  EXPECT_FALSE(host_.GetSnDataBeforeProgramming(buffer_, 1, false));
  // Two messages for one failure: the first names the missing entry, the second says that the step
  // depending on it failed.
  EXPECT_EQ(Told(), (std::vector<std::string>{"Ero Fuction: SN_GetMaxSNBytes!",
                                              "Failed Calling Fuction: SN_GetMaxSNBytes!"}));
  app_.prompt.asked.clear();
  std::string message;
  EXPECT_FALSE(host_.DoSnAfterProgramming(1, message));
  EXPECT_EQ(Told(), (std::vector<std::string>{"Ero Fuction: SN_DoAfterProgramming!",
                                              "The return value is false(SN_DoAfterProgramming)!"}));
}

// The plug-in's text reaches the caller whether it answers yes or no; a no adds one prompt on top.
TEST_F(PluginHostTest, AfterProgrammingPassesThePluginsAnswerAndText) {
  for (bool result : {true, false}) {
    SnScript script;
    script.afterResult = result;
    script.afterMessage = "done";
    const fixtures::SnRecord& record = ScriptSn(script);
    ASSERT_TRUE(host_.LoadSnDll("SnFixture.so"));
    app_.prompt.asked.clear();
    std::string message;
    EXPECT_EQ(host_.DoSnAfterProgramming(3, message), result);
    EXPECT_EQ(message, "done");
    EXPECT_EQ(record.afterCalls, 1);
    EXPECT_EQ(Told().size(), result ? 0u : 1u);
  }
}

// The sample numbers chips by a counter of its own, kept beside it: the host's chip number (which
// each dialog counts for itself) does not choose the number, and each chip's number is taken on
// disk before the chip, so a chip that is not programmed leaves a gap, also across a reload of the
// library.
TEST_F(PluginHostTest, TheSampleWritesItsOwnNextNumberPerChipInTwoRanges) {
  DefineZones(buffer_, {{0x100}});
  ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.dll"));
  host_.MarkSnRanges(buffer_);
  ASSERT_EQ(buffer_.GetSolidSections().size(), 2u);
  EXPECT_EQ(buffer_.GetSolidSections()[1].firstAdr, 0x18u);
  // Reads the eight digits at 0x10 to 0x17, the first marked range. It reads the buffer afresh on
  // each call, so it shows the latest write.
  auto number = [&] {
    const std::vector<std::uint8_t> zone = Bytes(buffer_, 0);
    return std::string(zone.begin() + 0x10, zone.begin() + 0x18);
  };
  const fs::path counter = home_ / kSnPluginFolder / "AsciiSerial.next";
  std::string message;
  struct Step {
    int chip;            // the host's chip number
    bool programmed;     // the host says so afterwards
    const char* number;  // what the chip gets
  } steps[] = {{42, false, "00000001"}, {1, true, "00000002"}, {1, true, "00000003"}, {3, false, "00000004"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.chip);
    ASSERT_TRUE(host_.GetSnDataBeforeProgramming(buffer_, step.chip, true));
    EXPECT_EQ(number(), step.number);
    std::string onDisk;
    // The file is opened anew for each step and closed at the end of this statement, so the check
    // sees what is on disk at that moment.
    std::ifstream(counter) >> onDisk;
    // std::stoi reads decimal whatever the leading zeros, so "00000002" is 2 and the file must
    // hold 3.
    EXPECT_EQ(std::stoi(onDisk), std::stoi(step.number) + 1) << "the next number is kept before the chip";
    if (!step.programmed) continue;
    EXPECT_TRUE(host_.DoSnAfterProgramming(step.chip, message));
    EXPECT_EQ(message, std::string("Serial number ") + step.number + " programmed.");
  }
  // The second range holds the sum of the digits' character codes, low byte first. For "00000004"
  // that is 7 * 48 + 52 = 388, or 0x184, so 0x84 is at 0x18 and 0x01 at 0x19.
  const unsigned sum = 7 * '0' + '4';
  EXPECT_EQ(Bytes(buffer_, 0)[0x18], sum & 0xFF);
  EXPECT_EQ(Bytes(buffer_, 0)[0x19], sum >> 8);

  // Loaded again (another session): the counter goes on from the file.
  ASSERT_TRUE(host_.LoadSnDll("SnFixture.so"));
  ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.so"));
  // Number 4 was handed out and not confirmed before the reload. The sample no longer counts it as
  // waiting, so it has nothing to confirm, yet it still answers yes.
  EXPECT_TRUE(host_.DoSnAfterProgramming(1, message));
  EXPECT_EQ(message, "No serial number was handed out since the last one programmed.");
  ASSERT_TRUE(host_.GetSnDataBeforeProgramming(buffer_, 1, false));
  EXPECT_EQ(number(), "00000005");
  EXPECT_TRUE(host_.DoSnAfterProgramming(1, message));
  std::ifstream in(counter);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "00000006");

  // A counter that holds no number numbers no chip.
  std::ofstream(counter) << "x";
  EXPECT_FALSE(host_.GetSnDataBeforeProgramming(buffer_, 2, false));
  // The failed step must leave the previous number in the buffer, not clear or half write it.
  EXPECT_EQ(number(), "00000005");
}

// The sample says where it keeps its next number and for whom, as it holds for the account that
// reads it: beside it, shared by the accounts that can write its folder (a file they can all read);
// or, where this account cannot write the folder, for this account only.
TEST_F(PluginHostTest, TheSamplesDescriptionSaysWhereItsNumberIsKept) {
  const fs::path config = home_ / "config", folder = home_ / kSnPluginFolder;
  const char* was = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because the pointer from getenv may no longer hold it once the variable is
  // set; afterwards the pointer only tells whether there was a value to put back.
  const std::string before = was ? was : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  fs::create_directories(config);
  // The writable pass has to come first: taking a number in the read-only pass creates
  // config/fusebay, and the check below expects that folder to be absent in both passes.
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    // Permission bits do not hold root back, so the read-only pass depends on the tests running
    // under an ordinary account.
    fs::permissions(folder, readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
    const std::string description = InspectSnPlugin(folder / "AsciiSerial.so").description;
    const fs::path kept = readOnly ? config / "fusebay" / "AsciiSerial.next" : folder / "AsciiSerial.next";
    EXPECT_FALSE(fs::exists(config / "fusebay")) << "describing makes no folder";
    EXPECT_NE(description.find(kept.string()), std::string::npos) << description;
    EXPECT_NE(description.find(readOnly ? "for this user account only" : "shared by the user accounts that can write its folder"),
              std::string::npos)
        << description;
    EXPECT_EQ(description.find("every user"), std::string::npos) << description;
    // The counter taken once: the file another account that writes the folder reads.
    DefineZones(buffer_, {{0x100}});
    ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.so"));
    ASSERT_TRUE(host_.GetSnDataBeforeProgramming(buffer_, 1, false));
    if (!readOnly) {
      EXPECT_NE(fs::status(kept).permissions() & fs::perms::others_read, fs::perms::none);
    }
  }
  // Files cannot be removed from a folder without write permission, so it is given back before the
  // test folder is cleared.
  fs::permissions(folder, fs::perms::owner_all);
  if (was) ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

// A number the sample cannot keep numbers no chip, and the sample says why on the standard error
// (its answer to the host is a bare no).
TEST_F(PluginHostTest, TheSampleSaysWhyItsNumberCannotBeKept) {
  // Neither this folder nor its parent is created, unlike in the test before. With the plug-in
  // folder read-only as well, the sample has no place left, and the missing path gives the ENOENT
  // expected below.
  const fs::path config = home_ / "gone" / "config", folder = home_ / kSnPluginFolder;
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::string before = was ? was : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  DefineZones(buffer_, {{0x100}});
  ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.so"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(host_.GetSnDataBeforeProgramming(buffer_, 1, false));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("AsciiSerial: the next number cannot be kept in " + (config / "fusebay/AsciiSerial.next").string() +
                      ": " + std::strerror(ENOENT)),
            std::string::npos)
      << said;
  fs::permissions(folder, fs::perms::owner_all);
  if (was) ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

// Another program that keeps the sample's folder past the settings' own wait: the sample gives no
// number and says which folder which program holds, as the settings do, rather than hold the
// window until the folder is let go.
TEST_F(PluginHostTest, TheSampleWaitsForItsFolderNoLongerThanTheSettingsDo) {
  DefineZones(buffer_, {{0x100}});
  ASSERT_TRUE(host_.LoadSnDll("AsciiSerial.so"));
  const fs::path folder = home_ / kSnPluginFolder;
  // A wait of 0 ms takes the lock at once or not at all. It sits in a unique_ptr so that the test
  // can let it go at a chosen point, before the scope ends.
  auto held = std::make_unique<FolderLock>(folder, std::chrono::milliseconds(0));
  ASSERT_TRUE(held->ok());
  ::testing::internal::CaptureStderr();
  // The call runs on a second thread because this one holds the lock and must stay free to release
  // it if the sample does not give up.
  std::future<bool> given = std::async(std::launch::async, [&] { return host_.GetSnDataBeforeProgramming(buffer_, 1, false); });
  // Bounds only a sample that waits for good; it gives up after the settings' wait.
  const bool ended = given.wait_for(kOtherCopysTurn * 6) == std::future_status::ready;
  // Released before get(), which waits for the call to end: if the sample were still waiting for
  // the folder, keeping the lock would hang the test instead of failing it.
  held.reset();
  EXPECT_TRUE(ended) << "the sample waited for the folder without end";
  EXPECT_FALSE(given.get());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The lock is held by the test itself, so the process named as its holder is this one.
  EXPECT_NE(said.find("AsciiSerial: another copy of the program (process " + std::to_string(::getpid()) + ") holds " +
                      folder.string()),
            std::string::npos)
      << said;
  EXPECT_EQ(Bytes(buffer_, 0), std::vector<std::uint8_t>(0x100, 0xFF)) << "no number given";
}

class ExternDataTest : public PluginHostTest {
 protected:
  CExternDataSource source_{app_.ctx};
};

// The library is asked once for each zone that is on, with a running index rather than the zone
// number: zone 2 comes second and gets index 1. The fixture fills with index + 1, so zone 0 should
// hold 1 and zone 2 should hold 2.
TEST_F(ExternDataTest, FillsEachZoneInTurnOrNothingWhenOneIsRefused) {
  struct Case {
    const char* name;
    int failAt;
    bool ok;
  } cases[] = {{"all accepted", -1, true}, {"second refused", 1, false}, {"first refused", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefineZones(buffer_, {{0x40}, {0}, {0x20}, {0}});
    buffer_.SetLocked(true);
    ExternScript script;
    script.failAtIndex = c.failAt;
    const fixtures::ExternRecord& record = ScriptExtern(script);
    app_.prompt.asked.clear();
    EXPECT_EQ(source_.LoadExternData("ExternFixture.dll", buffer_, nullptr), c.ok);
    // A refusal ends the round: if the first zone is refused, the second is not asked for.
    EXPECT_EQ(record.calls, c.failAt == 0 ? 1 : 2);
    EXPECT_EQ(record.indexes[0], 0);
    EXPECT_EQ(record.sizes[0], 0x40);
    if (record.calls > 1) {
      EXPECT_EQ(record.indexes[1], 1);
      EXPECT_EQ(record.sizes[1], 0x20);
    }
    // When the second zone is refused, zone 0 must still hold 0xFF although its data was accepted.
    // The data can go into the buffer only once every zone has been answered.
    EXPECT_EQ(Bytes(buffer_, 0), std::vector<std::uint8_t>(0x40, c.ok ? 1 : 0xFF));
    EXPECT_EQ(Bytes(buffer_, 2), std::vector<std::uint8_t>(0x20, c.ok ? 2 : 0xFF));
    EXPECT_EQ(Told(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{Msg(S_CannotLoad)});
    buffer_.SetLocked(false);
  }
}

TEST_F(ExternDataTest, ALibraryWithoutTheEntryOrFileLoadsNothing) {
  DefineZones(buffer_, {{0x40}});
  EXPECT_FALSE(source_.LoadExternData("ExternNoEntry.so", buffer_, nullptr));
  // A library without the entry is not kept here, while the serial number host keeps one that
  // lacks its range entry.
  EXPECT_TRUE(source_.LoadedPath().empty());
  EXPECT_EQ(Told(), std::vector<std::string>{Msg(S_CannotLoad)});
  app_.prompt.asked.clear();
  ASSERT_TRUE(source_.LoadExternDataDll("ZonePattern.so"));
  EXPECT_FALSE(source_.LoadExternData("Gone.so", buffer_, nullptr));
  EXPECT_EQ(Told(), (std::vector<std::string>{"\"Gone.so\"  " + Msg(S_FileNotExist), Msg(S_CannotLoad)}));
  // The library loaded earlier stays active, but it is not used in place of the missing file: the
  // zone checked next is still blank.
  EXPECT_EQ(source_.LoadedPath(), home_ / "ExternDataSource/ZonePattern.so");
  EXPECT_EQ(Bytes(buffer_, 0), std::vector<std::uint8_t>(0x40, 0xFF));
}

// With a fuse map given, the library is called once for the whole map, one byte per fuse, and the
// zones are not filled. With nullptr it is called zone by zone.
TEST_F(ExternDataTest, APldTakesTheWholeFuseMapAndTheSampleAPatternPerZone) {
  CFuseMap fuses;
  const fixtures::ExternRecord& record = ScriptExtern({});
  ASSERT_TRUE(source_.LoadExternData("ExternFixture.so", buffer_, &fuses));
  ASSERT_EQ(record.calls, 1);
  EXPECT_EQ(record.sizes[0], fuses.Size());
  std::vector<std::uint8_t> map(static_cast<std::size_t>(fuses.Size()));
  ASSERT_TRUE(fuses.GetBinData(0, fuses.Size(), map.data()));
  // The single call has index 0, so the fixture fills with 1, which is a valid fuse value.
  EXPECT_EQ(map, std::vector<std::uint8_t>(map.size(), 1));
  // A fuse is 0 or 1: a library that gives other bytes (here its pattern of a zone) is refused,
  // and the map stays as it was.
  app_.prompt.asked.clear();
  EXPECT_FALSE(source_.LoadExternData("ZonePattern.so", buffer_, &fuses));
  ASSERT_TRUE(fuses.GetBinData(0, fuses.Size(), map.data()));
  EXPECT_EQ(map, std::vector<std::uint8_t>(map.size(), 1));
  EXPECT_EQ(Told(), std::vector<std::string>{Msg(S_CannotLoad)});

  DefineZones(buffer_, {{0x20}, {0x10}});
  ASSERT_TRUE(source_.LoadExternData("ZonePattern.so", buffer_, nullptr));
  // Both values fit index * 0x10 + offset: 0x10 + 3 = 0x13 in zone 1, and 0 + 0x1F in zone 0.
  EXPECT_EQ(Bytes(buffer_, 1)[3], 0x13);
  EXPECT_EQ(Bytes(buffer_, 0)[0x1F], 0x1F);
}

}  // namespace
}  // namespace fb
