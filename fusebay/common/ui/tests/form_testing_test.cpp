// The wide-caption check itself: it must find a caption a fixed box cuts, and pass a form whose
// layouts make room.

#include "fusebay/common/ui/testing/form_testing.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace fb::testing {
namespace {

// A fault counts for a control only when it begins with the object name and a blank, so a fault on
// "lblFixedWide" would not pass for one on "lblFixed".
bool Names(const std::vector<std::string>& faults, const std::string& name) {
  for (const std::string& f : faults)
    if (f.rfind(name + " ", 0) == 0) return true;
  return false;
}

TEST(WideCaptions, FixedBoxesAreFoundAndLaidOutOnesPass) {
  QDialog form;
  form.setObjectName("dlgForm");
  // The caption must be set before this runs: adjustSize fits the control to the text it has then,
  // leaving no allowance for a longer one.
  auto make = [&](auto* control, const char* name) {
    control->setObjectName(name);
    control->adjustSize();
    return control;
  };
  // Placed by hand at exactly the width of their Chinese captions.
  QLabel* label = make(new QLabel(QString::fromUtf8("起始地址:"), &form), "lblFixed");
  QPushButton* button = make(new QPushButton(QString::fromUtf8("编 程"), &form), "BtnFixed");
  // The button's width is set again from its text plus 16 pixels, replacing the one adjustSize
  // gave it.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
  QCheckBox* box = make(new QCheckBox(QString::fromUtf8("声音提示"), &form), "ckbFixed");
  button->move(0, 40);
  box->move(0, 80);
  // Out of sight, hidden, or a picture: not captions on show.
  make(new QCheckBox(QString::fromUtf8("隐藏"), &form), "ckbAway")->move(0, 5000);
  make(new QLabel(QString::fromUtf8("隐藏"), &form), "lblHidden")->hide();
  QPixmap picture(8, 8);
  picture.fill(Qt::red);
  make(new QLabel(&form), "lblPicture")->setPixmap(picture);
  // At 300 x 200 the three controls at y 0, 40 and 80 lie inside the form and the one at y 5000
  // far outside it.
  form.resize(300, 200);

  const std::vector<std::string> faults = WideCaptionFaults(form);
  EXPECT_TRUE(Names(faults, "lblFixed"));
  EXPECT_TRUE(Names(faults, "BtnFixed"));
  EXPECT_TRUE(Names(faults, "ckbFixed"));
  // The count catches a fault reported on the far, hidden or picture control, which the three name
  // checks would let through.
  EXPECT_EQ(faults.size(), 3u);
  // The check leaves its widened captions in the form: the label's text now measures at least one
  // and a half times the original.
  EXPECT_GE(label->fontMetrics().horizontalAdvance(label->text()),
            label->fontMetrics().horizontalAdvance(QString::fromUtf8("起始地址:")) * 3 / 2);

  QDialog laidOut;
  laidOut.setObjectName("dlgLaidOut");
  auto* column = new QVBoxLayout(&laidOut);
  auto* group = new QGroupBox(QString::fromUtf8("编程内容"), &laidOut);
  auto* row = new QHBoxLayout(group);
  row->addWidget(new QLabel(QString::fromUtf8("起始地址:"), group));
  row->addWidget(new QCheckBox(QString::fromUtf8("声音提示"), group));
  column->addWidget(group);
  column->addWidget(new QPushButton(QString::fromUtf8("编 程"), &laidOut));
  // The same kinds of caption pass here because nested layouts place them and no width is fixed.
  EXPECT_TRUE(CaptionsFitWhenWide(laidOut));
}

TEST(WideCaptions, CaptionsGrowHalfAgainLineByLineKeepingMnemonics) {
  QLabel sample;
  const QFontMetrics m = sample.fontMetrics();
  for (const char* text : {"确定", "&Open", "Please Waiting...", "编 程"}) {
    const QString before = QString::fromUtf8(text);
    const QString after = WidenedCaption(before, sample);
    EXPECT_TRUE(after.startsWith(before)) << text;
    QString shownBefore = before, shownAfter = after;
    // The mnemonic mark is not drawn as a character, so it is taken out before measuring.
    shownBefore.remove('&');
    shownAfter.remove('&');
    // Twice the new width against three times the old keeps the half-again test in whole numbers:
    // 40 pixels must become at least 60.
    EXPECT_GE(m.horizontalAdvance(shownAfter) * 2, m.horizontalAdvance(shownBefore) * 3) << text;
    EXPECT_EQ(after.count('&'), before.count('&')) << text;
  }
  const QString twoLines = WidenedCaption(QString::fromUtf8("第一行\n二"), sample);
  EXPECT_EQ(twoLines.count('\n'), 1);
  // Filler for the first line has to go before the line break, or the second would no longer start
  // with its own text.
  EXPECT_TRUE(twoLines.section('\n', 1).startsWith(QString::fromUtf8("二")));
}

}  // namespace
}  // namespace fb::testing
