/*
 * Checks that UseQtTranslations changes the captions of Qt's standard buttons both ways, and that
 * asking for the same language twice does no harm.
 */
#include "fusebay/common/ui/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace fb {
namespace {

QString CancelCaption() {
  // A new box for each call, so the caption is looked up under the language active now.
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslations, StandardButtonsFollowTheActiveLanguage) {
  ASSERT_TRUE(UseQtTranslations(true));
  EXPECT_EQ(CancelCaption(), QString::fromUtf8("取消"));
  ASSERT_TRUE(UseQtTranslations(false));
  EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
  // Switching back and forth never stacks translators.
  ASSERT_TRUE(UseQtTranslations(true));
  ASSERT_TRUE(UseQtTranslations(true));
  EXPECT_EQ(CancelCaption(), QString::fromUtf8("取消"));
}

}  // namespace
}  // namespace fb
