#include "fusebay/controls/ui/file_dialogs.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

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

constexpr const char* kGbkChoice = "gbkChoice";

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
    dialog.setProperty(kGbkChoice, dialog.directory().absoluteFilePath(item->text()));
    static_cast<QDialog&>(dialog).done(QDialog::Accepted);  // not accept(): it looks for the file by its UTF-8 name
  });
  refresh();
}

}  // namespace

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogSetup& setup) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setObjectName(setup.objectName);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(setup.mode);
  dialog->setFileMode(setup.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!setup.title.isEmpty()) dialog->setWindowTitle(setup.title);
  if (!setup.filters.isEmpty()) dialog->setNameFilters(setup.filters);
  if (!setup.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(setup.defaultSuffix);
  if (!setup.folder.isEmpty()) dialog->setDirectory(setup.folder);
  FitDetailColumns(*dialog);
  if (setup.gbkNames && setup.mode == QFileDialog::AcceptOpen) AddGbkNamedFiles(*dialog);
  return dialog;
}

std::optional<QString> ChooseFile(QFileDialog& dialog) {
  dialog.setProperty(kGbkChoice, QVariant());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (const QVariant gbk = dialog.property(kGbkChoice); gbk.isValid()) return gbk.toString();
  if (dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup) {
  return ChooseFile(*NewFileDialog(parent, setup));
}

}  // namespace fb
