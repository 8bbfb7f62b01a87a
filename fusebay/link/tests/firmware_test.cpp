// Firmware and USB-controller update against the simulated programmer: the update offer, online
// and offline updates with their read-back and stamps, the controller program of boot-mode
// models, the controller EEPROM and the board version.

#include <filesystem>
#include <fstream>

#include "base/messages.h"
#include "base/paths.h"
#include "base/ccrc.h"
#include "fusebay/link/firmware_file.h"
#include "fusebay/link/tests/link_rig.h"
#include "libs/briskfs/fs_tables.h"
#include "sim/core/firmware_marks.h"

namespace fb {
namespace {

using testing::Rig;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A copy of the default tree's firmware files as the program folder, for files a test alters.
class ProgramTree {
 public:
  // The shipped folder is read before the override is set, since ProgramFolder would then name the
  // copy. Files left by an earlier run go first, so that a test starts from unaltered data.
  // Copying Data takes its files but not folders inside it.
  explicit ProgramTree(const std::string& name) {
    const std::filesystem::path shipped = ProgramFolder();
    const char* out = std::getenv("FB_TEST_OUTPUT");
    root_ = std::filesystem::path(out ? out : "/tmp") / ("firmware-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::filesystem::copy(shipped / "B3K_UPDATE", root_ / "B3K_UPDATE");
    std::filesystem::copy(shipped / "Data", root_ / "Data");
    SetProgramFolderForTesting(root_);
  }
  ~ProgramTree() { SetProgramFolderForTesting(""); }
  std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }
  // A version is two digits in one number: 12 is 1.2 and is stored as the characters 1 and 2 at
  // the major and minor places. That works for 0 to 99.
  void SetFileVersions(int online, int offline) {
    auto file = ReadBytes(Path("B3K_UPDATE"));
    file[firmware::kOnlineMajorAt] = static_cast<std::uint8_t>('0' + online / 10);
    file[firmware::kOnlineMinorAt] = static_cast<std::uint8_t>('0' + online % 10);
    file[firmware::kOfflineMajorAt] = static_cast<std::uint8_t>('0' + offline / 10);
    file[firmware::kOfflineMinorAt] = static_cast<std::uint8_t>('0' + offline % 10);
    // The parts name their versions too ("Briskcut 3300U CV1.2 ..." opens each part header).
    for (auto [at, v] : {std::pair{firmware::kOnlinePartAt, online}, std::pair{firmware::kOfflinePartAt, offline}}) {
      // The text before the major digit has 17 characters, then come the digit at 17, the dot at
      // 18 and the minor digit at 19. These bytes lie in the first 128, which the part checksum
      // does not cover.
      file[at + 17] = static_cast<std::uint8_t>('0' + v / 10);
      file[at + 19] = static_cast<std::uint8_t>('0' + v % 10);
    }
    WriteBytes(Path("B3K_UPDATE"), file);
  }

 private:
  std::filesystem::path root_;
};

sim::UnitConfig Programmer(int online, int offline) {
  sim::UnitConfig c;
  c.onlineVersion = online;
  c.offlineVersion = offline;
  return c;
}

std::vector<std::uint8_t> Flash(Rig& rig, std::uint32_t address, std::size_t length) {
  std::vector<std::uint8_t> out(length);
  // Reading the simulated flash directly leaves the link's own read code out of the check.
  rig.unit().State().flash.Read(address, out);
  return out;
}

std::vector<std::uint8_t> Eeprom(Rig& rig, std::size_t address, std::size_t length) {
  auto e = rig.unit().State().eeprom;
  return std::vector<std::uint8_t>(e.begin() + static_cast<std::ptrdiff_t>(address),
                                   e.begin() + static_cast<std::ptrdiff_t>(address + length));
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// The used bytes of a part as it must reach the flash: checksum of bytes 128..n-1 at 118..121,
// most significant byte first, and the checksummed length at 126..127.
std::vector<std::uint8_t> StampedPart(const std::vector<std::uint8_t>& file, std::size_t at) {
  // Worked out here apart from firmware::PreparePart, so a comparison with the flash does not rest
  // on that function. The part must have at least 128 used bytes, because subspan may not start
  // past the end. With 1000 used bytes the stored length is 872.
  auto part = Slice(file, at, firmware::kPartSize);
  std::size_t n = part.size();
  while (n > 0 && part[n - 1] == 0xFF) --n;
  part.resize(n);
  std::uint32_t sum = CCRC::Signature(std::span(part).subspan(128));
  part[118] = static_cast<std::uint8_t>(sum >> 24);
  part[119] = static_cast<std::uint8_t>(sum >> 16);
  part[120] = static_cast<std::uint8_t>(sum >> 8);
  part[121] = static_cast<std::uint8_t>(sum);
  part[126] = static_cast<std::uint8_t>((n - 128) >> 8);
  part[127] = static_cast<std::uint8_t>(n - 128);
  return part;
}

// Counts the 0x2C commands with the given byte 3 that name exactly this start address. The place
// of the address depends on that byte: offset 9 for 0, offset 12 otherwise.
int CountFlashCommands(Rig& rig, std::uint8_t byte3, std::uint32_t address) {
  int n = 0;
  for (const auto& c : rig.unit().Commands()) {
    if (c[2] != 0x2C || c[3] != byte3) continue;
    std::size_t at = byte3 == 0 ? 9 : 12;
    // The address is least significant byte first, so 0x10000 is sent as 00 00 01 00. The top byte
    // is cast before the shift, because a value from 0x80 up would overflow a signed int.
    std::uint32_t a = c[at] | c[at + 1] << 8 | c[at + 2] << 16 | static_cast<std::uint32_t>(c[at + 3]) << 24;
    if (a == address) ++n;
  }
  return n;
}

TEST(FirmwareOffer, OnlyAnUpdateFileWithAHigherSumIsOffered) {
  // The sums decide: 13 + 10 against 12 + 11 is 23 on both sides, so nothing is asked although the
  // file's offline part is newer. 12 + 10 against 12 + 11 is 22 to 23 and is asked.
  struct Row {
    int deviceOnline, deviceOffline, fileOnline, fileOffline;
    bool asked;
  } rows[] = {
      {12, 12, 12, 12, false}, {12, 11, 12, 11, false}, {13, 10, 12, 11, false},
      {12, 10, 12, 11, true},  {11, 12, 12, 12, true},  {0, 0, 0, 1, true},
  };
  ProgramTree tree("offer");
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{r.deviceOnline, r.deviceOffline, r.fileOnline, r.fileOffline}));
    tree.SetFileVersions(r.fileOnline, r.fileOffline);
    Rig rig({Programmer(r.deviceOnline, r.deviceOffline)});
    auto& prompt = rig.first().app.prompt;
    prompt.answers = {PromptAnswer::No};
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    ASSERT_EQ(prompt.asked.size(), r.asked ? 1u : 0u);
    if (!r.asked) continue;
    // A version of 0 is shown as a word, so the last row asks with "Old: unknownC. unknownS" and
    // "New: unknownC. 1S".
    auto v = [](int x) { return x > 0 ? std::to_string(x) : std::string("unknown"); };
    EXPECT_EQ(prompt.asked[0].text, Msg(S_IFUPDATE_FIRMWARE) + "\n\r\n\r    Old: " + v(r.deviceOnline) + "C. " +
                                        v(r.deviceOffline) + "S \n\r\n\r    New: " + v(r.fileOnline) + "C. " +
                                        v(r.fileOffline) + "S\n\r");
    EXPECT_EQ(prompt.asked[0].title, Msg(S_Hint));
    EXPECT_EQ(prompt.asked[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(rig.unit().State().flash.Sectors().empty()) << "No writes nothing";
    // Asked once per run, whatever the answer.
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_EQ(prompt.asked.size(), 1u);
  }
}

TEST(FirmwareOffer, NothingIsOfferedWithoutReadableVersions) {
  {
    // The default tree and the default programmer agree: a first start is quiet.
    Rig rig;
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_TRUE(rig.first().app.prompt.asked.empty());
    EXPECT_TRUE(rig.comm().CheckFirmwareVersion());
  }
  ProgramTree tree("unreadable");
  // 19 and 19 would beat the 10 and 10 of the programmers below, so the silence must come from
  // what cannot be read.
  tree.SetFileVersions(19, 19);
  {
    // A version block without the texts.
    Rig rig({Programmer(10, 10)});
    rig.unit().UpdateState([](sim::UnitState& s) { s.versionBlock = {'x'}; });
    // Opening still succeeds: an unreadable version stops the offer, not the connection.
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_FALSE(rig.comm().CheckFirmwareVersion());
    EXPECT_TRUE(rig.first().app.prompt.asked.empty());
  }
  // An update file cut short, or none.
  auto file = ReadBytes(tree.Path("B3K_UPDATE"));
  file.resize(firmware::kUpdateFileSize - 1);
  WriteBytes(tree.Path("B3K_UPDATE"), file);
  for (bool present : {true, false}) {
    if (!present) std::filesystem::remove(tree.Path("B3K_UPDATE"));
    Rig rig({Programmer(10, 10)});
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_FALSE(rig.comm().CheckFirmwareVersion());
    EXPECT_TRUE(rig.first().app.prompt.asked.empty());
  }
}

class FirmwareUpdate : public ::testing::Test {
 protected:
  FirmwareUpdate() : tree("update") {}
  // Sets the file versions and replaces the rig, so each call starts with a new simulated
  // programmer. The prompt will be answered with Yes, which makes OpenProgrammer run the update
  // itself when one is offered; faults and EEPROM contents have to be set between this call and
  // that one.
  void Open(int deviceOnline, int deviceOffline, int fileOnline, int fileOffline) {
    tree.SetFileVersions(fileOnline, fileOffline);
    rig = std::make_unique<Rig>(std::vector<sim::UnitConfig>{Programmer(deviceOnline, deviceOffline)});
    app().prompt.answers = {PromptAnswer::Yes};
  }
  testing::FakeApp& app() { return rig->first().app; }
  std::string LastBox() { return app().prompt.asked.empty() ? "" : app().prompt.asked.back().text; }
  std::vector<std::uint8_t> File() { return ReadBytes(tree.Path("B3K_UPDATE")); }
  void ExpectOnlinePartWritten() {
    auto part = StampedPart(File(), firmware::kOnlinePartAt);
    EXPECT_EQ(Flash(*rig, 0x10000, part.size()), part);
    EXPECT_EQ(Flash(*rig, 0x10000 + static_cast<std::uint32_t>(part.size()), 4), std::vector<std::uint8_t>(4, 0xFF));
  }
  void ExpectOfflinePartWritten() {
    // An offline update brings more than its part: two pin-test streams and FPGA_CRC.bit from the
    // Data folder, two 4096-byte blocks from the update file and two bytes in the EEPROM.
    auto file = File();
    auto part = StampedPart(file, firmware::kOfflinePartAt);
    EXPECT_EQ(Flash(*rig, 0x20000, part.size()), part);
    auto up = ReadBytes(tree.Path("Data/PINs_PullUp.bit"));
    auto down = ReadBytes(tree.Path("Data/PINs_PullDown.bit"));
    auto crc = ReadBytes(tree.Path("Data/FPGA_CRC.bit"));
    EXPECT_EQ(Flash(*rig, 0x30000, up.size()), up);
    EXPECT_EQ(Flash(*rig, 0x32000, down.size()), down);
    EXPECT_EQ(Flash(*rig, 0x34000, 4096), Slice(file, firmware::kBlock34000At, 4096));
    EXPECT_EQ(Flash(*rig, 0x35000, 4096), Slice(file, firmware::kBlock35000At, 4096));
    EXPECT_EQ(Flash(*rig, 0x36000, crc.size()), crc);
    EXPECT_EQ(Eeprom(*rig, 0x1E84, 2), (std::vector<std::uint8_t>{0x1F, 0x80}));
  }
  // Bit 0 belongs to the online part and bit 1 to the offline part. A set bit marks the part as
  // valid, so after an update that failed the bit of that part stays clear.
  std::uint8_t PartFlags() { return Eeprom(*rig, 0x1FE9, 1)[0]; }

  // Declared before rig so that the rig is destroyed first, while the program folder is still the
  // copy.
  ProgramTree tree;
  std::unique_ptr<Rig> rig;
};

TEST_F(FirmwareUpdate, AfterYesOnlyTheOlderPartIsWritten) {
  Open(12, 10, 12, 11);
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  ExpectOfflinePartWritten();
  EXPECT_EQ(Flash(*rig, 0x10000, 16), std::vector<std::uint8_t>(16, 0xFF)) << "the online part is current";
  EXPECT_EQ(PartFlags(), 0xFF);
  // The version stays at 10 because the new firmware does not run until the programmer restarts.
  EXPECT_EQ(rig->comm().OfflineFirmwareVersion(), 10);
  EXPECT_EQ(LastBox(), Msg(S_UPDATE_SUCCESSFUL));
  EXPECT_EQ(app().prompt.asked.back().icon, PromptIcon::Warning);
  EXPECT_EQ(app().host.waitShows, 1);
  EXPECT_EQ(app().host.waitHides, 1);
  EXPECT_GE(app().pumps, 1);
  // Firmware before 1.2 gets its settings area laid out afresh.
  EXPECT_EQ(Eeprom(*rig, 0x1E00, 128), std::vector<std::uint8_t>(128, 0xFF));
  // With the 128 bytes of 0xFF before and the 120 zeros after, these eight complete the 256 bytes
  // from 0x1E00 to 0x1EFF. 0x1F 0x80 at 0x1E84 is the pair that ExpectOfflinePartWritten looks for
  // too.
  EXPECT_EQ(Eeprom(*rig, 0x1E80, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 0x1F, 0x80, 0, 0}));
  EXPECT_EQ(Eeprom(*rig, 0x1E88, 120), std::vector<std::uint8_t>(120, 0x00));
}

// The settings area laid out for firmware before 1.2 holds the FLASH file system's quantity table:
// the projects stored there keep their limits (the second project has 5 runs left), and only the
// entries past them become "no limit".
TEST_F(FirmwareUpdate, AnOldOfflineFirmwaresUpdateKeepsTheStoredProjectsQuantities) {
  Open(12, 10, 12, 12);
  const vault::MediumPlaces& flash = vault::PlacesOf(vault::Medium::Flash);
  std::optional<vault::FsHeader> header = vault::MakeHeader(vault::Medium::Flash, 4u << 20);
  ASSERT_TRUE(header);
  header->SetFiles(3);
  // Two bytes for each of the three files: no limit, then 5, then 0.
  const std::vector<std::uint8_t> stored = {0xFF, 0xFF, 0x00, 0x05, 0x00, 0x00};
  rig->unit().UpdateState([&](sim::UnitState& s) {
    std::copy(header->bytes.begin(), header->bytes.end(), s.eeprom.begin() + flash.header);
    // The filler 0x12 is neither a stored value nor 0xFF, so entries past the third that are left
    // alone would show.
    std::fill_n(s.eeprom.begin() + flash.quantity, flash.quantityBytes, 0x12);
    std::copy(stored.begin(), stored.end(), s.eeprom.begin() + flash.quantity);
  });
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  ASSERT_EQ(LastBox(), Msg(S_UPDATE_SUCCESSFUL));
  std::vector<std::uint8_t> expected(flash.quantityBytes, 0xFF);
  std::copy(stored.begin(), stored.end(), expected.begin());
  EXPECT_EQ(Eeprom(*rig, flash.quantity, flash.quantityBytes), expected);
  EXPECT_EQ(Eeprom(*rig, flash.header, header->bytes.size()),
            std::vector<std::uint8_t>(header->bytes.begin(), header->bytes.end()));
}

TEST_F(FirmwareUpdate, BothPartsWithTheirStampsAndValidFlags) {
  Open(11, 12, 12, 13);
  // Starting from 0xF0 shows that the update sets bits 0 and 1 and leaves the other bits alone,
  // giving 0xF3.
  rig->unit().UpdateState([](sim::UnitState& s) { s.eeprom[0x1FE9] = 0xF0; });
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  ExpectOnlinePartWritten();
  ExpectOfflinePartWritten();
  EXPECT_EQ(PartFlags(), 0xF3);
  EXPECT_EQ(LastBox(), Msg(S_UPDATE_SUCCESSFUL));
  // A 1.2 offline firmware keeps its settings area.
  EXPECT_EQ(Eeprom(*rig, 0x1E00, 4), std::vector<std::uint8_t>(4, 0xFF));
  EXPECT_EQ(Eeprom(*rig, 0x1E88, 4), std::vector<std::uint8_t>(4, 0xFF));
  // Restarted, the programmer runs the new firmware: the next run of the program is quiet.
  rig->unit().Unplug();
  rig->unit().Replug();
  EXPECT_EQ(rig->unit().State().onlineVersion, 12);
  EXPECT_EQ(rig->unit().State().offlineVersion, 13);
  // The first instance lets go of the link before a second one opens it. A new instance is needed
  // because the offer is made once per run, so the old one would stay quiet whatever the versions.
  rig->first().link.Destroy();
  auto& next = rig->AddInstance();
  ASSERT_TRUE(next.comm.OpenProgrammer());
  EXPECT_TRUE(next.app.prompt.asked.empty());
}

TEST_F(FirmwareUpdate, AReadBackMismatchIsRetriedThenReported) {
  Open(11, 12, 12, 12);
  // One altered read-back makes the first attempt fail, so the part is erased twice and the second
  // attempt passes.
  rig->unit().ArmFaults([](sim::Faults& f) { f.flashReadMismatch = 1; });
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  ExpectOnlinePartWritten();
  EXPECT_EQ(CountFlashCommands(*rig, 0, 0x10000), 2) << "erased and written again";
  EXPECT_EQ(LastBox(), Msg(S_UPDATE_SUCCESSFUL));

  // Three mismatches in a row: the update fails and the part stays marked invalid.
  rig->unit().ClearTraffic();
  // Each of the three attempts erases, writes and reads once. Erases carry 0 in byte 3 and give a
  // count of 3; writes and reads both carry 1 and give 6. The traffic was cleared so that the
  // commands of the first update are not counted.
  rig->unit().ArmFaults([](sim::Faults& f) { f.flashReadMismatch = 3; });
  EXPECT_FALSE(rig->comm().UpdateOnlineFirmware());
  EXPECT_EQ(CountFlashCommands(*rig, 0, 0x10000), 3);
  EXPECT_EQ(CountFlashCommands(*rig, 1, 0x10000), 6) << "three writes, three reads";
  EXPECT_EQ(PartFlags() & 1, 0);
}

TEST_F(FirmwareUpdate, AFailedFlashWriteOrEepromWriteIsReportedNeverShownAsSuccess) {
  struct Row {
    const char* what;
    std::function<void(sim::Faults&)> arm;
  } rows[] = {
      // Writes whose results the update must not pass over: a data block, a pin-test stream,
      // FPGA_CRC.bit, the part itself, the final valid flag.
      {"data block", [](sim::Faults& f) { f.flashFailure = {0x34000, -1, 0xE1}; }},
      {"pull-down stream", [](sim::Faults& f) { f.flashFailure = {0x32000, -1, 0xE1}; }},
      {"FPGA_CRC.bit", [](sim::Faults& f) { f.flashFailure = {0x36000, -1, 0xE1}; }},
      {"offline part", [](sim::Faults& f) { f.flashFailure = {0x20000, -1, 0xE1}; }},
      {"valid flag", [](sim::Faults& f) { f.vendorFailure = {0xA2, 0x1FE9, 2, -1}; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new rig for each row, so a fault does not carry over. The online versions match, so the
    // update runs the offline path, where each of these faults strikes.
    Open(12, 11, 12, 12);
    rig->unit().ArmFaults(r.arm);
    // A failed update does not fail the opening; the message box is where the failure shows.
    ASSERT_TRUE(rig->comm().OpenProgrammer());
    EXPECT_EQ(LastBox(), Msg(S_UPDATE_FAILED));
    EXPECT_EQ(app().host.waitHides, 1);
    EXPECT_EQ(PartFlags() & 2, 0) << "the offline part stays marked invalid";
  }
}

TEST_F(FirmwareUpdate, PartsThatDoNotFitAreRefused) {
  // Equal versions mean that opening offers nothing, so the update calls below are the first that
  // could touch the flash.
  Open(12, 12, 12, 12);
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  auto file = File();
  // Used bytes past what is written to the flash.
  file[firmware::kOnlinePartAt + firmware::kPartFlashLength] = 0x00;
  // Nothing after the part header.
  std::fill_n(file.begin() + firmware::kOfflinePartAt + 128, firmware::kPartSize - 128, 0xFF);
  WriteBytes(tree.Path("B3K_UPDATE"), file);
  rig->unit().ClearTraffic();
  EXPECT_FALSE(rig->comm().UpdateOnlineFirmware());
  rig->comm().SetOfflineFirmwareVersion(12);
  EXPECT_FALSE(rig->comm().UpdateOfflineFirmware());
  // No sector was touched: both parts are refused before the erase, so the firmware in the
  // programmer stays whole.
  EXPECT_TRUE(rig->unit().State().flash.Sectors().empty());
  // A pin-test stream longer than its flash slot.
  file = ReadBytes(tree.Path("Data/PINs_PullUp.bit"));
  file.resize(firmware::kSlotLength + 1, 0x11);
  WriteBytes(tree.Path("Data/PINs_PullUp.bit"), file);
  EXPECT_FALSE(rig->comm().WritePinTestData());
}

TEST_F(FirmwareUpdate, AFlashRegionOfOnly0xFFIsErasedAndWritesNothing) {
  Open(12, 12, 12, 12);
  ASSERT_TRUE(rig->comm().OpenProgrammer());
  // A zero inside the region makes the erase visible, since writing nothing would leave it there.
  rig->unit().UpdateState([](sim::UnitState& s) { s.flash.Program(0x20010, std::vector<std::uint8_t>{0}); });
  std::vector<std::uint8_t> blank(0x100, 0xFF);
  rig->unit().ClearTraffic();
  EXPECT_TRUE(rig->comm().WriteFlashRegion(0x20000, 0x100, true, blank.data()));
  EXPECT_EQ(Flash(*rig, 0x20010, 1), std::vector<std::uint8_t>{0xFF});
  auto commands = rig->unit().Commands();
  // The erase goes out as usual, then the write and the read-back are sent with length 0.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[1][8], 0) << "length 0";
  EXPECT_EQ(commands[2][8], 0);
}

// --- USB controller ---

struct Piece {
  int request, value, length;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> VendorPieces(Rig& rig) {
  std::vector<Piece> out;
  for (const auto& e : rig.unit().Traffic(sim::kVendorLog)) out.push_back({e.request, e.value, e.requested});
  return out;
}

// The updater needs no chip and no chip protocol: a transport to the programmer is enough.
TEST(FirmwareUpdater, WorksOnABareTransport) {
  Rig rig({Programmer(12, 11)});
  rig.OpenRaw();
  CLinkState state(nullptr);
  CLinkTransport transport(rig.first().app.ctx, rig.first().link, state);
  CFirmwareUpdater updater(rig.first().app.ctx, state, transport);
  int major = 0, minor = 0;
  ASSERT_TRUE(updater.GetOfflineFirmwareVersion(major, minor));
  EXPECT_EQ(major * 10 + minor, 11);
  const std::vector<std::uint8_t> data{1, 2, 3, 4};
  ASSERT_TRUE(updater.WriteFlashRegion(0x30000, 4, true, data.data()));
  EXPECT_EQ(Flash(rig, 0x30000, 4), data);
  ASSERT_TRUE(updater.WriteMemory(0x100, 4, data.data()));
  EXPECT_EQ(Eeprom(rig, 0x100, 4), data);
}

TEST(ControllerProgram, ABootModeProgrammerGetsItsProgramAndComesBackRunning) {
  for (auto [running, boot, code] : {std::tuple{"Briskcut R8 CV", "Briskcut R8 BV", kModelR8},
                                     std::tuple{"Briskcut R5 CV", "Briskcut R5 BV", kModelR5}}) {
    SCOPED_TRACE(boot);
    Rig rig({sim::UnitConfig::Named(running, boot)});
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_EQ(rig.comm().ModelCode(), code);
    EXPECT_FALSE(rig.unit().State().bootMode);
    EXPECT_EQ(rig.unit().State().AnsweredName(), running);
    // Once its program is loaded the programmer shows up anew on USB, so the link is opened again
    // one time, with at least two seconds slept on the rig's clock.
    EXPECT_EQ(rig.first().link.calls["ReConnect"], 1);
    EXPECT_GE(rig.clock.SleptMs(), 2000u);
    // Running now: the next detection finds the running name and loads nothing.
    rig.unit().ClearTraffic();
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    EXPECT_EQ(rig.comm().ModelCode(), code);
    EXPECT_TRUE(VendorPieces(rig).empty());
  }
}

TEST(ControllerProgram, HighPartThroughTheRunningProgramLowPartThroughTheLoader) {
  ProgramTree tree("controller");
  // Used up to 0x0FFF below 0x4000 and up to 0x6000 + 4079 above.
  std::vector<std::uint8_t> image(0xE000, 0xFF);
  image[0x0FFF] = 0x01;
  image[0x6000 + 4079] = 0x02;
  WriteBytes(tree.Path("Data/image.bin"), image);
  Rig rig;
  rig.OpenRaw();
  ASSERT_TRUE(rig.comm().LoadControllerImage(tree.Path("Data/image.bin")));
  // The writes to 0xE600 hold and release the controller. The high part needs the program running,
  // since it goes through request 0xA3, and takes 4080 bytes in one piece. The low part is sent
  // with the controller held: its 4096 used bytes are split into 4080 and 16.
  EXPECT_EQ(VendorPieces(rig), (std::vector<Piece>{{0xA0, 0xE600, 1},
                                                    {0xA0, 0xE600, 1},
                                                    {0xA3, 0x6000, 4080},
                                                    {0xA0, 0xE600, 1},
                                                    {0xA0, 0x0000, 4080},
                                                    {0xA0, 0x0FF0, 16},
                                                    {0xA0, 0xE600, 1}}));
  auto cpu = rig.unit().Traffic(sim::kVendorLog);
  EXPECT_EQ(cpu[0].bytes, std::vector<std::uint8_t>{1}) << "hold";
  EXPECT_EQ(cpu[1].bytes, std::vector<std::uint8_t>{0}) << "run";
  EXPECT_EQ(cpu[3].bytes, std::vector<std::uint8_t>{1});
  EXPECT_EQ(cpu[6].bytes, std::vector<std::uint8_t>{0});

  // A part of only 0xFF sends nothing; a short file is the start of the image.
  rig.unit().ClearTraffic();
  WriteBytes(tree.Path("Data/short.bin"), {0x10, 0x20});
  ASSERT_TRUE(rig.comm().LoadControllerImage(tree.Path("Data/short.bin")));
  // Two used bytes leave no high piece: hold, run, hold, the low piece and run remain, and the low
  // one is at index 3.
  EXPECT_EQ(VendorPieces(rig).size(), 5u);
  EXPECT_EQ(VendorPieces(rig)[3], (Piece{0xA0, 0x0000, 2}));

  // A missing file sends nothing; a refused request ends the load before the re-enumeration.
  rig.unit().ClearTraffic();
  EXPECT_FALSE(rig.comm().LoadControllerImage(tree.Path("Data/none.bin")));
  EXPECT_TRUE(VendorPieces(rig).empty());
  rig.unit().ArmFaults([](sim::Faults& f) { f.vendorFailure = {0xA3, -1, 0, 1}; });
  int reconnects = rig.first().link.calls["ReConnect"];
  EXPECT_FALSE(rig.comm().LoadControllerImage(tree.Path("Data/image.bin")));
  EXPECT_EQ(rig.first().link.calls["ReConnect"], reconnects);
}

TEST(ControllerEeprom, TheImageOfTheBoardIsWrittenCheckedAndMarkedBootable) {
  for (auto [board, file] : {std::pair{0, "Data\\XF.ioc"}, std::pair{1, "Data\\XE.ioc"}}) {
    SCOPED_TRACE(file);
    Rig rig;
    rig.OpenRaw();
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(firmware::ReadProgramFile(file, image, 8192));
    ASSERT_TRUE(rig.comm().WriteControllerEeprom(board));
    auto written = Eeprom(rig, 0, image.size());
    EXPECT_EQ(written[0], 0xC2);
    // The first byte is checked apart: it must end as 0xC2, the boot mark, so the file's own byte
    // there is not compared.
    EXPECT_TRUE(std::equal(image.begin() + 1, image.end(), written.begin() + 1));
    // Pieces of at most 1024 bytes.
    for (const auto& e : rig.unit().Traffic(sim::kVendorLog)) EXPECT_LE(e.requested, 1024);
  }
  Rig rig;
  rig.OpenRaw();
  // These numbers have no image, and the refusal comes before a request is sent.
  for (int board : {2, 4, -1}) EXPECT_FALSE(rig.comm().WriteControllerEeprom(board));
  EXPECT_TRUE(rig.unit().Traffic(sim::kVendorLog).empty());
  // A read-back that fails leaves the boot mark unwritten.
  rig.unit().UpdateState([](sim::UnitState& s) { s.eeprom[0] = 0x00; });
  rig.unit().ArmFaults([](sim::Faults& f) { f.vendorFailure = {0xA2, -1, 2, 1}; });
  EXPECT_FALSE(rig.comm().WriteControllerEeprom(0));
  // A mark written before the read-back had passed would show here as 0xC2 instead of the 0x00 put
  // there first.
  EXPECT_EQ(Eeprom(rig, 0, 1)[0], 0x00);
}

TEST(BoardVersion, ByTheFirstThreeHexDigitsOfTheAnswer) {
  // The digits are both nibbles of the first byte and the high nibble of the second: 0x02 0x31
  // gives 023 and version 1. The low nibble is ignored, as 0x20 and 0x2F show; 030 and 025 both
  // give 4.
  struct Row {
    std::uint8_t b9, b10;
    int version;
  } rows[] = {{0x02, 0x20, 0}, {0x02, 0x2F, 0}, {0x02, 0x31, 1}, {0x02, 0x05, 2},
              {0x02, 0x41, 3}, {0x03, 0x00, 4}, {0x02, 0x50, 4}};
  Rig rig;
  rig.OpenRaw();
  for (const Row& r : rows) {
    rig.unit().UpdateState([&](sim::UnitState& s) { s.board = {r.b9, r.b10}; });
    // The same rig answers all rows, so the board has to be asked on each call and not remembered.
    EXPECT_EQ(rig.comm().GetBoardVersion(), r.version) << std::hex << int(r.b9) << " " << int(r.b10);
  }
  // No answer is no board, not "another board".
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x27, 0xA5, 1}; });
  // These bytes would give 4 if they were read, which keeps a refusal apart from version 4.
  rig.unit().UpdateState([](sim::UnitState& s) { s.board = {0x03, 0x00}; });
  EXPECT_EQ(rig.comm().GetBoardVersion(), kBoardUnread) << "refused";
  rig.unit().Unplug();
  EXPECT_EQ(rig.comm().GetBoardVersion(), kBoardUnread) << "unplugged";
}

}  // namespace
}  // namespace fb
