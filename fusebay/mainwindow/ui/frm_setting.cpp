/*
 * Holds two dialogs that edit settings in place through references, so the settings must outlive
 * them. The settings dialog is filled by Prepare, which has to run before it is shown, and written
 * back on OK; its checksum boxes follow the zones the chip has. The NAND dialog fills itself on
 * construction, and its OK turns a hexadecimal start and a size index into a window, checks that
 * against the chip's last address and stores it if it fits. Cancel leaves the settings of both as
 * they were.
 */
#include "fusebay/mainwindow/ui/frm_setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/messages.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/small_dialogs.h"

namespace fb {
namespace {

// Returns the control with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* control, const char* name) {
  control->setObjectName(name);
  return control;
}

}  // namespace

TfrmSetting::TfrmSetting(SettingsGroup& settings, const CBasicInfo& chip, bool canCheckPins, QWidget* parent)
    : QDialog(parent), settings_(settings), chip_(chip), canCheckPins_(canCheckPins) {
  SetupUi();
}

void TfrmSetting::SetupUi() {
  setObjectName("frmSetting");
  setWindowTitle(tr("设置"));
  auto* column = new QVBoxLayout(this);
  auto* general = Named(new QGroupBox(tr("设置"), this), "GroupBox1");
  auto* generalColumn = new QVBoxLayout(general);
  ui_.ckbCheckPin = Named(new QCheckBox(tr("对所操作芯片进行管脚检测"), general), "ckbCheckPin");
  generalColumn->addWidget(ui_.ckbCheckPin);
  column->addWidget(general);

  auto* sum = Named(new QGroupBox(tr("累加校验"), this), "GroupBox2");
  auto* grid = new QGridLayout(sum);
  grid->addWidget(new QLabel(tr("1. 计算时, 包含以下区域中的数据"), sum), 0, 0, 1, 2);
  for (int k = 0; k < 4; ++k) {
    const std::string name = "ckbZone" + std::to_string(k);
    ui_.ckbZone[static_cast<std::size_t>(k)] = Named(new QCheckBox(k == 0 ? QString("Code Memory") : QString(), sum), name.c_str());
    ui_.ckbZone[static_cast<std::size_t>(k)]->setChecked(true);
    ui_.ckbZone[static_cast<std::size_t>(k)]->setProperty("Tag", kChecksumZoneTag);
    // Two boxes to a row below the caption: box 3 lands in row 2, column 1.
    grid->addWidget(ui_.ckbZone[static_cast<std::size_t>(k)], 1 + k / 2, k % 2);
  }
  grid->addWidget(new QLabel(tr("2. 计算时, 是否包含芯片编号信息"), sum), 3, 0, 1, 2);
  ui_.rdbIncludeSN = Named(new QRadioButton(tr("包含芯片编号信息"), sum), "rdbIncludeSN");
  ui_.rdbExceptSN = Named(new QRadioButton(tr("不包含芯片编号信息"), sum), "rdbExceptSN");
  ui_.rdbExceptSN->setChecked(true);
  grid->addWidget(ui_.rdbIncludeSN, 4, 0);
  grid->addWidget(ui_.rdbExceptSN, 4, 1);
  column->addWidget(sum);

  ui_.BtnOK = Named(new QPushButton(tr("确 定"), this), "BtnOK");
  ui_.BtnCancel = Named(new QPushButton(tr("取 消"), this), "BtnCancel");
  column->addLayout(ButtonRow(ui_.BtnOK, ui_.BtnCancel));
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmSetting::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A zone outside 0 to 3 throws std::out_of_range; a negative one does too, as the cast makes it
// very large.
void TfrmSetting::LeaveOutChecksumZone(int zone) { ui_.ckbZone.at(static_cast<std::size_t>(zone))->setChecked(false); }

void TfrmSetting::Prepare() {
  // A disabled box still shows the stored flag, so OK writes the same value back.
  ui_.ckbCheckPin->setEnabled(canCheckPins_);
  ui_.ckbCheckPin->setChecked(settings_.PinsCheck);
  (settings_.CheckSumIncludeSN ? ui_.rdbIncludeSN : ui_.rdbExceptSN)->setChecked(true);
  for (std::size_t k = 0; k < ui_.ckbZone.size(); ++k) {
    const tgZoneInfo& zone = chip_.Zone[k];
    // The box of an absent zone is hidden but still takes its stored tick; ApplyChecksumZones
    // tests Present again, so that hidden tick does not count.
    ui_.ckbZone[k]->setVisible(zone.Present);
    if (zone.Present) ui_.ckbZone[k]->setText(QString::fromStdString(ZoneName(zone.Name)));
    ui_.ckbZone[k]->setChecked(settings_.CheckSumZones[k] == 'I');
  }
  ui_.BtnOK->setFocus();
}

void TfrmSetting::BtnOKClick() {
  settings_.PinsCheck = ui_.ckbCheckPin->isChecked();
  settings_.CheckSumIncludeSN = ui_.rdbIncludeSN->isChecked();
  // While the fuse-map editor shows, the stored zone letters must survive an OK, so they are
  // skipped.
  if (hexViewShown_) ApplyChecksumZones();
  accept();
}

void TfrmSetting::ApplyChecksumZones() {
  for (std::size_t k = 0; k < ui_.ckbZone.size(); ++k)
    settings_.CheckSumZones[k] = chip_.Zone[k].Present && ui_.ckbZone[k]->isChecked() ? 'I' : 'E';
}

// --- the NAND window -------------------------------------------------------------------------------

TfrmNandBgnEnd::TfrmNandBgnEnd(NandRangeGroup& range, std::uint32_t chipEnd, QWidget* parent)
    : QDialog(parent), range_(range), chipEnd_(chipEnd) {
  SetupUi();
}

void TfrmNandBgnEnd::SetupUi() {
  setObjectName("frmNandBgnEnd");
  setWindowTitle(tr("设置"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(tr("一般情况下, 我们不需要对整片NAND FLASH进行编程. "), this));
  column->addWidget(new QLabel(tr("请设置您所要编程的起址与大小"), this));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("起始地址(Hex): "), this), 0, 0);
  ui_.edBgn = Named(new QLineEdit(this), "edBgn");
  ui_.edBgn->setMaxLength(8);
  // Eight hexadecimal digits are the most that fit the 32-bit address read in BtnOKClick.
  ui_.edBgn->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,8}"), ui_.edBgn));
  ui_.edBgn->installEventFilter(this);
  grid->addWidget(ui_.edBgn, 0, 1);
  grid->addWidget(new QLabel(tr("容量: "), this), 1, 0);
  ui_.cmbSizes = Named(new QComboBox(this), "cmbSizes");
  // Entry k sits at index k - 1, so index 0 means 1M. NandSizeIndex and NandRangeFor work with
  // this index, so the order must not change.
  for (int k = 1; k <= kNandSizeItems; ++k) ui_.cmbSizes->addItem(QString("%1M Bytes").arg(k));
  grid->addWidget(ui_.cmbSizes, 1, 1);
  column->addLayout(grid);
  problem_ = new QLabel(this);
  problem_->setStyleSheet("color: red");
  problem_->hide();
  column->addWidget(problem_);
  ui_.BtnOK = Named(new QPushButton(tr("确 定"), this), "BtnOK");
  ui_.BtnCancel = Named(new QPushButton(tr("取 消"), this), "BtnCancel");
  column->addLayout(ButtonRow(ui_.BtnOK, ui_.BtnCancel));
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmNandBgnEnd::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The address is padded to eight digits: 0x200000 shows as 00200000.
  ui_.edBgn->setText(QString("%1").arg(range_.BgnAdr, 8, 16, QChar('0')).toUpper());
  ui_.cmbSizes->setCurrentIndex(NandSizeIndex(range_));
}

bool TfrmNandBgnEnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.edBgn && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Without this, Enter in the address field would reach the dialog and could press its default
    // button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;  // swallowed
    const QString t = key->text();
    if (t.size() == 1 && t[0] >= 'a' && t[0] <= 'f') {
      // Types the capital in place of a small a to f. The insert replaces a selection and obeys
      // the length limit and the validator, like ordinary typing; consuming the key keeps the
      // small letter out.
      ui_.edBgn->insert(t.toUpper());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmNandBgnEnd::BtnOKClick() {
  // An empty field counts as address 0, and the user sees that in the field if the window is
  // refused.
  if (ui_.edBgn->text().isEmpty()) ui_.edBgn->setText("0");
  bool ok = false;
  const std::uint32_t bgn = ui_.edBgn->text().toUInt(&ok, 16);
  // Empty when the text does not parse or when start plus size leaves the 32-bit range.
  const auto window = ok ? NandRangeFor(bgn, ui_.cmbSizes->currentIndex()) : std::nullopt;
  // The empty case is tested first because the window is dereferenced in the second test. The
  // message below tells the two refusals apart, and the second one names the chip's last address.
  if (!window || !NandWindowWithin(*window, chipEnd_)) {
    problem_->setText(!window ? FormText(QString::fromUtf8("起始地址加容量超出了4G字节的地址范围"))
                              : FormText(QString::fromUtf8("起始地址加容量超出了芯片的地址范围 (芯片末址 %1)"))
                                    .arg(QString("%1").arg(chipEnd_, 8, 16, QChar('0')).toUpper()));
    problem_->show();
    return;
  }
  // The caller's range is replaced as a whole, and not before both tests have passed.
  range_ = *window;
  accept();
}

// Asks isHidden and not isVisible, because a label in a dialog that is not on screen is never
// visible, even after show has been called on it.
QString TfrmNandBgnEnd::Problem() const { return !problem_->isHidden() ? problem_->text() : QString(); }

}  // namespace fb

#include "moc_frm_setting.cpp"
