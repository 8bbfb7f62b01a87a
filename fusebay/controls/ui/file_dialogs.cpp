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
#include <optional>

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

// The patterns of a name filter "description (*.hex *.ihx)".
QStringList FilterPatterns(const QString& filter) {
  QString patterns = filter;
  const qsizetype open = filter.lastIndexOf(u'('), close = filter.lastIndexOf(u')');
  if (open >= 0 && close > open) patterns = filter.mid(open + 1, close - open - 1);
  return patterns.split(u' ', Qt::SkipEmptyParts);
}

// The suffixes a name filter names ("*.hex" gives "hex"; "*" and "*.*" none).
QStringList FilterSuffixes(const QString& filter) {
  static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?\\[\\]]+)$"));
  QStringList out;
  for (const QString& p : FilterPatterns(filter))
    if (const QRegularExpressionMatch m = plain.match(p); m.hasMatch()) out << m.captured(1);
  return out;
}

// The program's answer to the name box, where Qt's dialog gets the names users type wrong:
// - The text is one name, quotes and all (Qt's dialog reads '"' as a list of quoted names and
//   would take the quoted part alone).
// - A name to save whose suffix is none of the dialog's types gets the type chosen, as the user's
//   files carry it (Qt adds one only to a name without a dot: "fw 1.5" would stay without it).
// - The file a case-blind system would take the name for (Windows, where names and archives come
//   from: "fw.HEX" for "fw.hex", a name written in GBK) is the one asked about and replaced, and
//   the one opened, not a second file beside it.
// - A name longer than the folder's file system takes, with the names saved beside it, is said
//   as such where it is typed.
class OneFileDialog final : public QFileDialog {
 public:
  OneFileDialog(QWidget* parent, const FileDialogSetup& setup)
      : QFileDialog(parent), otherTypes_(setup.otherTypes), gbkNames_(setup.gbkNames), reserve_(setup.nameReserve) {}

  void accept() override {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const QString typed = edit ? edit->text() : QString();
    if (fileMode() == ExistingFiles || typed.isEmpty()) return QFileDialog::accept();
    // Wildcards filter the list, as in Qt's dialog.
    const bool wildcards = !typed.contains(u'"') && (typed.contains(u'*') || typed.contains(u'?'));
    if (wildcards) return QFileDialog::accept();
    const QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
    if (QFileInfo(path).isDir()) {
      if (!typed.contains(u'"')) return QFileDialog::accept();
      setDirectory(path);
      edit->clear();
      return;
    }
    if (acceptMode() == AcceptSave) return Choose(ToReplace(WithType(path)));
    if (const std::optional<QString> found = Existing(path)) return Choose(found);
    // A file to be made (a new serial-number file) gets its type as a save does.
    if (fileMode() == AnyFile) return Choose(ToReplace(WithType(path)));
    if (!typed.contains(u'"')) return QFileDialog::accept();  // Qt's own word
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(Msg(S_FileNotExist) + " " + QFileInfo(path).fileName().toStdString()));
  }

 private:
  void Choose(const std::optional<QString>& path) {
    if (!path) return;
    setProperty(kChosen, *path);
    done(Accepted);  // not QFileDialog::accept(): it would split the name again
  }

  // The name with the type chosen, unless its suffix is one of the dialog's types.
  QString WithType(const QString& path) const {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    QStringList types = otherTypes_;
    for (const QString& filter : nameFilters()) types << FilterSuffixes(filter);
    if (dot >= 0 && types.contains(name.mid(dot + 1), Qt::CaseInsensitive)) return path;
    const QStringList chosen = FilterSuffixes(selectedNameFilter());
    const QString type = chosen.isEmpty() ? defaultSuffix() : chosen.front();
    if (type.isEmpty()) return path;
    return (name.endsWith(u'.') ? path.chopped(1) : path) + u'.' + type;
  }

  // The file to write: the one a case-blind system sees by that name, when the user lets it be
  // replaced; nothing when the name cannot be used or the user keeps the file.
  std::optional<QString> ToReplace(const QString& path) {
    if (TooLong(path)) return std::nullopt;
    const std::optional<std::filesystem::path> same = SameNameOnDisk(path.toStdString());
    if (!same) return path;
    if (!testOption(DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(Txt(T_ReplaceFile, {same->filename().string()})),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return std::nullopt;
    return QString::fromStdString(same->string());
  }

  // The file an open finds by the name typed, or by it with the type chosen; one named in GBK only
  // where the caller opens it through OnDiskPath.
  std::optional<QString> Existing(const QString& path) const {
    for (const QString& name : {path, WithType(path)}) {
      const std::optional<std::filesystem::path> same = SameNameOnDisk(name.toStdString());
      std::error_code error;
      if (!same || (!gbkNames_ && !std::filesystem::exists(*same, error))) continue;
      if (std::filesystem::is_regular_file(OnDiskPath(*same), error)) return QString::fromStdString(same->string());
    }
    return std::nullopt;
  }

  bool TooLong(const QString& path) {
    const std::filesystem::path file = path.toStdString();
    const std::string name = file.filename().string();
    const std::size_t limit = NameLimitOf(file.parent_path());
    if (name.size() + reserve_ <= limit) return false;
    const std::size_t room = limit - std::min(limit, reserve_);
    QMessageBox::warning(this, windowTitle(),
                         QString::fromStdString(Txt(T_NameTooLong, {NameForBox(name), std::to_string(name.size()), std::to_string(room)})));
    return true;
  }

  QStringList otherTypes_;
  bool gbkNames_;
  std::size_t reserve_;
};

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
    QList<QRegularExpression> patterns;
    for (const QString& p : FilterPatterns(dialog.selectedNameFilter()))
      patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p), QRegularExpression::CaseInsensitiveOption);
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
  std::unique_ptr<QFileDialog> dialog = std::make_unique<OneFileDialog>(parent, setup);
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

std::string NameForBox(const std::string& name) {
  const QList<uint> chars = QString::fromStdString(name).toUcs4();
  // In columns: a Chinese character takes two.
  auto columns = [](uint c) { return c >= 0x2E80 ? 2 : 1; };
  constexpr int kHead = 20, kTail = 16;
  int all = 0;
  for (uint c : chars) all += columns(c);
  if (all <= kHead + kTail + 4) return name;
  qsizetype head = 0, tail = 0;
  for (int used = 0; used + columns(chars[head]) <= kHead; ++head) used += columns(chars[head]);
  for (int used = 0; used + columns(chars[chars.size() - 1 - tail]) <= kTail; ++tail) used += columns(chars[chars.size() - 1 - tail]);
  const QList<uint> shown = chars.first(head) + QList<uint>{0x2026} + chars.last(tail);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(shown.constData()), shown.size()).toStdString();
}

}  // namespace fb
