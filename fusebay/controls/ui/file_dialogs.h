#pragma once
// The program's file dialogs, made in one place: Qt's own dialog (the same on every desktop, and
// one that tests can answer), whose size, type and date columns are fitted to what the folder
// shows each time a folder's listing arrives, so that no "22....KiB" is left cut.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>

namespace fb {

struct FileDialogSetup {
  const char* objectName = "";  // the form's name for the dialog
  QString title;                // empty: the platform's own
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;  // open: the file must exist
  QStringList filters;          // "description (patterns)", the first selected
  // The type a name gets whose suffix is none of the filters' types, where the type chosen names
  // none ("All files").
  QString defaultSuffix;
  QString folder;               // where it starts; empty: the working folder
  QString name;                 // the name it proposes; empty: none
  // Also lists the files of the folder whose names are written in GBK (copied from a Chinese
  // Windows system), which Qt's dialog cannot list, by their UTF-8 names; one chosen there is the
  // dialog's choice (open it through OnDiskPath).
  bool gbkNames = false;
  // Types a name keeps though no filter offers them (the program's other data files, which the
  // caller then refuses with its own word) rather than taking the type chosen.
  QStringList otherTypes;
  // Bytes the longest name of the files saved beside the chosen one has over its name: a name
  // that leaves one of them too long is refused where it is typed.
  std::size_t nameReserve = 0;
};

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogSetup& setup);

// Runs the dialog; the chosen file, or nothing when the user cancelled. The name box's text is
// one name, whatever quotes it holds.
std::optional<QString> ChooseFile(QFileDialog& dialog);
std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup);

// A name too long for the file system as a box shows it: one word too wide for any box, so its
// middle gives way to "…" and its start and its end (the type) stay; a name of 40 columns or
// fewer (a Chinese character takes two) is shown whole.
std::string NameForBox(const std::string& name);

}  // namespace fb
