// What the core says reaches the person in the interface's language: every question, message
// and status of the commands comes through the language library, Chinese built in, English from
// the language file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/testing/test_folder.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

using testing::SampleImage;

// Everything the person was shown, in order of kind: questions, message boxes, status texts.
std::vector<std::string> Shown(const testing::RecordingFeedback& f) {
  std::vector<std::string> all = f.questions;
  for (int id : f.messages) all.push_back(polyglotte::ResString(0, id));
  all.insert(all.end(), f.texts.begin(), f.texts.end());
  for (int id : f.statuses) all.push_back(polyglotte::ResString(0, id));
  return all;
}

bool Has(const std::vector<std::string>& shown, const std::string& text) {
  return std::find(shown.begin(), shown.end(), text) != shown.end();
}

// Answers the questions in turn from script, then with answer.
struct Scripted : testing::RecordingFeedback {
  std::vector<bool> script;
  bool Confirm(const std::string& text) override {
    questions.push_back(text);
    if (script.empty()) return answer;
    const bool a = script.front();
    script.erase(script.begin());
    return a;
  }
};

struct TextRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  Scripted feedback;
  VaultCore core;
  explicit TextRig(const std::string& model = "Briskcut 3300U")
      : sim(std::make_shared<sim::Simulator>(clock, std::vector<sim::UnitConfig>{sim::UnitConfig::Named(model)})),
        core(wirebus::SimLinkFactory(sim), clock, feedback) {
    EXPECT_TRUE(core.SearchProgrammers());
    std::vector<std::string> rows;
    EXPECT_TRUE(core.ListMedia(rows));
    EXPECT_TRUE(core.ReadDirectory(Medium::Flash));
    EXPECT_TRUE(core.AddProject(SampleImage("A", 100)));
    EXPECT_TRUE(core.AddProject(SampleImage("Q", 100, 2, std::uint16_t{5})));
    feedback.Clear();
  }
};

struct Language {
  const char* name;
  const char* deleteQuestion;
  const char* quantityQuestion;
  const char* noDisk;
  const char* sameName;
  const char* formatQuestion;
  const char* openFailed;
};

class VaultTexts : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "English") {
      const char* src = std::getenv("FB_SOURCE_DIR");
      ASSERT_TRUE(polyglotte::SetResourceMan(0, std::string(src ? src : ".") + "/vaultdesk/data/Vaultdesk.xml"));
    }
  }
  void TearDown() override { (void)polyglotte::SetResourceMan(0, ""); }
};

TEST_P(VaultTexts, CommandsSpeakTheInterfacesLanguage) {
  const Language& l = GetParam();
  TextRig rig;
  // Delete: the question, then (for a counted project) the quantity question; both answered no.
  rig.feedback.answer = false;
  EXPECT_FALSE(rig.core.DeleteSelectedProjects({0, 1}));
  rig.feedback.script = {true, false};
  int asked = 0;
  EXPECT_FALSE(rig.core.DeleteSelectedProjects({1}, [&](int) { return ++asked, true; }));
  (void)rig.core.CollateSelectedMedium(std::nullopt);
  EXPECT_EQ(rig.core.AddProject(SampleImage("A", 100)), 0);
  rig.feedback.answer = false;
  EXPECT_FALSE(rig.core.FormatSelectedMedium(Medium::Cf));
  rig.feedback.answer = true;
  const std::filesystem::path missing = fb::testing::FreshTestFolder("texts") / "no such folder" / "a.qv4";
  EXPECT_FALSE(rig.core.ExportProject(0, missing));

  const auto shown = Shown(rig.feedback);
  for (const char* text : {l.deleteQuestion, l.quantityQuestion, l.noDisk, l.sameName, l.formatQuestion, l.openFailed})
    EXPECT_TRUE(Has(shown, text)) << text;
  EXPECT_EQ(asked, 1);
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, VaultTexts,
    ::testing::Values(
        Language{"Chinese", "确实要删除\\\"A ,Q\\\"吗?", "Q 为量产文件, 是否继续?", "找不到磁盘！", "相同文件名已存在.",
                 "格式化CF 卡? 卡上的所有工程都将丢失。", "打开文件失败!"},
        Language{"English", "Do you really want to delete \\\"A ,Q\\\"?", "Q is multictrlfile, do you want to continue?",
                 "Can't find disk!", "There is a file with the same name.",
                 "Format the CF card? Every project on it is lost.", "Failed to open file!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A medium whose format the person declined says that it holds no file system, not that it is
// still being read; an import onto it says it must be formatted first, not only that the download
// failed. Both media, both languages.
TEST(VaultTexts, AMediumLeftUnformattedSaysSoAndAnImportSaysToFormatItFirst) {
  const char* src = std::getenv("FB_SOURCE_DIR");
  const std::string english = std::string(src ? src : ".") + "/vaultdesk/data/Vaultdesk.xml";
  const struct {
    Medium medium;
    int text;
    const char *zh, *en;
  } media[] = {
      {Medium::Flash, msg::kUnformattedFlash, "FLASH中没有工程文件系统, 请先格式化。",
       "The FLASH holds no project file system: format it first."},
      {Medium::Cf, msg::kUnformattedCf, "CF 卡上没有工程文件系统, 请先格式化。",
       "The CF card holds no project file system: format it first."},
  };
  for (const bool inEnglish : {false, true}) {
    ASSERT_TRUE(polyglotte::SetResourceMan(0, inEnglish ? english : ""));
    for (const auto& m : media) {
      SCOPED_TRACE(std::string(inEnglish ? "English " : "Chinese ") + m.en);
      EXPECT_EQ(polyglotte::ResString(0, m.text), inEnglish ? m.en : m.zh);
      VirtualClock clock;
      sim::UnitConfig unit = sim::UnitConfig::Named("Briskcut 3300U");
      unit.cfSectors = 8000;
      auto sim = std::make_shared<sim::Simulator>(clock, std::vector<sim::UnitConfig>{unit});
      Scripted feedback;
      VaultCore core(wirebus::SimLinkFactory(sim), clock, feedback);
      ASSERT_TRUE(core.SearchProgrammers());
      feedback.answer = false;
      std::vector<std::string> rows;
      ASSERT_TRUE(core.ListMedia(rows));
      EXPECT_TRUE(feedback.Said(m.text));
      feedback.Clear();
      EXPECT_FALSE(core.ReadDirectory(m.medium));
      ASSERT_EQ(feedback.questions.size(), 1u);
      ASSERT_FALSE(feedback.statuses.empty());
      EXPECT_EQ(feedback.statuses.back(), m.text);
      feedback.Clear();
      EXPECT_EQ(core.AddProject(SampleImage("A", 100)), 0);
      EXPECT_EQ(feedback.messages, std::vector<int>{m.text});
      EXPECT_TRUE(feedback.questions.empty());
      // Still without a file system: the next listing asks again.
      EXPECT_FALSE(core.ReadDirectory(m.medium));
      EXPECT_EQ(feedback.questions.size(), 1u);
    }
  }
  (void)polyglotte::SetResourceMan(0, "");
}

TEST(VaultTexts, DeleteAsksFirstThenThePasswordAndARefusalSays61529) {
  TextRig rig;
  // The question comes before any password; a refused password ends the command with 61529.
  rig.feedback.answer = false;
  int asked = 0;
  EXPECT_FALSE(rig.core.DeleteSelectedProjects({0}, [&](int) { return ++asked, true; }));
  EXPECT_EQ(asked, 0);
  rig.feedback.answer = true;
  rig.feedback.Clear();
  EXPECT_FALSE(rig.core.DeleteSelectedProjects({0}, [&](int) { return ++asked, false; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(rig.feedback.questions.size(), 1u);
  EXPECT_TRUE(rig.feedback.Said(msg::kDeleteFailed));
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Flash));
  EXPECT_EQ(rig.core.Files().size(), 2u);
}

// A stored project marked damaged (a byte of it went bad, perhaps in its password) is deleted
// after a question that names it, not refused for a password that cannot match any more; declined,
// it stays.
TEST(VaultTexts, ADamagedProjectIsDeletedAfterAQuestionInsteadOfItsPassword) {
  TextRig rig;
  const std::vector<std::uint8_t> image = SampleImage("A", 100);
  const auto middle = image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2);
  const std::vector<std::uint8_t> piece(middle, middle + 32);
  bool worn = false;
  rig.sim->GetUnit(0).UpdateState([&](sim::UnitState& s) {
    std::vector<std::uint8_t> flash(sim::ProgrammerFlash::kSize);
    s.flash.Read(0, flash);
    const auto at = std::search(flash.begin(), flash.end(), piece.begin(), piece.end());
    auto bit = std::find_if(at, at + static_cast<std::ptrdiff_t>(piece.size()), [](std::uint8_t b) { return b != 0; });
    if (at == flash.end() || bit == at + static_cast<std::ptrdiff_t>(piece.size())) return;
    const std::uint8_t cleared = static_cast<std::uint8_t>(*bit & (*bit - 1));
    s.flash.Program(static_cast<std::uint32_t>(bit - flash.begin()), std::span(&cleared, 1));
    worn = true;
  });
  ASSERT_TRUE(worn);
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Flash));
  ASSERT_EQ(rig.core.Files().front().name, "A");
  ASSERT_TRUE(rig.core.CheckStoredProject(0));
  ASSERT_TRUE(rig.core.Files().front().damaged);
  int asked = 0;
  const auto wrongPassword = [&](int) { return ++asked, false; };
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    rig.feedback.Clear();
    rig.feedback.script = {true, agree};
    EXPECT_EQ(rig.core.DeleteSelectedProjects({0}, wrongPassword), agree);
    ASSERT_EQ(rig.feedback.questions.size(), 2u);
    EXPECT_EQ(rig.feedback.questions.back(), "A " + rig.feedback.Text(msg::kDeleteDamaged));
  }
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(rig.core.ReadDirectory(Medium::Flash));
  ASSERT_EQ(rig.core.Files().size(), 1u);
  EXPECT_EQ(rig.core.Files().front().name, "Q");
}

}  // namespace
}  // namespace fb::vault
