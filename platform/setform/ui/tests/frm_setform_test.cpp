/*
 * Runs the real dialog through the layer and works its controls as a user would. Showing blocks
 * until the form closes, so a test first queues its actions with OnShow, then calls
 * Cfg_ShowCFGForm, and checks the layer's image afterwards. The queued actions must end the dialog
 * themselves, or the call would not return.
 */
#include "platform/setform/ui/frm_setform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "base/testing/test_folder.h"
#include "platform/setform/ui/setform_view.h"

namespace fb::setform {
namespace {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::FreshTestFolder("cfg");
    // Byte 0 is 3F: its lowest two bits give Osc the value 3, which has no name in the file, and
    // its upper half gives Trim 3. With no order line, Serial's bytes 11 22 33 44 read as the
    // number 44332211.
    std::ofstream(folder / "chip.cfg") << "fbcfg 1\ntitle Chip\nimage 6\ndefault 0 3F 00 11 22 33 44\n"
                                          "item 0 2 111 Config\nfield 0 2 Osc\nchoice 0 LP\nchoice 1 XT\n"
                                          "field 4 4 Trim\n"
                                          "item 2 4 1 Serial\n";
    ASSERT_TRUE(setform.Cfg_CreateCFGForm(folder / "chip.cfg", folder, kLanguageEnglish, nullptr, nullptr));
  }
  // Runs act on the form as soon as it is shown.
  void OnShow(std::function<void(TfrmSetform&)> act) {
    // A zero timer fires once an event loop runs, which is the dialog's own loop inside exec, so
    // the form exists by then.
    QTimer::singleShot(0, [this, act] {
      ASSERT_NE(view.Current(), nullptr);
      act(*view.Current());
    });
  }
  template <typename T>
  static T* Find(QWidget& w, const char* name) {
    // Searches the whole widget tree by object name, so the names given in the form's code must
    // not change without these tests.
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  std::filesystem::path folder;
  SetformView view;
  CSetform setform{&view};
};

TEST_F(FormTest, EditsByFieldsAndOkHandsBackTheImage) {
  OnShow([](TfrmSetform& f) {
    auto* osc = Find<QComboBox>(f, "cmbField0_0");
    EXPECT_EQ(osc->count(), 3) << "the image's value 3 is not named: it is shown as its number";
    EXPECT_EQ(osc->currentText(), "0x3");
    osc->setCurrentIndex(1);
    auto* trim = Find<QLineEdit>(f, "edField0_1");
    EXPECT_EQ(trim->text(), "3");
    trim->setText("A");
    // Setting a text from code does not signal that editing is finished, so the signal is sent by
    // hand.
    emit trim->editingFinished();
    auto* serial = Find<QLineEdit>(f, "edItem1");
    EXPECT_EQ(serial->text(), "44332211");
    // No signal is sent for this text: OK has to pick up what is still being typed. It has nine
    // digits where four bytes allow eight.
    serial->setText("1FFFFFFFF");  // does not fit in 4 bytes: not taken, and said
    Find<QPushButton>(f, "BtnOK")->click();
    EXPECT_TRUE(f.isVisible()) << "OK keeps the form open over a refused value";
    EXPECT_EQ(serial->text(), "1FFFFFFFF") << "the refused text stays to be mended";
    EXPECT_EQ(Find<QLabel>(f, "lblStatus")->text(),
              "Serial: not taken. Type a hexadecimal number of at most 8 digits.");
    serial->setText("44 33 22 11");
    Find<QPushButton>(f, "BtnOK")->click();
  });
  ASSERT_TRUE(setform.Cfg_ShowCFGForm(true, true));
  // Osc 1 turns 3F into 3D, and Trim A turns that into AD. Serial was typed back as the same
  // number, so its bytes are unchanged.
  EXPECT_EQ(setform.Image(), (std::vector<std::uint8_t>{0xAD, 0, 0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(setform.ConfigString(), "Config(0-2)<111>:Osc=XT;Trim=0xA;||Serial(2-4)<1>:0x44332211;||");
}

TEST_F(FormTest, RawFormShowsBytesAndCancelKeepsTheImage) {
  OnShow([](TfrmSetform& f) {
    // Config has fields, one of them with named choices, but a form shown by bytes gives it a
    // single line edit.
    EXPECT_EQ(f.findChild<QComboBox*>(), nullptr);
    auto* config = Find<QLineEdit>(f, "edItem0");
    // The two bytes 3F 00 are shown as one number, high byte first.
    EXPECT_EQ(config->text(), "003F");
    config->setText("0001");
    emit config->editingFinished();
    EXPECT_EQ(f.Image()[0], 1);
    f.BtnDefaultsClick();
    EXPECT_EQ(config->text(), "003F");
    // Left unfinished on purpose: neither this text nor the edits before it may reach the layer
    // after Cancel.
    config->setText("0002");
    Find<QPushButton>(f, "BtnCancel")->click();
  });
  EXPECT_FALSE(setform.Cfg_ShowCFGForm(true, false));
  EXPECT_EQ(setform.Image()[0], 0x3F);
}

TEST_F(FormTest, ReadOnlyFormOnlyCloses) {
  OnShow([](TfrmSetform& f) {
    // The form is on screen at this point, so the button is invisible because it was hidden
    // itself, not because its window is.
    EXPECT_FALSE(Find<QPushButton>(f, "BtnOK")->isVisible());
    EXPECT_FALSE(Find<QComboBox>(f, "cmbField0_0")->isEnabled());
    EXPECT_EQ(Find<QPushButton>(f, "BtnCancel")->text(), "Close");
    f.reject();
  });
  EXPECT_FALSE(setform.Cfg_ShowCFGForm(false, true));
}

// A nested hand-back while the form is shown: the controls follow the new image.
TEST_F(FormTest, HostImageReplacesTheShownOne) {
  OnShow([this](TfrmSetform& f) {
    const std::uint8_t image[6] = {0x01, 0, 0, 0, 0, 0x7F};
    EXPECT_TRUE(setform.Cfg_SetBuffValue(6, image));
    // The new first byte is 01, so Osc is 1, named XT. The last byte, 7F, is the highest of
    // Serial's four and leads its text.
    EXPECT_EQ(Find<QComboBox>(f, "cmbField0_0")->currentText(), "XT");
    EXPECT_EQ(Find<QLineEdit>(f, "edItem1")->text(), "7F000000");
    // Accepts directly, without BtnOKClick: the image was already replaced, and no typed text is
    // waiting.
    f.accept();
  });
  ASSERT_TRUE(setform.Cfg_ShowCFGForm(true, true));
  EXPECT_EQ(setform.Image()[5], 0x7F);
}

// An item whose code keeps its value out of sight (a key, a secret) shows it only while typed.
TEST_F(FormTest, ASecretItemShowsOnlyWhileItIsTyped) {
  // The two items differ in their code, 1 against 239, and it is the second whose value is hidden.
  // Creating this form replaces the one from SetUp.
  std::ofstream(folder / "secret.cfg") << "fbcfg 1\nimage 10\nitem 0 2 1 Plain\nitem 2 8 239 Secret\n";
  ASSERT_TRUE(setform.Cfg_CreateCFGForm(folder / "secret.cfg", folder, kLanguageEnglish, nullptr, nullptr));
  OnShow([](TfrmSetform& f) {
    EXPECT_EQ(Find<QLineEdit>(f, "edItem0")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Find<QLineEdit>(f, "edItem1")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    f.reject();
  });
  EXPECT_FALSE(setform.Cfg_ShowCFGForm(true, true));
}

// Strings of bytes go in as typed, with or without blanks; a text the form cannot take stays in
// its field, is said in the status line (in the form's language) and keeps OK from closing.
TEST_F(FormTest, ByteStringsTakeWhatIsTypedAndRefusalsAreSaid) {
  // Registers starts at 8 and is 0x18, or 24, bytes long, so it ends with the 32-byte image. It
  // has no bytes line, yet it is handled as a string of bytes.
  std::ofstream(folder / "auth.cfg") << "fbcfg 1\nimage 32\nitem 0 8 8 Secret\nbytes\nitem 8 0x18 11 Registers\n";
  for (int language : {kLanguageEnglish, kLanguageChinese}) {
    // A new form starts from its defaults, so the second language does not see the values typed in
    // the first.
    ASSERT_TRUE(setform.Cfg_CreateCFGForm(folder / "auth.cfg", folder, language, nullptr, nullptr));
    OnShow([language](TfrmSetform& f) {
      auto* secret = Find<QLineEdit>(f, "edItem0");
      auto* registers = Find<QLineEdit>(f, "edItem1");
      auto* status = Find<QLabel>(f, "lblStatus");
      secret->setText("0102030405060708");
      emit secret->editingFinished();
      EXPECT_EQ(secret->text(), "01 02 03 04 05 06 07 08");
      registers->setText(QString(47, '3'));  // half a byte short
      emit registers->editingFinished();
      EXPECT_EQ(registers->text(), QString(47, '3'));
      EXPECT_EQ(status->text().toStdString(),
                language == kLanguageEnglish
                    ? "Registers: not taken. Type 24 bytes as 48 hexadecimal digits, with or without blanks between the bytes."
                    : "Registers：未采用。请输入 24 个字节，即 48 位十六进制数字，字节之间可加空格。");
      // The refused text is tried again, refused again, and the form stays open.
      Find<QPushButton>(f, "BtnOK")->click();
      EXPECT_TRUE(f.isVisible());
      registers->setText(QString(48, '3'));
      Find<QPushButton>(f, "BtnOK")->click();
      // The form has been accepted but not yet deleted, as this still runs inside its exec, so the
      // label can be read.
      EXPECT_EQ(status->text(), "") << "nothing refused any more";
    });
    ASSERT_TRUE(setform.Cfg_ShowCFGForm(true, true));
    std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8};
    // The 48 digits 3 make 24 bytes of 0x33, which fill the image after the eight bytes of the
    // secret.
    expected.resize(32, 0x33);
    EXPECT_EQ(setform.Image(), expected);
  }
}

}  // namespace
}  // namespace fb::setform
