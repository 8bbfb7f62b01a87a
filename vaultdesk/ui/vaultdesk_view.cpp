/*
 * Shows the core's records as a three-level browser, programmers, then the media of one
 * programmer, then the projects on one medium, with a painted detail panel beside the list. Menu
 * commands, double clicks and context menu choices go through OnCommand, which tests busy_ and
 * CommandEnabled; some keys call their handlers directly, and those guard themselves. Handlers do
 * their device work inside RunExclusive, refill the list from the core and then call AfterChange.
 * The state they share is level_, the two history lists, busy_ and the core's current programmer
 * and medium. When a programmer disappears, LostProgrammer puts the view back on the programmer
 * level, so code after a listing has to look at its result or at level_.
 */
#include "vaultdesk/ui/vaultdesk_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QRegularExpression>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "base/disk_names.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/ui/dialogs.h"
#include "vaultdesk/ui/file_list_ctrl.h"
#include "vaultdesk/ui/main_frame.h"
#pragma push_macro("slots")
#undef slots
#include "libs/offline_image/image_format.h"
#pragma pop_macro("slots")

namespace fb::vault {

namespace {

constexpr int kPanelWidth = 230;
// The detail lines start 10 pixels in and keep as much room on the right.
constexpr int kPanelTextLeft = 10;
// 230 - 2 * 10 leaves 210 pixels; WrapToPanel breaks the detail lines at this width.
constexpr int kPanelTextWidth = kPanelWidth - 2 * kPanelTextLeft;
// The same 20 pixels DetailLines leaves between its lines. Wrapped rows are placed at multiples of
// it, so a change here alone would make the spacing uneven.
constexpr int kPanelLineStep = 20;
// A first window shows the tallest panel (both media's blocks, or a project's lines and a short
// remark) and a list of a few columns.
constexpr int kPanelStartHeight = 300;
// Added to the panel's width for the size hint: 230 + 440 gives a first width of 670 pixels.
constexpr int kListStartWidth = 440;
// The ids from here to kNoRename are resource texts, either fetched through Res for the panel and
// menu or handed to the feedback as a status.
constexpr int kListHeaderText = 61547;
constexpr int kPanelProgrammers = 61532;
constexpr int kConnected = 61533;
constexpr int kNoMedium = 61534;
constexpr int kFlashCapacity = 61535;
constexpr int kUsed = 61536;
constexpr int kFree = 61537;
constexpr int kCfCapacity = 61538;
constexpr int kFilesSelected = 61539;
constexpr int kTotalSize = 61540;
constexpr int kProjectName = 61541;
constexpr int kChip = 61542;
constexpr int kMaker = 61543;
constexpr int kDate = 61544;
constexpr int kSize = 61545;
constexpr int kRemark = 61546;
constexpr int kOpenText = 61556;
constexpr int kCopyFailed = 61467;
constexpr int kCopyingCf = 61469;
constexpr int kCopyingFlash = 61470;
constexpr int kCopyDone = 61471;
constexpr int kExportDone = 61509;
constexpr int kNoRename = 61516;
// This range and the two below are step counts handed to BeginProgress where no estimate is asked
// of the core.
constexpr int kNoDropFileRange = 16;
// The importPath prompt splits this at ";;" into three filters, so that separator must stay
// between the entries.
constexpr const char* kImportFilter = "Off-Project(*.qv4);;Encrypted File(*.qve);;All File(*.*)";
constexpr int kListingRange = 4;
constexpr int kOpenProgrammerRange = 12;
// A programmer row keeps the record it shows.
constexpr int kEntryRole = Qt::UserRole + 1;


// Icons of the list in the order of its image list.
enum Icon { kProgrammerIcon = 0, kMediumIcon = 1, kProjectIcon = 2, kProtectedIcon = 3, kQuantityIcon = 4, kBothIcon = 5 };

QString Res(int id) { return QString::fromStdString(polyglotte::ResString(0, id)); }

// Stored texts pass through here before they are shown. fromStdString reads UTF-8, so what
// NameForPeople returns is taken as UTF-8, not as the bytes of the image.
QString FromImage(const std::string& text) { return QString::fromStdString(NameForPeople(text)); }

// A name as the image keeps it (read back as written; the programmer's own screen knows GBK
// alone). The simulator finds a project by the same conversion.
std::string ToImage(const QString& text) { return offline::ImageName(text.toStdString()); }

// At most limit bytes of a GBK or GB18030 text, cut between characters.
std::size_t WholeCharacters(const std::string& text, std::size_t limit) {
  // Walks character by character and stops before the one that would cross the limit. With the
  // bytes 41 B0 A1 and a limit of 2, the first step reaches 1, the two-byte character would reach
  // 3, and the result is 1.
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    // A lead byte from 0x81 up starts a longer character: a second byte from 0x30 to 0x39 marks
    // the four-byte form of GB18030, any other the two-byte form. A lead byte with nothing after
    // it counts as one byte.
    if (lead >= 0x81 && at + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[at + 1]);
      n = next >= 0x30 && next <= 0x39 ? 4 : 2;
    }
    if (at + n > limit) break;
    at += n;
  }
  // A four-byte character cut off at the end of the text can carry the position past the last
  // byte; the minimum keeps the result within the text, so that a resize to it never lengthens the
  // name.
  return std::min(at, text.size());
}

QString Format(const char* pattern, const QString& a, double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%0.2f", value);
  // Both values go in with one arg call, which replaces in a single pass, so a "%2" inside the
  // caption would not be taken for the number's place.
  return QString::fromUtf8(pattern).arg(a, QString::fromLatin1(number));
}

// A line too long for the panel (a message, a long project name) goes on in the lines below, at
// a word where there is one, and the lines after it move down.
std::vector<PanelLine> WrapToPanel(const std::vector<PanelLine>& lines, const QFont& font) {
  std::vector<PanelLine> out;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // How far earlier wrapping has pushed the later lines down. A line at 70 that needs three rows
  // is put at 70, 90 and 110 and adds 40, so the next line, meant for 90, lands at 130.
  int shift = 0;
  for (const PanelLine& line : lines) {
    QTextLayout layout(line.text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int rows = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine(), ++rows) {
      // The width has to be set before textStart and textLength are read, because it decides how
      // much text the row takes.
      row.setLineWidth(kPanelTextWidth);
      out.push_back({line.text.mid(row.textStart(), row.textLength()), line.y + shift + rows * kPanelLineStep});
    }
    layout.endLayout();
    if (rows == 0) out.push_back({line.text, line.y + shift});
    // Only rows beyond the first move the later lines. A line without any row would give -1, which
    // max turns into 0, so that nothing moves up.
    shift += std::max(rows - 1, 0) * kPanelLineStep;
  }
  return out;
}

// Paints the icon for a value of Icon in a 32 by 32 pixel picture; the coordinates below are
// pixels in that square. Values other than the programmer and the medium get the project sheet,
// with the lock and the quantity mark painted over it, so kBothIcon passes both tests and carries
// both marks.
QIcon DrawListIcon(int icon) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(40, 100, 190), grey(90, 90, 90);
  switch (icon) {
    case kProgrammerIcon:  // the programmer with its socket
      p.setPen(QPen(grey, 1.5));
      p.setBrush(QColor(215, 220, 230));
      p.drawRoundedRect(QRectF(2, 8, 28, 20), 3, 3);
      p.setBrush(QColor(40, 40, 40));
      p.drawRect(QRectF(7, 12, 18, 8));
      p.setBrush(QColor(60, 190, 80));
      p.drawEllipse(QRectF(24, 22, 4, 4));
      break;
    case kMediumIcon:  // a memory card
      p.setPen(QPen(grey, 1.5));
      p.setBrush(QColor(70, 70, 80));
      p.drawPolygon(QPolygonF({{8, 3}, {24, 3}, {28, 7}, {28, 29}, {8, 29}}));
      p.setBrush(QColor(230, 190, 60));
      for (int x = 11; x < 27; x += 4) p.drawRect(QRectF(x, 23, 2, 5));
      break;
    default: {  // a project sheet, marked when protected or quantity-controlled
      p.setPen(QPen(grey, 1.2));
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({{6, 2}, {20, 2}, {26, 8}, {26, 30}, {6, 30}}));
      p.setPen(QPen(blue, 1.5));
      for (int y : {11, 15, 19}) p.drawLine(QPointF(9, y), QPointF(23, y));
      if (icon == kProtectedIcon || icon == kBothIcon) {
        p.setPen(Qt::NoPen);
        p.drawPixmap(QRect(14, 16, 16, 16), DrawLockPicture(16));
      }
      if (icon == kQuantityIcon || icon == kBothIcon) {
        p.setPen(QPen(QColor(200, 40, 40), 1.5));
        p.setBrush(QColor(255, 220, 220));
        p.drawEllipse(QRectF(2, 18, 12, 12));
        p.drawText(QRectF(2, 18, 12, 12), Qt::AlignCenter, "#");
      }
      break;
    }
  }
  return QIcon(pixmap);
}

// The test for both marks comes first; after either single test it could not be reached.
int IconOf(const CProjectFileInfo& f) {
  if (f.protectedByPassword && f.quantityControlled) return kBothIcon;
  if (f.protectedByPassword) return kProtectedIcon;
  if (f.quantityControlled) return kQuantityIcon;
  return kProjectIcon;
}

}  // namespace

// The white panel left of the list: a title, a sunken line, the detail lines and a remark.
class InfoPanel : public QWidget {
 public:
  // The panel keeps no texts of its own: it asks the view for title, lines and remark at each
  // paint, so a change shows once update is called on the panel.
  explicit InfoPanel(CVaultdeskView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("infoPanel");
    setFixedWidth(kPanelWidth);
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // rectangle itself or old text would stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* line = new QFrame(this);
    line->setObjectName("line55003");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(10, 50, 150, 2);
    // The font can be listed under its Chinese or its Latin name, and the name that is present is
    // used. Sizes are in pixels because the lines stand at fixed pixel distances.
    const QStringList families = QFontDatabase::families();
    if (families.contains(QString::fromUtf8("宋体")) || families.contains("SimSun")) {
      details_ = QFont(families.contains("SimSun") ? QString("SimSun") : QString::fromUtf8("宋体"));
      details_.setPixelSize(12);
    } else {
      details_ = QFont("Verdana");
      details_.setPixelSize(13);
    }
  }

  // WrapToPanel has to measure with the font paintEvent draws with; with another one the breaks
  // would not fit the panel.
  const QFont& DetailsFont() const { return details_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // Drawn before setFont, so the title keeps the widget's own font and only the texts below use
    // the details font.
    p.drawText(QPoint(10, 22), view_.PanelTitle());
    p.setFont(details_);
    // The sunken line's position, used when there are no detail lines: a remark would then start
    // at 70.
    int last = 50;
    for (const PanelLine& line : view_.PanelLines()) {
      // drawText takes the baseline at a point, while line.y is the top of the row, hence the 12
      // pixels more.
      p.drawText(QPoint(kPanelTextLeft, line.y + 12), line.text);
      last = line.y;
    }
    // The remark starts 20 pixels below the last detail line, which with one project selected is
    // its caption: a caption at 170 puts the remark at 190, wrapped in what height is left.
    const QString remark = view_.PanelRemark();
    if (!remark.isEmpty())
      p.drawText(QRect(10, last + 20, 150, height() - last - 20), Qt::TextWordWrap, remark);
  }

 private:
  CVaultdeskView& view_;
  QFont details_;
};

// Builds the panel and the list, connects list, frame and application events to the handlers, and
// fills prompts_ with the real dialogs. The prompts are replaceable callables, and their users
// test that one is set before calling it.
CVaultdeskView::CVaultdeskView(CMainFrame& frame, VaultCore& core, IVaultFeedback& feedback,
                               std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent), frame_(frame), core_(core), feedback_(feedback), programFolder_(std::move(programFolder)) {
  setObjectName("CVaultdeskView");
  panel_ = new InfoPanel(*this, this);
  list_ = new CFileListCtrl(this);
  list_->setToolTip({});
  list_->setAccessibleName(Res(kListHeaderText));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel_);
  layout->addWidget(list_, 1);

  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnCommand(cmd::kOpen); });
  // The check comes first because it can change the damage mark of the selected project, which the
  // panel then paints. A selection change during a command starts no check, since
  // CheckSelectedProject returns while busy_ is set.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    CheckSelectedProject();
    UpdateCommands();
    panel_->update();
  });
  connect(list_, &CFileListCtrl::FilesDropped, this, [this](const QStringList& files) {
    list_->setFocus();
    if (level_ == FileLevel) AddDroppedFiles(files);
  });
  // The frame sends its commands here whatever they are. Ids the view does not serve, such as
  // About, fall to the default of CommandEnabled and go no further.
  connect(&frame_, &CMainFrame::CommandTriggered, this, &CVaultdeskView::OnCommand);
  qApp->installEventFilter(this);

  prompts_.password = [this](const CProjectFileInfo& f) {
    CPasswordDlg dialog(nullptr, this);
    // The name and the four stored password bytes are set before OnInitDialog is called by hand;
    // only an accepted dialog counts as a password given.
    dialog.SetPromptFileName(FromImage(f.name).toStdString());
    dialog.UnpackPasswordDigits(f.password[0], f.password[1], f.password[2], f.password[3]);
    dialog.OnInitDialog();
    return dialog.exec() == QDialog::Accepted;
  };
  // The program's file dialog: the name box's text is the one name, quotes and all, and a name
  // typed without a suffix gets ".qv4" before the dialog asks about replacing the file.
  prompts_.exportPath = [this](const QString& name) {
    FileDialogSetup setup;
    setup.objectName = "ExportDialog";
    setup.mode = QFileDialog::AcceptSave;
    setup.filters = {"Off-Project File(*.qv4)", "All File(*.*)"};
    setup.defaultSuffix = "qv4";
    setup.name = name;
    // No choice becomes an empty string, which OnExport takes as a reason to stop.
    return ChooseFile(this, setup).value_or(QString());
  };
  prompts_.importPath = [this] {
    FileDialogSetup setup;
    setup.objectName = "ImportDialog";
    setup.filters = QString(kImportFilter).split(";;");
    setup.gbkNames = true;
    return ChooseFile(this, setup).value_or(QString());
  };
  // Comes last because it uses list_. The list stays empty until ShowProgrammers or another
  // listing fills it.
  SetLevel(ProgramLevel);
}

QSize CVaultdeskView::sizeHint() const { return {kPanelWidth + kListStartWidth, kPanelStartHeight}; }

CVaultdeskView::~CVaultdeskView() { qApp->removeEventFilter(this); }

void CVaultdeskView::ShowStatus(const QString& text) { frame_.ShowStatus(text); }

// Runs work with the commands disabled and returns false without running it when something is
// already under way. It does not nest: a second call from inside work would be dropped, so helpers
// used there, such as ListLevel and ReadSelectedProject, do not call it themselves.
bool CVaultdeskView::RunExclusive(const std::function<void()>& work) {
  if (busy_) return false;
  busy_ = true;
  frame_.SetBusy(true);
  UpdateCommands();
  // A destructor releases the view, so an exception leaving work does not keep it busy. busy_ is
  // cleared first because UpdateCommands reads it; the other way round the commands would stay
  // disabled.
  struct Release {
    CVaultdeskView& view;
    ~Release() {
      view.busy_ = false;
      view.UpdateCommands();
      view.frame_.SetBusy(false);
    }
  } release{*this};
  work();
  return true;
}

// --- what is shown ---

QStringList CVaultdeskView::Rows() const {
  QStringList rows;
  for (int i = 0; i < list_->count(); ++i) rows << list_->item(i)->text();
  return rows;
}

QString CVaultdeskView::RowText(int row) const {
  QListWidgetItem* item = list_->item(row);
  return item ? item->text() : QString();
}

void CVaultdeskView::SelectRows(const std::vector<int>& rows) {
  list_->clearSelection();
  for (int r : rows)
    if (QListWidgetItem* item = list_->item(r)) item->setSelected(true);
  // NoUpdate moves the current row without touching the selection just made; the default would
  // select by the list's own rules and could drop the other rows.
  if (!rows.empty()) list_->setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
}

int CVaultdeskView::FileIndexOfRow(int row) const {
  // File rows are the core's entries in order.
  return row >= 0 && row < static_cast<int>(core_.Files().size()) && row < list_->count() ? row : -1;
}

void CVaultdeskView::Refill(const std::vector<std::string>& rows, int icon) {
  list_->clear();
  for (const std::string& r : rows) {
    auto* item = new QListWidgetItem(DrawListIcon(icon), FromImage(r), list_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
}

// Adds the rows in the order of the core's entries without sorting or skipping any. FileIndexOfRow
// relies on this, and so do the commands that pass a row number to the core.
void CVaultdeskView::FillFiles() {
  list_->clear();
  for (const CProjectFileInfo& f : core_.Files()) {
    auto* item = new QListWidgetItem(DrawListIcon(IconOf(f)), FromImage(f.name), list_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    MarkDamaged(*item, f);
  }
}

void CVaultdeskView::MarkDamaged(QListWidgetItem& item, const CProjectFileInfo& f) {
  // An undamaged project gets an empty brush and an empty tip, which takes an earlier mark off the
  // row again.
  item.setForeground(f.damaged ? QBrush(Qt::red) : QBrush());
  item.setToolTip(f.damaged ? Res(msg::kDamagedMark) : QString());
}

// Checks a project when it is selected alone and its entry is not yet marked as checked, so going
// back to a checked one costs no reading. With two rows selected the index is -1 and nothing is
// read.
void CVaultdeskView::CheckSelectedProject() {
  if (level_ != FileLevel || busy_) return;
  const std::vector<int> rows = list_->SelectedRows();
  const int i = rows.size() == 1 ? FileIndexOfRow(rows[0]) : -1;
  if (i < 0 || core_.Files()[static_cast<std::size_t>(i)].checked) return;
  (void)RunExclusive([&] { (void)core_.CheckStoredProject(i); });
  // Item and entry are looked up again after the check, so the row shows what the check found.
  if (QListWidgetItem* item = list_->item(rows[0])) MarkDamaged(*item, core_.Files()[static_cast<std::size_t>(i)]);
}

// Sets only the mode, the acceptance of drops and the Edit menu. The rows stay those of the former
// level until the caller refills the list.
void CVaultdeskView::SetLevel(Level level) {
  level_ = level;
  list_->SetDropAccepted(level == FileLevel);
  frame_.ShowEditMenu(level == FileLevel);
}

// The command handlers call this after RunExclusive has returned. While busy_ is set, as when
// LostProgrammer calls it during a command, UpdateCommands disables everything it handles.
void CVaultdeskView::AfterChange() {
  UpdateCommands();
  panel_->update();
  update();
}

void CVaultdeskView::ShowProgrammers() {
  SetLevel(ProgramLevel);
  std::vector<int> entries;
  // FillProgrammers takes entries by reference, so it sees what SearchRows wrote there whichever
  // argument is evaluated first.
  FillProgrammers(core_.SearchRows(&entries), entries);
  AfterChange();
}

void CVaultdeskView::FillProgrammers(const std::vector<std::string>& rows, const std::vector<int>& entries) {
  Refill(rows, kProgrammerIcon);
  // A row without a matching entry gets no number; EntryOfRow then gives -1 and OnOpen stays where
  // it is.
  for (int i = 0; i < list_->count() && i < static_cast<int>(entries.size()); ++i)
    list_->item(i)->setData(kEntryRole, entries[static_cast<std::size_t>(i)]);
}

int CVaultdeskView::EntryOfRow(int row) const {
  QListWidgetItem* item = list_->item(row);
  return item && item->data(kEntryRole).isValid() ? item->data(kEntryRole).toInt() : -1;
}

void CVaultdeskView::ShowListedFiles() {
  // After a download nobody opened the programmer by its row, so the title OnOpen would have set
  // is set here; the medium level shows it after Up.
  if (core_.Programmers().Current())
    panelTitle_ = QString::fromStdString(core_.ProgrammerName(core_.Programmers().CurrentIndex()));
  SetLevel(FileLevel);
  // The view jumped here without passing the other levels, so older history would lead to places
  // that do not belong to this path.
  back_.clear();
  forward_.clear();
  FillFiles();
  AfterChange();
}

bool CVaultdeskView::ListProgrammerRows() {
  std::vector<int> entries;
  // When this is set, the list is still filled from a new search but the result is false, which
  // tells Navigate and OnUp to record no history.
  bool gone = false;
  std::vector<std::string> rows = core_.ListProgrammers(&entries, &gone);
  if (gone) {
    // A listed programmer went away: the programmers that are there are searched for again, so
    // that the list, the panel and the records all hold those, and the history, which may lead
    // to the one gone, is dropped.
    back_.clear();
    forward_.clear();
    (void)core_.SearchProgrammers();
    rows = core_.ListProgrammers(&entries);
  }
  FillProgrammers(rows, entries);
  // The message comes after the refill, so the list behind the box already holds the programmers
  // that are there.
  if (gone) feedback_.Message(msg::kProgrammerWentAway);
  return !gone;
}

// Abandons the current level: history gone, programmers searched and listed anew. It leaves level_
// at ProgramLevel, and a caller must not fill in files or media afterwards.
void CVaultdeskView::LostProgrammer() {
  back_.clear();
  forward_.clear();
  SetLevel(ProgramLevel);
  list_->clear();
  (void)core_.SearchProgrammers();
  ListProgrammerRows();
  AfterChange();
  // What the command said (a failed read, a failed delete) stays in the status pane; this says why.
  feedback_.Message(msg::kProgrammerGone);
}

// True means LostProgrammer has already refilled the view, so the caller has to skip its own
// FillFiles.
bool CVaultdeskView::LostAfterCommand() {
  if (!core_.ProgrammerGone()) return false;
  LostProgrammer();
  return true;
}

// Refills the list only when the core listed the media and the programmer is still there. On false
// the view is already back on the programmer level.
bool CVaultdeskView::ListMediaRows(bool announce) {
  std::vector<std::string> rows;
  // Gone before the listing, or during it (its reads failed).
  const bool listed = core_.ListMedia(rows, announce);
  if (!listed || core_.ProgrammerGone()) {
    LostProgrammer();
    return false;
  }
  Refill(rows, kMediumIcon);
  return true;
}

bool CVaultdeskView::ReadDirectoryRows() {
  // There are three outcomes: true for a directory read; false on the programmer level when the
  // programmer is gone; false still on the file level when only the read failed, with the rows the
  // core holds shown.
  const bool ok = core_.ReadDirectory(core_.CurrentMedium());
  if (!ok && LostAfterCommand()) return false;
  FillFiles();
  return ok;
}

QString CVaultdeskView::PanelTitle() const {
  switch (level_) {
    case ProgramLevel: return Res(kPanelProgrammers);
    case MediumLevel: return panelTitle_;
    case FileLevel:
      // "FLASH" reads the same in both languages; the card's name does not.
      return core_.CurrentMedium() == Medium::Flash ? QString("FLASH")
                                                    : QString::fromUtf8(polyglotte::PickText("CF 卡", "CF Card"));
  }
  return {};
}

// Gives the lines for one medium and moves y to where the next block starts. With both media,
// Flash stands at 70, 90 and 110, y becomes 140, and the card follows at 140, 160 and 180.
std::vector<PanelLine> CVaultdeskView::MediumBlock(Medium m, int& y) const {
  std::vector<PanelLine> lines;
  CProgrammerInfo* unit = core_.Programmers().Current();
  if (!unit) return lines;
  const MediumInfo& info = unit->InfoOf(m);
  // A card with no capacity is taken as removed and gets one line instead of three.
  if (m == Medium::Cf && info.capacity == 0) {
    lines.push_back({"CF card has been pulled out!", y});
    y += 20;
    return lines;
  }
  // Flash counts in units of 1048576 bytes and the card in units of 1000000: 8388608 bytes of
  // Flash read 8.00 MB, while 8000000 bytes on a card give the same figure.
  const double mb = m == Medium::Flash ? 1048576.0 : 1000000.0;
  lines.push_back({Format("%1 %2 MB", Res(m == Medium::Flash ? kFlashCapacity : kCfCapacity), info.capacity / mb), y});
  lines.push_back({Format("%1  %2 MB", Res(kUsed), info.used / mb), y + 20});
  lines.push_back({Format("%1  %2 MB", Res(kFree), info.free / mb), y + 40});
  y += 40 + 30;
  return lines;
}

std::vector<PanelLine> CVaultdeskView::PanelLines() const { return WrapToPanel(DetailLines(), panel_->DetailsFont()); }

std::vector<PanelLine> CVaultdeskView::DetailLines() const {
  std::vector<PanelLine> lines;
  // The first line stands 20 pixels below the sunken line. Positions here assume one row a line;
  // WrapToPanel corrects them afterwards.
  int y = 70;
  auto add = [&](std::vector<PanelLine> more) { lines.insert(lines.end(), more.begin(), more.end()); };
  switch (level_) {
    case ProgramLevel: {
      const int count = core_.Programmers().Count();
      lines.push_back({count > 0 ? QString("%1 %2").arg(Res(kConnected)).arg(count)
                                 : QString("%1 %2").arg(Res(kConnected), QString::fromUtf8(polyglotte::PickText("无", "None"))),
                       y});
      // Only with no programmer connected is a holder named, and only the first one.
      if (count == 0 && !core_.BusyHolders().empty())
        lines.push_back({Res(msg::InUseBy(core_.BusyHolders().front())), y + 20});
      break;
    }
    case MediumLevel: {
      CProgrammerInfo* unit = core_.Programmers().Current();
      if (!unit) break;
      if (unit->Has(Medium::Flash)) add(MediumBlock(Medium::Flash, y));
      if (unit->Has(Medium::Cf)) add(MediumBlock(Medium::Cf, y));
      if (!unit->Has(Medium::Flash) && !unit->Has(Medium::Cf)) lines.push_back({Res(kNoMedium), y});
      break;
    }
    case FileLevel: {
      const std::vector<int> rows = list_->SelectedRows();
      const Medium m = core_.CurrentMedium();
      const double mb = m == Medium::Flash ? 1048576.0 : 1000000.0;
      if (rows.empty()) {
        add(MediumBlock(m, y));
      } else if (rows.size() == 1) {
        const int i = FileIndexOfRow(rows[0]);
        if (i < 0) break;
        const CProjectFileInfo& f = core_.Files()[static_cast<std::size_t>(i)];
        // The captions carry the blank a language needs after them (English, not Chinese).
        for (auto [id, value] : {std::pair{kProjectName, f.name}, {kChip, f.chip}, {kMaker, f.maker}, {kDate, f.date}}) {
          lines.push_back({Res(id) + FromImage(value), y});
          y += 20;
        }
        lines.push_back({Format("%1%2 MB", Res(kSize), static_cast<double>(f.size) / mb), y});
        // The assignment inside the braces moves y along, so the remark caption below follows. The
        // size stands at 150; an undamaged project has the caption at 170, a damaged one has the
        // mark at 170 and the caption at 190.
        if (f.damaged) lines.push_back({Res(msg::kDamagedMark), y += 20});
        lines.push_back({Res(kRemark), y + 20});
      } else {
        // Summed as a double because the sizes are only divided and shown; rows without a file
        // entry add nothing.
        double total = 0;
        for (int r : rows)
          if (int i = FileIndexOfRow(r); i >= 0) total += static_cast<double>(core_.Files()[static_cast<std::size_t>(i)].size);
        lines.push_back({QString("%1%2").arg(Res(kFilesSelected)).arg(rows.size()), y});
        lines.push_back({Format("%1%2MB", Res(kTotalSize), total / mb), y + 20});
      }
      break;
    }
  }
  return lines;
}

QString CVaultdeskView::PanelRemark() const {
  if (level_ != FileLevel) return {};
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.size() != 1) return {};
  const int i = FileIndexOfRow(rows[0]);
  return i < 0 ? QString() : FromImage(core_.Files()[static_cast<std::size_t>(i)].remark);
}

// --- enabling ---

bool CVaultdeskView::CommandEnabled(int id) const {
  const int selected = static_cast<int>(list_->SelectedRows().size());
  switch (id) {
    case cmd::kOpen:
    case cmd::kView:
    case cmd::kLargeIcons:
    case cmd::kRefresh: return true;
    case cmd::kBack: return !back_.empty();
    case cmd::kForward: return !forward_.empty();
    // Depends on the order of the levels, with programmers lowest, as does the subtraction in
    // OnUp.
    case cmd::kUp: return level_ > ProgramLevel;
    case cmd::kDelete: return level_ == FileLevel && selected > 0;
    // A selection on any level enables these two. RunOnSelectedMedium passes no medium unless the
    // row is a medium row, and leaves the answer to the core.
    case cmd::kFormat:
    case cmd::kCollate: return selected > 0;
    case cmd::kImport:
    case cmd::kRename: return level_ == FileLevel;
    case cmd::kExport: return level_ == FileLevel && selected == 1;
    default: return false;  // Search, Folders, Cut, Copy, Paste
  }
}

// Open, Refresh and Rename are not in this list, so their actions keep their state during a
// command; the test at the top of OnCommand is what stops them then.
void CVaultdeskView::UpdateCommands() {
  for (int id : {cmd::kBack, cmd::kForward, cmd::kUp, cmd::kSearch, cmd::kFolders, cmd::kView, cmd::kLargeIcons,
                 cmd::kDelete, cmd::kFormat, cmd::kCollate, cmd::kImport, cmd::kExport})
    if (QAction* a = frame_.Command(id)) a->setEnabled(!busy_ && CommandEnabled(id));
}

void CVaultdeskView::OnCommand(int id) {
  // Tested again here because double clicks, keys and the context menu arrive without asking
  // whether the frame's action is enabled.
  if (busy_ || !CommandEnabled(id)) return;
  switch (id) {
    case cmd::kOpen: OnOpen(); break;
    case cmd::kBack: OnBack(); break;
    case cmd::kForward: OnForward(); break;
    case cmd::kUp: OnUp(); break;
    case cmd::kRefresh: OnRefresh(); break;
    case cmd::kLargeIcons: list_->setViewMode(QListView::IconMode); break;
    case cmd::kDelete: DeleteSelectedProjects(); break;
    case cmd::kFormat: FormatSelectedMedium(); break;
    case cmd::kCollate: CollateSelectedMedium(); break;
    case cmd::kImport: ImportProjectFile(); break;
    case cmd::kExport: OnExport(); break;
    case cmd::kRename: StartRename(); break;
    default: break;
  }
}

// The caller owns the menu and deletes it; eventFilter does so through a unique_ptr.
QMenu* CVaultdeskView::BuildContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("contextMenu");
  const int selected = static_cast<int>(list_->SelectedRows().size());
  // The command id travels in the action's data, from where eventFilter reads it back. It is
  // separate from the text id because Open shows a text of its own.
  auto add = [&](int textId, int command, bool enabled) {
    QAction* a = menu->addAction(Res(textId));
    a->setData(command);
    a->setEnabled(enabled);
  };
  switch (level_) {
    case ProgramLevel: add(cmd::kRefresh, cmd::kRefresh, true); break;
    case MediumLevel:
      add(kOpenText, cmd::kOpen, selected == 1);
      menu->addSeparator();
      // Refresh belongs to the empty area here, so it is offered only with no medium selected,
      // while Format and Collate need exactly one.
      add(cmd::kRefresh, cmd::kRefresh, selected == 0);
      menu->addSeparator();
      add(cmd::kFormat, cmd::kFormat, selected == 1);
      add(cmd::kCollate, cmd::kCollate, selected == 1);
      break;
    case FileLevel:
      add(cmd::kDelete, cmd::kDelete, selected > 0);
      menu->addSeparator();
      add(cmd::kRefresh, cmd::kRefresh, true);
      break;
  }
  return menu;
}

// --- navigation ---

void CVaultdeskView::OnOpen() {
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.empty()) return;
  (void)RunExclusive([&] {
    feedback_.WaitCursor(true);
    const int row = rows.front();
    // Copied before the list is cleared, as the row is gone by the time its text becomes the title
    // or decides the medium.
    const QString text = RowText(row);
    core_.progress().SetProgress(0);
    HistoryEntry e{static_cast<std::int16_t>(level_), 0};
    bool moved = true;
    switch (level_) {
      case ProgramLevel: {
        // The programmer the row shows, whatever its place among the records.
        const int entry = EntryOfRow(row);
        if (entry < 0) {
          moved = false;
          break;
        }
        core_.progress().BeginProgress(kOpenProgrammerRange);
        list_->clear();
        core_.Programmers().SetCurrent(entry);
        SetLevel(MediumLevel);
        panelTitle_ = text;
        CProgrammerInfo* unit = core_.Programmers().Current();
        if (unit && unit->bus) {
          // A record can lack an open link; the programmer is then neither synchronised nor made
          // to blink, and the listing decides what happens.
          unit->bus->SnSync();
          core_.BlinkProgrammer(*unit->bus);
        }
        moved = ListMediaRows();
        break;
      }
      case MediumLevel: {
        // The medium is told from the row's text: one holding "CF" is the card, any other is
        // Flash.
        core_.SetCurrentMedium(text.contains("CF") ? Medium::Cf : Medium::Flash);
        int steps = 0;
        core_.EstimateDirectorySteps(steps);
        core_.progress().BeginProgress(steps);
        list_->clear();
        SetLevel(FileLevel);
        e.index = static_cast<std::int16_t>(core_.Programmers().CurrentIndex());
        moved = ReadDirectoryRows();
        break;
      }
      case FileLevel: break;
    }
    // A programmer that went away left no history to go back to.
    if (moved || level_ != ProgramLevel) {
      // A directory that could not be read still counts as a step, since the view stands on the
      // file level and Back must lead out of it. Only a failed move that ends on the programmer
      // level is left out.
      back_.insert(back_.begin(), e);
      forward_.clear();
    }
    core_.progress().EndProgress();
    feedback_.WaitCursor(false);
  });
  AfterChange();
}

void CVaultdeskView::Navigate(bool back) {
  std::vector<HistoryEntry>& from = back ? back_ : forward_;
  std::vector<HistoryEntry>& to = back ? forward_ : back_;
  if (from.empty()) return;
  (void)RunExclusive([&] {
    // A copy, because the entry is erased below before its level is used.
    const HistoryEntry e = from.front();
    // An entry's index says what must be current to show its level again: the programmer for a
    // media entry, the medium for a file entry. Back from a card's projects keeps the file level
    // with Cf in forward_; Forward from the media then makes Cf current again before the directory
    // is read.
    HistoryEntry f{static_cast<std::int16_t>(level_), 0};
    switch (level_) {
      case ProgramLevel: core_.Programmers().SetCurrent(e.index); break;
      case MediumLevel:
        f.index = static_cast<std::int16_t>(core_.Programmers().CurrentIndex());
        if (e.index == static_cast<int>(Medium::Flash) || e.index == static_cast<int>(Medium::Cf))
          core_.SetCurrentMedium(static_cast<Medium>(e.index));
        break;
      case FileLevel: f.index = static_cast<std::int16_t>(core_.CurrentMedium()); break;
    }
    from.erase(from.begin());
    SetLevel(static_cast<Level>(e.level));
    // The entry left goes to the other list only after a successful listing. If the programmer is
    // gone, both lists were emptied meanwhile and must stay so.
    if (ListLevel(false)) to.insert(to.begin(), f);
  });
  AfterChange();
}

// Fills the list for level_ and ends the progress it began. The caller sets the level first and
// runs this inside RunExclusive. False means the programmers shown are no longer those the history
// knew.
bool CVaultdeskView::ListLevel(bool searchProgrammers) {
  bool listed = true;
  switch (level_) {
    case ProgramLevel:
      list_->clear();
      if (searchProgrammers)
        (void)core_.SearchProgrammers();  // shows its own progress
      else
        core_.progress().BeginProgress(kListingRange);
      listed = ListProgrammerRows();
      break;
    case MediumLevel:
      core_.progress().BeginProgress(kListingRange);
      list_->clear();
      listed = ListMediaRows();
      break;
    case FileLevel: {
      int steps = 0;
      core_.EstimateDirectorySteps(steps);
      core_.progress().BeginProgress(steps);
      list_->clear();
      // A failed read that stays on the file level counts as listed, so that Navigate keeps its
      // history; only the fall back to the programmers gives false.
      listed = ReadDirectoryRows() || level_ == FileLevel;
      break;
    }
  }
  core_.progress().EndProgress();
  return listed;
}

void CVaultdeskView::OnBack() { Navigate(true); }
void CVaultdeskView::OnForward() { Navigate(false); }

void CVaultdeskView::OnUp() {
  if (level_ == ProgramLevel) return;
  (void)RunExclusive([&] {
    HistoryEntry f{static_cast<std::int16_t>(level_), 0};
    SetLevel(static_cast<Level>(level_ - 1));
    feedback_.WaitCursor(true);
    list_->clear();
    bool listed = true;
    if (level_ == ProgramLevel) {
      listed = ListProgrammerRows();
      f.index = static_cast<std::int16_t>(core_.Programmers().CurrentIndex());
    } else {
      listed = ListMediaRows();
      f.index = static_cast<std::int16_t>(core_.CurrentMedium());
    }
    if (listed) {
      // Up counts as a new step, not as Back: the level left goes to back_, so Back leads down
      // into it again, and the forward history is dropped.
      back_.insert(back_.begin(), f);
      forward_.clear();
    }
    feedback_.WaitCursor(false);
  });
  AfterChange();
}

void CVaultdeskView::OnRefresh() {
  (void)RunExclusive([&] {
    feedback_.WaitCursor(true);
    (void)ListLevel(true);
    feedback_.WaitCursor(false);
  });
  AfterChange();
}

// --- commands on projects and media ---

bool CVaultdeskView::CheckProjectPassword(int row) {
  const int i = FileIndexOfRow(row);
  if (core_.Files().empty() || i < 0) {
    feedback_.Status(msg::kLookupFailed);
    return false;
  }
  const CProjectFileInfo& f = core_.Files()[static_cast<std::size_t>(i)];
  // A first byte of 1 marks a protected project; any other value lets the command go on without a
  // question.
  if (f.password[0] != 1) return true;
  // With no prompt set, a protected project is refused rather than let through.
  return prompts_.password && prompts_.password(f);
}

void CVaultdeskView::DeleteSelectedProjects() {
  if (level_ != FileLevel) return;
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.empty()) return;
  (void)RunExclusive([&] {
    (void)core_.DeleteSelectedProjects(rows, [this](int row) { return CheckProjectPassword(row); });
    // The core's entries have changed, so the rows are rebuilt to match them again, unless the
    // programmer is gone and its list already replaced.
    if (!LostAfterCommand()) FillFiles();
  });
  AfterChange();
}

void CVaultdeskView::RunOnSelectedMedium(bool format) {
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.empty()) return;
  // Only a medium row names a medium; elsewhere the core says there is no usable disk.
  std::optional<Medium> m = std::nullopt;
  // Only the first selected row counts, and its text is read before the work, since the listing
  // afterwards clears the list.
  if (level_ == MediumLevel) m = VaultCore::MediumOfRow(RowText(rows.front()).toStdString());
  (void)RunExclusive([&] {
    (void)(format ? core_.FormatSelectedMedium(m) : core_.CollateSelectedMedium(m));
    // The media listed afresh under the command's result, which stays until the next command.
    if (level_ == MediumLevel) (void)ListMediaRows(false);
  });
  AfterChange();
}

void CVaultdeskView::FormatSelectedMedium() { RunOnSelectedMedium(true); }
void CVaultdeskView::CollateSelectedMedium() { RunOnSelectedMedium(false); }

void CVaultdeskView::ImportProjectFile() {
  if (level_ != FileLevel || busy_ || !prompts_.importPath) return;
  // The file is chosen before RunExclusive, so a cancelled dialog has disabled no command and
  // started no progress.
  const QString path = prompts_.importPath();
  if (path.isEmpty()) return;
  (void)RunExclusive([&] {
    (void)core_.ImportProjectFile(std::filesystem::path(path.toStdString()));
    if (!LostAfterCommand()) FillFiles();
  });
  AfterChange();
}

void CVaultdeskView::AddDroppedFiles(const QStringList& paths) {
  if (level_ != FileLevel || paths.isEmpty()) return;
  (void)RunExclusive([&] {
    // Only the first file counts, and it is imported like the Import command's choice.
    const std::filesystem::path path(paths.front().toStdString());
    std::error_code error;
    // A folder fails the first test and a file that cannot be opened the second. The error code
    // keeps the first from throwing on a bad path.
    const bool readable = std::filesystem::is_regular_file(path, error) && std::ifstream(path, std::ios::binary).good();
    if (!readable) {
      core_.progress().BeginProgress(kNoDropFileRange);
      feedback_.Status(msg::kOpenFileFailed);
      return;
    }
    int steps = 0;
    // Sizes the progress by the file's length before the import starts.
    core_.EstimateStoreSteps(std::filesystem::file_size(path, error), steps);
    core_.progress().BeginProgress(steps);
    (void)core_.ImportProjectFile(path);
    if (!LostAfterCommand()) FillFiles();
  });
  AfterChange();
}

void CVaultdeskView::StartRename() {
  if (level_ != FileLevel || busy_) return;
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.size() != 1) return;
  // The row number serves as the core's index, because file rows are in the order of its entries.
  if (core_.IsQuantityControlled(rows[0]) || core_.IsProjectProtected(rows[0])) {
    feedback_.Status(kNoRename);
    return;
  }
  list_->editItem(list_->item(rows[0]));
}

bool CVaultdeskView::ReadSelectedProject() {
  // Whatever was read before is gone: a failed read leaves nothing to write out by mistake.
  kept_ = CProjectImage{};
  // Stays false on each early return below. This method does not claim the view itself, so a
  // caller has to be inside RunExclusive, as OnExport is.
  keptValid_ = false;
  if (level_ != FileLevel) return false;
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.empty()) return false;
  const int row = rows.front();
  if (!CheckProjectPassword(row)) {
    feedback_.Status(kCopyFailed);
    return false;
  }
  feedback_.WaitCursor(true);
  const Medium m = core_.CurrentMedium();
  feedback_.Status(m == Medium::Flash ? kCopyingFlash : kCopyingCf);
  // Starts as no limit; the value the core fills in reaches storeQuantity_ only when the read
  // succeeds.
  std::uint16_t quantity = kNoQuantityLimit;
  if (core_.ReadParsedProject(FileIndexOfRow(row), kept_, quantity)) {
    keptValid_ = true;
    storeQuantity_ = quantity;
  } else {
    // A failed read may have filled part of the image, so it is emptied again. The read can also
    // have found damage, which is why the row is marked anew.
    kept_ = CProjectImage{};
    if (QListWidgetItem* item = list_->item(row); item && FileIndexOfRow(row) >= 0)
      MarkDamaged(*item, core_.Files()[static_cast<std::size_t>(FileIndexOfRow(row))]);
  }
  feedback_.Status(keptValid_ ? kCopyDone : kCopyFailed);
  feedback_.WaitCursor(false);
  return keptValid_;
}

void CVaultdeskView::OnExport() {
  if (level_ != FileLevel || busy_) return;
  const std::vector<int> rows = list_->SelectedRows();
  if (rows.size() != 1) return;
  if (core_.IsQuantityControlled(rows[0])) {
    feedback_.Message(msg::kNoQuantityExport);
    return;
  }
  if (!prompts_.exportPath) return;
  // The name proposes a file in the dialog's folder: a name holding a path ("../../name") would
  // move the folder, so only its last part is proposed.
  const QString stored = RowText(rows[0]);
  // For "../../name" the last separator is at 5 and the text from 6 on is "name". Without a
  // separator the search gives -1, and the whole name is kept.
  const QString lastPart = stored.mid(stored.lastIndexOf(QRegularExpression("[/\\\\]")) + 1);
  const QString chosen = prompts_.exportPath(lastPart + ".qv4");
  if (chosen.isEmpty()) return;
  // The file is an export file whatever dots its name holds ("motor v3.0" gives "motor v3.0.qv4"),
  // and the project inside is named by the whole name before that suffix.
  const bool exportName = QFileInfo(chosen).suffix().compare("qv4", Qt::CaseInsensitive) == 0;
  // "motor.qv4" stays as chosen, in any letter case; "motor v3.0" has the suffix "0" and gets
  // ".qv4" added; "motor." loses its dot first and becomes "motor.qv4".
  const QString target = exportName ? chosen : (chosen.endsWith('.') ? chosen.chopped(1) : chosen) + ".qv4";
  const QString file = QFileInfo(target).fileName();
  // The target ends in a four-character suffix in each case, so cutting 4 leaves the name. It is
  // converted before the cut to length because the limit counts bytes of the image's encoding.
  std::string name = ToImage(file.left(file.size() - 4));
  // Cut to what the name record holds, then as Make Offline Project takes names: GBK alone.
  name.resize(WholeCharacters(name, offline::kMaxNameBytes));
  if (!offline::ProgrammerTakesName(name)) {
    feedback_.Message(msg::kNameNotGbk);
    feedback_.Status(msg::kExportFailed);
    return;
  }
  // The dialog asked about the name it gave; the file written has another: ask about that one.
  if (target != chosen && QFileInfo::exists(target) &&
      !feedback_.Confirm(polyglotte::PickText("文件 ", "The file ") + target.toStdString() +
                         polyglotte::PickText(" 已存在. 要替换它吗?", " already exists. Do you want to replace it?")))
    return;
  (void)RunExclusive([&] {
    storeQuantity_ = kNoQuantityLimit;
    auto failed = [&] { feedback_.Status(msg::kExportFailed); };
    feedback_.WaitCursor(true);
    // Ends the wait cursor on whichever return is taken below.
    struct Cursor {
      IVaultFeedback& f;
      ~Cursor() { f.WaitCursor(false); }
    } cursor{feedback_};
    if (!ReadSelectedProject()) {
      // Set before the check for a lost programmer, so that the failure is already in the status
      // pane when the message about the programmer comes.
      failed();
      (void)LostAfterCommand();
      return;
    }
    // Record 1 carries the chosen name.
    const std::size_t n = name.size();
    // One byte for the record number, two for the length, n for the name and a closing zero make n
    // + 4. The length, high byte first, counts the name and its zero: "motor" gives 9 bytes with a
    // length of 00 06.
    kept_.name.assign(n + 4, 0);
    kept_.name[0] = offline::kRecName;
    kept_.name[1] = static_cast<std::uint8_t>((n + 1) >> 8);
    kept_.name[2] = static_cast<std::uint8_t>((n + 1) & 0xFF);
    std::copy_n(name.begin(), n, kept_.name.begin() + 3);
    // The file is laid out as for Flash even when the project was read from the card.
    const std::vector<std::uint8_t> laid = BuildMediumImage(kept_, Medium::Flash, storeQuantity_);
    // A file named in GBK that the user let be replaced keeps its name on disk.
    if (!core_.WriteExportFile(laid, OnDiskPath(target.toStdString()))) return failed();
    feedback_.Status(kExportDone);
    core_.progress().EndProgress();
  });
  AfterChange();
}

// --- keys ---

bool CVaultdeskView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The view sees every event of the application (installed on qApp): the list's context menu
  // (the viewport's from the mouse, the list's own from the keyboard) and the keys below.
  if (type == QEvent::ContextMenu && (watched == list_ || watched == list_->viewport())) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    // The event is swallowed, so no menu opens while a command runs.
    if (busy_) return true;
    // From the keyboard the menu opens near the view's top-left corner.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : e->globalPos();
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    QAction* chosen = menu->exec(at);
    const int id = chosen ? chosen->data().toInt() : 0;
    // The menu is gone before the command starts, as that may open a dialog or replace the rows
    // the menu was built for.
    menu.reset();
    if (id) OnCommand(id);
    return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // isAncestorOf holds only within one window, so keys pressed in a dialog opened over the view
  // pass through untouched.
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool ours = key == Qt::Key_F2 || key == Qt::Key_Delete || key == Qt::Key_F5;
  // Once this event is accepted, Qt sends the key as an ordinary key press instead of running a
  // shortcut; that press comes through this filter again and reaches the switch below.
  if (type == QEvent::ShortcutOverride) {
    // These keys are the view's own, also in the label editor: no shortcut takes them.
    if (ours) event->accept();
    return false;
  }
  // During a command the view's own keys and Enter are swallowed; other keys still go to their
  // widget.
  if (busy_) return ours || key == Qt::Key_Return || key == Qt::Key_Enter;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A project is not opened by Enter. The key is passed on either way, since false is
      // returned.
      if (level_ != FileLevel) OnCommand(cmd::kOpen);
      return false;
    case Qt::Key_F2: StartRename(); return true;
    case Qt::Key_Delete:
      if (list_->Editing()) {
        // The label editor closes; its text was never going to be kept.
        list_->setFocus();
      }
      // Called directly, so the level, the selection and the busy state are tested in the method
      // and in RunExclusive, not by OnCommand.
      DeleteSelectedProjects();
      return true;
    case Qt::Key_F5: OnRefresh(); return true;
    case Qt::Key_Backspace:
      // Up a level, as in the file managers; in the label editor it deletes a character.
      if (list_->Editing() || (watched != list_ && watched != list_->viewport())) return false;
      OnCommand(cmd::kUp);
      return true;
    default: return false;
  }
}

}  // namespace fb::vault

#include "moc_vaultdesk_view.cpp"
