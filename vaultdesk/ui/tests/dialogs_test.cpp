// The password prompt and About: digits, typed passwords, language, screenshots.

#include "vaultdesk/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "libs/offline_image/password_block.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/core/testing/recording_feedback.h"

namespace fb::vault {
namespace {

std::string ShippedLanguageFile() {
  const char* src = std::getenv("FB_SOURCE_DIR");
  return std::string(src ? src : ".") + "/vaultdesk/data/Vaultdesk.xml";
}

void SaveDialogPicture(QWidget& w, const char* name) {
  const char* out = std::getenv("FB_TEST_OUTPUT");
  const std::filesystem::path folder = std::filesystem::path(out ? out : "/tmp/fusebay-tests") / "screenshots";
  std::filesystem::create_directories(folder);
  w.adjustSize();
  EXPECT_TRUE(w.grab().save(QString::fromStdString((folder / name).string()), "PNG")) << name;
}

PasswordDigits Digits(std::initializer_list<int> d) {
  PasswordDigits out{};
  std::size_t i = 0;
  for (int v : d) out[i++] = static_cast<std::uint8_t>(v);
  return out;
}

TEST(PasswordDigitsTest, UnpacksWhatTheMainProgramPacked) {
  for (const char* typed : {"000000", "123456", "987654", "000001", "999999", "500000"}) {
    auto block = offline::MakePasswordBlock(typed);
    ASSERT_TRUE(block) << typed;
    PasswordDigits d = UnpackPasswordDigits((*block)[0], (*block)[1], (*block)[2], (*block)[3]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d[static_cast<std::size_t>(k)], typed[k] - '0') << typed << " " << k;
  }
  // The rotation brings the low three bits to the top: 0x000001 holds d = 0x200000.
  EXPECT_EQ(UnpackPasswordDigits(1, 0x00, 0x00, 0x01), Digits({2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(UnpackPasswordDigits(1, 0xFF, 0xFF, 0xFF), Digits({15, 15, 15, 15, 15, 15}));
}

TEST(PasswordDigitsTest, TypedPasswords) {
  const PasswordDigits digits = Digits({1, 10, 2, 11, 15, 0});
  struct Case {
    const char* typed;
    bool match;
  } cases[] = {
      {"1a2bf0", true},   {"1A2BF0", true},    {"1a2BF0", true},  {"1a2bf", false},  {"1a2bf00", false},
      {"1a2bf1", false},  {"2a2bf0", false},   {"1g2bf0", false}, {"1a2b\xf0" "0", false}, {"", false},
      {"1a2bf ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedPasswordMatches(c.typed, digits), c.match) << c.typed;
}

TEST(PasswordDlgTest, WrongAndShortPasswordsKeepThePromptOpen) {
  ASSERT_EQ(polyglotte::SetResourceMan(0, ""), 1);
  testing::RecordingFeedback feedback;
  auto block = offline::MakePasswordBlock("246810");
  ASSERT_TRUE(block);
  CPasswordDlg dialog(&feedback);
  dialog.SetPromptFileName("Motor");
  dialog.UnpackPasswordDigits((*block)[0], (*block)[1], (*block)[2], (*block)[3]);
  EXPECT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.PromptText(), QString::fromUtf8("\"Motor\"受密码保护,请输入密码!"));
  auto* edit = dialog.findChild<QLineEdit*>("passwordEdit");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  dialog.show();
  for (const char* wrong : {"24681", "2468100", "246811"}) {
    edit->setText(wrong);
    dialog.findChild<QPushButton*>("okButton")->click();
    EXPECT_TRUE(dialog.isVisible()) << wrong;
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << wrong;
    EXPECT_EQ(edit->text(), QString(wrong));  // the prompt keeps its text
  }
  EXPECT_EQ(feedback.messages, std::vector<int>(3, 61447));
  EXPECT_TRUE(feedback.texts.empty());  // nothing typed is ever said anywhere
  SaveDialogPicture(dialog, "vaultdesk-password.png");
  edit->setText("246810");
  dialog.findChild<QPushButton*>("okButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(PasswordDlgTest, PromptNamesTheFileInEitherLanguage) {
  struct Case {
    std::string file;
    const char* prompt;
  } cases[] = {{"", "\"Door lock\"受密码保护,请输入密码!"},
               {ShippedLanguageFile(), "\"Door lock\" Protected: please enter the password!"}};
  for (const Case& c : cases) {
    ASSERT_EQ(polyglotte::SetResourceMan(0, c.file), 1) << c.file;
    CPasswordDlg dialog(nullptr);
    dialog.SetPromptFileName("Door lock");
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.PromptText(), QString::fromUtf8(c.prompt));
  }
  ASSERT_EQ(polyglotte::SetResourceMan(0, ""), 1);
}

// A project's name comes from the medium: markup in it is shown as text.
TEST(PasswordDlgTest, ANameWithMarkupIsShownAsText) {
  ASSERT_EQ(polyglotte::SetResourceMan(0, ""), 1);
  CPasswordDlg dialog(nullptr);
  dialog.SetPromptFileName("<a href=x><b>Door</b></a>");
  EXPECT_TRUE(dialog.OnInitDialog());
  auto* prompt = dialog.findChild<QLabel*>("promptText");
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
  EXPECT_EQ(prompt->text(), QString::fromUtf8("\"<a href=x><b>Door</b></a>\"受密码保护,请输入密码!"));
}

TEST(PasswordDlgTest, CancelRefuses) {
  CPasswordDlg dialog(nullptr);
  dialog.show();
  dialog.findChild<QPushButton*>("cancelButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(AboutDlgTest, TextsFollowTheLanguage) {
  struct Case {
    std::string file;
    const char* second;
    const char* picture;
  } cases[] = {{"", "脱机工程文件管理", "vaultdesk-about.png"},
               {ShippedLanguageFile(), "Offline project manager", "vaultdesk-about-english.png"}};
  for (const Case& c : cases) {
    ASSERT_EQ(polyglotte::SetResourceMan(0, c.file), 1) << c.file;
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QString(" Vaultdesk"));
    EXPECT_EQ(about.findChild<QLabel*>("nameText")->text(), QString("Vaultdesk 1.2"));
    EXPECT_EQ(about.findChild<QLabel*>("secondText")->text(), QString::fromUtf8(c.second));
    about.show();
    SaveDialogPicture(about, c.picture);
    about.findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
  }
  ASSERT_EQ(polyglotte::SetResourceMan(0, ""), 1);
}

}  // namespace
}  // namespace fb::vault
