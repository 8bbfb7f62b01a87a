// The hand-over download against simulated programmers.

#include "vaultdesk/app/handover_download.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"

namespace fb::vault {
namespace {

using testing::RecordingFeedback;
using testing::SampleImage;

sim::UnitConfig DownloadUnit(const std::string& text, std::uint8_t flashId = 0xF9) {
  sim::UnitConfig c = sim::UnitConfig::Named("Briskcut 3300U");
  c.unitText = text;
  c.flashId = flashId;
  c.cfSectors = 8000;
  return c;
}

struct DownloadRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  RecordingFeedback feedback;
  VaultCore core;
  explicit DownloadRig(std::vector<sim::UnitConfig> units)
      : sim(std::make_shared<sim::Simulator>(clock, std::move(units))),
        core(wirebus::SimLinkFactory(sim), clock, feedback) {}
  std::vector<std::string> NamesOn(int programmer, Medium m) {
    core.Programmers().SetCurrent(programmer);
    std::vector<std::string> names;
    if (!core.ListMedia(names) || !core.ReadDirectory(m)) return {"<unreadable>"};
    names.clear();
    for (const auto& f : core.Files()) names.push_back(f.name);
    return names;
  }
  int Count(int id) const {
    return static_cast<int>(std::count(feedback.statuses.begin(), feedback.statuses.end(), id));
  }
};

TEST(HandoverDownload, StoresOnEveryProgrammer) {
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    DownloadRig rig({DownloadUnit("A-1"), DownloadUnit("B-1")});
    ASSERT_TRUE(rig.core.SearchProgrammers());
    ASSERT_EQ(rig.core.Programmers().Count(), 2);
    auto image = SampleImage("Handed", 3000);
    EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, m, image));
    EXPECT_EQ(rig.Count(msg::kImportDone), 2);
    EXPECT_TRUE(rig.feedback.messages.empty());
    EXPECT_EQ(rig.NamesOn(0, m), std::vector<std::string>{"Handed"});
    EXPECT_EQ(rig.NamesOn(1, m), std::vector<std::string>{"Handed"});
  }
}

TEST(HandoverDownload, SecondWithoutFlashStopsAfterTheFirst) {
  DownloadRig rig({DownloadUnit("A-1"), DownloadUnit("B-1", sim::kNoFlashPart), DownloadUnit("C-1")});
  ASSERT_TRUE(rig.core.SearchProgrammers());
  ASSERT_EQ(rig.core.Programmers().Count(), 3);
  EXPECT_FALSE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Flash, SampleImage("P", 500)));
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{61460});
  EXPECT_EQ(rig.Count(msg::kImportDone), 1);
  EXPECT_EQ(rig.NamesOn(0, Medium::Flash), std::vector<std::string>{"P"});
  EXPECT_EQ(rig.NamesOn(2, Medium::Flash), std::vector<std::string>{});
}

TEST(HandoverDownload, RefusedStoresAreReportedAndTheRestServed) {
  DownloadRig rig({DownloadUnit("A-1"), DownloadUnit("B-1")});
  ASSERT_TRUE(rig.core.SearchProgrammers());
  // The first already holds the name.
  ASSERT_EQ(rig.NamesOn(0, Medium::Cf), std::vector<std::string>{});
  ASSERT_TRUE(rig.core.AddProject(SampleImage("Twice", 200)));
  rig.feedback.Clear();
  EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Cf, SampleImage("Twice", 300, 2)));
  EXPECT_EQ(rig.Count(msg::kImportFailed), 1);
  EXPECT_EQ(rig.Count(msg::kImportDone), 1);
  EXPECT_EQ(rig.NamesOn(0, Medium::Cf), std::vector<std::string>{"Twice"});
  EXPECT_EQ(rig.NamesOn(1, Medium::Cf), std::vector<std::string>{"Twice"});

  // A broken image (its name record runs past the end): refused on both, nothing stored.
  rig.feedback.Clear();
  const std::vector<std::uint8_t> junk{0x01, 0x00, 0x40, 'A', 'B'};
  EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Flash, junk));
  EXPECT_EQ(rig.Count(msg::kImportFailed), 2);
  EXPECT_EQ(rig.NamesOn(1, Medium::Flash), std::vector<std::string>{});

  // A byte of the zone data changed after the image was made: its checksum says so, nothing stored.
  std::vector<std::uint8_t> changed = SampleImage("Changed", 300);
  CProjectImage parsed;
  ASSERT_TRUE(ParseProject(parsed, changed));
  changed[parsed.zones[0].offset + 5] ^= 0x01;
  rig.feedback.Clear();
  EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Flash, changed));
  EXPECT_EQ(rig.feedback.messages, (std::vector<int>{msg::kFileDamaged, msg::kFileDamaged}));
  EXPECT_TRUE(rig.feedback.Said(msg::kImportFailed));
  EXPECT_EQ(rig.NamesOn(0, Medium::Flash), std::vector<std::string>{});
}

// Two programmers whose media hold no file system: the download asks once whether to format,
// naming the programmer it asks for (two of one model are told apart by their serial numbers),
// and that answer serves both. Declined, one box names the programmers the project did not reach
// and says their medium must be formatted first, then each import failed; nothing is formatted or
// stored. Agreed, both are formatted and take the project. The store's beginning is told once,
// after the question (a Vaultdesk killed while it asks has stored nothing), and never when declined.
TEST(HandoverDownload, OneFormatQuestionServesEveryProgrammer) {
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    for (bool agree : {false, true}) {
      SCOPED_TRACE(std::string(m == Medium::Flash ? "FLASH" : "CF") + (agree ? ", Yes" : ", No"));
      DownloadRig rig({DownloadUnit("A-1"), DownloadUnit("B-1")});
      ASSERT_TRUE(rig.core.SearchProgrammers());
      rig.feedback.answer = agree;
      rig.feedback.Clear();
      std::vector<std::size_t> storing;  // the questions asked by then
      EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, m, SampleImage("Handed", 300),
                                          [&] { storing.push_back(rig.feedback.questions.size()); }));
      ASSERT_EQ(rig.feedback.questions.size(), 1u);
      const std::string first = rig.core.ProgrammerName(0), second = rig.core.ProgrammerName(1);
      EXPECT_NE(first, second);
      EXPECT_NE(first.find(" - SN "), std::string::npos) << first;
      EXPECT_EQ(rig.feedback.questions[0],
                first + ": " + rig.feedback.Text(m == Medium::Flash ? msg::kNoFileSystemFlash : msg::kNoFileSystemCf));
      EXPECT_EQ(storing, agree ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
      ASSERT_FALSE(rig.feedback.statuses.empty());
      if (agree) {
        EXPECT_TRUE(rig.feedback.messages.empty());
        EXPECT_EQ(rig.Count(msg::kImportDone), 2);
        EXPECT_EQ(rig.feedback.statuses.back(), msg::kImportDone);
        for (int p : {0, 1}) EXPECT_EQ(rig.NamesOn(p, m), std::vector<std::string>{"Handed"}) << p;
      } else {
        const int notStored = m == Medium::Flash ? msg::kNotStoredNoFsFlash : msg::kNotStoredNoFsCf;
        EXPECT_TRUE(rig.feedback.messages.empty());
        EXPECT_EQ(rig.feedback.texts, std::vector<std::string>{rig.feedback.Text(notStored) + "\n" + first + "\n" + second});
        EXPECT_EQ(rig.Count(msg::kImportFailed), 2);
        EXPECT_EQ(rig.Count(msg::kImportDone), 0);
        EXPECT_EQ(rig.feedback.statuses.back(), msg::kImportFailed);
        // The answer held for the download only: opening the media afterwards asks again.
        for (int p : {0, 1}) {
          rig.feedback.Clear();
          EXPECT_EQ(rig.NamesOn(p, m), std::vector<std::string>{"<unreadable>"}) << p << ": still without a file system";
          EXPECT_FALSE(rig.feedback.questions.empty()) << p;
        }
      }
    }
  }
}

// One programmer ready, the other's FLASH without the file system and its format declined: the
// first takes the project ("Import done!"), and the box names the second as the one it did not
// reach, not a bare "format it first" beside the first's success.
TEST(HandoverDownload, ADeclinedFormatNamesTheProgrammerLeftOut) {
  DownloadRig rig({DownloadUnit("A-1"), DownloadUnit("B-1")});
  ASSERT_TRUE(rig.core.SearchProgrammers());
  ASSERT_EQ(rig.NamesOn(0, Medium::Flash), std::vector<std::string>{});  // formatted on the question
  rig.feedback.answer = false;
  rig.feedback.Clear();
  EXPECT_TRUE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Flash, SampleImage("Handed", 300)));
  EXPECT_EQ(rig.feedback.questions, std::vector<std::string>{rig.core.ProgrammerName(1) + ": " +
                                                             rig.feedback.Text(msg::kNoFileSystemFlash)});
  EXPECT_EQ(rig.Count(msg::kImportDone), 1);
  EXPECT_TRUE(rig.feedback.messages.empty());
  EXPECT_EQ(rig.feedback.texts,
            std::vector<std::string>{rig.feedback.Text(msg::kNotStoredNoFsFlash) + "\n" + rig.core.ProgrammerName(1)});
  EXPECT_EQ(rig.NamesOn(0, Medium::Flash), std::vector<std::string>{"Handed"});
}

TEST(HandoverDownload, NoProgrammerIsSaid) {
  DownloadRig rig(std::vector<sim::UnitConfig>{});
  rig.sim->GetUnit(0).Unplug();
  EXPECT_FALSE(rig.core.SearchProgrammers());
  EXPECT_FALSE(DownloadCommandLineFile(rig.core, rig.feedback, Medium::Flash, SampleImage("P", 10)));
  EXPECT_EQ(rig.feedback.messages, std::vector<int>{msg::kNoDisk});
}

}  // namespace
}  // namespace fb::vault
