#pragma once
// The explorer's list: large icons, labels that may be edited but whose edits are always refused
// (the old name stays), and files dropped from outside passed on while the view accepts them.

#include <QDragEnterEvent>
#include <QListWidget>
#include <QStringList>

namespace fb::vault {

class CFileListCtrl : public QListWidget {
  Q_OBJECT

 public:
  explicit CFileListCtrl(QWidget* parent = nullptr);

  // Only the file level takes dropped files.
  void SetDropAccepted(bool on) { dropAccepted_ = on; }
  bool DropAccepted() const { return dropAccepted_; }
  bool Editing() const { return state() == QAbstractItemView::EditingState; }
  // Rows selected, in row order.
  std::vector<int> SelectedRows() const;

 signals:
  void FilesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { AcceptFiles(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { AcceptFiles(event); }
  void dropEvent(QDropEvent* event) override;

 private:
  void AcceptFiles(QDragMoveEvent* event);
  bool dropAccepted_ = false;
};

}  // namespace fb::vault
