// The program's file dialog: the sizes and dates of its list in the program's language.

#include "fusebay/controls/ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <string>

#include "base/testing/test_folder.h"
#include "fusebay/common/ui/qt_translations.h"

namespace fb {
namespace {

// After a Language switch the list writes sizes and dates as the chosen language does, not as the
// system's locale (the tests' own is C, which writes dates as neither).
TEST(FileDialogs, SizesAndDatesFollowTheProgramsLanguage) {
  const std::filesystem::path folder = testing::FreshTestFolder("dialog");
  std::ofstream(folder / "firmware.hex") << std::string(23040, ':');
  const QString file = QString::fromStdString((folder / "firmware.hex").string());
  for (const bool chinese : {true, false}) {
    SCOPED_TRACE(chinese);
    UseQtTranslations(chinese);
    const QLocale language = chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates);
    FileDialogSetup setup;
    setup.objectName = "TestDialog";
    setup.folder = QString::fromStdString(folder.string());
    auto dialog = NewFileDialog(nullptr, setup);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000));
    const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
    EXPECT_EQ(row.data().toString(), "firmware.hex");
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), language.formattedDataSize(23040));
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), language.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
  }
  UseQtTranslations(false);
}

}  // namespace
}  // namespace fb
