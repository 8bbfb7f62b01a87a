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

#include "fusebay/common/error_codes.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/link/catalog_reader.h"

namespace fb {

// The chips of the list, and the empty row the list always ends with.
class ChipListModel : public QAbstractTableModel {
 public:
  ChipListModel(const CChipIndex& index, QObject* parent) : QAbstractTableModel(parent), index_(index) {}

  void SetChips(CChipIndex::ChipList chips) {
    beginResetModel();
    chips_ = std::move(chips);
    endResetModel();
  }
  std::string Text(int row) const {
    return row >= 0 && row < static_cast<int>(chips_.size()) ? index_.Name(chips_[static_cast<std::size_t>(row)])
                                                             : std::string();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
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

constexpr int kRowHeight = 20;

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
  for (int i = 0; i < 5; ++i) {
    p.fillRect(13 + 8 * i, 20, 4, 4, Qt::black);
    p.fillRect(13 + 8 * i, 34, 4, 4, Qt::black);
  }
  p.drawLine(52, 29, 112, 29);
  return pixmap;
}

}  // namespace

TfrmSelect::TfrmSelect(const FoldersGroup& folders, QWidget* parent) : QDialog(parent), folders_(folders) {
  setObjectName("frmSelect");
  setWindowTitle(QString::fromUtf8("选择器件"));

  groupBox1 = new QGroupBox(this);
  groupBox1->setObjectName("groupBox1");
  lbl1 = NamedLabel(groupBox1, "lbl1", "器件名称:");
  edtFind = new QLineEdit(groupBox1);
  edtFind->setObjectName("edtFind");
  auto* findRow = new QHBoxLayout(groupBox1);
  findRow->addWidget(lbl1);
  findRow->addWidget(edtFind, 1);

  lbl2 = NamedLabel(this, "lbl2", "厂商:");
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);

  lbl3 = NamedLabel(this, "lbl3", "器件:");
  lstDevice = new QTableView(this);
  lstDevice->setObjectName("lstDevice");
  model_ = new ChipListModel(index_, lstDevice);
  lstDevice->setModel(model_);
  lstDevice->horizontalHeader()->hide();
  lstDevice->verticalHeader()->hide();
  lstDevice->horizontalHeader()->setStretchLastSection(true);
  lstDevice->verticalHeader()->setDefaultSectionSize(kRowHeight);
  lstDevice->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lstDevice->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstDevice->setSelectionMode(QAbstractItemView::SingleSelection);
  lstDevice->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  lstDevice->setShowGrid(false);
  lstDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);

  groupBox2 = new QGroupBox(QString::fromUtf8("类型"), this);
  groupBox2->setObjectName("groupBox2");
  rbAll = TypeButton(groupBox2, "rbAll", "ALL", kTypeAll);
  rbMCU = TypeButton(groupBox2, "rbMCU", "MCU", kTypeMcu);
  rbSEEPROM = TypeButton(groupBox2, "rbSEEPROM", "Serial EEPROM", kTypeSerialEeprom);
  rbEEPROM = TypeButton(groupBox2, "rbEEPROM", "E(E)PROM/FLASH", kTypeParallel);
  rbSRAM = TypeButton(groupBox2, "rbSRAM", "SRAM", kTypeSram);
  rbPLD = TypeButton(groupBox2, "rbPLD", "PLD/GAL", kTypePld);
  rbAll->setChecked(true);
  auto* types = new QVBoxLayout(groupBox2);
  for (QRadioButton* b : {rbAll, rbMCU, rbSEEPROM, rbEEPROM, rbSRAM, rbPLD}) {
    types->addWidget(b);
    connect(b, &QRadioButton::clicked, this, [this, b] { rbTypeClick(b); });
  }
  types->addStretch(1);
  Image1 = new QLabel(groupBox2);
  Image1->setObjectName("Image1");
  Image1->setPixmap(DownloadLinePicture());
  Image1->hide();
  types->addWidget(Image1);

  BtnOK = new QPushButton(QString::fromUtf8("选 择"), this);
  BtnOK->setObjectName("BtnOK");
  BtnOK->setDefault(true);
  btn2 = new QPushButton(QString::fromUtf8("取 消"), this);
  btn2->setObjectName("btn2");
  btn2->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(groupBox1, 0, 0, 1, 3);
  grid->addWidget(lbl2, 1, 0);
  grid->addWidget(lbl3, 1, 1);
  grid->addWidget(TreeView, 2, 0);
  grid->addWidget(lstDevice, 2, 1);
  grid->addWidget(groupBox2, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(btn2);
  grid->addLayout(buttons, 3, 0, 1, 3);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 2);
  resize(560, 420);

  connect(TreeView, &QTreeWidget::itemClicked, this, [this] { TreeViewClick(); });
  connect(edtFind, &QLineEdit::textChanged, this, [this] { edtFindChange(); });
  connect(lstDevice->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) lstDeviceSelectCell(current.row());
          });
  connect(lstDevice, &QTableView::doubleClicked, this, [this] { BtnOKClick(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
  FormCreate();
}

TfrmSelect::~TfrmSelect() = default;

void TfrmSelect::FormCreate() { TypeMask = kTypeAll; }

void TfrmSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

bool TfrmSelect::Lodeway() const { return folders_.ModelName == "Lodeway"; }

void TfrmSelect::FormShow() {
  if (std::optional<std::int16_t> mask = TypeMaskForChipType(strType)) {
    TypeMask = *mask;
    for (QRadioButton* b : {rbMCU, rbSEEPROM, rbEEPROM, rbSRAM, rbPLD})
      if (b->property("Tag").toInt() == *mask) b->setChecked(true);
  }
  SelectedRow = 0;
  LoadIndex();
  BuildTree(TypeMask);
  SelectFirstMaker();
  ShowCurrentChip(strMaker, strDevice);
  edtFind->setFocus();
  if (Lodeway()) {
    rbEEPROM->setText(QString::fromStdString(Msg(S_ICPLines)));
    rbSRAM->hide();
    rbPLD->hide();
  }
  Image1->setVisible(Lodeway() && rbEEPROM->isChecked());
}

bool TfrmSelect::LoadIndex() {
  std::optional<std::filesystem::path> file = ProgramPath(folders_.LibFolder + "index.dvx");
  if (!file) {
    CatalogError = ec::CatalogIndex;
    return false;
  }
  return index_.Load(*file);
}

std::string TfrmSelect::SearchText() const { return edtFind->text().trimmed().toStdString(); }

void TfrmSelect::EmptyList() {
  model_->SetChips({});
  listMaker_.clear();
}

void TfrmSelect::BuildTree(std::int16_t mask) {
  EmptyList();
  std::vector<CChipIndex::TreeMaker> tree;
  if (!index_.BuildTree(mask, SearchText(), tree)) return;
  TreeView->setUpdatesEnabled(false);
  TreeView->clear();
  QList<QTreeWidgetItem*> roots;
  roots.reserve(static_cast<int>(tree.size()));
  for (const CChipIndex::TreeMaker& maker : tree) {
    auto* root = new QTreeWidgetItem(QStringList(QString::fromStdString(maker.name)));
    for (const std::string& series : maker.series)
      root->addChild(new QTreeWidgetItem(QStringList(QString::fromStdString(series))));
    roots.append(root);
  }
  TreeView->addTopLevelItems(roots);
  TreeView->setUpdatesEnabled(true);
}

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
  if (!index_.ListSeriesChips(maker, series, TypeMask, search, chips)) return false;
  model_->SetChips(std::move(chips));
  listMaker_ = maker;
  return true;
}

std::string TfrmSelect::FindSeries(const std::string& maker, const std::string& chip) const {
  return index_.FindSeries(maker, chip);
}

void TfrmSelect::ExpandSeries(const std::string& maker, const std::string& series) {
  const QString makerText = QString::fromStdString(maker), seriesText = QString::fromStdString(series);
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = TreeView->topLevelItem(i);
    if (root->text(0) != makerText) continue;
    root->setExpanded(true);
    for (int k = 0; k < root->childCount(); ++k)
      if (root->child(k)->text(0) == seriesText) TreeView->setCurrentItem(root->child(k));
  }
}

void TfrmSelect::ShowCurrentChip(const std::string& maker, const std::string& chip) {
  if (maker.empty() || chip.empty()) return;
  const std::string series = FindSeries(maker, chip);
  ExpandSeries(maker, series);
  ListSeriesChips(maker, series, std::string());
  for (int row = 0; row + 1 < RowCount(); ++row) {
    if (CellText(row) != chip) continue;
    lstDevice->selectRow(row);
    SelectedRow = row;
    // The list was just filled from its top: that many line-down steps bring the row into view.
    const int scrolls = LineDownScrolls(row, lstDevice->height(), kRowHeight);
    if (scrolls > 0) lstDevice->verticalScrollBar()->setValue(scrolls);
  }
}

void TfrmSelect::SelectFirstMaker() {
  if (TreeView->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = TreeView->topLevelItem(0);
    TreeView->setCurrentItem(first);
    ListMakerChips(first->text(0).toStdString(), TypeMask, SearchText());
  }
  lstDevice->selectRow(0);
  SelectedRow = 0;
}

void TfrmSelect::rbTypeClick(QRadioButton* sender) {
  if (!index_.Loaded()) return;
  Image1->setVisible(Lodeway() && rbEEPROM->isChecked());
  EmptyList();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // paint the emptied list
  TypeMask = static_cast<std::int16_t>(sender->property("Tag").toInt());
  BuildTree(TypeMask);
  SelectFirstMaker();
}

void TfrmSelect::edtFindChange() {
  if (!index_.Loaded()) return;
  EmptyList();
  BuildTree(TypeMask);
  SelectFirstMaker();
}

void TfrmSelect::TreeViewClick() {
  if (TreeView->topLevelItemCount() == 0) return;
  if (QTreeWidgetItem* node = SelectedNode()) {
    if (QTreeWidgetItem* parent = node->parent())
      ListSeriesChips(parent->text(0).toStdString(), node->text(0).toStdString(), SearchText());
    else
      ListMakerChips(node->text(0).toStdString(), TypeMask, SearchText());
  }
  lstDevice->scrollToTop();
  TreeView->setFocus();
  lstDevice->selectRow(0);
  SelectedRow = 0;
}

bool TfrmSelect::lstDeviceSelectCell(int row) {
  if (CellText(row).empty()) return false;
  SelectedRow = row;
  return true;
}

void TfrmSelect::BtnOKClick() {
  if (CellText(SelectedRow).empty() || TreeView->topLevelItemCount() == 0) return;
  strMaker = listMaker_;
  strDevice = CellText(SelectedRow);
  done(QDialog::Accepted);
}

void TfrmSelect::btn2Click() { done(QDialog::Rejected); }

int TfrmSelect::RowCount() const { return model_->rowCount(); }

std::string TfrmSelect::CellText(int row) const { return model_->Text(row); }

QTreeWidgetItem* TfrmSelect::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  return selected.isEmpty() ? TreeView->currentItem() : selected.first();
}

}  // namespace fb

#include "moc_frm_select.cpp"
