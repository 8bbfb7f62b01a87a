/*
 * Builds the password prompt and the about box from dialog templates and strings of the language
 * library, with both pictures drawn in code. The password dialog is used in steps: the constructor
 * lays out the widgets, the caller then hands over the project's name and the packed password,
 * OnInitDialog composes the prompt from the name, and OnOK compares the typed text with the
 * unpacked digits. Only a match accepts the dialog; a mismatch shows a message and leaves it open
 * for another try.
 */
#include "vaultdesk/ui/dialogs.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/core/feedback.h"
#include "vaultdesk/ui/plain_message_box.h"

namespace fb::vault {

namespace {

constexpr int kWrongPassword = 61447;
constexpr int kProtectedEnterPassword = 61530;
// From here on the numbers are control ids looked up in a template, not string ids like the two
// above; 1 and 2 are the Windows IDOK and IDCANCEL.
constexpr int kPromptControl = 1002;
constexpr int kPasswordEdit = 1001;
constexpr int kPasswordLabel = 1000;
constexpr int kNameLine = 1010;
constexpr int kSecondLine = 1011;
constexpr int kOk = 1;
constexpr int kCancel = 2;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The result of the load is dropped, so a dialog is built in any case, with whatever texts the
// template then holds.
polyglotte::DlgTemplate Template(int id) {
  polyglotte::DlgTemplate t;
  (void)polyglotte::LoadDlgTemplate(0, t, id);
  return t;
}

QFrame* EtchedLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

QPixmap DrawLockPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are on a 32 by 32 grid; at size 64 the factor is 2 and every length doubles.
  const qreal s = size / 32.0;
  p.setPen(QPen(QColor(90, 90, 90), 3 * s));
  p.setBrush(Qt::NoBrush);
  // Qt counts angles in sixteenths of a degree from three o'clock, counterclockwise, so this is
  // the upper half. The rectangle's middle is at y 11, where the two legs take over.
  p.drawArc(QRectF(9 * s, 3 * s, 14 * s, 16 * s), 0, 180 * 16);
  p.drawLine(QPointF(9 * s, 11 * s), QPointF(9 * s, 15 * s));
  p.drawLine(QPointF(23 * s, 11 * s), QPointF(23 * s, 15 * s));
  p.setPen(QPen(QColor(150, 110, 20), 1 * s));
  p.setBrush(QColor(235, 190, 70));
  // Drawn after the shackle so that the body, starting at y 14, covers the legs' ends at y 15.
  p.drawRoundedRect(QRectF(5 * s, 14 * s, 22 * s, 16 * s), 2 * s, 2 * s);
  p.setBrush(QColor(60, 60, 60));
  p.drawEllipse(QRectF(14 * s, 19 * s, 4 * s, 4 * s));
  p.drawRect(QRectF(15.2 * s, 22 * s, 1.6 * s, 4 * s));
  return pixmap;
}

QPixmap DrawProgramPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size / 32.0;
  // A storage box with a project card in it.
  p.setPen(QPen(QColor(30, 70, 140), 1.5 * s));
  p.setBrush(QColor(70, 130, 210));
  p.drawRoundedRect(QRectF(3 * s, 10 * s, 26 * s, 19 * s), 3 * s, 3 * s);
  p.setBrush(Qt::white);
  // Painted over the box, whose top edge is at y 10, so the card's lower part down to y 16 hides
  // that edge.
  p.drawRect(QRectF(9 * s, 3 * s, 14 * s, 13 * s));
  p.setPen(QPen(QColor(30, 70, 140), 1.2 * s));
  for (int y : {6, 9, 12}) p.drawLine(QPointF(11 * s, y * s), QPointF(21 * s, y * s));
  return pixmap;
}

// feedback may be null; OnOK then shows its own message box.
CPasswordDlg::CPasswordDlg(IVaultFeedback* feedback, QWidget* parent) : QDialog(parent), feedback_(feedback) {
  const polyglotte::DlgTemplate t = Template(polyglotte::kPasswordDialog);
  setObjectName("CPasswordDlg");
  setWindowTitle(Q(t.title));
  auto* icon = new QLabel(this);
  icon->setObjectName("icon176");
  icon->setPixmap(DrawLockPicture(32));
  prompt_ = new QLabel(Q(t.Text(kPromptControl)), this);
  prompt_->setObjectName("promptText");
  prompt_->setTextFormat(Qt::PlainText);  // it quotes the project's name
  prompt_->setWordWrap(true);
  auto* label = new QLabel(Q(t.Text(kPasswordLabel)), this);
  label->setObjectName("passwordLabel");
  edit_ = new QLineEdit(this);
  edit_->setObjectName("passwordEdit");
  edit_->setEchoMode(QLineEdit::Password);
  // A mnemonic in the label's text moves the focus to the edit field.
  label->setBuddy(edit_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Q(t.Text(kOk)), QDialogButtonBox::AcceptRole);
  ok->setObjectName("okButton");
  ok->setDefault(true);
  buttons->addButton(Q(t.Text(kCancel)), QDialogButtonBox::RejectRole)->setObjectName("cancelButton");
  // OK goes to OnOK rather than to accept, otherwise the dialog would close before the password is
  // compared.
  connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::OnOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(prompt_, 0, 1, 1, 2);
  grid->addWidget(label, 1, 1);
  grid->addWidget(edit_, 1, 2);
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  // The grid was made without a parent; adding it here hands it to the dialog's layout, which then
  // owns it.
  layout->addLayout(grid);
  layout->addWidget(EtchedLine(this));
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

// Only stores the name. The prompt shows it once OnInitDialog runs, so this must be called first.
void CPasswordDlg::SetPromptFileName(const std::string& name) { fileName_ = name; }

void CPasswordDlg::UnpackPasswordDigits(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  // The qualified name is needed: the member hides the free function of the same name, and an
  // unqualified call would recurse.
  digits_ = fb::vault::UnpackPasswordDigits(b0, b1, b2, b3);
}

// Completes the prompt. The blank is added only when the message starts with an ASCII letter or
// digit; the test for an empty message comes first because front() needs a character.
bool CPasswordDlg::OnInitDialog() {
  const QString message = Q(polyglotte::ResString(0, kProtectedEnterPassword));
  // Chinese runs straight on after the quoted name; a word of a spaced language needs its blank.
  const bool spaced = !message.isEmpty() && message.front().unicode() < 0x80 && message.front().isLetterOrNumber();
  prompt_->setText("\"" + Q(fileName_) + "\"" + (spaced ? " " : "") + message);
  edit_->setFocus();
  return true;
}

QString CPasswordDlg::PromptText() const { return prompt_->text(); }

void CPasswordDlg::OnOK() {
  // The typed text goes nowhere but this comparison.
  const QByteArray typed = edit_->text().toUtf8();
  // The view points into typed, which therefore has to outlive the call; its length is passed
  // along, so the comparison does not depend on a terminating zero.
  if (TypedPasswordMatches(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())), digits_)) {
    QDialog::accept();
    return;
  }
  // The typed text stays in the field after a mismatch, as nothing here clears it.
  if (feedback_)
    feedback_->Message(kWrongPassword);
  else
    ShowPlainMessage(this, QMessageBox::Information, windowTitle(), Q(polyglotte::ResString(0, kWrongPassword)));
}

// Shows two template lines between the picture and an OK button. Unlike the password dialog it
// keeps no state, and OK is connected straight to accept.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const polyglotte::DlgTemplate t = Template(polyglotte::kAboutDialog);
  setObjectName("CAboutDlg");
  setWindowTitle(Q(t.title));
  auto* icon = new QLabel(this);
  icon->setObjectName("icon128");
  icon->setPixmap(DrawProgramPicture(32));
  auto* name = new QLabel(Q(t.Text(kNameLine)), this);
  name->setObjectName("nameText");
  auto* second = new QLabel(Q(t.Text(kSecondLine)), this);
  second->setObjectName("secondText");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Q(t.Text(kOk)), QDialogButtonBox::AcceptRole);
  ok->setObjectName("okButton");
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(second);
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  // The stretch of 1 gives spare width to the texts, keeping the picture at the left and the
  // button at the right edge.
  row->addLayout(texts, 1);
  row->addWidget(buttons, 0, Qt::AlignTop);
  buttons->setOrientation(Qt::Vertical);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  setMinimumWidth(320);
}

}  // namespace fb::vault

#include "moc_dialogs.cpp"
