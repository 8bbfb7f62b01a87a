/*
 * Carries out fill, find and go-to on the zone buffer, and asks for the width of a byte swap. The
 * first three dialogs share a base with the zone list and a key filter for hexadecimal fields.
 * Constructors build the widgets through SetupUi, FormShow prepares them on show, and the OK
 * handler takes the selected zone's range, parses the fields, calls the buffer and accepts.
 * Refused input brings a prompt and leaves the dialog open. Buffer, prompt and find state are held
 * by reference, so they must outlive the dialogs.
 */
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/buffer_tools.h"

namespace fb {
namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Without this QDialog would let Enter press a button by itself; in the dialogs with edits the
  // key filters decide what Enter does.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // 0 keeps the line edit's own limit; the address fields pass 8, the digits of a 32-bit value.
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool IsHexDigit(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Code-page bytes shown as text: as GBK when they read as GBK, else byte by byte.
QString ShownText(const std::string& bytes) {
  std::string utf8;
  if (GbkToUtf8(bytes, utf8)) return QString::fromStdString(utf8);
  QString text;
  // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the test and
  // miss their question mark.
  for (char c : bytes) text += static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar('?');
  return text;
}

std::string CodePageBytes(const QString& text) {
  std::string gbk;
  if (Utf8ToGbk(text.toStdString(), gbk)) return gbk;
  // Characters the code page lacks are searched for as their UTF-8 bytes.
  return text.toStdString();
}

}  // namespace

// ---- the zone list ------------------------------------------------------------------------------

TZoneListDialog::TZoneListDialog(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt,
                                 QWidget* parent)
    : QDialog(parent), zones_(std::move(zones)), buffer_(buffer), prompt_(prompt) {
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// A derived dialog must call this in SetupUi before it uses ZoneList(), which is null until then.
QComboBox* TZoneListDialog::MakeZoneList() {
  ui_.cmbZone = new QComboBox(this);
  ui_.cmbZone->setObjectName("cmbZone");
  // Items go in unsorted, so item i stays zones_[i]; ZoneRangeOfItem and ItemOfZone rely on it.
  for (const ZoneChoice& z : zones_) ui_.cmbZone->addItem(QString::fromStdString(z.name));
  return ui_.cmbZone;
}

bool TZoneListDialog::ZoneRangeOfItem(int& zone, std::uint32_t& begin, std::uint32_t& end) const {
  const int item = ui_.cmbZone->currentIndex();
  // The index is -1 with nothing selected or an empty list; the outputs then keep the caller's
  // values.
  if (item < 0 || item >= static_cast<int>(zones_.size())) return false;
  const ZoneChoice& z = zones_[static_cast<std::size_t>(item)];
  zone = z.zone;
  begin = z.begin;
  end = z.end;
  return true;
}

// 0 is also the first item, so a caller cannot tell an unlisted zone from it. On an empty list,
// selecting item 0 selects nothing, and the OK handlers then refuse.
int TZoneListDialog::ItemOfZone(int zone) const {
  for (std::size_t i = 0; i < zones_.size(); ++i)
    if (zones_[i].zone == zone) return static_cast<int>(i);
  return 0;
}

// Both steps are needed: the filter brings the edit's events here, and the entry in hexEdits_ is
// how eventFilter recognises the edit and finds its Enter action.
void TZoneListDialog::TakeHexKeys(QLineEdit* edit, std::function<void()> enter) {
  hexEdits_.emplace_back(edit, std::move(enter));
  edit->installEventFilter(this);
}

bool TZoneListDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  for (auto& [edit, enter] : hexEdits_) {
    if (watched != edit) continue;
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEnter(key->key())) {
      enter();
      // Returning true keeps Enter from travelling on to the dialog after the action has run.
      return true;
    }
    const QString text = key->text();
    // Arrows, Backspace and control shortcuts stay with the edit. Paste comes in this way too,
    // without the digit test, so the OK handlers still check what ReadHexField returns.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || !text.at(0).isPrint()) return false;
    if (text.size() == 1 && IsHexDigit(text.at(0))) {
      // An 'a' is inserted as "A" and the key swallowed, or the edit would add the small letter as
      // well; 'A' and '7' go through as they are.
      if (text.at(0).isLower()) {
        edit->insert(text.toUpper());
        return true;
      }
      return false;
    }
    return true;  // anything else is swallowed
  }
  return QDialog::eventFilter(watched, event);
}

void TZoneListDialog::InputError() {
  prompt_.Ask(Msg(S_Hint), Msg(S_InputEro), PromptButtons::Ok, PromptIcon::Information);
}

// ---- fill ---------------------------------------------------------------------------------------

TfrmFillData::TfrmFillData(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, QWidget* parent)
    : TZoneListDialog(std::move(zones), buffer, prompt, parent) {
  SetupUi();
}

void TfrmFillData::SetupUi() {
  setObjectName("frmFillData");
  setWindowTitle(tr("填充"));
  ui_.GroupBox1 = new QGroupBox(tr("填充"), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(ui_.GroupBox1);
  MakeZoneList();
  ui_.edBgn = Edit(ui_.GroupBox1, "edBgn", 8);
  ui_.edEnd = Edit(ui_.GroupBox1, "edEnd", 8);
  ui_.edData = Edit(ui_.GroupBox1, "edData", 8);
  grid->addWidget(NamedLabel(ui_.GroupBox1, "Label1", tr("区域选择:")), 0, 0);
  grid->addWidget(ZoneList(), 0, 1);
  grid->addWidget(NamedLabel(ui_.GroupBox1, "Label2", tr("起始地址:")), 1, 0);
  grid->addWidget(ui_.edBgn, 1, 1);
  grid->addWidget(NamedLabel(ui_.GroupBox1, "Label3", tr("终止地址:")), 2, 0);
  grid->addWidget(ui_.edEnd, 2, 1);
  grid->addWidget(NamedLabel(ui_.GroupBox1, "Label4", tr("所填数据:")), 3, 0);
  grid->addWidget(ui_.edData, 3, 1);
  auto* widths = new QHBoxLayout;
  // Tag is the width in hexadecimal digits, two per byte; BtnOKClick halves it, so 6 gives a unit
  // of 3 bytes. The pointers to members let one loop create all four buttons.
  const struct {
    QRadioButton** button;
    const char* name;
    QString caption;
    int tag;
  } buttons[] = {{&ui_.rdbOneByte, "rdbOneByte", tr("单字节"), 2},
                 {&ui_.rdbTwoByte, "rdbTwoByte", tr("双字节"), 4},
                 {&ui_.rdbThreeByte, "rdbThreeByte", tr("三字节"), 6},
                 {&ui_.rdbFourByte, "rdbFourByte", tr("四字节"), 8}};
  for (const auto& b : buttons) {
    *b.button = new QRadioButton(b.caption, ui_.GroupBox1);
    (*b.button)->setObjectName(b.name);
    (*b.button)->setProperty("Tag", b.tag);
    widths->addWidget(*b.button);
  }
  ui_.rdbOneByte->setChecked(true);
  grid->addLayout(widths, 4, 0, 1, 2);
  ui_.BtnOK = Button(this, "BtnOK", tr("确 定"));
  ui_.BtnClose = Button(this, "BtnClose", tr("取 消"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(ui_.GroupBox1);
  column->addLayout(ButtonRow(ui_.BtnOK, ui_.BtnClose));
  column->setSizeConstraint(QLayout::SetFixedSize);

  // activated comes only from the user's choice, not from setCurrentIndex. So FormShow can select
  // the preset zone without losing the preset addresses, and calls cmbZoneChange itself where it
  // wants the zone's range.
  connect(ZoneList(), &QComboBox::activated, this, [this] { cmbZoneChange(); });
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmFillData::BtnOKClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  TakeHexKeys(ui_.edBgn, [this] { ui_.edEnd->setFocus(); });
  TakeHexKeys(ui_.edEnd, [this] { ui_.edData->setFocus(); });
  TakeHexKeys(ui_.edData, [this] { BtnOKClick(); });
}

void TfrmFillData::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; running FormShow then could overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TfrmFillData::FormShow() {
  // -1 means PresetRange has set no zone.
  if (PresetZone != -1) {
    // Equal ends count as no selection: index -1 leads into the block below, which takes the first
    // zone with its full range.
    if (PresetBegin == PresetEnd) {
      ZoneList()->setCurrentIndex(-1);
    } else {
      ui_.edBgn->setText(QHex8(PresetBegin));
      ui_.edEnd->setText(QHex8(PresetEnd));
      ui_.edData->setText("FF");
      ui_.rdbOneByte->setChecked(true);
      ZoneList()->setCurrentIndex(ItemOfZone(PresetZone));
    }
  }
  if (ZoneList()->currentIndex() < 0 && ZoneList()->count() > 0) {
    ZoneList()->setCurrentIndex(0);
    cmbZoneChange();
    ui_.edData->setText("FF");
    ui_.rdbOneByte->setChecked(true);
  }
  ui_.edData->setFocus();
}

// Replaces both addresses with the whole range of the chosen zone, even if the user had typed
// others; the data field stays.
void TfrmFillData::cmbZoneChange() {
  int zone = 0;
  std::uint32_t begin = 0, end = 0;
  if (!ZoneRangeOfItem(zone, begin, end)) return;
  ui_.edBgn->setText(QHex8(begin));
  ui_.edEnd->setText(QHex8(end));
}

void TfrmFillData::BtnOKClick() {
  int zone = 0;
  std::uint32_t begin = 0, end = 0;
  if (!ZoneRangeOfItem(zone, begin, end)) return InputError();
  if (ui_.edData->text().trimmed().isEmpty()) ui_.edData->setText("FF");
  // An emptied end stands for the zone's own.
  const std::string bgnText = ui_.edBgn->text().toStdString(), endText = ui_.edEnd->text().toStdString();
  // Blank is settled before parsing, so an emptied begin means the zone's begin, and only text
  // that is present can fail as a number.
  const std::optional<std::uint32_t> b = ui_.edBgn->text().trimmed().isEmpty() ? begin : ReadHexField(bgnText);
  const std::optional<std::uint32_t> e = ui_.edEnd->text().trimmed().isEmpty() ? end : ReadHexField(endText);
  const std::optional<std::uint32_t> value = ReadHexField(ui_.edData->text().toStdString());
  if (!b || !e || !value) return InputError();
  const std::optional<FillRange> range = ClampFillRange(*b, *e, begin, end);
  if (!range) return InputError();
  int unit = 1;
  for (QRadioButton* r : {ui_.rdbOneByte, ui_.rdbTwoByte, ui_.rdbThreeByte, ui_.rdbFourByte})
    if (r->isChecked()) unit = r->property("Tag").toInt() / 2;
  // Both ends are filled, so 10 to 1F hex gives 16. The sum is done in 64 bits because 0 to
  // FFFFFFFF makes 2^32, which would wrap to 0; it is capped for the 32-bit parameter.
  const std::uint64_t count = std::uint64_t{range->high} - range->low + 1;
  static_cast<void>(buffer_.FillBlock(static_cast<unsigned>(zone), range->low,
                                      static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)), unit,
                                      *value));
  accept();
}

// ---- find ---------------------------------------------------------------------------------------

TfrmFindData::TfrmFindData(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, FindState& state,
                           QWidget* parent)
    : TZoneListDialog(std::move(zones), buffer, prompt, parent), state_(state) {
  SetupUi();
}

void TfrmFindData::SetupUi() {
  setObjectName("frmFindData");
  setWindowTitle(tr("查找"));
  MakeZoneList();
  ui_.edHex = Edit(this, "edHex", 0);
  ui_.edAsc = Edit(this, "edAsc", 0);
  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, "Label1", tr("区域:")), 0, 0);
  grid->addWidget(ZoneList(), 0, 1);
  grid->addWidget(NamedLabel(this, "Label2", tr("HEX:")), 1, 0);
  grid->addWidget(ui_.edHex, 1, 1);
  grid->addWidget(NamedLabel(this, "Label3", tr("ASC:")), 2, 0);
  grid->addWidget(ui_.edAsc, 2, 1);
  grid->setColumnMinimumWidth(1, 260);
  ui_.BtnFind = Button(this, "BtnFind", tr("查 找"));
  ui_.BtnClose = Button(this, "BtnClose", tr("取 消"));
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addLayout(ButtonRow(ui_.BtnFind, ui_.BtnClose));
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(ui_.edHex, &QLineEdit::textChanged, this, [this] { edHexChange(); });
  connect(ui_.edAsc, &QLineEdit::textChanged, this, [this] { edAscChange(); });
  connect(ui_.BtnFind, &QPushButton::clicked, this, &TfrmFindData::BtnFindClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Installed directly, not through TakeHexKeys: this hexadecimal field groups its digits in
  // pairs, which the base filter does not do, so the override below handles both edits.
  ui_.edHex->installEventFilter(this);
  ui_.edAsc->installEventFilter(this);
}

void TfrmFindData::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmFindData::FormShow() {
  ZoneList()->setCurrentIndex(ItemOfZone(buffer_.GetFocusZone()));
  ui_.edHex->setFocus();
}

// Gives Enter to the search in either field and shapes what is typed as HEX; events of other kinds
// or widgets go to the base class. true swallows a key, false lets the edit have it.
bool TfrmFindData::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || (watched != ui_.edHex && watched != ui_.edAsc))
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (IsEnter(key->key())) {
    BtnFindClick();
    return true;
  }
  if (watched == ui_.edAsc) return false;
  const QString text = key->text();
  if (text.isEmpty() || key->key() == Qt::Key_Backspace || !text.at(0).isPrint()) return false;
  const bool digit = text.size() == 1 && IsHexDigit(text.at(0));
  // A digit typed over a selection takes its place: the selection goes first, so that the
  // grouping below counts from where the digit will stand.
  if (digit && ui_.edHex->hasSelectedText()) ui_.edHex->del();
  // Two digits and a blank per byte: the third place of a group takes a blank, and a digit typed
  // there goes on to start the next byte rather than being lost.
  if (ui_.edHex->cursorPosition() % 3 == 2) {
    // With "41" typed the caret stands at 2, and 2 % 3 is 2: the blank makes "41 " and a digit
    // then lands at 3 as the start of the second byte. Any other printable key, the space bar
    // included, leaves just the blank.
    ui_.edHex->insert(" ");
    return !digit;
  }
  return !digit;
}

// The focused field leads: ASC is rewritten from HEX unless the user is typing in ASC. With
// neither focused, the flag alone keeps the two setText calls from answering each other.
void TfrmFindData::edHexChange() {
  if (mirroring_ || ui_.edAsc->hasFocus()) return;
  mirroring_ = true;
  ui_.edAsc->setText(ShownText(AscFieldBytes(ui_.edHex->text().toStdString())));
  mirroring_ = false;
}

// The reverse way: "AB" gives the bytes 41 and 42. Rewriting HEX while it has the focus would
// disturb the typing there.
void TfrmFindData::edAscChange() {
  if (mirroring_ || ui_.edHex->hasFocus()) return;
  mirroring_ = true;
  ui_.edHex->setText(QString::fromStdString(HexFieldText(CodePageBytes(ui_.edAsc->text()))));
  mirroring_ = false;
}

void TfrmFindData::BtnFindClick() {
  int zone = 0;
  std::uint32_t begin = 0, end = 0;
  if (!ZoneRangeOfItem(zone, begin, end)) return InputError();
  // HEX alone is read, since ASC may have lost bytes: one shown as '?' would come back as 3F.
  const std::optional<std::vector<std::uint8_t>> bytes = HexFieldBytes(ui_.edHex->text().toStdString());
  if (!bytes) return InputError();
  // Stored before the search, which takes the pattern from state_; it stays there for the caller
  // even when nothing is found.
  state_.Set(*bytes, zone);
  if (buffer_.FindHexData(static_cast<unsigned>(zone), state_.FindPattern.data(), state_.FindLength)) {
    accept();
    return;
  }
  prompt_.Ask(Msg(S_Hint), Msg(S_NotFoundChar2), PromptButtons::Ok, PromptIcon::Information);
}

// ---- go to --------------------------------------------------------------------------------------

TfrmLocate::TfrmLocate(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, QWidget* parent)
    : TZoneListDialog(std::move(zones), buffer, prompt, parent) {
  SetupUi();
}

void TfrmLocate::SetupUi() {
  setObjectName("frmLocate");
  setWindowTitle(tr("定位"));
  MakeZoneList();
  ui_.edAdr = Edit(this, "edAdr", 8);
  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, "Label1", tr("区域:")), 0, 0);
  grid->addWidget(ZoneList(), 0, 1);
  grid->addWidget(NamedLabel(this, "Label2", tr("地址:")), 1, 0);
  grid->addWidget(ui_.edAdr, 1, 1);
  ui_.BtnLocate = Button(this, "BtnLocate", tr("定 位"));
  ui_.BtnClose = Button(this, "BtnClose", tr("取 消"));
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addLayout(ButtonRow(ui_.BtnLocate, ui_.BtnClose));
  column->setSizeConstraint(QLayout::SetFixedSize);
  connect(ui_.BtnLocate, &QPushButton::clicked, this, &TfrmLocate::BtnLocateClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  TakeHexKeys(ui_.edAdr, [this] { BtnLocateClick(); });
}

void TfrmLocate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmLocate::FormShow() {
  ZoneList()->setCurrentIndex(ItemOfZone(buffer_.GetFocusZone()));
  ui_.edAdr->setFocus();
}

void TfrmLocate::BtnLocateClick() {
  int zone = 0;
  std::uint32_t begin = 0, end = 0;
  if (!ZoneRangeOfItem(zone, begin, end)) return InputError();
  // An empty address means the start of the zone and is written back so that the user sees it.
  if (ui_.edAdr->text().trimmed().isEmpty()) ui_.edAdr->setText(QHex8(begin));
  const std::optional<std::uint32_t> address = ReadHexField(ui_.edAdr->text().toStdString());
  if (!address) return InputError();
  std::uint32_t initAdr = 0;
  // Only the returned flag is used further on; initAdr is not read again.
  const bool word = buffer_.IfWordStyle(zone, initAdr);
  const LocatePlace place = LocateByteAddress(*address, begin, end, word);
  if (place.fit == RangeFit::BeforeBegin || place.fit == RangeFit::PastEnd) {
    // The dialog stays open for another address.
    const std::string told = place.fit == RangeFit::PastEnd
                                 ? Txt(T_LocatePastEnd, {HexUpper(*address, 8), HexUpper(end, 8)})
                                 : Txt(T_LocateBeforeBegin, {HexUpper(*address, 8), HexUpper(begin, 8)});
    prompt_.Ask(Msg(S_Hint), told, PromptButtons::Ok, PromptIcon::Information);
    ui_.edAdr->setFocus();
    // With the old address selected, the next key typed replaces it.
    ui_.edAdr->selectAll();
    return;
  }
  // The cap comes before the cast, so a byte address beyond 32 bits cannot wrap round to a low
  // one.
  buffer_.MakeVisible(static_cast<unsigned>(zone),
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(place.byteAddress, UINT32_MAX)));
  accept();
}

// ---- byte swap ----------------------------------------------------------------------------------

TfrmExchange::TfrmExchange(QWidget* parent) : QDialog(parent) {
  SetupUi();
}

void TfrmExchange::SetupUi() {
  setObjectName("frmExchange");
  setWindowTitle(tr("交换"));
  ui_.RadioGroup1 = new QGroupBox(tr("字宽"), this);
  ui_.RadioGroup1->setObjectName("RadioGroup1");
  auto* radios = new QVBoxLayout(ui_.RadioGroup1);
  ui_.RadioButton1 = new QRadioButton(tr("16 Bits (2字节)"), ui_.RadioGroup1);
  ui_.RadioButton2 = new QRadioButton(tr("32 Bits (4字节)"), ui_.RadioGroup1);
  ui_.RadioButton3 = new QRadioButton(tr("64 Bits (8字节)"), ui_.RadioGroup1);
  ui_.RadioButton1->setObjectName("RadioButton1");
  ui_.RadioButton2->setObjectName("RadioButton2");
  ui_.RadioButton3->setObjectName("RadioButton3");
  // Agrees with the initial wordBits_ of 16.
  ui_.RadioButton1->setChecked(true);
  for (QRadioButton* r : {ui_.RadioButton1, ui_.RadioButton2, ui_.RadioButton3}) radios->addWidget(r);
  ui_.BtnOK = Button(this, "BtnOK", tr("确定"));
  ui_.BtnCancel = Button(this, "BtnCancel", tr("取消"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(ui_.RadioGroup1);
  column->addLayout(ButtonRow(ui_.BtnOK, ui_.BtnCancel));
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmExchange::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmExchange::BtnCancelClick);
}

// Stores the width only on OK: after a cancel WordBits() still gives the last accepted one, or 16
// at first.
void TfrmExchange::BtnOKClick() {
  // One of the radios is always checked, so 64 is what remains.
  wordBits_ = ui_.RadioButton1->isChecked() ? 16 : ui_.RadioButton2->isChecked() ? 32 : 64;
  accept();
}

}  // namespace fb

#include "moc_buffer_tool_dialogs.cpp"
