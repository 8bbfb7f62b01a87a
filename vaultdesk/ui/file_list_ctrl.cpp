/*
 * Lays the list out as a fixed icon grid and puts drags through one test on enter, on move and
 * again on the drop: drops must be switched on and the data must name a local file. Paths that
 * pass leave through FilesDropped; the list adds no row for them itself.
 */
#include "vaultdesk/ui/file_list_ctrl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <algorithm>

namespace fb::vault {

namespace {

// The label editor opens, but what is typed never reaches the row (nor the medium).
class RefusingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

// Remote URLs are skipped, so a mixed drop yields just its local paths; an empty result makes the
// callers ignore the event.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

CFileListCtrl::CFileListCtrl(QWidget* parent) : QListWidget(parent) {
  setObjectName("fileList55001");
  setViewMode(QListView::IconMode);
  setIconSize(QSize(32, 32));
  setGridSize(QSize(128, 64));
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setWordWrap(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Clicks and keys open no label editor; that takes an explicit edit call.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new RefusingDelegate(this));
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragEnabled(false);
  setDropIndicatorShown(false);
}

std::vector<int> CFileListCtrl::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  // unique drops only equal neighbours, hence the sort first: 4, 1, 4 becomes 1, 4, 4, then 1, 4.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void CFileListCtrl::AcceptFiles(QDragMoveEvent* event) {
  if (dropAccepted_ && !LocalFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void CFileListCtrl::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (!dropAccepted_ || files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit FilesDropped(files);
}

}  // namespace fb::vault

#include "moc_file_list_ctrl.cpp"
