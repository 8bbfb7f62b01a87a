#include "fusebay/controls/ui/file_dialogs.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"

namespace fb {
namespace {

// Qt sizes these columns for short English texts, and the dialog brings back the widths of its
// last use; neither fits "22.5 KiB", a long type name or a date in the program's language. The
// dialog then widens, as far as the screen allows, so that every column shows.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>("treeView");
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!view || !model) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [&dialog, view] {
    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column) view->resizeColumnToContents(column);
    const int missing = header->length() - view->viewport()->width();
    if (missing <= 0) return;
    int width = dialog.width() + missing;
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    dialog.resize(std::max(width, dialog.width()), dialog.height());
  });
}

// The file chosen where the dialog's own choice would not be it (a GBK name, a name with quotes).
constexpr const char* kChosen = "wholeChoice";

// Qt's file list writes sizes and dates in the system's language; here they follow the program's
// (QLocale's default, which a Language switch sets), as the types' names do.
class ProgramLanguageColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    return files->isDir(source) ? QIdentityProxyModel::data(index, role) : QLocale().formattedDataSize(files->size(source));
  }
};

// Qt's dialog reads a name box holding '"' as a list of quoted names ("a" "b") and would take
// the quoted part alone: a dialog that takes one file takes the box's text whole, so the file gets
// the name shown. A name longer than the folder's file system takes is said as such.
class OneFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const QString typed = edit ? edit->text() : QString();
    if (fileMode() == ExistingFiles || typed.isEmpty()) return QFileDialog::accept();
    if (!typed.contains(u'"')) {
      if (acceptMode() == AcceptSave && !selectedFiles().isEmpty() && TooLong(selectedFiles().front())) return;
      return QFileDialog::accept();
    }
    QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
    if (QFileInfo(path).isDir()) {
      setDirectory(path);
      edit->clear();
      return;
    }
    if (acceptMode() == AcceptSave) {
      // The suffix rule of Qt's own dialog: a name without one gets the default.
      if (!defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty()) path += u'.' + defaultSuffix();
      if (TooLong(path)) return;
      if (QFileInfo::exists(path) && !testOption(DontConfirmOverwrite) &&
          QMessageBox::warning(this, windowTitle(), QString::fromStdString(Txt(T_ReplaceFile, {QFileInfo(path).fileName().toStdString()})),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    } else if (!QFileInfo(path).isFile()) {
      QMessageBox::warning(this, windowTitle(), QString::fromStdString(Msg(S_FileNotExist) + " " + QFileInfo(path).fileName().toStdString()));
      return;
    }
    setProperty(kChosen, path);
    done(Accepted);  // not QFileDialog::accept(): it would split the name again
  }

 private:
  bool TooLong(const QString& path) {
    const std::filesystem::path file = path.toStdString();
    if (NameFits(file)) return false;
    const std::string name = file.filename().string();
    QMessageBox::warning(this, windowTitle(),
                         QString::fromStdString(Txt(T_NameTooLong, {ShortenedForBox(name), std::to_string(name.size()),
                                                                    std::to_string(NameLimitOf(file.parent_path()))})));
    return true;
  }

  // A name too long for the file system is one word too wide for any box: its middle gives way,
  // its start and its end stay, and the line says how long it is. A message box is at most half
  // the screen wide (500 pixels on a large one), its icon beside the text.
  std::string ShortenedForBox(const std::string& name) const {
    int box = 500;
    if (const QScreen* shown = screen()) box = std::min(box, shown->availableGeometry().width() / 2);
    return fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideMiddle, box * 3 / 4).toStdString();
  }
};

// The patterns of a name filter "description (*.hex *.ihx)".
QList<QRegularExpression> FilterPatterns(const QString& filter) {
  QString patterns = filter;
  const qsizetype open = filter.lastIndexOf(u'('), close = filter.lastIndexOf(u')');
  if (open >= 0 && close > open) patterns = filter.mid(open + 1, close - open - 1);
  QList<QRegularExpression> out;
  for (const QString& p : patterns.split(u' ', Qt::SkipEmptyParts))
    out << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p), QRegularExpression::CaseInsensitiveOption);
  return out;
}

// Below the dialog's own lists: the files of its folder named in GBK that its filter takes. One
// activated (double click, Enter) closes the dialog with it.
void AddGbkNamedFiles(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid) return;
  auto* label = new QLabel(QString::fromStdString(Txt(T_GbkNamedFiles)), &dialog);
  label->setObjectName("lblGbkNames");
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lstGbkNames");
  list->setMaximumHeight(list->fontMetrics().height() * 5);
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0, 1, -1);
  grid->addWidget(list, row + 1, 0, 1, -1);
  auto refresh = [&dialog, label, list] {
    list->clear();
    const QList<QRegularExpression> patterns = FilterPatterns(dialog.selectedNameFilter());
    const std::filesystem::path folder = dialog.directory().absolutePath().toStdString();
    for (const std::string& name : GbkNamedFiles(folder)) {
      const QString shown = QString::fromStdString(name);
      if (patterns.isEmpty() || std::any_of(patterns.begin(), patterns.end(),
                                            [&](const QRegularExpression& p) { return p.match(shown).hasMatch(); }))
        list->addItem(shown);
    }
    label->setVisible(list->count() > 0);
    list->setVisible(list->count() > 0);
  };
  // Each folder the dialog shows and each type chosen, whoever chose it.
  if (auto* model = dialog.findChild<QFileSystemModel*>())
    QObject::connect(model, &QFileSystemModel::rootPathChanged, list, refresh);
  if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
    QObject::connect(types, &QComboBox::currentIndexChanged, list, refresh);
  QObject::connect(list, &QListWidget::itemActivated, &dialog, [&dialog](QListWidgetItem* item) {
    dialog.setProperty(kChosen, dialog.directory().absoluteFilePath(item->text()));
    static_cast<QDialog&>(dialog).done(QDialog::Accepted);  // not accept(): it looks for the file by its UTF-8 name
  });
  refresh();
}

}  // namespace

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogSetup& setup) {
  std::unique_ptr<QFileDialog> dialog = std::make_unique<OneFileDialog>(parent);
  dialog->setObjectName(setup.objectName);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setProxyModel(new ProgramLanguageColumns(dialog.get()));
  dialog->setAcceptMode(setup.mode);
  dialog->setFileMode(setup.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!setup.title.isEmpty()) dialog->setWindowTitle(setup.title);
  if (!setup.filters.isEmpty()) dialog->setNameFilters(setup.filters);
  if (!setup.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(setup.defaultSuffix);
  if (!setup.folder.isEmpty()) dialog->setDirectory(setup.folder);
  if (!setup.name.isEmpty()) dialog->selectFile(setup.name);
  FitDetailColumns(*dialog);
  if (setup.gbkNames && setup.mode == QFileDialog::AcceptOpen) AddGbkNamedFiles(*dialog);
  return dialog;
}

std::optional<QString> ChooseFile(QFileDialog& dialog) {
  dialog.setProperty(kChosen, QVariant());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (const QVariant chosen = dialog.property(kChosen); chosen.isValid()) return chosen.toString();
  if (dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup) {
  return ChooseFile(*NewFileDialog(parent, setup));
}

}  // namespace fb
