// The password prompt and About: digits, typed passwords, language, screenshots.

#include "vaultdesk/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <cstdlib>

#include "fusebay/common/ui/testing/form_testing.h"
#include "libs/offline_image/password_block.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/core/testing/recording_feedback.h"

namespace fb::vault {
namespace {

// Without FB_SOURCE_DIR the path is relative, so the file is then found only when the tests run
// from the source root.
std::string ShippedLanguageFile() {
  const char* src = std::getenv("FB_SOURCE_DIR");
  return std::string(src ? src : ".") + "/vaultdesk/data/Vaultdesk.xml";
}

// With the dialog's title drawn above it.
void SaveDialogPicture(QWidget& w, const char* name) {
  // Gives the window the size its contents ask for before grab() draws it. An empty result from
  // SaveWindowsShot fails the calling test.
  w.adjustSize();
  EXPECT_FALSE(fb::testing::SaveWindowsShot({{w.windowTitle(), w.grab()}}, name).empty()) << name;
}

// Takes at most six values, as the index is not checked; with fewer, the remaining digits stay 0.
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
    // The passwords above are all decimal, so typed[k] - '0' is the digit's value, and the first
    // character belongs in d[0].
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d[static_cast<std::size_t>(k)], typed[k] - '0') << typed << " " << k;
  }
  // The rotation brings the low three bits to the top: 0x000001 holds d = 0x200000.
  EXPECT_EQ(UnpackPasswordDigits(1, 0x00, 0x00, 0x01), Digits({2, 0, 0, 0, 0, 0}));
  // With all 24 bits set the rotation changes nothing, and each digit is 15, a value no decimal
  // password reaches.
  EXPECT_EQ(UnpackPasswordDigits(1, 0xFF, 0xFF, 0xFF), Digits({15, 15, 15, 15, 15, 15}));
}

TEST(PasswordDigitsTest, TypedPasswords) {
  // The digits spell 1a2bf0. The last one is 0 on purpose of the "1a2bf " case: a space counted as
  // zero would match there. The literal with \xf0 is split in two because a hex escape takes in
  // every hex digit that follows it; joined, the 0 would become part of the escape.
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
  // One digit too few, the right six digits with one too many, and the right length with only the
  // last digit wrong.
  for (const char* wrong : {"24681", "2468100", "246811"}) {
    edit->setText(wrong);
    dialog.findChild<QPushButton*>("okButton")->click();
    EXPECT_TRUE(dialog.isVisible()) << wrong;
    // Rejected is 0, which is also the result of a dialog nobody has closed yet, so it is the
    // visibility check above that shows the prompt still open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << wrong;
    EXPECT_EQ(edit->text(), QString(wrong));  // the prompt keeps its text
  }
  // One message for each of the three wrong tries, by its id; the recorder shows no box, so
  // click() returns without anyone answering.
  EXPECT_EQ(feedback.messages, std::vector<int>(3, 61447));
  EXPECT_TRUE(feedback.texts.empty());  // nothing typed is ever said anywhere
  SaveDialogPicture(dialog, "vaultdesk-password");
  // The same dialog takes the right password after three refusals, so earlier failures leave
  // nothing behind that blocks it.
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
  // The language is chosen before the dialog is built, and each case gets a new dialog, so no text
  // from the case before can remain.
  for (const Case& c : cases) {
    ASSERT_EQ(polyglotte::SetResourceMan(0, c.file), 1) << c.file;
    CPasswordDlg dialog(nullptr);
    dialog.SetPromptFileName("Door lock");
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.PromptText(), QString::fromUtf8(c.prompt));
  }
  // The chosen language outlives the dialogs; without this the next tests would start with the
  // English file still loaded.
  ASSERT_EQ(polyglotte::SetResourceMan(0, ""), 1);
}

// In either language the prompt and About carry their templates' own words (the prompt's title
// "Tip", its label "Password:", OK and Cancel, About's OK), and the wrong-password box is wide
// enough for its title bar: the title beside the window's icon and three buttons, each about as
// wide as the bar is high, so that a short message ("密码错误!") does not leave the title only dots.
TEST(PasswordDlgTest, TemplateWordsAndAWholeWrongPasswordTitleInEitherLanguage) {
  auto block = offline::MakePasswordBlock("123456");
  ASSERT_TRUE(block);
  for (const auto& [file, language] : {std::pair{std::string(), "zh"}, std::pair{ShippedLanguageFile(), "en"}}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(polyglotte::SetResourceMan(0, file), 1) << file;
    // With no feedback object a wrong password brings up a real message box, which the timer below
    // reads and closes.
    CPasswordDlg dialog(nullptr);
    dialog.SetPromptFileName("Door lock");
    dialog.UnpackPasswordDigits((*block)[0], (*block)[1], (*block)[2], (*block)[3]);
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.windowTitle(), QString("Tip"));
    EXPECT_EQ(dialog.findChild<QLabel*>("passwordLabel")->text(), QString("Password:"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("okButton")->text(), QString("OK"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("cancelButton")->text(), QString("Cancel"));
    CAboutDlg about;
    EXPECT_EQ(about.findChild<QPushButton*>("okButton")->text(), QString("OK"));

    dialog.show();
    dialog.findChild<QLineEdit*>("passwordEdit")->setText("654321");
    QString title, text;
    int width = 0, needed = 0;
    QPixmap picture;
    // Set before the click because the box runs its own event loop inside click(): the timer fires
    // there, while the box is up. If no box is found, title and text stay empty and the checks
    // below fail.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      width = box->width();
      QFont bold = box->font();
      bold.setBold(true);
      // One bar height less than the six ShowPlainMessage reserves. With a 30 pixel title and a 20
      // pixel bar, 130 is needed here and the box's spacer row is 150 wide.
      needed = QFontMetrics(bold).horizontalAdvance(title) + 5 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
      picture = box->grab();
      // Ends the box's event loop; without it click() would not return and the test would hang.
      box->accept();
    });
    dialog.findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(text, QString::fromStdString(polyglotte::ResString(0, 61447)));
    EXPECT_EQ(title, QString("Tip"));
    EXPECT_GE(width, needed);
    dialog.adjustSize();
    fb::testing::SaveWindowsShot({{dialog.windowTitle(), dialog.grab()}, {title, picture}},
                                 std::string("vaultdesk-wrong-password-") + language);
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
  // A QLabel left at its default AutoText would take this name for rich text and hide the tags.
  // The text alone cannot show that, since text() returns the string as it was set, so the format
  // is checked as well.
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
  } cases[] = {{"", "脱机工程文件管理", "vaultdesk-about-zh"},
               {ShippedLanguageFile(), "Offline project manager", "vaultdesk-about-en"}};
  for (const Case& c : cases) {
    ASSERT_EQ(polyglotte::SetResourceMan(0, c.file), 1) << c.file;
    CAboutDlg about;
    // The leading space belongs to the title; a trimmed title fails here.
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
