// The program's file dialog: the sizes and dates of its list in the program's language, and the
// names users type: a dot and a version, a suffix in another case, no suffix with each type
// chosen, quotes, names written in GBK, a name too long for the files saved beside it.

#include "fusebay/controls/ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"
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

// What a dialog chose for a name typed into it, and the questions it asked on the way.
struct Typed {
  std::optional<QString> chosen;
  QStringList asked;
};

// Types name into the dialog of setup with the type of index filter chosen and presses its button;
// a question gets answer. A dialog left open (the file kept) is cancelled.
Typed TypeInto(QFileDialog& dialog, const QString& name, int filter, QMessageBox::StandardButton answer) {
  dialog.selectNameFilter(dialog.nameFilters().value(filter));
  Typed seen;
  enum { Waiting, Pressing, Pressed } state = Waiting;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.asked << box->text();
      (box->button(answer) ? box->button(answer) : box->buttons().front())->click();
    } else if (modal == &dialog && state == Waiting) {
      state = Pressing;
      dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);
      // Out of the timer's own call: a question the dialog asks is answered by the next one.
      QTimer::singleShot(0, &dialog, [&] {
        static_cast<QDialog&>(dialog).accept();
        state = Pressed;
      });
    } else if (modal == &dialog && state == Pressed) {
      dialog.reject();  // still open: the file was kept
    }
  });
  timer.start(0);
  seen.chosen = ChooseFile(dialog);
  return seen;
}

QString Asked(const std::string& name) { return QString::fromStdString(Txt(T_ReplaceFile, {name})); }

// Save: a name whose suffix is none of the types gets the type chosen, in the case users' files
// carry it; the file a case-blind system takes the name for (another case, a GBK name) is the one
// asked about and chosen. Open finds a file by those names too; a new serial-number file may hold
// quotes; a name that leaves the files saved beside it too long is refused where typed.
TEST(FileDialogs, NamesUsersTypeGetTheTypeChosenAndMeetTheFileTheyName) {
  const std::filesystem::path folder = testing::FreshTestFolder("typed-names");
  std::ofstream(folder / "fw.HEX") << "upper";
  std::ofstream(folder / "\xB9\xCC\xBC\xFE.hex") << "gbk";  // "固件.hex" as a Chinese Windows system names it
  FileDialogSetup setup;
  setup.folder = QString::fromStdString(folder.string());
  setup.filters = {"Intel Hex File (*.hex)", "Bin File (*.bin)", "All Files (*.*)"};
  setup.defaultSuffix = "hex";
  constexpr auto Yes = QMessageBox::Yes, No = QMessageBox::No;
  struct Case {
    QFileDialog::AcceptMode mode;
    const char* typed;
    int filter;
    QMessageBox::StandardButton answer;
    const char* chosen;  // null: nothing chosen
    const char* askedAbout;
  } cases[] = {
      {QFileDialog::AcceptSave, "fw 1.5", 0, Yes, "fw 1.5.hex", nullptr},
      {QFileDialog::AcceptSave, "fwb", 1, Yes, "fwb.bin", nullptr},
      {QFileDialog::AcceptSave, "fw 1.5 release", 1, Yes, "fw 1.5 release.bin", nullptr},
      {QFileDialog::AcceptSave, "notes.txt", 2, Yes, "notes.txt.hex", nullptr},
      {QFileDialog::AcceptSave, "x.BIN", 0, Yes, "x.BIN", nullptr},
      {QFileDialog::AcceptSave, "q \"1\" 2", 1, Yes, "q \"1\" 2.bin", nullptr},
      {QFileDialog::AcceptSave, "fw", 0, Yes, "fw.HEX", "fw.HEX"},
      {QFileDialog::AcceptSave, "fw.hex", 0, No, nullptr, "fw.HEX"},
      {QFileDialog::AcceptSave, "固件", 0, Yes, "固件.hex", "固件.hex"},
      {QFileDialog::AcceptOpen, "固件.hex", 0, Yes, "固件.hex", nullptr},
      {QFileDialog::AcceptOpen, "固件", 0, Yes, "固件.hex", nullptr},
      {QFileDialog::AcceptOpen, "FW.hex", 0, Yes, "fw.HEX", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    setup.mode = c.mode;
    setup.gbkNames = c.mode == QFileDialog::AcceptOpen;
    auto dialog = NewFileDialog(nullptr, setup);
    const Typed seen = TypeInto(*dialog, QString::fromUtf8(c.typed), c.filter, c.answer);
    EXPECT_EQ(seen.chosen.value_or("-").toStdString(), c.chosen ? (folder / c.chosen).string() : "-");
    EXPECT_EQ(seen.asked.join('|').toStdString(), c.askedAbout ? Asked(c.askedAbout).toStdString() : "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "固件.hex")) << "the GBK-named file is the one chosen, by its UTF-8 name";
  EXPECT_EQ(OnDiskPath(folder / "固件.hex"), folder / "\xB9\xCC\xBC\xFE.hex");

  // A new serial-number file, as that dialog makes it: any file, one that is not there too.
  setup.filters = {"二进制文件(*.bin)"};
  setup.defaultSuffix = "bin";
  setup.mode = QFileDialog::AcceptOpen;
  auto numbers = NewFileDialog(nullptr, setup);
  numbers->setFileMode(QFileDialog::AnyFile);
  const Typed fresh = TypeInto(*numbers, "sn \"line 2\"", 0, Yes);
  EXPECT_EQ(fresh.chosen, QString::fromStdString((folder / "sn \"line 2\".bin").string()));
  EXPECT_TRUE(fresh.asked.isEmpty()) << fresh.asked.join('|').toStdString();

  // Room for the names saved beside the chosen one: four bytes more here.
  setup.mode = QFileDialog::AcceptSave;
  setup.nameReserve = 4;
  const std::size_t limit = NameLimitOf(folder);
  for (const std::size_t size : {limit - 4, limit - 3}) {
    SCOPED_TRACE(size);
    const std::string name(size - 4, 'p');
    auto dialog = NewFileDialog(nullptr, setup);
    const Typed seen = TypeInto(*dialog, QString::fromStdString(name + ".bin"), 0, Yes);
    const bool fits = size == limit - 4;
    EXPECT_EQ(seen.chosen.has_value(), fits);
    EXPECT_EQ(seen.asked, fits ? QStringList{}
                               : QStringList{QString::fromStdString(Txt(T_NameTooLong, {NameForBox(name + ".bin"), std::to_string(size),
                                                                                        std::to_string(limit - 4)}))});
  }
}

}  // namespace
}  // namespace fb
