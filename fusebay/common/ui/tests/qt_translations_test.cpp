#include "fusebay/common/ui/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace fb {
namespace {

QString CancelCaption() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslations, StandardButtonsFollowTheActiveLanguage) {
  ASSERT_TRUE(UseQtTranslationsFor(67));
  EXPECT_EQ(CancelCaption(), QString::fromUtf8("取消"));
  ASSERT_TRUE(UseQtTranslationsFor(69));
  EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
  // Switching back and forth never stacks translators.
  ASSERT_TRUE(UseQtTranslationsFor(67));
  ASSERT_TRUE(UseQtTranslationsFor(67));
  EXPECT_EQ(CancelCaption(), QString::fromUtf8("取消"));
  ASSERT_TRUE(UseQtTranslationsFor(0));
  EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace fb
