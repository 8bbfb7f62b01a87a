#include "fusebay/controls/ui/file_dialogs.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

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
  return dialog;
}

std::optional<QString> ChooseFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup) {
  return ChooseFile(*NewFileDialog(parent, setup));
}

}  // namespace fb
