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

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/paths.h"
#include "fusebay/common/ui/form_language.h"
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
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

SnZoneInfos ZonesOf(const CBasicInfo& chip) { return chip.Zone; }

}  // namespace

TfrmAutoInc::TfrmAutoInc(ISnDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("frmAutoInc");
  setWindowTitle(tr("芯片编号"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  BuildControls();

  for (const std::string& item : SnZoneItems(WithNamesShown(ZonesOf(host_.Chip()))))
    cmbZone->addItem(QString::fromStdString(item));
  if (cmbZone->count() > 0) cmbZone->setCurrentIndex(0);
  cmbZoneChange();
  ScanPlugins();
}

TfrmAutoInc::~TfrmAutoInc() = default;

void TfrmAutoInc::BuildControls() {
  // Creation order is the order the remembered states list the controls in: the algorithm
  // choice and the zone come first.
  cmbAlgoSelect = new QComboBox(this);
  cmbAlgoSelect->setObjectName("cmbAlgoSelect");
  cmbAlgoSelect->addItems({tr("默认算法"), tr("用户定义算法")});

  SNPage = new QStackedWidget(this);
  SNPage->setObjectName("SNPage");
  tabNormal = new QWidget(SNPage);
  tabNormal->setObjectName("tabNormal");
  tabNormal->setWindowTitle(tr(" 默认算法 "));
  tabUser = new QWidget(SNPage);
  tabUser->setObjectName("tabUser");
  tabUser->setWindowTitle(tr(" 用户自定义算法 "));
  SNPage->addWidget(tabNormal);
  SNPage->addWidget(tabUser);

  // --- built-in page ---
  auto* normal = new QVBoxLayout(tabNormal);
  auto* grid = new QGridLayout;
  normal->addLayout(grid);
  cmbZone = new QComboBox(tabNormal);
  cmbZone->setObjectName("cmbZone");
  edBgn = MakeEdit(tabNormal, "edBgn", 8);
  edEnd = MakeEdit(tabNormal, "edEnd", 8);
  edStep = MakeEdit(tabNormal, "edStep", 4);
  edStep->setText("1");
  lblUnit1 = new QLabel("Byte", tabNormal);
  lblUnit1->setObjectName("lblUnit1");
  lblUnit2 = new QLabel("Byte", tabNormal);
  lblUnit2->setObjectName("lblUnit2");
  edInitFile = MakeEdit(tabNormal, "edInitFile", 0);
  BtnOpenInitFile = MakeButton(tabNormal, "BtnOpenInitFile", "...");
  grid->addWidget(new QLabel(tr("区块选择:"), tabNormal), 0, 0);
  grid->addWidget(cmbZone, 0, 1, 1, 2);
  grid->addWidget(new QLabel(tr("自增首址(Hex):"), tabNormal), 1, 0);
  grid->addWidget(edBgn, 1, 1);
  grid->addWidget(lblUnit1, 1, 2);
  grid->addWidget(new QLabel(tr("自增末址(Hex):"), tabNormal), 2, 0);
  grid->addWidget(edEnd, 2, 1);
  grid->addWidget(lblUnit2, 2, 2);
  grid->addWidget(new QLabel(tr("自增步长(Hex):"), tabNormal), 3, 0);
  grid->addWidget(edStep, 3, 1);
  grid->addWidget(new QLabel(tr("初值文件:"), tabNormal), 4, 0);
  grid->addWidget(edInitFile, 4, 1);
  grid->addWidget(BtnOpenInitFile, 4, 2);
  normal->addWidget(new QLabel(tr("1.初值文件内容随编号变化而自动更新."), tabNormal));
  normal->addWidget(new QLabel(tr("2.工程模式时, 无需用户指定文件名"), tabNormal));

  auto* groups = new QHBoxLayout;
  normal->addLayout(groups);
  auto* style = new QGroupBox(tr("自增方式"), tabNormal);
  style->setObjectName("GroupBox1");
  auto* styleColumn = new QVBoxLayout(style);
  rdbHex = new QRadioButton(tr("十六进制"), style);
  rdbHex->setObjectName("rdbHex");
  rdbHex->setChecked(true);
  rdbDec = new QRadioButton(tr("十进制"), style);
  rdbDec->setObjectName("rdbDec");
  styleColumn->addWidget(rdbHex);
  styleColumn->addWidget(rdbDec);
  auto* advanced = new QGroupBox(tr("高级设置"), tabNormal);
  advanced->setObjectName("GroupBox2");
  auto* advancedColumn = new QVBoxLayout(advanced);
  ckbFromHei = new QCheckBox(tr("由地址高处开始自增"), advanced);
  ckbFromHei->setObjectName("ckbFromHei");
  ckbHeiByte = new QCheckBox(tr("忽略每个字的高字节"), advanced);
  ckbHeiByte->setObjectName("ckbHeiByte");
  advancedColumn->addWidget(ckbFromHei);
  advancedColumn->addWidget(ckbHeiByte);
  groups->addWidget(style);
  groups->addWidget(advanced);

  auto* normalButtons = new QHBoxLayout;
  normal->addLayout(normalButtons);
  BtnTestNormal = MakeButton(tabNormal, "BtnTestNormal", tr("测 试"));
  BtnResetNormal = MakeButton(tabNormal, "BtnResetNormal", tr("清除编号设置"));
  normalButtons->addWidget(BtnTestNormal);
  normalButtons->addWidget(BtnResetNormal);

  // --- plug-in page ---
  auto* user = new QGridLayout(tabUser);
  cmbUserAlgo = new QComboBox(tabUser);
  cmbUserAlgo->setObjectName("cmbUserAlgo");
  memAlgo = new QPlainTextEdit(tabUser);
  memAlgo->setObjectName("memAlgo");
  memAlgo->setReadOnly(true);
  user->addWidget(new QLabel(tr("用户算法:"), tabUser), 0, 0);
  user->addWidget(cmbUserAlgo, 0, 1);
  user->addWidget(new QLabel(tr("算法描述:"), tabUser), 1, 0, Qt::AlignTop);
  user->addWidget(memAlgo, 1, 1);
  auto* userButtons = new QHBoxLayout;
  BtnBeforePro = MakeButton(tabUser, "BtnBeforePro", tr("测试(编程前)"));
  BtnAfterPro = MakeButton(tabUser, "BtnAfterPro", tr("测试(编程后)"));
  BtnResetUser = MakeButton(tabUser, "BtnResetUser", tr("清除编号设置"));
  userButtons->addWidget(BtnBeforePro);
  userButtons->addWidget(BtnAfterPro);
  userButtons->addWidget(BtnResetUser);
  user->addLayout(userButtons, 2, 0, 1, 2);

  // --- below the pages ---
  auto* column = new QVBoxLayout(this);
  column->addWidget(SNPage);
  auto* algoRow = new QHBoxLayout;
  algoRow->addWidget(new QLabel(tr("自增算法选择:"), this));
  algoRow->addWidget(cmbAlgoSelect, 1);
  column->addLayout(algoRow);
  auto* buttons = new QHBoxLayout;
  BtnOK = MakeButton(this, "BtnOK", tr("确 定"));
  BtnClose = MakeButton(this, "BtnClose", tr("取 消"));
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnClose);
  column->addLayout(buttons);

  for (QLineEdit* e : {edBgn, edEnd, edStep}) e->installEventFilter(this);
  cmbUserAlgo->installEventFilter(this);

  // Only the user's choices run the handlers: restoring remembered states must not reset the
  // typed range.
  connect(cmbZone, &QComboBox::activated, this, &TfrmAutoInc::cmbZoneChange);
  connect(cmbAlgoSelect, &QComboBox::activated, this, &TfrmAutoInc::cmbAlgoSelectChange);
  connect(cmbUserAlgo, &QComboBox::activated, this, &TfrmAutoInc::cmbUserAlgoChange);
  connect(BtnOpenInitFile, &QPushButton::clicked, this, &TfrmAutoInc::BtnOpenInitFileClick);
  connect(BtnOK, &QPushButton::clicked, this, &TfrmAutoInc::BtnOKClick);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnTestNormal, &QPushButton::clicked, this, &TfrmAutoInc::BtnTestNormalClick);
  connect(BtnResetNormal, &QPushButton::clicked, this, &TfrmAutoInc::BtnResetClick);
  connect(BtnResetUser, &QPushButton::clicked, this, &TfrmAutoInc::BtnResetClick);
  connect(BtnBeforePro, &QPushButton::clicked, this, &TfrmAutoInc::BtnBeforeProClick);
  connect(BtnAfterPro, &QPushButton::clicked, this, &TfrmAutoInc::BtnAfterProClick);

  ChooseInitFile = [this](const QString& current) -> std::optional<QString> {
    FileDialogSetup setup;
    setup.filters = {tr("二进制文件(*.bin)")};
    setup.defaultSuffix = "bin";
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

std::optional<TfrmAutoInc::ZoneItem> TfrmAutoInc::ZoneOfItem() {
  const SnZoneChoice z = SnZoneOfItem(ZonesOf(host_.Chip()), cmbZone->currentIndex());
  if (!z.found) {
    Fail("Ero!");
    return std::nullopt;
  }
  return ZoneItem{z.zone, z.begin, z.end, z.wordMode};
}

void TfrmAutoInc::cmbZoneChange() {
  const SnZoneChoice z = SnZoneOfItem(ZonesOf(host_.Chip()), cmbZone->currentIndex());
  if (!z.found) return;  // a chip without zones: nothing to propose
  const SnRangeText range = SnDefaultRange(z.begin, z.end);
  edBgn->setText(QString::fromStdString(range.begin));
  edEnd->setText(QString::fromStdString(range.end));
  const QString unit = z.wordMode ? "Word" : "Byte";
  lblUnit1->setText(unit);
  lblUnit2->setText(unit);
}

void TfrmAutoInc::cmbAlgoSelectChange() {
  SNPage->setCurrentIndex(std::max(cmbAlgoSelect->currentIndex(), 0));
  if (SNPage->currentWidget() == tabUser && cmbUserAlgo->currentIndex() >= 0)
    ShowPluginInfo(PluginPaths.value(cmbUserAlgo->currentIndex()));
}

void TfrmAutoInc::cmbUserAlgoChange() {
  if (cmbUserAlgo->currentIndex() >= 0) ShowPluginInfo(PluginPaths.value(cmbUserAlgo->currentIndex()));
}

void TfrmAutoInc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAutoInc::FormShow() {
  const MainState& state = host_.State();
  const int page = state.SnSettings.UseUserDll ? 1 : 0;
  cmbAlgoSelect->setCurrentIndex(page);
  SNPage->setCurrentIndex(page);
  if (page == 0) edBgn->setFocus();
  const bool enabled = !state.ProjectState.ProtectMode;
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, cmbAlgoSelect, BtnTestNormal, BtnResetNormal,
                                                    BtnBeforePro, BtnAfterPro, BtnResetUser})
    w->setEnabled(enabled);
  edInitFile->setText(state.SnSettings.Exist ? QString::fromStdString(state.SnSettings.InitFile) : QString());
}

bool TfrmAutoInc::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cmbUserAlgo && event->type() == QEvent::FocusIn) {
    ScanPlugins();
    return false;
  }
  if (event->type() != QEvent::KeyPress || (watched != edBgn && watched != edEnd && watched != edStep))
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (watched == edBgn) edEnd->setFocus();
    if (watched == edEnd) edStep->setFocus();
    return true;
  }
  const QString text = key->text();
  // Keys without a character (arrows, Delete), Tab and Escape keep their usual meaning.
  if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
      key->key() == Qt::Key_Escape)
    return false;
  if (text.size() != 1) return true;
  const QChar c = text.front();
  if (c == '\b' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return false;
  if (c >= 'a' && c <= 'f') {
    static_cast<QLineEdit*>(watched)->insert(QString(c.toUpper()));
    return true;
  }
  return true;
}

bool TfrmAutoInc::ApplySettings(bool userPage) {
  const bool ok = userPage ? ApplyPluginSettings() : ApplyBuiltInSettings();
  // The file follows the settings it belongs to: a refused apply leaves it alone too.
  if (ok) host_.State().SnSettings.InitFile = edInitFile->text().toStdString();
  host_.MarkSnRanges();
  if (ok) host_.SetIncOption(true);
  return ok;
}

bool TfrmAutoInc::ApplyBuiltInSettings() {
  const std::optional<ZoneItem> zone = ZoneOfItem();
  if (!zone) return false;
  SnDialogValues values;
  values.zoneItem = cmbZone->currentIndex();
  values.begin = edBgn->text().toStdString();
  values.end = edEnd->text().toStdString();
  values.step = edStep->text().toStdString();
  values.hex = rdbHex->isChecked();
  values.fromHigh = ckbFromHei->isChecked();
  values.ignoreHighByte = ckbHeiByte->isChecked();
  const SnAreaResult area =
      SnAreaFromDialog(values, {true, zone->zone, zone->begin, zone->end, zone->wordMode});
  if (!area.ok) {
    Fail(area.error);
    return false;
  }
  THexEditCtrl& view = host_.HexView();
  if (!view.SetINCStruct(&area.inc)) {
    const tgZoneInfo& info = host_.Chip().Zone[static_cast<std::size_t>(zone->zone)];
    char range[64];
    std::snprintf(range, sizeof range, "%X-%X", area.inc.BgnAdr, area.inc.EndAdr);
    Fail(Txt(T_SnRangeOutsideZone, {range, info.Name}));
    return false;
  }
  SnSettingsGroup& sn = host_.State().SnSettings;
  sn.Inc = area.inc;
  view.MakeVisible(static_cast<unsigned>(zone->zone), zone->wordMode ? 2 * area.typedBegin : area.typedBegin);
  sn.Exist = true;
  sn.UseUserDll = false;
  return true;
}

bool TfrmAutoInc::ApplyPluginSettings() {
  SnSettingsGroup& sn = host_.State().SnSettings;
  const int at = cmbUserAlgo->currentIndex();
  const std::string chosen = at >= 0 ? PluginPaths.value(at).toStdString() : sn.UserDllName;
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
  if (info.chipName != chip.ChipName) {
    Tell(Msg(S_SN_EroDevice));
    if (!info.chipName.empty()) return false;
  }
  if (info.maker != chip.Maker) {
    Tell(Msg(S_SN_EroManufactory));
    if (!info.maker.empty()) return false;
  }
  if (!host_.SnPlugins().LoadSnDll(chosen)) return false;
  sn.UseUserDll = true;
  sn.UserDllName = chosen;
  sn.Exist = true;
  return true;
}

void TfrmAutoInc::ScanPlugins() {
  const QString keep = PluginPaths.value(cmbUserAlgo->currentIndex());
  cmbUserAlgo->clear();
  PluginPaths.clear();
  memAlgo->clear();
  const std::optional<std::filesystem::path> folder = ExistingProgramPath(kSnPluginFolder);
  if (!folder) return;
  const QDir dir(QString::fromStdString(folder->string()));
  const QFileInfoList files =
      dir.entryInfoList({"*.so"}, QDir::Files | QDir::Hidden | QDir::Readable, QDir::Name);
  for (const QFileInfo& file : files) AddPluginEntry(file.absoluteFilePath());
  const int again = PluginPaths.indexOf(keep);
  if (again >= 0) cmbUserAlgo->setCurrentIndex(again);
}

void TfrmAutoInc::AddPluginEntry(const QString& path) {
  const SnPluginInfo info = InspectSnPlugin(path.toStdString());
  if (!info.usable) return;
  cmbUserAlgo->addItem(QString::fromStdString(info.title) + "[" + QFileInfo(path).fileName() + "]");
  PluginPaths.append(path);
}

void TfrmAutoInc::ShowPluginInfo(const QString& path) {
  memAlgo->clear();
  const SnPluginInfo info = InspectSnPlugin(path.toStdString());
  if (!info.usable) memAlgo->appendPlainText("Ero!");
  memAlgo->appendPlainText("[Device]");
  memAlgo->appendPlainText(QString::fromStdString("  " + info.chipName + "  " + info.maker));
  memAlgo->appendPlainText("[Description]");
  memAlgo->appendPlainText(QString::fromStdString("  " + info.description));
}

void TfrmAutoInc::BtnOpenInitFileClick() {
  if (!ChooseInitFile) return;
  if (std::optional<QString> file = ChooseInitFile(edInitFile->text())) edInitFile->setText(*file);
}

void TfrmAutoInc::BtnOKClick() {
  const bool userPage = SNPage->currentWidget() == tabUser;
  if (!ApplySettings(userPage)) return;
  if (!userPage && !host_.WriteSnInitFile()) {
    // Counting on without a file that keeps up would hand out the same numbers after a restart.
    Fail(host_.SnInitFileError());
    return;
  }
  host_.UpdateCheckSum();
  accept();
}

void TfrmAutoInc::BtnTestNormalClick() {
  // A refused range has been reported; counting the previous one instead would mislead.
  if (!ApplySettings(false)) return;
  if (SNPage->currentWidget() == tabNormal && !host_.WriteSnInitFile()) {
    Fail(host_.SnInitFileError());
    return;
  }
  host_.HexView().Increase();
}

void TfrmAutoInc::BtnResetClick() {
  THexEditCtrl& view = host_.HexView();
  view.ClearSolidSection();
  view.ClearINCStruct();
  SnSettingsGroup& sn = host_.State().SnSettings;
  sn.Exist = false;
  sn.InitFile.clear();
  sn.UserDllName.clear();
  host_.SetIncOption(false);
  Tell(Msg(S_SN_ClearSerialNumber));
  reject();
}

void TfrmAutoInc::BtnBeforeProClick() {
  // Applied whatever it answers: the test then shows what the plug-in in use writes.
  ApplySettings(true);
  host_.GetSnDataBeforeProgramming(host_.NextTestChipNumber(false), true);
}

void TfrmAutoInc::BtnAfterProClick() {
  std::string message;
  host_.DoSnAfterProgramming(host_.NextTestChipNumber(true), message);
  if (!message.empty()) host_.Prompt().Ask("", message, PromptButtons::Ok, PromptIcon::None);
}

}  // namespace fb

#include "moc_frm_auto_inc.cpp"
