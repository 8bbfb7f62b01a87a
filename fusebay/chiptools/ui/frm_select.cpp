/*
 * Shows a modal chip picker whose tree, list and filter are all drawn from one catalogue index.
 * Each showing reloads the index, builds the tree, lists the first maker and then moves on to the
 * caller's current chip if it can be found. A change of type or search text rebuilds the tree and
 * lists the first maker again, while a click in the tree refills the list alone. The list model
 * holds entries of the index and asks it for a name whenever a row is read. The row number and the
 * maker of the listed chips are kept beside the widgets, and OK makes its answer from those two.
 */
#include "fusebay/chiptools/ui/frm_select.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/error_codes.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/link/catalog_reader.h"

namespace fb {

// The chips of the list, and the empty row the list always ends with.
class ChipListModel : public QAbstractTableModel {
 public:
  // The index is held by reference and asked for names on every read, so it must stay in place
  // while rows are shown. The rows are entries of that index, so a newly loaded index needs a
  // newly filled list.
  ChipListModel(const CChipIndex& index, QObject* parent) : QAbstractTableModel(parent), index_(index) {}

  // The reset drops the view's selection without a currentRowChanged signal. The dialog's
  // selectedRow_ therefore keeps its old number until the caller sets it.
  void SetChips(CChipIndex::ChipList chips) {
    beginResetModel();
    chips_ = std::move(chips);
    endResetModel();
  }
  // A row outside the chips gives an empty string, and the dialog's handlers take that as "no chip
  // here". This covers the closing empty row as well as a stale row number.
  std::string Text(int row) const {
    return row >= 0 && row < static_cast<int>(chips_.size()) ? index_.Name(chips_[static_cast<std::size_t>(row)])
                                                             : std::string();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // Three chips give four rows, 0 to 2 with names and row 3 empty. A list without chips still
    // has one row.
    return parent.isValid() ? 0 : static_cast<int>(chips_.size()) + 1;
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& at, int role) const override {
    if (role != Qt::DisplayRole || !at.isValid()) return {};
    return QString::fromStdString(Text(at.row()));
  }
  Qt::ItemFlags flags(const QModelIndex& at) const override {
    // The empty row cannot be selected.
    if (!at.isValid() || at.row() >= static_cast<int>(chips_.size())) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }

 private:
  const CChipIndex& index_;
  CChipIndex::ChipList chips_;
};

namespace {

// Used both for the fixed height of the rows and for the scroll reckoning in ShowCurrentChip,
// which would go wrong if the two differed.
constexpr int kRowHeight = 20;

// The filter mask travels with the button in its "Tag" property. FormShow compares it to find the
// button to check, and rbTypeClick reads it back as the new filter.
QRadioButton* TypeButton(QWidget* parent, const char* name, const char* caption, int mask) {
  auto* b = new QRadioButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setProperty("Tag", mask);
  return b;
}

// The picture of the download-line model: a ten-pin plug on its cable.
QPixmap DownloadLinePicture() {
  QPixmap pixmap(120, 60);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::darkGray, 2));
  p.drawRect(8, 14, 44, 30);
  // Five columns of two pins, with left edges at x = 13, 21, 29, 37 and 45. The last pin ends at
  // 49, inside the plug's right edge at 52.
  for (int i = 0; i < 5; ++i) {
    p.fillRect(13 + 8 * i, 20, 4, 4, Qt::black);
    p.fillRect(13 + 8 * i, 34, 4, 4, Qt::black);
  }
  p.drawLine(52, 29, 112, 29);
  return pixmap;
}

}  // namespace

// Only a reference to folders is kept, and it is read again at every showing, so the caller's
// object must outlive the dialog.
TfrmSelect::TfrmSelect(const FoldersGroup& folders, QWidget* parent) : QDialog(parent), folders_(folders) {
  setObjectName("frmSelect");
  setWindowTitle(QString::fromUtf8("选择器件"));
  SetUpWidgets();
  FormCreate();
}

void TfrmSelect::SetUpWidgets() {
  ui_.groupBox1 = new QGroupBox(this);
  ui_.groupBox1->setObjectName("groupBox1");
  ui_.lbl1 = NamedLabel(ui_.groupBox1, "lbl1", "器件名称:");
  ui_.edtFind = new QLineEdit(ui_.groupBox1);
  ui_.edtFind->setObjectName("edtFind");
  auto* findRow = new QHBoxLayout(ui_.groupBox1);
  findRow->addWidget(ui_.lbl1);
  findRow->addWidget(ui_.edtFind, 1);

  ui_.lbl2 = NamedLabel(this, "lbl2", "厂商:");
  ui_.TreeView = new QTreeWidget(this);
  ui_.TreeView->setObjectName("TreeView");
  ui_.TreeView->setHeaderHidden(true);
  ui_.TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui_.TreeView->setSelectionMode(QAbstractItemView::SingleSelection);

  ui_.lbl3 = NamedLabel(this, "lbl3", "器件:");
  ui_.lstDevice = new QTableView(this);
  ui_.lstDevice->setObjectName("lstDevice");
  // The view owns the model as its parent; model_ is only a second pointer to it and must not be
  // deleted.
  model_ = new ChipListModel(index_, ui_.lstDevice);
  ui_.lstDevice->setModel(model_);
  ui_.lstDevice->horizontalHeader()->hide();
  ui_.lstDevice->verticalHeader()->hide();
  ui_.lstDevice->horizontalHeader()->setStretchLastSection(true);
  ui_.lstDevice->verticalHeader()->setDefaultSectionSize(kRowHeight);
  ui_.lstDevice->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ui_.lstDevice->setSelectionBehavior(QAbstractItemView::SelectRows);
  ui_.lstDevice->setSelectionMode(QAbstractItemView::SingleSelection);
  // Scrolling by item makes the scroll bar's value a count of rows. ShowCurrentChip relies on this
  // when it sets the bar to a number of line steps.
  ui_.lstDevice->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  ui_.lstDevice->setShowGrid(false);
  ui_.lstDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next control; the arrow keys move in it.
  ui_.lstDevice->setTabKeyNavigation(false);

  ui_.groupBox2 = new QGroupBox(QString::fromUtf8("类型"), this);
  ui_.groupBox2->setObjectName("groupBox2");
  ui_.rbAll = TypeButton(ui_.groupBox2, "rbAll", "ALL", kTypeAll);
  ui_.rbMCU = TypeButton(ui_.groupBox2, "rbMCU", "MCU", kTypeMcu);
  ui_.rbSEEPROM = TypeButton(ui_.groupBox2, "rbSEEPROM", "Serial EEPROM", kTypeSerialEeprom);
  ui_.rbEEPROM = TypeButton(ui_.groupBox2, "rbEEPROM", "E(E)PROM/FLASH", kTypeParallel);
  ui_.rbSRAM = TypeButton(ui_.groupBox2, "rbSRAM", "SRAM", kTypeSram);
  ui_.rbPLD = TypeButton(ui_.groupBox2, "rbPLD", "PLD/GAL", kTypePld);
  ui_.rbAll->setChecked(true);
  auto* types = new QVBoxLayout(ui_.groupBox2);
  for (QRadioButton* b : {ui_.rbAll, ui_.rbMCU, ui_.rbSEEPROM, ui_.rbEEPROM, ui_.rbSRAM, ui_.rbPLD}) {
    types->addWidget(b);
    // The clicked signal comes from the user only. The setChecked calls here and in FormShow
    // therefore do not start a rebuild through rbTypeClick.
    connect(b, &QRadioButton::clicked, this, [this, b] { rbTypeClick(b); });
  }
  types->addStretch(1);
  ui_.Image1 = new QLabel(ui_.groupBox2);
  ui_.Image1->setObjectName("Image1");
  ui_.Image1->setPixmap(DownloadLinePicture());
  ui_.Image1->hide();
  types->addWidget(ui_.Image1);

  ui_.BtnOK = new QPushButton(QString::fromUtf8("选 择"), this);
  ui_.BtnOK->setObjectName("BtnOK");
  // Enter in the search field, which has the focus after opening, presses this button.
  ui_.BtnOK->setDefault(true);
  ui_.btn2 = new QPushButton(QString::fromUtf8("取 消"), this);
  ui_.btn2->setObjectName("btn2");
  // Without this, Cancel would become the default button on getting the focus, and Enter would
  // then press it instead of BtnOK.
  ui_.btn2->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(ui_.groupBox1, 0, 0, 1, 3);
  grid->addWidget(ui_.lbl2, 1, 0);
  grid->addWidget(ui_.lbl3, 1, 1);
  grid->addWidget(ui_.TreeView, 2, 0);
  grid->addWidget(ui_.lstDevice, 2, 1);
  grid->addWidget(ui_.groupBox2, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.btn2);
  grid->addLayout(buttons, 3, 0, 1, 3);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 2);
  resize(560, 420);

  connect(ui_.TreeView, &QTreeWidget::itemClicked, this, [this] { TreeViewClick(); });
  // A maker or series reached with the arrow keys lists its chips as a click does. Only while the
  // user is in the tree: the opening sequence moves its selection itself.
  connect(ui_.TreeView, &QTreeWidget::currentItemChanged, this, [this] {
    if (ui_.TreeView->hasFocus()) TreeViewClick();
  });
  connect(ui_.edtFind, &QLineEdit::textChanged, this, [this] { edtFindChange(); });
  // The selection model is the one made by setModel above, so this connection has to come after
  // that call. A later setModel would bring a new selection model and leave this handler
  // unconnected.
  connect(ui_.lstDevice->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) lstDeviceSelectCell(current.row());
          });
  connect(ui_.lstDevice, &QTableView::doubleClicked, this, [this] { BtnOKClick(); });
  connect(ui_.BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(ui_.btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
}

TfrmSelect::~TfrmSelect() = default;

void TfrmSelect::FormCreate() { typeMask_ = kTypeAll; }

// The values are only stored; FormShow acts on them. OK later replaces the maker and the device
// but not the type, so set all three again before another showing.
void TfrmSelect::SetCurrentChip(const std::string& maker, const std::string& device, const std::string& type) {
  strMaker_ = maker;
  strDevice_ = device;
  strType_ = type;
}

// Spontaneous show events come from the window system, for instance when a minimized window is
// restored. Running FormShow for them would throw away the user's place in the tree and list.
void TfrmSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

bool TfrmSelect::Lodeway() const { return folders_.ModelName == "Lodeway"; }

// The order matters: the filter and the index must be ready before the tree is built. The first
// maker is listed before the current chip is looked for, so something is chosen even when no
// current chip was given.
void TfrmSelect::FormShow() {
  // A type without a mask leaves the filter and the checked button as they were at the last
  // showing.
  if (std::optional<std::int16_t> mask = TypeMaskForChipType(strType_)) {
    typeMask_ = *mask;
    for (QRadioButton* b : {ui_.rbMCU, ui_.rbSEEPROM, ui_.rbEEPROM, ui_.rbSRAM, ui_.rbPLD})
      if (b->property("Tag").toInt() == *mask) b->setChecked(true);
  }
  selectedRow_ = 0;
  LoadIndex();
  BuildTree(typeMask_);
  SelectFirstMaker();
  ShowCurrentChip(strMaker_, strDevice_);
  ui_.edtFind->setFocus();
  if (Lodeway()) {
    ui_.rbEEPROM->setText(QString::fromStdString(Msg(S_ICPLines)));
    ui_.rbSRAM->hide();
    ui_.rbPLD->hide();
  }
  // Comes after the radio buttons are set, because the picture depends on which one is checked.
  ui_.Image1->setVisible(Lodeway() && ui_.rbEEPROM->isChecked());
}

// When the path cannot be resolved, CatalogError is set and index_ is not touched.
bool TfrmSelect::LoadIndex() {
  std::optional<std::filesystem::path> file = ProgramPath(folders_.LibFolder + "index.dvx");
  if (!file) {
    CatalogError = ec::CatalogIndex;
    return false;
  }
  return index_.Load(*file);
}

// Trimming makes a search of blanks alone the same as no search.
std::string TfrmSelect::SearchText() const { return ui_.edtFind->text().trimmed().toStdString(); }

// The maker is cleared together with the rows, so an empty list never keeps the maker of the chips
// it showed before.
void TfrmSelect::EmptyList() {
  model_->SetChips({});
  listMaker_.clear();
}

// The list is emptied first, since its chips belong to the old tree. If the index cannot build a
// tree, the old nodes stay while the list remains empty.
void TfrmSelect::BuildTree(std::int16_t mask) {
  EmptyList();
  std::vector<CChipIndex::TreeMaker> tree;
  if (!index_.BuildTree(mask, SearchText(), tree)) return;
  ui_.TreeView->setUpdatesEnabled(false);
  ui_.TreeView->clear();
  QList<QTreeWidgetItem*> roots;
  roots.reserve(static_cast<int>(tree.size()));
  // The nodes are built outside the widget and handed over in one call, after which the tree owns
  // them.
  for (const CChipIndex::TreeMaker& maker : tree) {
    auto* root = new QTreeWidgetItem(QStringList(QString::fromStdString(maker.name)));
    for (const std::string& series : maker.series)
      root->addChild(new QTreeWidgetItem(QStringList(QString::fromStdString(series))));
    roots.append(root);
  }
  ui_.TreeView->addTopLevelItems(roots);
  ui_.TreeView->setUpdatesEnabled(true);
}

// listMaker_ is set only once the new rows are in. On failure both the rows and the maker stay
// empty.
bool TfrmSelect::ListMakerChips(const std::string& maker, std::int16_t mask, const std::string& search) {
  CChipIndex::ChipList chips;
  EmptyList();
  if (!index_.ListMakerChips(maker, mask, search, chips)) return false;
  model_->SetChips(std::move(chips));
  listMaker_ = maker;
  return true;
}

bool TfrmSelect::ListSeriesChips(const std::string& maker, const std::string& series,
                                 const std::string& search) {
  CChipIndex::ChipList chips;
  EmptyList();
  if (!index_.ListSeriesChips(maker, series, typeMask_, search, chips)) return false;
  model_->SetChips(std::move(chips));
  listMaker_ = maker;
  return true;
}

std::string TfrmSelect::FindSeries(const std::string& maker, const std::string& chip) const {
  return index_.FindSeries(maker, chip);
}

// Nodes are matched by their text. A maker or series that the filter left out of the tree matches
// nothing, and the selection stays on the first maker.
void TfrmSelect::ExpandSeries(const std::string& maker, const std::string& series) {
  const QString makerText = QString::fromStdString(maker), seriesText = QString::fromStdString(series);
  for (int i = 0; i < ui_.TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = ui_.TreeView->topLevelItem(i);
    if (root->text(0) != makerText) continue;
    root->setExpanded(true);
    for (int k = 0; k < root->childCount(); ++k)
      if (root->child(k)->text(0) == seriesText) ui_.TreeView->setCurrentItem(root->child(k));
  }
}

void TfrmSelect::ShowCurrentChip(const std::string& maker, const std::string& chip) {
  if (maker.empty() || chip.empty()) return;
  const std::string series = FindSeries(maker, chip);
  ExpandSeries(maker, series);
  // The search is passed as empty on purpose: text left in the field from an earlier showing must
  // not hide the current chip from its own series.
  ListSeriesChips(maker, series, std::string());
  // The bound leaves out the closing empty row: with four rows, only 0 to 2 are compared. If no
  // name matches, selectedRow_ stays at the 0 that SelectFirstMaker set.
  for (int row = 0; row + 1 < RowCount(); ++row) {
    if (CellText(row) != chip) continue;
    ui_.lstDevice->selectRow(row);
    selectedRow_ = row;
    // The list was just filled from its top: that many line-down steps bring the row into view.
    const int scrolls = LineDownScrolls(row, ui_.lstDevice->height(), kRowHeight);
    if (scrolls > 0) ui_.lstDevice->verticalScrollBar()->setValue(scrolls);
  }
}

void TfrmSelect::SelectFirstMaker() {
  if (ui_.TreeView->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = ui_.TreeView->topLevelItem(0);
    ui_.TreeView->setCurrentItem(first);
    ListMakerChips(first->text(0).toStdString(), typeMask_, SearchText());
  }
  ui_.lstDevice->selectRow(0);
  // Set directly, because lstDeviceSelectCell refuses an empty row and would leave the old number.
  // With no makers, row 0 is the empty row, and OK then does nothing.
  selectedRow_ = 0;
}

void TfrmSelect::rbTypeClick(QRadioButton* sender) {
  if (!index_.Loaded()) return;
  ui_.Image1->setVisible(Lodeway() && ui_.rbEEPROM->isChecked());
  EmptyList();
  // User input is held back, so no second click can come in while the list is empty and typeMask_
  // still has the old filter.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // paint the emptied list
  typeMask_ = static_cast<std::int16_t>(sender->property("Tag").toInt());
  BuildTree(typeMask_);
  SelectFirstMaker();
}

// Runs at every change of the text and keeps the type filter. The focus stays in the search field,
// so the tree's currentItemChanged handler does not list the chips a second time.
void TfrmSelect::edtFindChange() {
  if (!index_.Loaded()) return;
  EmptyList();
  BuildTree(typeMask_);
  SelectFirstMaker();
}

void TfrmSelect::TreeViewClick() {
  if (ui_.TreeView->topLevelItemCount() == 0) return;
  if (QTreeWidgetItem* node = SelectedNode()) {
    // A node with a parent is a series, and the parent's text is its maker. A node without one is
    // a maker, whose chips are listed across its series.
    if (QTreeWidgetItem* parent = node->parent())
      ListSeriesChips(parent->text(0).toStdString(), node->text(0).toStdString(), SearchText());
    else
      ListMakerChips(node->text(0).toStdString(), typeMask_, SearchText());
  }
  ui_.lstDevice->scrollToTop();
  ui_.TreeView->setFocus();
  ui_.lstDevice->selectRow(0);
  selectedRow_ = 0;
}

// A refused row leaves selectedRow_ on the last good one.
bool TfrmSelect::lstDeviceSelectCell(int row) {
  if (CellText(row).empty()) return false;
  selectedRow_ = row;
  return true;
}

// Reads the stored row, not the view's selection. In a list of three chips, row 3 has no text, so
// the dialog stays open and the stored maker and chip are unchanged.
void TfrmSelect::BtnOKClick() {
  if (CellText(selectedRow_).empty() || ui_.TreeView->topLevelItemCount() == 0) return;
  strMaker_ = listMaker_;
  strDevice_ = CellText(selectedRow_);
  done(QDialog::Accepted);
}

void TfrmSelect::btn2Click() { done(QDialog::Rejected); }

int TfrmSelect::RowCount() const { return model_->rowCount(); }

std::string TfrmSelect::CellText(int row) const { return model_->Text(row); }

// The current item stands in when nothing is selected, so a node that only has the keyboard
// position still counts.
QTreeWidgetItem* TfrmSelect::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = ui_.TreeView->selectedItems();
  return selected.isEmpty() ? ui_.TreeView->currentItem() : selected.first();
}

}  // namespace fb

#include "moc_frm_select.cpp"
