/*
 * Shows a stored report in a read-only text box and writes it to a file the user picks. The stored
 * text has CR LF line ends; FormShow loads it into the box with LF ends each time the program
 * shows the window, so text set while the window is already open appears only at the next show.
 * Saving runs the other way, from the box's text back to CR LF and UTF-8. A failed write ends in
 * an error prompt and leaves the window open.
 */
#include "fusebay/operations/ui/frm_result.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>

#include "base/atomic_file.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

TfrmResult::TfrmResult(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
  setObjectName("frmResult");
  setWindowTitle(tr("显示结果"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildControls();
  resize(560, 420);

  chooseFile_ = [this]() -> std::optional<QString> {
    FileDialogSetup setup;
    setup.objectName = "SaveDialog";
    setup.mode = QFileDialog::AcceptSave;
    setup.filters = {tr("文本文件(*.txt)")};
    setup.defaultSuffix = "txt";
    return fb::ChooseFile(this, setup);
  };
}

void TfrmResult::BuildControls() {
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  // The columns line up only where Latin characters have one width.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFont(SubstituteFace("Courier New"));
    font.setPixelSize(12);
  }

  ui_.txtResult = new QPlainTextEdit(this);
  ui_.txtResult->setObjectName("txtResult");
  ui_.txtResult->setReadOnly(true);
  ui_.txtResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  ui_.txtResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui_.lbl = new QLabel(this);
  ui_.lbl->setObjectName("lbl");
  ui_.lbl->setFont(font);
  // Hidden and in no layout: it only holds the font that FormShow copies to the text box.
  ui_.lbl->hide();
  ui_.BtnSave = new QPushButton(tr("保 存"), this);
  ui_.BtnSave->setObjectName("BtnSave");
  ui_.BtnClose = new QPushButton(tr("取 消"), this);
  ui_.BtnClose->setObjectName("BtnClose");
  for (QPushButton* b : {ui_.BtnSave, ui_.BtnClose}) {
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // them.
    b->setAutoDefault(false);
    b->setMinimumSize(80, 28);
  }
  connect(ui_.BtnSave, &QPushButton::clicked, this, &TfrmResult::BtnSaveClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &TfrmResult::BtnCloseClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ui_.BtnSave);
  buttons->addWidget(ui_.BtnClose);
  auto* form = new QVBoxLayout(this);
  form->addWidget(ui_.txtResult, 1);
  form->addLayout(buttons);
}

void TfrmResult::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimized
  // window; refilling then would lose the user's scroll position.
  if (!event->spontaneous()) FormShow();
}

void TfrmResult::FormShow() {
  ui_.txtResult->clear();
  ui_.txtResult->setFont(ui_.lbl->font());
  QString text = resultText_;
  text.replace("\r\n", "\n");
  ui_.txtResult->setPlainText(text);
}

void TfrmResult::BtnSaveClick() {
  // No painting while the save dialog is open; it resumes whatever the outcome.
  setUpdatesEnabled(false);
  const std::optional<QString> file = chooseFile_();
  setUpdatesEnabled(true);
  if (!file) return;
  QString text = ui_.txtResult->toPlainText();
  text.replace("\n", "\r\n");
  // The last line gets its line end too: "a\nb" is saved as "a\r\nb\r\n", while an empty report
  // gives an empty file.
  if (!text.isEmpty()) text += "\r\n";
  const QByteArray bytes = text.toUtf8();
  std::string error;
  if (!WriteFileAtomically(file->toStdString(), reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), &error))
    app_.prompt->Ask("", error, PromptButtons::Ok, PromptIcon::Error);
}

}  // namespace fb

#include "moc_frm_result.cpp"
