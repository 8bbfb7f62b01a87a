/*
 * Builds the dock page describing the chosen chip and sets up the editor that suits it. ChipLoaded
 * fills the labels, then either lays out the fuse map or assigns the hex view's zones and blanks
 * the buffer; ChipSettled decides whether the connector's pins are offered. Changes in the hex
 * view reach the checksum label through BufferChanged, which a single-shot timer holds back during
 * bursts. LanguageChanged writes the texts again from the chip record and the stored file caption,
 * without assigning zones or clearing data.
 */
#include "fusebay/mainwindow/ui/features/chip_pane.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/pictures.h"

namespace fb {
namespace {

// The page frame, drawn by its owner.
class PaintBoxWidget : public QWidget {
 public:
  // The painter must not be empty, as paintEvent calls it unchecked, and what it captures must
  // live as long as the widget.
  PaintBoxWidget(QWidget* parent, std::function<void(QWidget&)> paint) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override { paint_(*this); }

 private:
  std::function<void(QWidget&)> paint_;
};

QString Text(MsgId id) { return QString::fromStdString(Msg(id)); }

constexpr const char* kAdapterCaption = "适配器: ";
// After the file caption when no data file is open.
constexpr const char* kNoFile = "无.";

}  // namespace

ChipPane::ChipPane(MainWorkspace& ws, QDockWidget& dock, const ButtonMetrics& metrics) : ws_(ws) {
  BuildPage(dock, metrics);
  ws_.commands.Bind({"DownloadPins"}, [this] { ShowDownloadPins(); });
  // Only connector chips offer it.
  ws_.commands.SetOffered("DownloadPins", false);

  checkSumTimer_ = new QTimer(&ws_.window);
  checkSumTimer_->setObjectName("TimerCheckSum");
  // Single shot: each refresh starts the gap anew, and with no changes waiting the timer stays
  // stopped.
  checkSumTimer_->setSingleShot(true);
  checkSumTimer_->setInterval(kCheckSumGapMs);
  connect(checkSumTimer_, &QTimer::timeout, this, &ChipPane::FlushCheckSum);
  bufferWatch_ = ws_.hexView.OnProtectedChange.Add([this](int, std::uint32_t) { BufferChanged(); });
}

// The hex view outlives the window's features.
ChipPane::~ChipPane() { ws_.hexView.OnProtectedChange.Remove(bufferWatch_); }

// The page is built once. Widgets and layouts belong to their Qt parents, so the pointers kept in
// members are not for deleting.
void ChipPane::BuildPage(QDockWidget& dock, const ButtonMetrics& m) {
  auto* page = new QWidget(&dock);
  page->setObjectName("pnlDragPage2");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  page_ = new QFrame(page);
  page_->setObjectName("pnlPropertyFirst");
  auto* stack = new QGridLayout(page_);
  stack->setContentsMargins(0, 0, 0, 0);
  // The frame lies under the labels and fills the page.
  pageFrame_ = new PaintBoxWidget(page_, [this](QWidget& box) { PaintPageFrame(box); });
  pageFrame_->setObjectName("PaintBox");
  // The frame and the label grid share cell (0, 0), which QGridLayout allows. The frame is created
  // before the labels, and later siblings are stacked above earlier ones, so the texts stay
  // visible.
  stack->addWidget(pageFrame_, 0, 0);
  auto* labels = new QGridLayout;
  labels->setContentsMargins(16, 8, 8, 8);
  labels->setHorizontalSpacing(8);
  labels->setVerticalSpacing(8);
  stack->addLayout(labels, 0, 0);
  chipLabel_ = NamedLabel(page_, "lblDevice");
  makerLabel_ = NamedLabel(page_, "lblManu");
  sizeLabel_ = NamedLabel(page_, "lblSize");
  checkSumLabel_ = NamedLabel(page_, "lblAddSum");
  algorithmLabel_ = NamedLabel(page_, "lblAlgo");
  adapterLabel_ = NamedLabel(page_, "lblAdapter");
  fileLabel_ = NamedLabel(page_, "lblFile");
  // Needs all seven labels, the file label included, so it has to follow the last of them.
  ShowCaptions();
  labels->addWidget(chipLabel_, 0, 0);
  labels->addWidget(makerLabel_, 0, 1);
  labels->addWidget(sizeLabel_, 0, 2);
  labels->addWidget(checkSumLabel_, 1, 0);
  labels->addWidget(algorithmLabel_, 1, 1);
  labels->addWidget(adapterLabel_, 1, 2);
  // A path is data, not a caption: it takes the row's width and never widens the pane.
  fileLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  labels->addWidget(fileLabel_, 2, 0, 1, 3);
  // The columns start where the screen's metrics put them, and widen for longer texts.
  labels->setColumnMinimumWidth(0, m.column2 - 16 - 8);
  // The left margin of 16 and the spacing of 8 are taken off. With column2 at 200 and column3 at
  // 360, column 0 is 176 wide (16 + 176 + 8 = 200) and column 1 is 152 (200 + 152 + 8 = 360).
  labels->setColumnMinimumWidth(1, m.column3 - m.column2 - 8);
  labels->setColumnStretch(2, 1);
  column->addWidget(page_);

  auto* tabs = new QFrame(page);
  tabs->setObjectName("Panel15");
  auto* tabRow = new QGridLayout(tabs);
  tabRow->setContentsMargins(0, 0, 0, 2);
  tabRow->setSpacing(0);
  // These labels are never shown; they only hold the tab pictures. The first is kept as
  // selectedTabPicture_, from which lblFirstClick repaints the tabs.
  QLabel* sources[3];
  for (int i = 0; i < 3; ++i) {
    sources[i] = NamedLabel(tabs, i == 0 ? "Img1" : i == 1 ? "Img2" : "Img3");
    sources[i]->setPixmap(DrawTab(i, 96, 20));
    sources[i]->hide();
  }
  selectedTabPicture_ = sources[0];
  // Each tab is its picture with its caption on it; the picture stretches with the caption.
  auto tab = [&](int place, const char* picture, const char* caption, const char* text, QLabel* source) {
    QLabel* image = NamedLabel(tabs, picture);
    image->setPixmap(source->pixmap());
    image->setScaledContents(true);
    image->setMinimumSize(96, 20);
    QLabel* label = NamedLabel(tabs, caption, QString::fromUtf8(text));
    label->setContentsMargins(10, 0, 10, 0);
    label->setMinimumHeight(20);
    // Picture and caption go into the same cell, so the cell grows with the caption and the scaled
    // picture follows it.
    tabRow->addWidget(image, 0, place);
    tabRow->addWidget(label, 0, place);
    return std::make_pair(image, label);
  };
  std::tie(firstTab_, firstTabCaption_) = tab(0, "ImgFirst", "lblFirst", "基本信息", sources[0]);
  QLabel* secondCaption = nullptr;
  std::tie(secondTab_, secondCaption) = tab(1, "ImgSecond", "lblSecond", "芯片说明", sources[1]);
  // The second tab is hidden but must exist, because lblFirstClick sets its picture as well.
  secondTab_->hide();
  secondCaption->hide();
  tabRow->setColumnStretch(2, 1);
  // A QLabel has no clicked signal, so eventFilter watches for the mouse release. The caption
  // covers the picture, hence both are watched.
  for (QWidget* clickable : {static_cast<QWidget*>(firstTab_), static_cast<QWidget*>(firstTabCaption_)})
    clickable->installEventFilter(this);
  column->addWidget(tabs);
  dock.setWidget(page);
}

void ChipPane::PaintPageFrame(QWidget& box) {
  // Grey under the selected tab, black elsewhere.
  infoPageFirst_ = true;
  QPainter p(&box);
  const QRect r = box.rect();
  // The bottom edge is split at the first tab's current width. With a tab of 96 in a box 400 wide,
  // grey runs from x = 1 to 96 and black from 95 to 399; black is drawn last and wins where they
  // overlap.
  const int w = box.width(), h = box.height(), tab = firstTab_->width();
  p.setPen(QColor(0xCF, 0xCF, 0xCF));
  p.drawLine(r.left() + 1, r.top() + h - 1, tab, r.top() + h - 1);
  p.setPen(Qt::black);
  p.drawLine(tab + r.left() - 1, r.top() + h - 1, r.right(), r.top() + h - 1);
  p.drawLine(r.left() + w - 1, r.top() - 1, r.left() + w - 1, r.top() + h);
  p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
  p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom() - 1);
}

bool ChipPane::eventFilter(QObject* watched, QEvent* event) {
  // A release of any mouse button counts. The event is not swallowed: the base class returns false
  // and the label still receives it.
  if ((watched == firstTab_ || watched == firstTabCaption_) && event->type() == QEvent::MouseButtonRelease)
    lblFirstClick();
  return QObject::eventFilter(watched, event);
}

void ChipPane::lblFirstClick() {
  infoPageFirst_ = true;
  firstTab_->setPixmap(selectedTabPicture_->pixmap());
  secondTab_->setPixmap(selectedTabPicture_->pixmap());
  pageFrame_->update();
  page_->show();
}

// --- the chip ----------------------------------------------------------------------------------

void ChipPane::ChipLoaded() {
  // ws_.chip must already be set, as it is read here without a test. From now on LanguageChanged
  // fills the labels from the chip record instead of showing bare captions.
  chipShown_ = true;
  // Cleared before ShowChipLabels, which also writes the file label; the old chip's path would
  // otherwise stay on show.
  dataFile_.clear();
  ShowChipLabels();
  const bool fuseMap = ws_.chip->Capabilities.fuseMapData;
  if (fuseMap) {
    ShowPldInfo();
    ShowFuseCount();
  } else {
    // Shown before the zones are set up: UpdateCheckSum ignores a hidden view, so a change raised
    // while the buffer is blanked would not reach the label.
    ws_.hexView.setVisible(true);
    ws_.fuseView.setVisible(false);
    ShowHexInfo();
    ShowChipSize();
  }
  ws_.commands.Head("hmenuEdit")->menuAction()->setVisible(!fuseMap);
}

void ChipPane::ChipSettled() {
  ws_.commands.SetOffered("DownloadPins", ConnectorInterfaceType(ws_.chip->Adapter) > 0);
}

void ChipPane::ShowChipLabels() {
  const CBasicInfo& chip = *ws_.chip;
  chipLabel_->setText(Text(S_ChipName) + QString::fromStdString(chip.ChipName));
  makerLabel_->setText(Text(S_Manu) + QString::fromStdString(chip.Maker));
  const QString adapter = FormText(QString::fromUtf8(kAdapterCaption));
  // Only the part up to the colon is kept, without the space after it: in the built-in caption the
  // colon is at index 3, so four characters remain. A translated caption without an ASCII colon
  // leaves the adapter's name alone on the label.
  const int colon = adapter.indexOf(':');
  adapterLabel_->setText((colon >= 0 ? adapter.left(colon + 1) : QString()) +
                         QString::fromStdString(AdapterName(ws_.state.ChipOptions.AdapterName)));
  // When no path is found, GetFileDateText is given an empty one, so the label is written in
  // either case.
  auto file = ProgramPath(ws_.state.Folders.BinFolder + chip.AlgorithmFile);
  const std::string date =
      GetFileDateText(file ? *file : std::filesystem::path(), FileDateKind::LastWrite, false);
  algorithmLabel_->setText(Text(S_Algo) + QString::fromStdString(AlgorithmStem(chip.AlgorithmFile)) + "[" +
                           QString::fromStdString(date) + "]");
  ShowFileLabel();
}

void ChipPane::ShowFileLabel() {
  // Without a file the caption is S_OpenFile whatever fileCaption_ holds, followed by the
  // placeholder.
  fileLabel_->setText(dataFile_.empty() ? Text(S_OpenFile) + FormText(QString::fromUtf8(kNoFile))
                                        : Text(fileCaption_) + QString::fromStdString(dataFile_));
}

void ChipPane::ShowFile(MsgId caption, const std::string& path) {
  // The caption is kept as a message id, not as text, so ShowFileLabel can write it in the new
  // language after a switch.
  fileCaption_ = caption;
  dataFile_ = path;
  ShowFileLabel();
}

void ChipPane::ShowCaptions() {
  chipLabel_->setText(Text(S_ChipName));
  makerLabel_->setText(Text(S_Manu));
  sizeLabel_->setText(Text(S_ChipSize));
  checkSumLabel_->setText(Text(S_CheckSum));
  algorithmLabel_->setText(Text(S_Algo));
  adapterLabel_->setText(FormText(QString::fromUtf8(kAdapterCaption)));
  ShowFileLabel();
}

void ChipPane::ShowZoneTitles() {
  THexEditCtrl& hex = ws_.hexView;
  for (int k = 0; k < kZoneCount; ++k) hex.SetTitle(k, ZoneName(ws_.chip->Zone[static_cast<std::size_t>(k)].Name));
  std::string append;
  const ChipOptionsGroup& options = ws_.state.ChipOptions;
  // NandRealEnd is the last address, so one is added before dividing into units of 2^20: 0x7FFFFFF
  // gives 128. The sum is made in 64 bits, so 0xFFFFFFFF gives 4096 where 32 bits would wrap to 0.
  if (options.NANDFLASH && options.NandWindowed)
    append = Msg(S_REAL_CHIPSIZE) + std::to_string((options.NandRealEnd + 1ull) >> 20) + "M Bytes. " +
             Msg(S_APPEND_TITLE);
  // Set even when empty, which removes the addition the previous chip left on zone 0's title.
  hex.SetTitle_Append(0, append);
}

void ChipPane::LanguageChanged() {
  if (!chipShown_ || !ws_.chip) {
    ShowCaptions();
    return;
  }
  ShowChipLabels();
  if (ws_.chip->Capabilities.fuseMapData) {
    ShowFuseCount();
  } else {
    ShowChipSize();
    ShowZoneTitles();
    // The hex view is a scroll area, which paints on its viewport, so that is the widget to
    // update.
    ws_.hexView.viewport()->update();
    // The checksum label starts with a translated caption, so it is written again although the
    // data has not changed.
    UpdateCheckSum();
  }
}

void ChipPane::ShowHexInfo() {
  const CBasicInfo& chip = *ws_.chip;
  THexEditCtrl& hex = ws_.hexView;
  // What belongs to the old chip is dropped before the new zones are assigned.
  hex.ClearSolidSection();
  // The previous chip's number area goes first: its number must not be kept in the new blank
  // buffer.
  hex.ClearINCStruct();
  ShowZoneTitles();
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(k)];
    // A fresh option for each zone, so nothing carries over from one zone to the next.
    TZoneOption option;
    option.Size = static_cast<std::uint32_t>(zone.Size);
    option.InitAdr = static_cast<std::uint32_t>(zone.Base);
    option.BytesPerRow = 16;
    option.InitValue = static_cast<std::uint32_t>(zone.InitMaskValue);
    option.InitBits = static_cast<std::uint32_t>(zone.InitBits);
    option.AdrWidth = 8;
    option.DeviceAdr = zone.Begin != 0;
    // Absent zones are assigned too, as disabled; skipping them would leave the previous chip's
    // settings in place.
    option.ZoneEnable = zone.Present;
    option.Style = zone.WordMode ? HEX_WORD_Style : HEX_BYTE_Style;
    hex.AssignZone(k, &option);
  }
  // Blanking follows the loop because the sizes and initial values come from the assignments.
  hex.InitBuff(-1, CLEAR_DEFAULT_Style);
  // A read-only state or project lock from before must not hold for the new chip;
  // BufferEditing::ChipLoaded clears only the project's flags, not the view's lock.
  hex.SetReadOnly(false);
  hex.SetLocked(false);
}

// pldFuseRows_ is replaced only after the fuse view has accepted the new rows. When LayOutFuseMap
// returns false, the member still describes the map on screen.
void ChipPane::ShowPldInfo() {
  ws_.hexView.setVisible(false);
  ws_.fuseView.setVisible(true);
  // A chip without a known map keeps the rows of the PLD chip shown before it.
  if (std::optional<std::vector<int>> rows = FuseGeometry(ws_.chip->Rules.fuseMap))
    if (LayOutFuseMap(ws_.fuseView, *rows, ws_.Prompt())) pldFuseRows_ = std::move(*rows);
}

bool LayOutFuseMap(TBinEdit& view, std::span<const int> rows, IUserPrompt& prompt) {
  if (view.SetBuffSize(rows)) return true;
  // The old map stays shown: it is not the chip's, and the user must know.
  prompt.Ask(Msg(S_Hint), Msg(S_LoadAllocEro), PromptButtons::Ok, PromptIcon::Warning);
  return false;
}

void ChipPane::ShowChipSize() { sizeLabel_->setText(QString::fromStdString(ChipSizeText(*ws_.chip))); }

// Writes to the same label as ShowChipSize, so callers choose one of them by fuseMapData.
void ChipPane::ShowFuseCount() { sizeLabel_->setText(QString::fromStdString(FuseCountText(*ws_.chip))); }

void ChipPane::ShowDownloadPins() {
  if (!ws_.chip) return;
  const int type = ConnectorInterfaceType(ws_.chip->Adapter);
  if (type > 0) {
    TfmTinyInterface pins(&ws_.window);
    pins.SetConnector(static_cast<std::uint32_t>(type), ws_.chip->Adapter);
    pins.exec();
  }
  // The offer is brought in line with the chip's adapter again, so a chip without a connector
  // loses the command.
  ws_.commands.SetOffered("DownloadPins", type > 0);
}

// --- the checksum and data-file labels -------------------------------------------------------

void ChipPane::UpdateCheckSum() {
  // Cleared before the hidden test, so a refresh skipped for a hidden view counts as done. Left
  // set, it would make FlushCheckSum restart the timer at every timeout.
  checkSumPending_ = false;
  if (ws_.hexView.isHidden()) return;
  ++checkSumRefreshes_;
  std::string text;
  ws_.hexView.GetCheckSum(ws_.state.Settings.CheckSumZones.data(), ws_.state.Settings.CheckSumIncludeSN, text);
  checkSumLabel_->setText(QString::fromStdString(Msg(S_CheckSum) + text));
}

// Takes the whole text, caption included; it stays until the next UpdateCheckSum writes over it.
void ChipPane::SetCheckSumText(const std::string& text) { checkSumLabel_->setText(QString::fromStdString(text)); }

void ChipPane::BufferChanged() {
  // Summing the whole buffer after every block of a chip read or a load would cost more than the
  // read; inside the gap the refresh waits for its end, and the label ends on the same value.
  if (checkSumTimer_->isActive()) {
    checkSumPending_ = true;
    return;
  }
  // The first change after a quiet time is summed at once, and later ones only set the flag. A
  // hundred changes inside one gap thus cost two sums, one at the start and one at the end. The
  // timer starts after the sum, so the gap is kept however long the summing takes.
  UpdateCheckSum();
  checkSumTimer_->start();
}

void ChipPane::FlushCheckSum() {
  // With nothing waiting the timer is not restarted, and the next change is summed at once.
  // Otherwise a new gap begins, so a long run of changes refreshes the label once per gap.
  if (!checkSumPending_) return;
  UpdateCheckSum();
  checkSumTimer_->start();
}

void ChipPane::ShowDataFile(const std::string& path, bool loaded, bool changed) {
  // loaded is tested first and wins. A buffer changed without a completed load clears the path, so
  // the label shows no file; with neither flag the label stays as it is.
  if (loaded)
    ShowFile(S_OpenFile, path);
  else if (changed)
    ShowFile(S_OpenFile, {});
}

}  // namespace fb
