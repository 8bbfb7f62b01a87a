/*
 * Drives the configuration layer through its host-facing calls, with a scripted view in place of a
 * real window. The fixture writes a four-byte chip file to a fresh folder; a test creates the form
 * from it, shows it or writes its buffer, and reads back the image and the configuration text. The
 * view's two callbacks run inside the showing, which is how edits by the user and nested calls by
 * the host are played.
 */
#include "platform/setform/setform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/testing/test_folder.h"
#include "platform/setform/config_text.h"

namespace fb::setform {
namespace {

// Plays the user: edits the image it is shown and answers OK or Cancel; may call back into the
// layer while shown.
class ScriptedView : public ISetformView {
 public:
  // The callback into the layer runs before the edit, and both run before the answer is given.
  // Either may be left unset. The flags are recorded so that a test can see what the layer passed
  // on.
  bool Show(CSetform& s, std::vector<std::uint8_t>& image, bool editable, bool byFields) override {
    ++shows;
    lastEditable = editable;
    lastByFields = byFields;
    if (during) during(s);
    if (edit) edit(image);
    return answer;
  }
  // Keeps a copy of each image handed over, so a test can check both how often the layer reported
  // a change and with what bytes.
  void ImageReplaced(const std::vector<std::uint8_t>& image) override { replaced.push_back(image); }

  int shows = 0;
  bool answer = true, lastEditable = false, lastByFields = false;
  std::function<void(std::vector<std::uint8_t>&)> edit;
  std::function<void(CSetform&)> during;
  std::vector<std::vector<std::uint8_t>> replaced;
};

class SetformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::FreshTestFolder("cfg");
    // Fuse is the one byte at offset 2, and Lock is its lowest bit. The default byte there is 03,
    // so the bit is 1 and Lock reads Off; writing 0 to the byte makes it On.
    std::ofstream(folder / "chip.cfg") << "fbcfg 1\nimage 4\ndefault 0 01 02 03 04\nitem 2 1 1 Fuse\n"
                                          "field 0 1 Lock\nchoice 0 On\nchoice 1 Off\nplugin Missing.so\n";
  }
  bool Create(int language = kLanguageEnglish) {
    return s.Cfg_CreateCFGForm(folder / "chip.cfg", folder, language, nullptr, nullptr);
  }
  std::vector<std::uint8_t> Get(int n) {
    // The filler 0xEE is in none of the images used here, so a byte the layer did not write stands
    // out.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 0xEE);
    EXPECT_TRUE(s.Cfg_GetBuffValue(out.data(), n));
    return out;
  }

  std::filesystem::path folder;
  // The view is declared before the layer that points to it, so it is built first and destroyed
  // last.
  ScriptedView view;
  CSetform s{&view};
};

TEST_F(SetformTest, DefaultsRightAfterCreation) {
  ASSERT_TRUE(Create());
  EXPECT_EQ(Get(4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(Get(6), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xEE, 0xEE})) << "only the image is copied";
  EXPECT_EQ(s.ConfigString(), "Fuse(2-1)<1>:Lock=Off;||");
  ASSERT_EQ(s.PluginErrors().size(), 1u) << "a plug-in that is not there is left out";
  EXPECT_TRUE(s.Plugins().empty());
}

TEST_F(SetformTest, WithoutFormNothingAnswers) {
  std::uint8_t b[4] = {9, 9, 9, 9};
  EXPECT_FALSE(s.Cfg_GetBuffValue(b, 4));
  EXPECT_FALSE(s.Cfg_SetBuffValue(4, b));
  EXPECT_FALSE(s.Cfg_ShowCFGForm(true, true));
  // Starts with text in it, to show that the call empties the buffer even when there is no form to
  // describe.
  char text[8] = "junk";
  s.Cfg_GetConfigString(text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(s.Cfg_CreateCFGForm(folder / "none.cfg", folder, 69, nullptr, nullptr));
  EXPECT_FALSE(s.HasForm());
  EXPECT_EQ(view.shows, 0);
}

TEST_F(SetformTest, OkTakesTheEditAndCancelKeepsTheImage) {
  ASSERT_TRUE(Create());
  view.edit = [](std::vector<std::uint8_t>& image) { image[2] = 0; };
  view.answer = false;
  EXPECT_FALSE(s.Cfg_ShowCFGForm(true, true));
  EXPECT_EQ(Get(4)[2], 3);
  view.answer = true;
  // The view still edits the image it is given and answers OK here, so it is the layer that must
  // drop the result of a read-only showing.
  EXPECT_FALSE(s.Cfg_ShowCFGForm(false, true)) << "a form that is not editable changes nothing";
  EXPECT_FALSE(view.lastEditable);
  EXPECT_EQ(Get(4)[2], 3);
  EXPECT_TRUE(s.Cfg_ShowCFGForm(true, false));
  EXPECT_FALSE(view.lastByFields);
  EXPECT_EQ(Get(4)[2], 0);
  EXPECT_EQ(s.ConfigString(), "Fuse(2-1)<1>:Lock=On;||");
}

// The host hands the buffer back and reads the text from inside the form's showing (its
// data-changed event): the layer answers without calling back, and the view sees the new image.
TEST_F(SetformTest, NestedCallsWhileShown) {
  ASSERT_TRUE(Create());
  std::string nestedText;
  view.during = [&](CSetform& setform) {
    const std::uint8_t image[4] = {5, 6, 0, 8};
    EXPECT_TRUE(setform.Cfg_SetBuffValue(4, image));
    char text[kMaxConfigText + 1];
    setform.Cfg_GetConfigString(text, sizeof text);
    nestedText = text;
    EXPECT_FALSE(setform.Cfg_ShowCFGForm(true, true)) << "one showing at a time";
    EXPECT_FALSE(setform.Cfg_CreateCFGForm(folder / "chip.cfg", folder, 69, nullptr, nullptr));
    setform.Cfg_freeForm();
    EXPECT_TRUE(setform.HasForm()) << "the form on screen stays";
  };
  // The showing ends in Cancel, yet the bytes the host wrote during it stay: Cancel drops the
  // view's edit, not a write made through Cfg_SetBuffValue.
  view.answer = false;
  EXPECT_FALSE(s.Cfg_ShowCFGForm(true, true));
  EXPECT_EQ(nestedText, "Fuse(2-1)<1>:Lock=On;||");
  ASSERT_EQ(view.replaced.size(), 1u);
  EXPECT_EQ(view.replaced[0], (std::vector<std::uint8_t>{5, 6, 0, 8}));
  EXPECT_EQ(Get(4), (std::vector<std::uint8_t>{5, 6, 0, 8}));
}

TEST_F(SetformTest, ConfigStringFitsTheCallersBuffer) {
  ASSERT_TRUE(Create());
  char small[10];
  // Filled without a terminator, so the check below passes only if the call writes one. The entry
  // is 24 characters long and needs 25 bytes with its end, against the 10 given.
  std::memset(small, 'x', sizeof small);
  s.Cfg_GetConfigString(small, sizeof small);
  EXPECT_STREQ(small, "") << "the only entry does not fit: none is cut";
  // A null buffer must be tolerated whatever size comes with it.
  s.Cfg_GetConfigString(nullptr, 100);
  char one[1] = {'x'};
  s.Cfg_GetConfigString(one, 1);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(SetformTest, FreeAndRecreate) {
  ASSERT_TRUE(Create());
  const std::uint8_t image[2] = {0xAA, 0xBB};
  // A write shorter than the image replaces the leading bytes and leaves the rest, here 3 and 4.
  EXPECT_TRUE(s.Cfg_SetBuffValue(2, image));
  EXPECT_EQ(Get(4), (std::vector<std::uint8_t>{0xAA, 0xBB, 3, 4}));
  s.Cfg_freeForm();
  EXPECT_FALSE(s.HasForm());
  ASSERT_TRUE(Create(kLanguageChinese));
  EXPECT_EQ(s.Language(), kLanguageChinese);
  EXPECT_EQ(Get(4), (std::vector<std::uint8_t>{1, 2, 3, 4})) << "a new form starts from its defaults";
  // The handle comes back as it was given. No test view reads it, so any address will do.
  EXPECT_EQ(s.Cfg_SetMainHwnd(&view), &view);
  EXPECT_EQ(s.MainHwnd(), &view);
}

}  // namespace
}  // namespace fb::setform
