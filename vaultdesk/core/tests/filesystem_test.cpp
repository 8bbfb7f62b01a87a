// Vaultdesk's core against the simulated programmer: discovery and gangs, media probes, the
// file system commands and the import of plain and sealed files.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "platform/sealgen/qve_file.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/container.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;
using testing::SampleImage;

constexpr std::uint32_t kSmallCard = 8000;  // 4,096,000 bytes: 15,872-byte blocks

sim::UnitConfig Unit(const std::string& model, const std::string& text, std::uint8_t flashId = 0xF9,
                     std::uint32_t cfSectors = kSmallCard) {
  sim::UnitConfig c = sim::UnitConfig::Named(model);
  c.unitText = text;
  c.flashId = flashId;
  c.cfSectors = cfSectors;
  return c;
}

struct Rig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  RecordingFeedback feedback;
  VaultCore core;

  explicit Rig(std::vector<sim::UnitConfig> units)
      : sim(std::make_shared<sim::Simulator>(clock, std::move(units))),
        core(wirebus::SimLinkFactory(sim), clock, feedback) {
    sim->RecordTraffic();
  }
  explicit Rig(std::shared_ptr<sim::Simulator> shared, int)
      : sim(std::move(shared)), core(wirebus::SimLinkFactory(sim), clock, feedback) {
    sim->RecordTraffic();
  }

  // Search, list the media, format the medium (asked and agreed) and list its projects.
  void Open(Medium m) {
    ASSERT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(core.ListMedia(rows));
    ASSERT_TRUE(core.ReadDirectory(m));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : core.Files()) names.push_back(f.name);
    return names;
  }
};

TEST(VaultDiscovery, GangsJoinOneEntryAndStoragelessModelsAreLeftOut) {
  Rig rig({Unit("Briskcut V6600", "GANG-7A"), Unit("Briskcut R8 BV", "R8"),
           Unit("Briskcut V6600", "GANG-7B"), Unit("Briskcut 3300U", "SOLO-1")});
  ASSERT_TRUE(rig.core.SearchProgrammers());
  EXPECT_EQ(rig.core.Programmers().Count(), 2);
  EXPECT_EQ(rig.core.ListProgrammers(), (std::vector<std::string>{"Briskcut 3300U", "Briskcut V6600"}));
  // The first programmer found is current: the gang, with both units in its ring.
  auto ring = rig.core.Programmers().RingOfCurrent();
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0]->unitText, "GANG-7A");
  EXPECT_EQ(ring[1]->unitText, "GANG-7B");
  EXPECT_TRUE(ring[0]->gang);

  rig.core.BlinkProgrammer(*ring[0]->bus);
  EXPECT_EQ(rig.sim->GetUnit(0).State().led, 4);
  EXPECT_EQ(rig.clock.SleptMs(), 400u);

  Rig none(std::vector<sim::UnitConfig>{});
  none.sim->GetUnit(0).Unplug();
  EXPECT_FALSE(none.core.SearchProgrammers());
  EXPECT_EQ(none.core.Programmers().Count(), 0);
}

TEST(VaultMedia, ProbesAskBeforeFormattingAndRefuseUnusableMedia) {
  Rig rig({Unit("Briskcut 3300U", "S", wirebus::kFlashId1M)});
  ASSERT_TRUE(rig.core.SearchProgrammers());
  rig.feedback.answer = false;
  std::vector<std::string> rows;
  ASSERT_TRUE(rig.core.ListMedia(rows));
  EXPECT_EQ(rows, (std::vector<std::string>{"FLASH", "CF"}));
  // Neither medium carries the file system: both were offered a format, and nothing was written.
  EXPECT_EQ(rig.feedback.questions.size(), 2u);
  CProgrammerInfo* u = rig.core.Programmers().Current();
  EXPECT_EQ(u->flash.capacity, 1u << 20);
  EXPECT_FALSE(rig.core.ReadDirectory(Medium::Cf));
  auto ids = rig.sim->GetUnit(0).Commands().size();
  (void)rig.core.ProbeMedia();  // the FLASH ID is not asked again
  std::size_t idReads = 0;
  auto commands = rig.sim->GetUnit(0).Commands();
  for (std::size_t i = ids; i < commands.size(); ++i) idReads += wirebus::MatchUndocumented(commands[i].data()) == wirebus::Undocumented::FlashId;
  EXPECT_EQ(idReads, 0u);

  rig.feedback.answer = true;
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Cf));
  EXPECT_TRUE(rig.core.Files().empty());
  EXPECT_EQ(u->cf.free, 235u * 15872u);
  // The pin files went onto the card with the format.
  std::vector<std::uint8_t> pins(512);
  ASSERT_EQ(u->bus->ReadCf(pins.data(), 512, kCfPullUpSector), 1);

  // A failed read is never followed by a format question.
  Rig failing({Unit("Briskcut 3300U", "S")});
  ASSERT_TRUE(failing.core.SearchProgrammers());
  failing.sim->GetUnit(0).ArmFaults([](sim::Faults& f) { f.storage.readErrors = 1000; });
  EXPECT_FALSE(failing.core.ReadDirectory(Medium::Flash));
  EXPECT_TRUE(failing.feedback.questions.empty());
  EXPECT_TRUE(failing.feedback.Said(msg::kEepromFailed));

  // Media outside the data model: an unknown FLASH part, a 2 GiB card.
  Rig odd({Unit("Briskcut 3300U", "S", 0x13, 4194304)});
  ASSERT_TRUE(odd.core.SearchProgrammers());
  ASSERT_TRUE(odd.core.ListMedia(rows));
  odd.feedback.Clear();
  EXPECT_FALSE(odd.core.ReadDirectory(Medium::Flash));
  EXPECT_FALSE(odd.core.ReadDirectory(Medium::Cf));
  EXPECT_TRUE(odd.feedback.questions.empty());
  EXPECT_EQ(odd.feedback.texts.size(), 2u);
}

TEST(VaultProjects, StoreListReadBackDeleteAndCollate) {
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    SCOPED_TRACE(m == Medium::Cf ? "CF" : "FLASH");
    Rig rig({Unit("Briskcut 3300U", "S")});
    rig.Open(m);
    std::map<std::string, std::vector<std::uint8_t>> images;
    for (int i = 0; i < 4; ++i) {
      std::string name = "Project" + std::to_string(i);
      images[name] = SampleImage(name, 20000 + 70000 * static_cast<std::size_t>(i), i, i == 2 ? std::optional<std::uint16_t>(5) : std::nullopt);
      ASSERT_EQ(rig.core.AddProject(images[name]), 1) << name;
    }
    EXPECT_EQ(rig.Names(), (std::vector<std::string>{"Project0", "Project1", "Project2", "Project3"}));
    EXPECT_TRUE(rig.core.IsQuantityControlled(2));
    EXPECT_FALSE(rig.core.IsQuantityControlled(1));
    // Letter case does not make a new name.
    EXPECT_EQ(rig.core.AddProject(SampleImage("PROJECT1", 100, 9)), 0);
    // Read back: the stored image parses to the same project.
    auto check = [&](int row) {
      std::vector<std::uint8_t> stored;
      std::uint16_t quantity = 0;
      ASSERT_TRUE(rig.core.ReadProject(row, stored, quantity));
      const std::string name = rig.core.Files()[static_cast<std::size_t>(row)].name;
      CProjectImage a, b;
      ASSERT_EQ(ParseProject(a, stored, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes), 1);
      ASSERT_EQ(ParseProject(b, images[name]), 1);
      EXPECT_EQ(BuildMediumImage(a, m), BuildMediumImage(b, m)) << name;
      EXPECT_EQ(quantity, name == "Project2" ? 5 : 0xFFFF);
    };
    for (int r = 0; r < 4; ++r) check(r);
    // Two projects apart: the rest stays whole and packed from block 0.
    ASSERT_TRUE(rig.core.DeleteSelectedProjects({0, 2}));
    EXPECT_EQ(rig.Names(), (std::vector<std::string>{"Project1", "Project3"}));
    for (int r = 0; r < 2; ++r) check(r);
    MediumIo io(*rig.core.Programmers().Current(), m, nullptr);
    FsTables t;
    ASSERT_EQ(io.Open(t), MediumIo::OpenResult::Ok);
    int next = 0;
    for (int s = 0; s < t.header.Files(); ++s)
      for (int b : ChainOf(t, s)) EXPECT_EQ(b, next++);
    for (int b = next; b < t.header.Blocks(); ++b) EXPECT_EQ(t.header.Map(b), kBlockFree);
    EXPECT_EQ(t.header.FreeBlocks(), t.header.Blocks() - next);
  }
}

TEST(VaultProjects, GangHoldsOneProjectAndAFailedParseWritesNothing) {
  Rig rig({Unit("Briskcut V6600", "G-1"), Unit("Briskcut V6600", "G-2")});
  rig.Open(Medium::Cf);
  ASSERT_EQ(rig.core.AddProject(SampleImage("A", 5000, 1)), 1);
  ASSERT_EQ(rig.core.AddProject(SampleImage("B", 5000, 2)), 1);
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"B"}));
  rig.sim->GetUnit(0).ClearTraffic();
  const std::uint8_t broken[] = {0};
  EXPECT_EQ(rig.core.AddProject(broken), 0);
  EXPECT_TRUE(rig.feedback.Said(msg::kProjectFormat));
  EXPECT_TRUE(rig.sim->GetUnit(0).Commands().empty());
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Cf));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

TEST(VaultProgress, EstimatesPerUnitAndTheBarModel) {
  Rig rig({Unit("Briskcut V6600", "E-1"), Unit("Briskcut V6600", "E-2")});
  rig.Open(Medium::Flash);
  struct Case {
    Medium m;
    std::uint64_t n;
    int store;
  } cases[] = {{Medium::Flash, 100000, 12}, {Medium::Flash, 262144, 18}, {Medium::Flash, 0, 6},
               {Medium::Cf, 100000, 15},    {Medium::Cf, 262144, 17},    {Medium::Cf, 131073, 17}};
  for (const Case& c : cases) {
    rig.core.SetCurrentMedium(c.m);
    int steps = 1;
    rig.core.EstimateStoreSteps(c.n, steps);
    EXPECT_EQ(steps, 1 + 2 * c.store) << c.n;  // two units
  }
  int format = 0;
  rig.core.EstimateFormatSteps(Medium::Flash, format);
  rig.core.EstimateFormatSteps(Medium::Cf, format);
  EXPECT_EQ(format, 2 * 2 + 2 * 6);
  rig.core.SetCurrentMedium(Medium::Flash);
  ASSERT_EQ(rig.core.AddProject(SampleImage("One", 1000, 1)), 1);
  int directory = 0;
  rig.core.EstimateDirectorySteps(directory);
  EXPECT_EQ(directory, 2 * (1 * 2));
  int del = 0;
  rig.core.EstimateDeleteSteps(del, {0});  // no project after the first selected one: s = 0
  EXPECT_EQ(del, 2 * 6);

  Progress& bar = rig.core.progress();
  bar.BeginProgress(5);
  EXPECT_EQ(rig.feedback.lastRange, 5);
  EXPECT_EQ(bar.Position(), 1);
  bar.SetProgress(3);
  EXPECT_EQ(rig.feedback.lastShown, 3);
  bar.SetProgress(2);  // below the position: ignored
  EXPECT_EQ(bar.Position(), 4);
  bar.AdvanceProgress(-1);
  bar.AdvanceProgress(10);
  EXPECT_EQ(rig.feedback.lastShown, 5);
  EXPECT_EQ(bar.Position(), 6);
  bar.StepProgress();  // past the range: nothing shown, paint still let through
  EXPECT_EQ(bar.Position(), 6);
  const int pumps = rig.feedback.pumps;
  bar.StepProgress();
  EXPECT_EQ(rig.feedback.pumps, pumps + 1);
  bar.EndProgress();
  EXPECT_EQ(rig.feedback.lastRange, 0);
  EXPECT_EQ(rig.feedback.lastShown, 0);
}

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

// The key file in a per-test configuration folder, and the program folder a test chose; both
// are put back when the test ends.
class ImportSetting {
 public:
  ImportSetting() : config_(std::filesystem::absolute(fb::testing::FreshTestFolder("config"))) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  ~ImportSetting() {
    if (oldConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    SetProgramFolderForTesting("");
  }
  void Key(const std::string& passphrase) {
    std::filesystem::create_directories(config_ / "fusebay");
    auto file = config_ / "fusebay" / "Sealgen.key";
    std::ofstream(file, std::ios::binary) << passphrase << "\n";
    ::chmod(file.c_str(), 0600);
  }

 private:
  std::filesystem::path config_;
  std::optional<std::string> oldConfig_;
};

std::vector<std::uint8_t> ContainerOf(const std::vector<std::uint8_t>& image) {
  return ScrambleInner(InnerOfImage(image));
}

std::filesystem::path WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(VaultImport, PlainAndSealedFilesAreStored) {
  ImportSetting setting;
  setting.Key("site passphrase");
  const auto folder = fb::testing::FreshTestFolder("files");
  Rig rig({Unit("Briskcut 3300U", "S")});
  rig.Open(Medium::Cf);
  const auto plain = SampleImage("PLAIN", 3000, 1);
  const auto sealed = SampleImage("SEALED", 3000, 2);
  ASSERT_TRUE(rig.core.ImportProjectFile(WriteFile(folder / "p.qv4", ContainerOf(plain))));
  auto seal = [](const std::vector<std::uint8_t>& container) {
    return sealgen::SealQve(container, "site passphrase", sealgen::kQveMinRounds);
  };
  ASSERT_TRUE(rig.core.ImportProjectFile(WriteFile(folder / "s.QvE", seal(ContainerOf(sealed)))));  // any letter case
  EXPECT_TRUE(rig.feedback.Said(msg::kImportDone));
  // Files longer than their heads state: the inner block stated is the project, the rest is not read.
  auto longer = [](std::vector<std::uint8_t> container, std::size_t more) {
    container.insert(container.end() - kContainerKey, more, 0xA5);
    return container;
  };
  ASSERT_TRUE(rig.core.ImportProjectFile(
      WriteFile(folder / "l.qv4", longer(ContainerOf(SampleImage("LONG", 3000, 4)), 4096))));
  ASSERT_TRUE(rig.core.ImportProjectFile(
      WriteFile(folder / "l.qve", seal(longer(ContainerOf(SampleImage("SLONG", 3000, 5)), 1)))));
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Cf));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"PLAIN", "SEALED", "LONG", "SLONG"}));
  // What was stored is the project that was sealed.
  std::vector<std::uint8_t> back;
  std::uint16_t quantity = 0;
  ASSERT_TRUE(rig.core.ReadProject(1, back, quantity));
  CProjectImage stored, source;
  ASSERT_EQ(ParseProject(stored, back, OffsetUnit::Sectors), 1);
  ASSERT_EQ(ParseProject(source, sealed), 1);
  EXPECT_EQ(BuildMediumImage(stored, Medium::Flash), BuildMediumImage(source, Medium::Flash));
}

// Every refusal says why and leaves the medium untouched.
TEST(VaultImport, RefusedFilesWriteNothing) {
  const auto folder = fb::testing::FreshTestFolder("files");
  const auto program = ProgramFolder();
  const auto container = ContainerOf(SampleImage("P", 2000, 3));
  auto seal = [](const std::vector<std::uint8_t>& bytes) {
    return sealgen::SealQve(bytes, "right", sealgen::kQveMinRounds);
  };
  auto tampered = seal(container);
  tampered[tampered.size() / 2] ^= 0x10;
  struct Case {
    const char* what;
    std::filesystem::path programFolder;  // where the library is looked for
    const char* key;                      // nullptr: no key file
    std::vector<std::uint8_t> file;
    int message, status;  // 0: none expected
  } cases[] = {
      {"no library", folder / "empty-program", "right", seal(container), msg::kLoadLibraryFailed, 0},
      {"not a library", folder / "junk-program", "right", seal(container), msg::kLoadLibraryFailed, 0},
      {"library without its export", program / "tests" / "sealgen-without-export", "right", seal(container), 0,
       msg::kDecryptFailed},
      {"no key", program, nullptr, seal(container), 0, msg::kDecryptFailed},
      {"wrong key", program, "wrong", seal(container), 0, msg::kDecryptFailed},
      {"changed byte", program, "right", tampered, 0, msg::kDecryptFailed},
      {"shorter than a sealed file", program, "right", std::vector<std::uint8_t>(40, 'Q'), 0, msg::kDecryptFailed},
      {"sealed short container", program, "right", seal(std::vector<std::uint8_t>(30, 1)), 0, msg::kImportFailed},
      {"sealed nothing", program, "right", seal({}), 0, msg::kImportFailed},
      {"sealed container with a wrong check byte", program, "right",
       [&] {
         auto c = container;
         c[0] ^= 1;
         return seal(c);
       }(),
       msg::kWrongCheckCode, msg::kImportFailed},
      {"sealed bytes that are no project", program, "right", seal(ContainerOf(std::vector<std::uint8_t>(64, 0xA5))),
       0, msg::kProjectFormat},
      {"sealed container a byte shorter than its head states", program, "right",
       [&] {
         auto c = container;
         c.erase(c.end() - kContainerKey - 1);
         return seal(c);
       }(),
       0, msg::kImportFailed},
  };
  std::filesystem::create_directories(folder / "empty-program");
  std::filesystem::create_directories(folder / "junk-program");
  WriteFile(folder / "junk-program" / "Sealgen.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  Rig rig({Unit("Briskcut 3300U", "S")});
  rig.Open(Medium::Flash);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportSetting setting;
    if (c.key) setting.Key(c.key);
    rig.sim->GetUnit(0).ClearTraffic();
    rig.feedback.Clear();
    SetProgramFolderForTesting(c.programFolder);
    EXPECT_FALSE(rig.core.ImportProjectFile(WriteFile(folder / "f.qve", c.file)));
    SetProgramFolderForTesting("");
    EXPECT_EQ(rig.feedback.messages, c.message ? std::vector<int>{c.message} : std::vector<int>{});
    if (c.status) {
      EXPECT_TRUE(rig.feedback.Said(c.status));
    }
    EXPECT_TRUE(rig.sim->GetUnit(0).Commands().empty());
  }
}

// A Sealgen with only the export "Sealgen" (no look ahead): sealed files are opened whole, as large
// as a medium could take, and judged once open, with the same results as with the look ahead.
TEST(VaultImport, ASealgenWithItsOneExportImportsAsBefore) {
  const auto folder = fb::testing::FreshTestFolder("files");
  const auto oneExport = ProgramFolder() / "tests" / "sealgen-one-export";
  ASSERT_TRUE(std::filesystem::exists(oneExport / "Sealgen.so"));
  auto seal = [](const std::vector<std::uint8_t>& container, const char* passphrase = "right") {
    return sealgen::SealQve(container, passphrase, sealgen::kQveMinRounds);
  };
  const auto container = ContainerOf(SampleImage("ONE", 3000, 7));
  auto wrongCheck = container;
  wrongCheck[0] ^= 1;
  auto cut = container;
  cut.erase(cut.end() - kContainerKey - 1);
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    bool stored;
    int message, status;  // message 0: none expected
  } cases[] = {
      {"a genuine file", seal(container), true, 0, msg::kImportDone},
      {"another passphrase", seal(ContainerOf(SampleImage("TWO", 3000, 8)), "wrong"), false, 0, msg::kDecryptFailed},
      {"a container with a wrong check byte", seal(wrongCheck), false, msg::kWrongCheckCode, msg::kImportFailed},
      {"a container a byte shorter than its head states", seal(cut), false, 0, msg::kImportFailed},
      {"sealed bytes that are no project", seal(ContainerOf(std::vector<std::uint8_t>(64, 0xA5))), false, 0,
       msg::kProjectFormat},
  };
  Rig rig({Unit("Briskcut 3300U", "S")});
  rig.Open(Medium::Flash);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportSetting setting;
    setting.Key("right");
    rig.feedback.Clear();
    SetProgramFolderForTesting(oneExport);
    EXPECT_EQ(rig.core.ImportProjectFile(WriteFile(folder / "f.qve", c.file)), c.stored);
    SetProgramFolderForTesting("");
    EXPECT_EQ(rig.feedback.messages, c.message ? std::vector<int>{c.message} : std::vector<int>{});
    EXPECT_TRUE(rig.feedback.Said(c.status));
  }
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Flash));
  EXPECT_EQ(rig.Names(), std::vector<std::string>{"ONE"});
}

// The bytes this process has read from files so far (the kernel's count, whatever reads them).
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t value = 0;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  ADD_FAILURE() << "this process's read count is not known";
  return 0;
}

// A container whose head states another inner length: bytes 38..41 lie in one run of the rolling
// XOR, whose key position the plain byte 32 (zero) chose, so a plain bit changed there changes the
// same scrambled bit.
void StateInnerLength(std::vector<std::uint8_t>& container, std::uint64_t was, std::uint64_t length) {
  for (std::size_t i = 0; i < 4; ++i) container[38 + i] ^= static_cast<std::uint8_t>((was ^ length) >> (8 * i));
}

// Every file is judged by its head before its body is read, so a hostile import costs neither the
// memory nor the time of its size: a plain container is read only as far as its head states, and
// a sealed file (which is opened whole) not at all when no medium could take it or its head is not
// a sealed file's. The files are sparse: a container (or only its head) at the start, its key at
// the end, nothing stored between; or nothing at all, a file of zeros.
TEST(VaultImport, LargeFilesAreJudgedBeforeTheyAreRead) {
  ImportSetting setting;
  setting.Key("site passphrase");
  const auto folder = fb::testing::FreshTestFolder("files");
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  enum class Content { Container, HeadAndKey, WrongCheckByte, StatesMoreThanTheFile, Zeros, SealedHeadOnly };
  const struct Case {
    const char* what;
    const char* name;  // the file's, and the project's in it
    const char* extension;
    std::uint64_t size;
    Content content;
    int message, status;  // message 0: none expected
    bool stored;
  } cases[] = {
      {"a container far longer than it states", "LONG", ".qv4", kGiB / 2, Content::Container, 0, msg::kImportDone,
       true},
      {"longer than the largest container", "BIG", ".qv4", kLargestContainer + 1, Content::Container, 0,
       msg::kImportDone, true},
      {"2 GiB", "HUGE", ".qv4", 2 * kGiB + 1024, Content::Container, 0, msg::kImportDone, true},
      {"wrong check byte", "wrong", ".qv4", kGiB / 2, Content::WrongCheckByte, msg::kWrongCheckCode,
       msg::kImportFailed, false},
      {"a head that states a byte more than the file holds", "short", ".qv4", kGiB / 2,
       Content::StatesMoreThanTheFile, 0, msg::kImportFailed, false},
      {"zeros, as large as the largest container", "zeros", ".qv4", kLargestContainer, Content::Zeros, 0,
       msg::kImportFailed, false},
      {"zeros, 1 GiB", "zeros", ".qv4", kGiB, Content::Zeros, 0, msg::kImportFailed, false},
      {"sealed, larger than any medium could take", "huge", ".qve", kLargestContainer + sealgen::kQveOverhead + 1,
       Content::HeadAndKey, 0, msg::kImportFailed, false},
      {"sealed, zeros, 1 GiB", "zeros", ".qve", kGiB, Content::Zeros, 0, msg::kDecryptFailed, false},
      {"sealed, a plain container's head, 1 GiB", "plain", ".qve", kGiB, Content::Container, 0,
       msg::kDecryptFailed, false},
      // A sealed file's head (signature, rounds, salt, nonce) on nothing that was sealed.
      {"sealed, a forged head, 64 MiB", "forged", ".qve", kGiB / 16, Content::SealedHeadOnly, 0, msg::kDecryptFailed,
       false},
  };
  Rig rig({Unit("Briskcut 3300U", "S")});
  rig.Open(Medium::Flash);
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = folder / (std::string(c.name) + c.extension);
    const std::vector<std::uint8_t> whole = ContainerOf(SampleImage(c.name, 2000, ++seed));
    std::vector<std::uint8_t> start = whole;
    switch (c.content) {
      case Content::Container: start.resize(whole.size() - kContainerKey); break;
      case Content::HeadAndKey: start.resize(kContainerHead); break;
      case Content::WrongCheckByte:
        start.resize(kContainerHead);
        start[0] ^= 1;
        break;
      case Content::StatesMoreThanTheFile:
        start.resize(kContainerHead);
        StateInnerLength(start, whole.size() - kContainerFixed, c.size - kContainerFixed + 1);
        break;
      case Content::Zeros: start.clear(); break;
      case Content::SealedHeadOnly:
        start = sealgen::SealQve(whole, "site passphrase", sealgen::kQveMinRounds);
        start.resize(sealgen::kQveHeaderSize);
        break;
    }
    {
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
    }
    std::filesystem::resize_file(file, c.size);
    if (c.content != Content::Zeros) {
      std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(c.size - kContainerKey));
      out.write(reinterpret_cast<const char*>(whole.data() + whole.size() - kContainerKey), kContainerKey);
    }
    rig.sim->GetUnit(0).ClearTraffic();
    rig.feedback.Clear();
    const std::uint64_t before = BytesRead();
    EXPECT_EQ(rig.core.ImportProjectFile(file), c.stored);
    EXPECT_LT(BytesRead() - before, std::uint64_t{1} << 20) << "the file was read";
    EXPECT_EQ(rig.feedback.messages, c.message ? std::vector<int>{c.message} : std::vector<int>{});
    EXPECT_TRUE(rig.feedback.Said(c.status));
    EXPECT_EQ(rig.sim->GetUnit(0).Commands().empty(), !c.stored);
    std::filesystem::remove(file);
  }
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Flash));
  EXPECT_EQ(rig.Names(), (std::vector<std::string>{"LONG", "BIG", "HUGE"}));
}

}  // namespace
}  // namespace fb::vault
