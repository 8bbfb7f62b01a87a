/*
 * Lets the user set up serial numbers, either counted by the program in a range of a zone or
 * written by a plug-in library. The typed text passes through SnZoneOfItem and SnAreaFromDialog to
 * the host's hex view, and the settings are stored only after the view has taken the range. OK and
 * the test buttons share ApplySettings. Settings take effect in the host at once, so the built-in
 * test first puts an undo step in putBack_; reject runs these steps, while OK and reset drop them.
 * The plug-in box and pluginPaths_ have to keep the same order.
 */
#include "fusebay/operations/ui/frm_auto_inc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/plugin_library.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/sn_plugin_host.h"

namespace fb {
namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Enter belongs to the edits' own handling, never to a default button.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // A length of 0 leaves Qt's own large limit, which the file path needs.
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

SnZoneInfos ZonesOf(const CBasicInfo& chip) { return chip.Zone; }

}  // namespace

// BuildControls comes first because everything after it fills or reads the controls it creates.
TfrmAutoInc::TfrmAutoInc(ISnDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("frmAutoInc");
  setWindowTitle(tr("芯片编号"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  BuildControls();

  // The entries keep the order of SnZoneItems, two for each zone, because SnZoneOfItem later finds
  // the zone from the position alone. Sorting or filtering the box would choose wrong zones.
  for (const std::string& item : SnZoneItems(host_.Chip().Zone))
    ui_.cmbZone->addItem(QString::fromStdString(item));
  if (ui_.cmbZone->count() > 0) ui_.cmbZone->setCurrentIndex(0);
  // Called directly, since the box is connected to activated, which a change of index from code
  // does not send. Without it the range would start empty.
  cmbZoneChange();
  ScanPlugins();
}

TfrmAutoInc::~TfrmAutoInc() = default;

// Creates and lays out both pages, then the row and buttons below them, and connects everything at
// the end, when all the controls the handlers use exist.
void TfrmAutoInc::BuildControls() {
  // Creation order is the order the remembered states list the controls in: the algorithm
  // choice and the zone come first.
  ui_.cmbAlgoSelect = new QComboBox(this);
  ui_.cmbAlgoSelect->setObjectName("cmbAlgoSelect");
  ui_.cmbAlgoSelect->addItems({tr("默认算法"), tr("用户定义算法")});

  ui_.SNPage = new QStackedWidget(this);
  ui_.SNPage->setObjectName("SNPage");
  ui_.tabNormal = new QWidget(ui_.SNPage);
  ui_.tabNormal->setObjectName("tabNormal");
  ui_.tabNormal->setWindowTitle(tr(" 默认算法 "));
  ui_.tabUser = new QWidget(ui_.SNPage);
  ui_.tabUser->setObjectName("tabUser");
  ui_.tabUser->setWindowTitle(tr(" 用户自定义算法 "));
  // Page 0 is the built-in one and page 1 the plug-in one, in the same order as the entries of
  // cmbAlgoSelect. FormShow and cmbAlgoSelectChange use one index for both.
  ui_.SNPage->addWidget(ui_.tabNormal);
  ui_.SNPage->addWidget(ui_.tabUser);

  // --- built-in page ---
  auto* normal = new QVBoxLayout(ui_.tabNormal);
  auto* grid = new QGridLayout;
  normal->addLayout(grid);
  ui_.cmbZone = new QComboBox(ui_.tabNormal);
  ui_.cmbZone->setObjectName("cmbZone");
  // Eight hexadecimal digits are enough for the largest 32-bit address, FFFFFFFF.
  ui_.edBgn = MakeEdit(ui_.tabNormal, "edBgn", 8);
  ui_.edEnd = MakeEdit(ui_.tabNormal, "edEnd", 8);
  ui_.edStep = MakeEdit(ui_.tabNormal, "edStep", 4);
  ui_.edStep->setText("1");
  ui_.lblUnit1 = new QLabel("Byte", ui_.tabNormal);
  ui_.lblUnit1->setObjectName("lblUnit1");
  ui_.lblUnit2 = new QLabel("Byte", ui_.tabNormal);
  ui_.lblUnit2->setObjectName("lblUnit2");
  ui_.edInitFile = MakeEdit(ui_.tabNormal, "edInitFile", 0);
  ui_.BtnOpenInitFile = MakeButton(ui_.tabNormal, "BtnOpenInitFile", "...");
  grid->addWidget(new QLabel(tr("区块选择:"), ui_.tabNormal), 0, 0);
  grid->addWidget(ui_.cmbZone, 0, 1, 1, 2);
  grid->addWidget(new QLabel(tr("自增首址(Hex):"), ui_.tabNormal), 1, 0);
  grid->addWidget(ui_.edBgn, 1, 1);
  grid->addWidget(ui_.lblUnit1, 1, 2);
  grid->addWidget(new QLabel(tr("自增末址(Hex):"), ui_.tabNormal), 2, 0);
  grid->addWidget(ui_.edEnd, 2, 1);
  grid->addWidget(ui_.lblUnit2, 2, 2);
  grid->addWidget(new QLabel(tr("自增步长(Hex):"), ui_.tabNormal), 3, 0);
  grid->addWidget(ui_.edStep, 3, 1);
  grid->addWidget(new QLabel(tr("初值文件:"), ui_.tabNormal), 4, 0);
  grid->addWidget(ui_.edInitFile, 4, 1);
  grid->addWidget(ui_.BtnOpenInitFile, 4, 2);
  normal->addWidget(new QLabel(tr("1.初值文件内容随编号变化而自动更新."), ui_.tabNormal));
  normal->addWidget(new QLabel(tr("2.工程模式时, 无需用户指定文件名"), ui_.tabNormal));

  auto* groups = new QHBoxLayout;
  normal->addLayout(groups);
  auto* style = new QGroupBox(tr("自增方式"), ui_.tabNormal);
  style->setObjectName("GroupBox1");
  auto* styleColumn = new QVBoxLayout(style);
  ui_.rdbHex = new QRadioButton(tr("十六进制"), style);
  ui_.rdbHex->setObjectName("rdbHex");
  ui_.rdbHex->setChecked(true);
  ui_.rdbDec = new QRadioButton(tr("十进制"), style);
  ui_.rdbDec->setObjectName("rdbDec");
  styleColumn->addWidget(ui_.rdbHex);
  styleColumn->addWidget(ui_.rdbDec);
  auto* advanced = new QGroupBox(tr("高级设置"), ui_.tabNormal);
  advanced->setObjectName("GroupBox2");
  auto* advancedColumn = new QVBoxLayout(advanced);
  ui_.ckbFromHei = new QCheckBox(tr("由地址高处开始自增"), advanced);
  ui_.ckbFromHei->setObjectName("ckbFromHei");
  ui_.ckbHeiByte = new QCheckBox(tr("忽略每个字的高字节"), advanced);
  ui_.ckbHeiByte->setObjectName("ckbHeiByte");
  advancedColumn->addWidget(ui_.ckbFromHei);
  advancedColumn->addWidget(ui_.ckbHeiByte);
  groups->addWidget(style);
  groups->addWidget(advanced);

  auto* normalButtons = new QHBoxLayout;
  normal->addLayout(normalButtons);
  ui_.BtnTestNormal = MakeButton(ui_.tabNormal, "BtnTestNormal", tr("测 试"));
  ui_.BtnResetNormal = MakeButton(ui_.tabNormal, "BtnResetNormal", tr("清除编号设置"));
  normalButtons->addWidget(ui_.BtnTestNormal);
  normalButtons->addWidget(ui_.BtnResetNormal);

  // --- plug-in page ---
  auto* user = new QGridLayout(ui_.tabUser);
  ui_.cmbUserAlgo = new QComboBox(ui_.tabUser);
  ui_.cmbUserAlgo->setObjectName("cmbUserAlgo");
  ui_.memAlgo = new QPlainTextEdit(ui_.tabUser);
  ui_.memAlgo->setObjectName("memAlgo");
  ui_.memAlgo->setReadOnly(true);
  user->addWidget(new QLabel(tr("用户算法:"), ui_.tabUser), 0, 0);
  user->addWidget(ui_.cmbUserAlgo, 0, 1);
  user->addWidget(new QLabel(tr("算法描述:"), ui_.tabUser), 1, 0, Qt::AlignTop);
  user->addWidget(ui_.memAlgo, 1, 1);
  auto* userButtons = new QHBoxLayout;
  ui_.BtnBeforePro = MakeButton(ui_.tabUser, "BtnBeforePro", tr("测试(编程前)"));
  ui_.BtnAfterPro = MakeButton(ui_.tabUser, "BtnAfterPro", tr("测试(编程后)"));
  ui_.BtnResetUser = MakeButton(ui_.tabUser, "BtnResetUser", tr("清除编号设置"));
  userButtons->addWidget(ui_.BtnBeforePro);
  userButtons->addWidget(ui_.BtnAfterPro);
  userButtons->addWidget(ui_.BtnResetUser);
  user->addLayout(userButtons, 2, 0, 1, 2);

  // --- below the pages ---
  auto* column = new QVBoxLayout(this);
  column->addWidget(ui_.SNPage);
  auto* algoRow = new QHBoxLayout;
  algoRow->addWidget(new QLabel(tr("自增算法选择:"), this));
  algoRow->addWidget(ui_.cmbAlgoSelect, 1);
  column->addLayout(algoRow);
  auto* buttons = new QHBoxLayout;
  ui_.BtnOK = MakeButton(this, "BtnOK", tr("确 定"));
  ui_.BtnClose = MakeButton(this, "BtnClose", tr("取 消"));
  buttons->addStretch();
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.BtnClose);
  column->addLayout(buttons);

  // The filter sees each key before the edit does, so a refused character never appears in it.
  for (QLineEdit* e : {ui_.edBgn, ui_.edEnd, ui_.edStep}) e->installEventFilter(this);
  // This one is watched for focus, not for keys: eventFilter reads the plug-in folder again when
  // the user enters the box.
  ui_.cmbUserAlgo->installEventFilter(this);

  // Only the user's choices run the handlers: restoring remembered states must not reset the
  // typed range.
  connect(ui_.cmbZone, &QComboBox::activated, this, &TfrmAutoInc::cmbZoneChange);
  connect(ui_.cmbAlgoSelect, &QComboBox::activated, this, &TfrmAutoInc::cmbAlgoSelectChange);
  connect(ui_.cmbUserAlgo, &QComboBox::activated, this, &TfrmAutoInc::cmbUserAlgoChange);
  connect(ui_.BtnOpenInitFile, &QPushButton::clicked, this, &TfrmAutoInc::BtnOpenInitFileClick);
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmAutoInc::BtnOKClick);
  // reject is virtual, so this button runs the override below and its undo steps, just as Escape
  // does.
  connect(ui_.BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_.BtnTestNormal, &QPushButton::clicked, this, &TfrmAutoInc::BtnTestNormalClick);
  connect(ui_.BtnResetNormal, &QPushButton::clicked, this, &TfrmAutoInc::BtnResetClick);
  connect(ui_.BtnResetUser, &QPushButton::clicked, this, &TfrmAutoInc::BtnResetClick);
  connect(ui_.BtnBeforePro, &QPushButton::clicked, this, &TfrmAutoInc::BtnBeforeProClick);
  connect(ui_.BtnAfterPro, &QPushButton::clicked, this, &TfrmAutoInc::BtnAfterProClick);

  // Gives the chosen path, or no value when the user cancels. BtnOpenInitFileClick calls it
  // through the member, so another chooser can be put in its place.
  chooseInitFile_ = [this](const QString& current) -> std::optional<QString> {
    FileDialogSetup setup;
    setup.filters = {tr("二进制文件(*.bin)")};
    setup.defaultSuffix = "bin";
    setup.gbkNames = true;
    std::unique_ptr<QFileDialog> dialog = NewFileDialog(this, setup);
    dialog->setFileMode(QFileDialog::AnyFile);  // a new file starts the numbers from nothing
    if (!current.isEmpty()) dialog->selectFile(current);
    return ChooseFile(*dialog);
  };
}

void TfrmAutoInc::Tell(const std::string& text) {
  host_.Prompt().Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information);
}

void TfrmAutoInc::Fail(const std::string& text) {
  host_.Prompt().Ask("", text, PromptButtons::Ok, PromptIcon::Error);
}

// The reporting way to the selected zone, for use when settings are applied. cmbZoneChange and
// TypedArea ask SnZoneOfItem themselves because they have to stay silent.
std::optional<TfrmAutoInc::ZoneItem> TfrmAutoInc::ZoneOfItem() {
  const SnZoneChoice z = SnZoneOfItem(ZonesOf(host_.Chip()), ui_.cmbZone->currentIndex());
  if (!z.found) {
    Fail("Ero!");
    return std::nullopt;
  }
  return ZoneItem{z.zone, z.begin, z.end, z.wordMode};
}

// Replaces whatever range was typed with the last eight addresses of the zone, for example 0000008
// to 000000F for a zone from 0 to F. The unit labels follow the zone, since a word zone's
// addresses count words.
void TfrmAutoInc::cmbZoneChange() {
  const SnZoneChoice z = SnZoneOfItem(ZonesOf(host_.Chip()), ui_.cmbZone->currentIndex());
  if (!z.found) return;  // a chip without zones: nothing to propose
  const SnRangeText range = SnDefaultRange(z.begin, z.end);
  ui_.edBgn->setText(QString::fromStdString(range.begin));
  ui_.edEnd->setText(QString::fromStdString(range.end));
  const QString unit = z.wordMode ? "Word" : "Byte";
  ui_.lblUnit1->setText(unit);
  ui_.lblUnit2->setText(unit);
}

void TfrmAutoInc::cmbAlgoSelectChange() {
  // With nothing selected the index is -1; max turns that into the built-in page.
  ui_.SNPage->setCurrentIndex(std::max(ui_.cmbAlgoSelect->currentIndex(), 0));
  if (ui_.SNPage->currentWidget() == ui_.tabUser && ui_.cmbUserAlgo->currentIndex() >= 0)
    ShowPluginInfo(pluginPaths_.value(ui_.cmbUserAlgo->currentIndex()));
}

void TfrmAutoInc::cmbUserAlgoChange() {
  // The position in the box is also the position in pluginPaths_; value gives an empty path if it
  // is out of range.
  if (ui_.cmbUserAlgo->currentIndex() >= 0) ShowPluginInfo(pluginPaths_.value(ui_.cmbUserAlgo->currentIndex()));
}

void TfrmAutoInc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs at every show, so a dialog that is opened again takes the page, the protection and the
  // file name from the current state.
  FormShow();
}

void TfrmAutoInc::FormShow() {
  const MainState& state = host_.State();
  const int page = state.SnSettings.UseUserDll ? 1 : 0;
  ui_.cmbAlgoSelect->setCurrentIndex(page);
  // Set separately from the box: changing the box from code does not run cmbAlgoSelectChange, and
  // the page would stay behind.
  ui_.SNPage->setCurrentIndex(page);
  if (page == 0) ui_.edBgn->setFocus();
  const bool enabled = !state.ProjectState.ProtectMode;
  // In protect mode the controls that apply, test or clear settings are disabled. BtnClose is not
  // in the list, so the dialog can still be left.
  for (QWidget* w : std::initializer_list<QWidget*>{ui_.BtnOK, ui_.cmbAlgoSelect, ui_.BtnTestNormal,
                                                    ui_.BtnResetNormal, ui_.BtnBeforePro, ui_.BtnAfterPro,
                                                    ui_.BtnResetUser})
    w->setEnabled(enabled);
  // A file name is shown only while serial numbers are set up; otherwise the edit is emptied.
  ui_.edInitFile->setText(state.SnSettings.Exist ? QString::fromStdString(state.SnSettings.InitFile) : QString());
}

// Returning true swallows the event; false lets the watched control handle it as usual.
bool TfrmAutoInc::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.cmbUserAlgo && event->type() == QEvent::FocusIn) {
    // Scanning at this moment picks up libraries added or removed while the dialog is open. The
    // event is passed on, so the box still receives its focus.
    ScanPlugins();
    return false;
  }
  if (event->type() != QEvent::KeyPress || (watched != ui_.edBgn && watched != ui_.edEnd && watched != ui_.edStep))
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (watched == ui_.edBgn) ui_.edEnd->setFocus();
    // Enter walks from begin to end to step. In the step edit it moves nowhere, but it is
    // swallowed all the same and does not reach the dialog.
    if (watched == ui_.edEnd) ui_.edStep->setFocus();
    return true;
  }
  const QString text = key->text();
  // Keys without a character (arrows, Delete), Tab and Escape keep their usual meaning.
  if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
      key->key() == Qt::Key_Escape)
    return false;
  // Text of several characters from one key event is refused whole rather than checked piece by
  // piece.
  if (text.size() != 1) return true;
  const QChar c = text.front();
  if (c == '\b' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return false;
  // A small letter is inserted as its capital, and the original key is swallowed; otherwise typing
  // d would give both D and d.
  if (c >= 'a' && c <= 'f') {
    static_cast<QLineEdit*>(watched)->insert(QString(c.toUpper()));
    return true;
  }
  return true;
}

// Applies one page and, if that succeeds, the things that go with it: the file name, the end of
// built-in counting when a plug-in takes over, and the INC option. The result tells the caller
// whether to go on.
bool TfrmAutoInc::ApplySettings(bool userPage) {
  const bool ok = userPage ? ApplyPluginSettings() : ApplyBuiltInSettings();
  // The file follows the settings it belongs to: a refused apply leaves it alone too.
  if (ok) host_.State().SnSettings.InitFile = ui_.edInitFile->text().toStdString();
  if (ok && userPage) host_.BuiltInNumbersEnded();
  // Done after a refusal too, unlike the steps around it.
  host_.MarkSnRanges();
  if (ok) host_.SetIncOption(true);
  return ok;
}

// Checks in three stages: the zone, the typed fields, then whether the hex view takes the range.
// Each stage reports its own failure, and SnSettings is written only after the last, so a refusal
// leaves the stored settings as they were.
bool TfrmAutoInc::ApplyBuiltInSettings() {
  const std::optional<ZoneItem> zone = ZoneOfItem();
  if (!zone) return false;
  // The leading true is the found flag, which ZoneOfItem has already checked.
  const SnAreaResult area =
      SnAreaFromDialog(TypedValues(), {true, zone->zone, zone->begin, zone->end, zone->wordMode});
  if (!area.ok) {
    Fail(area.error);
    return false;
  }
  THexEditCtrl& view = host_.HexView();
  if (!view.SetINCStruct(&area.inc)) {
    const tgZoneInfo& info = host_.Chip().Zone[static_cast<std::size_t>(zone->zone)];
    // Two 32-bit numbers take at most eight digits each, so with the dash and the final zero 18
    // characters are needed.
    char range[64];
    std::snprintf(range, sizeof range, "%X-%X", area.inc.BgnAdr, area.inc.EndAdr);
    Fail(Txt(T_SnRangeOutsideZone, {range, ZoneName(info.Name)}));
    return false;
  }
  SnSettingsGroup& sn = host_.State().SnSettings;
  sn.Inc = area.inc;
  // The view is given a byte address, so a word zone's address is doubled: word 0x1004 becomes
  // 0x2008. The begin is the one typed, even if the range was swapped, so the view shows what the
  // user entered first.
  view.MakeVisible(static_cast<unsigned>(zone->zone), zone->wordMode ? 2 * area.typedBegin : area.typedBegin);
  sn.Exist = true;
  sn.UseUserDll = false;
  return true;
}

// Collects the fields as raw text. Checking and conversion are left to SnAreaFromDialog, so
// TypedArea and ApplyBuiltInSettings judge the same input by the same rules.
SnDialogValues TfrmAutoInc::TypedValues() const {
  SnDialogValues values;
  values.zoneItem = ui_.cmbZone->currentIndex();
  values.begin = ui_.edBgn->text().toStdString();
  values.end = ui_.edEnd->text().toStdString();
  values.step = ui_.edStep->text().toStdString();
  values.hex = ui_.rdbHex->isChecked();
  values.fromHigh = ui_.ckbFromHei->isChecked();
  values.ignoreHighByte = ui_.ckbHeiByte->isChecked();
  return values;
}

// The silent counterpart of the first two stages of ApplyBuiltInSettings: it shows no message and
// changes nothing. An area it returns is well formed but may still lie outside its zone; only the
// hex view decides that.
std::optional<tgINCStruct> TfrmAutoInc::TypedArea() const {
  const SnZoneChoice zone = SnZoneOfItem(ZonesOf(host_.Chip()), ui_.cmbZone->currentIndex());
  const SnAreaResult area = SnAreaFromDialog(TypedValues(), zone);
  if (!zone.found || !area.ok) return std::nullopt;
  return area.inc;
}

bool TfrmAutoInc::WeighInitFile() {
  // Fields that do not give an area are refused when applied, and say why there.
  const std::optional<tgINCStruct> area = TypedArea();
  // True means go on. Without an area the host is not asked, and the apply that follows reports
  // the bad field. False comes only from the host and stops OK or the test before anything is
  // changed.
  return !area || host_.WeighInitFile(*area, ui_.edInitFile->text().toStdString());
}

// Looks for the library, inspects it, compares chip and maker, and loads it last. Each step can
// end the attempt, and the plug-in settings are written only after the load has succeeded.
bool TfrmAutoInc::ApplyPluginSettings() {
  SnSettingsGroup& sn = host_.State().SnSettings;
  const int at = ui_.cmbUserAlgo->currentIndex();
  // With nothing selected the plug-in from the stored settings is used again, so the page can be
  // confirmed without a new choice.
  const std::string chosen = at >= 0 ? pluginPaths_.value(at).toStdString() : sn.UserDllName;
  if (chosen.empty()) {
    Fail(Txt(T_NoSnPlugin));
    return false;
  }
  // The chip check reads the library on a handle of its own; the run's plug-in changes only
  // once the choice is accepted.
  const PluginFile file = FindPluginFile(kSnPluginFolder, chosen);
  if (file.result != PluginLookup::Found) {
    Tell(file.message);
    return false;
  }
  const SnPluginInfo info = InspectSnPlugin(file.path);
  if (!info.usable) {
    Tell("Ero Fuction: SN_GetDeviceInfo!");
    return false;
  }
  const CBasicInfo& chip = host_.Chip();
  // A plug-in made for another chip is refused; one made for no chip in particular is taken after
  // the warning, unless the user backs out there (nothing is applied then).
  auto warn = [&](MsgId text, const std::string& named) {
    if (!named.empty()) {
      Tell(Msg(text));
      return false;
    }
    return host_.Prompt().Ask(Msg(S_Hint), Msg(text), PromptButtons::OkCancel, PromptIcon::Information) ==
           PromptAnswer::Ok;
  };
  // Chip and maker are judged one after the other. A plug-in that names neither asks twice, and
  // both questions need OK; one that names a different chip is refused at once, before the maker
  // is looked at.
  if (info.chipName != chip.ChipName && !warn(S_SN_EroDevice, info.chipName)) return false;
  if (info.maker != chip.Maker && !warn(S_SN_EroManufactory, info.maker)) return false;
  if (!host_.SnPlugins().LoadSnDll(chosen)) return false;
  sn.UseUserDll = true;
  sn.UserDllName = chosen;
  sn.Exist = true;
  return true;
}

// Rebuilds the list from the folder and then tries to select the same library again. The path is
// remembered rather than the position, because new files can shift the entries.
void TfrmAutoInc::ScanPlugins() {
  const QString keep = pluginPaths_.value(ui_.cmbUserAlgo->currentIndex());
  ui_.cmbUserAlgo->clear();
  pluginPaths_.clear();
  ui_.memAlgo->clear();
  const std::optional<std::filesystem::path> folder = ExistingProgramPath(kSnPluginFolder);
  // Without the folder the list stays empty, and choosing a plug-in falls back on the stored name.
  if (!folder) return;
  const QDir dir(QString::fromStdString(folder->string()));
  const QFileInfoList files =
      dir.entryInfoList({"*.so"}, QDir::Files | QDir::Hidden | QDir::Readable, QDir::Name);
  for (const QFileInfo& file : files) AddPluginEntry(file.absoluteFilePath());
  const int again = pluginPaths_.indexOf(keep);
  // If the earlier library is gone, or none was selected, Qt leaves the first entry current. The
  // description stays blank until the user chooses, as a selection from code does not run
  // cmbUserAlgoChange.
  if (again >= 0) ui_.cmbUserAlgo->setCurrentIndex(again);
}

void TfrmAutoInc::AddPluginEntry(const QString& path) {
  const SnPluginInfo info = InspectSnPlugin(path.toStdString());
  // An unusable library goes into neither list, which keeps box positions and paths in step.
  if (!info.usable) return;
  ui_.cmbUserAlgo->addItem(QString::fromStdString(info.title) + "[" + QFileInfo(path).fileName() + "]");
  pluginPaths_.append(path);
}

// Inspects the file again instead of keeping the result of the scan, so the text describes the
// library as it is now. For an unusable one the headings still follow the error line.
void TfrmAutoInc::ShowPluginInfo(const QString& path) {
  ui_.memAlgo->clear();
  const SnPluginInfo info = InspectSnPlugin(path.toStdString());
  if (!info.usable) ui_.memAlgo->appendPlainText("Ero!");
  ui_.memAlgo->appendPlainText("[Device]");
  ui_.memAlgo->appendPlainText(QString::fromStdString("  " + info.chipName + "  " + info.maker));
  ui_.memAlgo->appendPlainText("[Description]");
  ui_.memAlgo->appendPlainText(QString::fromStdString("  " + info.description));
}

void TfrmAutoInc::BtnOpenInitFileClick() {
  if (!chooseInitFile_) return;
  // Cancelling the file dialog gives no value and leaves the typed name alone.
  if (std::optional<QString> file = chooseInitFile_(ui_.edInitFile->text())) ui_.edInitFile->setText(*file);
}

// The order matters: the initial-value file is weighed before anything changes, the settings are
// applied, and only then does built-in numbering start from them. A failure at any of these steps
// leaves the dialog open. The plug-in page skips both file steps.
void TfrmAutoInc::BtnOKClick() {
  const bool userPage = ui_.SNPage->currentWidget() == ui_.tabUser;
  if (!userPage && !WeighInitFile()) return;
  if (!ApplySettings(userPage)) return;
  if (!userPage && !host_.StartBuiltInNumbers()) {
    // Counting on without a file that keeps up would hand out the same numbers after a restart.
    Fail(host_.SnInitFileError());
    return;
  }
  host_.UpdateCheckSum();
  // Accepted settings are final. Undo steps left here would be run by a later reject of the same
  // dialog and take them back.
  putBack_.clear();
  accept();
}

// Undoes the tests from the newest to the oldest. After two tests the last step returns to the
// state between them and the first to the state before both; the other order would end in the
// middle.
void TfrmAutoInc::reject() {
  while (!putBack_.empty()) {
    const std::function<void()> back = std::move(putBack_.back());
    // Removed before it runs, so each step is used once even if it leads back into this dialog.
    putBack_.pop_back();
    back();
  }
  QDialog::reject();
}

// Goes the same way as OK but keeps the dialog open and counts once, so the user sees the next
// number in the buffer.
void TfrmAutoInc::BtnTestNormalClick() {
  const bool builtInPage = ui_.SNPage->currentWidget() == ui_.tabNormal;
  if (builtInPage && !WeighInitFile()) return;
  // Fields that give no area are refused below and change nothing.
  if (const std::optional<tgINCStruct> area = TypedArea()) putBack_.push_back(host_.KeepForCancel(*area));
  // A refused range has been reported; counting the previous one instead would mislead.
  if (!ApplySettings(false)) return;
  if (builtInPage && !host_.StartBuiltInNumbers()) {
    Fail(host_.SnInitFileError());
    return;
  }
  host_.HexView().Increase();
}

// Clears the marked section and the counting area from the view, then the stored settings and the
// INC option, and closes the dialog.
void TfrmAutoInc::BtnResetClick() {
  THexEditCtrl& view = host_.HexView();
  view.ClearSolidSection();
  view.ClearINCStruct();
  SnSettingsGroup& sn = host_.State().SnSettings;
  sn.Exist = false;
  sn.InitFile.clear();
  sn.UserDllName.clear();
  host_.SetIncOption(false);
  host_.BuiltInNumbersEnded();
  Tell(Msg(S_SN_ClearSerialNumber));
  // Emptied before reject, which would otherwise run the undo steps and bring back the settings
  // just cleared. With an empty list it only closes.
  putBack_.clear();
  reject();
}

void TfrmAutoInc::BtnBeforeProClick() {
  // Applied whatever it answers: the test then shows what the plug-in in use writes.
  ApplySettings(true);
  host_.GetSnDataBeforeProgramming(host_.NextTestChipNumber(false), true);
}

// Applies nothing first, unlike the test before programming: it runs with the settings already in
// use. An empty message means there is nothing to show.
void TfrmAutoInc::BtnAfterProClick() {
  std::string message;
  host_.DoSnAfterProgramming(host_.NextTestChipNumber(true), message);
  if (!message.empty()) host_.Prompt().Ask("", message, PromptButtons::Ok, PromptIcon::None);
}

}  // namespace fb

#include "moc_frm_auto_inc.cpp"
