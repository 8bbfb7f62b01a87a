/*
 * Builds a configuration dialog from a table of radio groups, check boxes and security rows, and
 * moves its state to and from zone 3 of the buffer. The constructor picks the table, creates the
 * widgets and then calls ReadZone, which decodes the zone into them; "set" collects them with
 * State, encodes the result over the current zone bytes and stores it. The general form shows the
 * security flags of one sector at a time and keeps the others in sectorFlags_, while the family
 * forms give each section its own row. The widget lists follow the order of the table, which is
 * what ties a decoded value to its control.
 */
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/controls/ui/screen_fit.h"
#include "fusebay/common/main_state.h"
#include "base/messages.h"

namespace fb {
namespace {

constexpr int kConfigZone = 3;

// The table's strings are plain literals, so they are looked up at run time under one fixed
// context, the same for all forms.
QString T(const char* text) { return QCoreApplication::translate("TfrmLpc900Config", text); }

// The position is the bit number in a security byte: MOVC is 1, program 2, ISP 4. ShowFlags,
// BoxFlags and the row building all count on this order.
const char* const kFlagNames[3] = {"chkMovc", "chkProgram", "chkISP"};
const char* const kFlagCaptions[3] = {"禁止 MOVC 操作", "禁止编程/扇区擦除", "禁止ISP/IAP擦除"};

int SectorsOf(const CBasicInfo& chip) {
  Lpc900Geometry g = Lpc900Geometry::Of(chip);
  if (g.sectorSize < 1) g.sectorSize = 1;  // the rows of a chip without sectors: one
  return g.SectorCount();
}

}  // namespace

// To be asked before the dialog is made: a negative row count means the chip has more sectors than
// the form can show, and the constructor would merely turn it into 0 rows.
std::optional<std::string> Lpc900ConfigRefusal(const CBasicInfo& chip, Lpc900Form form) {
  const Lpc900DialogTable t = Lpc900Table(form, 0, chip.Capabilities.lpc954);
  const int n = SectorsOf(chip);
  if (Lpc900ShownRows(t, n) >= 0) return std::nullopt;
  return Txt(T_Lpc900TooManySectors, {chip.ChipName, std::to_string(n)});
}

TfrmLpc900Config::TfrmLpc900Config(const Lpc900DialogHost& host, Lpc900Form form, int subFamily, QWidget* parent)
    : QDialog(parent),
      host_(host),
      table_(Lpc900Table(form, subFamily, host.chip->Capabilities.lpc954)),
      subFamily_(subFamily) {
  setObjectName(table_.objectName);
  setWindowTitle(T(table_.caption));
  // Both counts must be set before BuildControls, which sizes the sector list and hides surplus
  // rows by them. ReadZone in turn needs the finished widgets.
  sectors_ = SectorsOf(*host_.chip);
  shownRows_ = std::max(Lpc900ShownRows(table_, sectors_), 0);
  BuildControls();
  if (table_.generalDialog) {
    // Disabling a group box disables the controls in it, so without the IAP option the
    // write-protect bits are shown but cannot be changed. The boot group needs a chip with zone 1.
    const bool iap = host_.app->state->ChipOptions.IAPLock;
    ui_.gbDCCP->setEnabled(iap);
    ui_.gbBoot->setEnabled(host_.chip->Zone[1].Present);
  }
  // A protected project's configuration is shown, never set; so is one a locked buffer would
  // drop.
  ui_.BtnSetting->setEnabled(!host_.app->state->ProjectState.ProtectMode && TakesEdits(*host_.buffer));
  ReadZone();
  FitToScreen(*this);
}

void TfrmLpc900Config::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; those leave the size as it is.
  QDialog::showEvent(event);
  // Shown in the interface's language now: sized for its captions, on the screen it opens on.
  if (!event->spontaneous()) RefitToScreen(*this);
}

void TfrmLpc900Config::BuildControls() {
  auto* settings = new QGridLayout;
  int at = 0;
  for (const Lpc900RadioGroup& g : table_.groups) {
    auto* box = new QGroupBox(T(g.caption), this);
    auto* buttons = new QButtonGroup(box);
    auto* lay = new QVBoxLayout(box);
    for (std::size_t i = 0; i < g.choices.size(); ++i) {
      auto* r = new QRadioButton(T(g.choices[i].caption), box);
      r->setObjectName(g.choices[i].name);
      // The button's id is its index in the table, and the same number serves as the choice value
      // in ReadZone and State.
      buttons->addButton(r, static_cast<int>(i));
      lay->addWidget(r);
    }
    lay->addStretch();
    groups_.push_back(buttons);
    // Four boxes to a row: the sixth one, at = 5, lands in row 1, column 1.
    settings->addWidget(box, at / 4, at % 4);
    ++at;
  }

  ui_.gbBoot = new QGroupBox(T("引导向量"), this);
  ui_.gbBoot->setObjectName("gbBoot");
  ui_.edBootVect = new QLineEdit(ui_.gbBoot);
  ui_.edBootVect->setObjectName("edBootVect");
  ui_.edBootVect->setMaxLength(2);
  ui_.edBootVect->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), ui_.edBootVect));
  // textEdited fires for typing only and not for setText, so putting the upper-case text back does
  // not call this handler again.
  connect(ui_.edBootVect, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t != t.toUpper()) ui_.edBootVect->setText(t.toUpper());
  });
  auto* bootLay = new QGridLayout(ui_.gbBoot);
  bootLay->addWidget(new QLabel(T("引导向量:"), ui_.gbBoot), 0, 0);
  bootLay->addWidget(ui_.edBootVect, 0, 1);
  ui_.gbDCCP = new QGroupBox(T("代码区、配置信息写保护位"), this);
  ui_.gbDCCP->setObjectName("gbDCCP");
  auto* dccpLay = new QVBoxLayout(ui_.gbDCCP);
  for (const Lpc900Box& b : table_.boxes) {
    // The box for bit 0 sits beside the boot vector and the others in the protection group. boxes_
    // keeps the table's order wherever a box is placed, since the decoded values are matched by
    // index.
    const bool boot = b.mask == 0x01;
    auto* c = new QCheckBox(T(b.caption), boot ? static_cast<QWidget*>(ui_.gbBoot) : ui_.gbDCCP);
    c->setObjectName(b.name);
    if (boot) bootLay->addWidget(c, 1, 0, 1, 2);
    else dccpLay->addWidget(c);
    boxes_.push_back(c);
  }
  // findChild gives null when the form's table has no box of that name, so each hint is set only
  // where its box exists.
  if (auto* dccp = findChild<QCheckBox*>("ckbDCCP")) dccp->setToolTip(T("禁止IAP-Lite直接改写配置信息(仅能通过ICP擦除命令清除)"));
  if (auto* cwp = findChild<QCheckBox*>("ckbCWP")) cwp->setToolTip(T("禁止IAP-Lite直接改写配置信息(可以通过ICP擦除命令或IAP写FMDATA清除)"));
  if (auto* awe = findChild<QCheckBox*>("ckbAWE")) awe->setToolTip(T("禁止IAP-Lite直接改写Flash"));
  settings->addWidget(ui_.gbBoot, at / 4, at % 4);
  ++at;
  settings->addWidget(ui_.gbDCCP, at / 4, at % 4);

  auto* security = new QGroupBox(T("加密设置"), this);
  auto* secLay = new QGridLayout(security);
  if (table_.generalDialog) {
    ui_.cbSector = new QComboBox(security);
    ui_.cbSector->setObjectName("cbSector");
    ui_.cbSector->setEditable(true);
    for (int i = 0; i < sectors_; ++i) ui_.cbSector->addItem(QStringLiteral("Sector%1").arg(i));
    // This item's index equals sectors_, one past the last real sector.
    ui_.cbSector->addItem(QStringLiteral("All Sectors"));
    secLay->addWidget(new QLabel(T("应用于："), security), 0, 0);
    secLay->addWidget(ui_.cbSector, 0, 1);
    std::array<QCheckBox*, 3> row{};
    for (int f = 0; f < 3; ++f) {
      row[static_cast<std::size_t>(f)] = new QCheckBox(T(kFlagCaptions[f]), security);
      row[static_cast<std::size_t>(f)]->setObjectName(kFlagNames[f]);
      secLay->addWidget(row[static_cast<std::size_t>(f)], 1, f);
      // clicked fires for the user but not for setChecked, so ShowFlags can fill the boxes without
      // writing them back into sectorFlags_.
      connect(row[static_cast<std::size_t>(f)], &QCheckBox::clicked, this, [this] { chkISPClick(); });
    }
    rows_.push_back(row);
    // Connected after the items are in, so filling the list does not call cbSectorChange.
    connect(ui_.cbSector, &QComboBox::currentIndexChanged, this, [this] { cbSectorChange(); });
    // The general form takes the first box of its table as the switch for the boot vector, so that
    // table must not be empty. The state on opening is set by ReadZone, as clicked does not fire
    // there.
    connect(boxes_.front(), &QCheckBox::clicked, this, [this](bool on) { ui_.edBootVect->setEnabled(on); });
  } else {
    for (int k = 0; k < table_.securityRows; ++k) {
      auto* label = new QLabel(QStringLiteral("Section%1:").arg(k), security);
      secLay->addWidget(label, k, 0);
      std::array<QCheckBox*, 3> row{};
      for (int f = 0; f < 3; ++f) {
        auto* c = new QCheckBox(T(kFlagCaptions[f]), security);
        c->setObjectName(QStringLiteral("%1%2").arg(kFlagNames[f]).arg(k));
        secLay->addWidget(c, k, f + 1);
        row[static_cast<std::size_t>(f)] = c;
      }
      // Rows beyond the chip's sectors are made but hidden. State still reads them, and the
      // encoder is told the number of shown rows.
      const bool shown = k < shownRows_;
      label->setVisible(shown);
      for (QCheckBox* c : row) c->setVisible(shown);
      rows_.push_back(row);
    }
  }

  ui_.BtnSetting = new QPushButton(T("设 定"), this);
  ui_.BtnSetting->setObjectName("BtnSetting");
  ui_.BtnCancel = new QPushButton(T("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  auto* buttons = new QHBoxLayout;
  if (table_.generalDialog) buttons->addWidget(new QLabel(T("Warning: 如果您不需ISP功能，请\n不要勾选“Status Byte.0 =1”"), this));
  buttons->addStretch();
  buttons->addWidget(ui_.BtnSetting);
  buttons->addWidget(ui_.BtnCancel);
  // Where the screen is smaller than the dialog (sixteen section rows on a P89LPC954, wider
  // captions in English), the settings and the section rows scroll; the buttons stay in reach.
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addLayout(settings);
  bodyLayout->addWidget(security);
  auto* scrolled = new TScreenFitArea(body, this);
  scrolled->setObjectName("sbSettings");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scrolled, 1);
  layout->addLayout(buttons);
  connect(ui_.BtnSetting, &QPushButton::clicked, this, [this] { BtnSettingClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

std::vector<std::uint8_t> TfrmLpc900Config::Zone() const {
  const tgZoneInfo& z = host_.chip->Zone[kConfigZone];
  // An absent or empty zone gives an empty vector, and the buffer is then not asked at all.
  std::vector<std::uint8_t> bytes(z.Present && z.Size > 0 ? static_cast<std::size_t>(z.Size) : 0, 0);
  // A zone the buffer cannot give reads as zeros.
  if (!bytes.empty() && !host_.buffer->GetData(kConfigZone, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()))
    std::fill(bytes.begin(), bytes.end(), 0);
  return bytes;
}

void TfrmLpc900Config::ReadZone() {
  const std::vector<std::uint8_t> zone = Zone();
  const Lpc900ConfigState s = DecodeLpc900Config(table_, zone, sectors_);
  for (std::size_t g = 0; g < groups_.size(); ++g)
    if (QAbstractButton* b = groups_[g]->button(s.choice[g])) b->setChecked(true);
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(s.boxes[i]);
  ui_.edBootVect->setText(QString::fromStdString(s.bootVector));
  if (table_.generalDialog) {
    ui_.edBootVect->setEnabled(boxes_.front()->isChecked());
    sectorFlags_.Load(zone, sectors_);
    // With the signal blocked, changing the index does not run cbSectorChange, so the flags are
    // shown by the explicit call below.
    const QSignalBlocker quiet(ui_.cbSector);
    ui_.cbSector->setCurrentIndex(sectorFlags_.InitialItem());
    ShowFlags(sectorFlags_.Flags(0));
  } else {
    // Stops at the shorter of the two lists, so rows without a decoded flag byte are left alone.
    for (std::size_t k = 0; k < rows_.size() && k < s.flags.size(); ++k)
      for (int f = 0; f < 3; ++f) rows_[k][static_cast<std::size_t>(f)]->setChecked((s.flags[k] >> f) & 1);
  }
}

void TfrmLpc900Config::ShowFlags(std::uint8_t flags) {
  for (int f = 0; f < 3; ++f) rows_[0][static_cast<std::size_t>(f)]->setChecked((flags >> f) & 1);
}

std::uint8_t TfrmLpc900Config::BoxFlags(int row) const {
  std::uint8_t flags = 0;
  // The reverse of ShowFlags: with the MOVC and ISP boxes ticked the result is 1 | 4 = 5.
  for (int f = 0; f < 3; ++f)
    if (rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(f)]->isChecked()) flags |= static_cast<std::uint8_t>(1 << f);
  return flags;
}

void TfrmLpc900Config::cbSectorChange() {
  // A typed text that names no item selects nothing: no entry is shown or stored.
  const int item = ui_.cbSector->findText(ui_.cbSector->currentText());
  if (item < 0) return;
  ShowFlags(sectorFlags_.Flags(item));
}

void TfrmLpc900Config::chkISPClick() {
  // The list is editable, so the item is found by its text and not by the current index. Text that
  // names no item is ignored, as in cbSectorChange. All three flag boxes end up here, not just the
  // ISP one.
  const int item = ui_.cbSector->findText(ui_.cbSector->currentText());
  if (item < 0) return;
  sectorFlags_.Store(item, BoxFlags(0));
}

Lpc900ConfigState TfrmLpc900Config::State() const {
  Lpc900ConfigState s;
  // checkedId is -1 while no button of the group is checked; that counts as the first choice.
  for (QButtonGroup* g : groups_) s.choice.push_back(std::max(g->checkedId(), 0));
  for (QCheckBox* b : boxes_) s.boxes.push_back(b->isChecked());
  s.bootVector = ui_.edBootVect->text().toStdString();
  // The general form has one visible row for all sectors, so its flags come from the stored
  // entries and not from the boxes.
  if (table_.generalDialog) {
    s.flags = sectorFlags_.Entries();
  } else {
    for (std::size_t k = 0; k < rows_.size(); ++k) s.flags.push_back(BoxFlags(static_cast<int>(k)));
  }
  return s;
}

bool TfrmLpc900Config::BtnSettingClick() {
  // The zone is read afresh, and the encoder gets these bytes together with the state of the
  // controls.
  const std::vector<std::uint8_t> zone = Zone();
  const auto out = EncodeLpc900Config(table_, State(), zone, shownRows_);
  // No result means the boot vector is not a number; an empty field can cause this, since the
  // validator accepts it. The dialog stays open and the zone is not touched.
  if (!out) {
    host_.app->prompt->Ask(Msg(S_Hint), "'0x" + ui_.edBootVect->text().toStdString() + "' is not a valid integer value",
                           PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  // A locked or read-only buffer keeps its zone; the dialog closes all the same.
  const bool written = out->empty() || host_.buffer->SetData(kConfigZone, 0, static_cast<std::uint32_t>(out->size()), out->data(), false);
  accept();
  return written;
}

void TfrmLpc900Config::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace fb

#include "moc_frm_config900.cpp"
