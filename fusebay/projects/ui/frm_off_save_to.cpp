/*
 * Collects the name, password, quantity limit, memo and storage medium of an offline project and
 * puts them into the linked settings. The constructor builds the widgets once, and FormShow fits
 * the choice of medium to the chip and the card reply whenever the program shows the dialog.
 * BtnOKClick validates everything before it writes any setting, so a refused input leaves the
 * settings as they were. SaveAs goes through that same path from code.
 */
#include "fusebay/projects/ui/frm_off_save_to.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "base/messages.h"
#include "fusebay/common/ui/form_language.h"
#include "base/text.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_comm.h"
#include "libs/offline_image/image_format.h"
#include "libs/offline_image/password_block.h"

namespace fb {

namespace {

constexpr int kStorageCardQuery = 15;
constexpr std::uint8_t kNoCard = 0xA1;
constexpr int kCardBlock = 512;
constexpr int kLpc902CardBlock = 1024;
constexpr std::uint32_t kMaxQuantity = 65534;  // 65535 means no limit in the image

QLabel* Note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setEnabled(false);
  return label;
}

}  // namespace

// The object name makes the field findable by name among the dialog's children.
QLineEdit* TfrmOffSaveTo::Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

TfrmOffSaveTo::TfrmOffSaveTo(const OffSaveToLinks& links, QWidget* parent) : QDialog(parent), links_(links) {
  SetupUi();
}

void TfrmOffSaveTo::SetupUi() {
  setObjectName("frmOffSaveTo");
  setWindowTitle(tr("保存脱机工程"));
  auto* column = new QVBoxLayout(this);

  auto* project = new QGroupBox(tr("工程信息"), this);
  auto* grid = new QGridLayout(project);
  ui_.edProjectName = Edit("edProjectName", project);
  ui_.edSecurity = Edit("edSecurity", project);
  ui_.edConfirm = Edit("edConfirm", project);
  ui_.editMultiCtrl = Edit("editMultiCtrl", project);
  ui_.edMemo = Edit("edMemo", project);
  for (QLineEdit* secret : {ui_.edSecurity, ui_.edConfirm}) {
    secret->setMaxLength(6);
    secret->setEchoMode(QLineEdit::Password);
    // The validator accepts any run of digits, even an empty one, because the password is
    // optional. Whether a typed password is usable is decided in BtnOKClick.
    secret->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), secret));
    // The digits are no source for the clipboard or the input method's memory.
    secret->setContextMenuPolicy(Qt::NoContextMenu);
    secret->setAttribute(Qt::WA_InputMethodEnabled, false);
    secret->installEventFilter(this);
  }
  // Six characters can still hold letters or 999999, so BtnOKClick parses the text and checks its
  // range.
  ui_.editMultiCtrl->setMaxLength(6);
  int row = 0;
  auto addRow = [&](const QString& label, QLineEdit* edit, const QString& note) {
    grid->addWidget(new QLabel(label, project), row, 0);
    grid->addWidget(edit, row, 1);
    if (!note.isEmpty()) grid->addWidget(Note(note, project), row, 2);
    ++row;
  };
  addRow(tr("工程名: "), ui_.edProjectName, tr("(建议不超过16个字符)"));
  addRow(tr("工程密码: "), ui_.edSecurity, tr("(必须为6位数字)"));
  addRow(tr("确认密码: "), ui_.edConfirm, QString());
  addRow(tr("产量控制:"), ui_.editMultiCtrl, tr("(不填即不限制量产)"));
  addRow(tr("备注信息: "), ui_.edMemo, QString());
  grid->setColumnStretch(1, 1);
  column->addWidget(project);

  auto* media = new QGroupBox(tr("选择存贮媒介"), this);
  auto* mediaColumn = new QVBoxLayout(media);
  mediaColumn->addWidget(new QLabel(tr("您希望将脱机工程存贮在哪一个盘里?"), media));
  // Both radio buttons need the same parent: Qt makes siblings exclusive, so checking one clears
  // the other.
  ui_.rdbInnerFlash = new QRadioButton(tr("内置电子盘"), media);
  ui_.rdbInnerFlash->setObjectName("rdbInnerFlash");
  ui_.rdbInnerFlash->setChecked(true);
  ui_.rdbCFCard = new QRadioButton(tr("CF卡"), media);
  ui_.rdbCFCard->setObjectName("rdbCFCard");
  auto* radios = new QHBoxLayout;
  radios->addWidget(ui_.rdbInnerFlash);
  radios->addWidget(ui_.rdbCFCard);
  radios->addStretch(1);
  mediaColumn->addLayout(radios);
  column->addWidget(media);

  ui_.BtnPreview = new QPushButton(tr("查看工程"), this);
  ui_.BtnPreview->setObjectName("BtnPreview");
  ui_.BtnOK = new QPushButton(tr("确 定"), this);
  ui_.BtnOK->setObjectName("BtnOK");
  ui_.BtnClose = new QPushButton(tr("取 消"), this);
  ui_.BtnClose->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ui_.BtnPreview);
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.BtnClose);
  // In a QDialog a focused auto-default button takes over Enter. Turning that off for these two
  // keeps Enter with OK.
  for (QPushButton* b : {ui_.BtnPreview, ui_.BtnClose}) b->setAutoDefault(false);
  // Enter in a field makes the project (a disabled OK takes no Enter).
  ui_.BtnOK->setDefault(true);
  column->addLayout(buttons);
  // The dialog follows its size hint, so it grows when FormShow lengthens the card caption.
  column->setSizeConstraint(QLayout::SetFixedSize);
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmOffSaveTo::BtnOKClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &TfrmOffSaveTo::BtnCloseClick);
  connect(ui_.BtnPreview, &QPushButton::clicked, this, &TfrmOffSaveTo::BtnPreviewClick);
}

void TfrmOffSaveTo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; they must not query the device again.
  if (!event->spontaneous()) FormShow();
}

void TfrmOffSaveTo::FormShow() {
  const CBasicInfo& chip = links_.chip;
  if (links_.comm) (void)links_.comm->Resync();  // a failure shows in the card query
  // The caption is rebuilt from its base text on each show, so notes from an earlier show do not
  // pile up.
  QString card = FormText(QString::fromUtf8("CF卡"));
  // A block size of 1024 divides evenly by 512 and passes, while 256 leaves a remainder and gets
  // the note, unless the chip has the Lpc902Card rule.
  if (chip.WriteBlockSize % kCardBlock != 0 && !chip.Rules.Has(ChipRule::Lpc902Card)) {
    card += "(Not Support)";
  } else if (links_.comm) {
    tgStatusPacket reply{};
    if (links_.comm->Query(kStorageCardQuery, reply) == ec::Ok && reply[9] == kNoCard)
      card += "(" + QString::fromStdString(Msg(S_YOUNEEDCFCARD)) + ")";
  }
  ui_.rdbCFCard->setText(card);
  // If inner flash is ruled out but the card is not, the card is preselected and a later OK stores
  // Target 2. If both are ruled out, OK is disabled, which also stops SaveAs.
  if (!chip.NoInnerFlashTarget) {
    ui_.rdbInnerFlash->setEnabled(true);
  } else if (chip.NoCardTarget) {
    ui_.rdbInnerFlash->setEnabled(false);
    ui_.rdbCFCard->setEnabled(false);
    ui_.BtnOK->setEnabled(false);
  } else {
    ui_.rdbInnerFlash->setChecked(false);
    ui_.rdbCFCard->setChecked(true);
    ui_.rdbInnerFlash->setEnabled(false);
  }
  ui_.rdbCFCard->setEnabled(!chip.NoCardTarget);
  ui_.edProjectName->setFocus();
}

bool TfrmOffSaveTo::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ui_.edSecurity || watched == ui_.edConfirm) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Digits only; every other character, Backspace included, is dropped (Delete still works).
    if (key->key() == Qt::Key_Backspace) return true;
    const QString text = key->text();
    // Returning true swallows the key before the field sees it: "a" is dropped and "7" passes.
    // Enter and Tab carry unprintable text, so they still reach the field and the dialog.
    if (!text.isEmpty() && text[0].isPrint() && !(text[0] >= '0' && text[0] <= '9')) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Returns void so that a failed check in BtnOKClick can report and leave in one statement, with
// the dialog still open.
void TfrmOffSaveTo::Tell(const std::string& text) {
  links_.prompt.Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information);
}

void TfrmOffSaveTo::BtnOKClick() {
  if (!ui_.BtnOK->isEnabled()) return;
  const std::string name = ui_.edProjectName->text().trimmed().toStdString();
  if (name.empty()) return Tell(Msg(S_INPUTPROJECTNAME));
  std::string gbk;
  if (!Utf8ToGbk(name, gbk)) return Tell(Txt(T_OfflineTextNotGbk, {name}));
  // The limit counts GBK bytes, not characters: a Chinese character takes two, so eight of them
  // already make 16. The GBK copy serves only these checks; the settings get the UTF-8 name.
  if (gbk.size() > offline::kMaxNameBytes) return Tell(Txt(T_OfflineNameTooLong, {name}));
  const std::string secret = ui_.edSecurity->text().trimmed().toStdString();
  // An empty password selects kNoPasswordBlock. For any other, a missing block returns below,
  // which is what makes the later *block valid.
  const auto block = secret.empty() ? offline::kNoPasswordBlock : offline::MakePasswordBlock(secret);
  if (!secret.empty()) {
    if (!block) return Tell(Msg(S_PLEASEENTERSECURITY6));
    if (ui_.edSecurity->text() != ui_.edConfirm->text()) return Tell(Msg(S_WrongTwoTimes));
  }
  // The quantity is checked before a running Vaultdesk is closed.
  std::uint32_t quantity = offline::kNoQuantityLimit;
  const QString typed = ui_.editMultiCtrl->text().trimmed();
  if (!typed.isEmpty()) {
    bool number = false;
    const uint value = typed.toUInt(&number, 10);
    // 1 and 65534 are accepted; 0, 65535 and "12a" are refused. An empty field skips this check
    // and keeps kNoQuantityLimit.
    if (!number || value < 1 || value > kMaxQuantity) return Tell(Txt(T_OfflineQuantity));
    quantity = value;
  }
  // This is the last check because it acts outside the dialog. Without a callback it is skipped,
  // and only StillRunning stops the save.
  if (links_.closeVaultdesk && links_.closeVaultdesk() == handover::CloseResult::StillRunning)
    return Tell(Txt(T_OfflineVaultdeskBusy));

  OfflineSettingsGroup& s = links_.settings;
  s.Quantity = quantity;
  // Target keeps its earlier value if neither radio button is checked.
  if (ui_.rdbInnerFlash->isChecked()) s.Target = 1;
  if (ui_.rdbCFCard->isChecked()) s.Target = 2;
  s.ProjectName = name;
  s.Memo = ui_.edMemo->text().trimmed().toStdString();
  s.PasswordBlock = *block;
  // If the dialog is shown again, both password fields start empty while the other fields keep
  // their text.
  ui_.edSecurity->clear();
  ui_.edConfirm->clear();
  accept();
  // accept() hides the dialog and returns here, so this still runs before exec() gives control
  // back to its caller; slots on accepted() run earlier and see the old block size.
  if (links_.chip.Rules.Has(ChipRule::Lpc902Card) && s.Target == 2) links_.chip.WriteBlockSize = kLpc902CardBlock;
}

void TfrmOffSaveTo::SaveAs(const QString& name, bool onCard) {
  ui_.edProjectName->setText(name);
  (onCard ? ui_.rdbCFCard : ui_.rdbInnerFlash)->setChecked(true);
  // click() runs BtnOKClick before it returns and does nothing while OK is disabled. Password,
  // quantity and memo are taken as they stand in the fields.
  ui_.BtnOK->click();
}

void TfrmOffSaveTo::BtnPreviewClick() {
  if (links_.preview) links_.preview();
}

}  // namespace fb

#include "moc_frm_off_save_to.cpp"
