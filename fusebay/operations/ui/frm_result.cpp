#include "fusebay/operations/ui/frm_result.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>

#include "fusebay/common/atomic_file.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

TfrmResult::TfrmResult(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
  setObjectName("frmResult");
  setWindowTitle(tr("显示结果"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  // The columns line up only where Latin characters have one width.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFont(SubstituteFace("Courier New"));
    font.setPixelSize(12);
  }

  txtResult = new QPlainTextEdit(this);
  txtResult->setObjectName("txtResult");
  txtResult->setReadOnly(true);
  txtResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lbl = new QLabel(this);
  lbl->setObjectName("lbl");
  lbl->setFont(font);
  lbl->hide();
  BtnSave = new QPushButton(tr("保 存"), this);
  BtnSave->setObjectName("BtnSave");
  BtnClose = new QPushButton(tr("取 消"), this);
  BtnClose->setObjectName("BtnClose");
  for (QPushButton* b : {BtnSave, BtnClose}) {
    b->setAutoDefault(false);
    b->setMinimumSize(80, 28);
  }
  connect(BtnSave, &QPushButton::clicked, this, &TfrmResult::BtnSaveClick);
  connect(BtnClose, &QPushButton::clicked, this, &TfrmResult::BtnCloseClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnSave);
  buttons->addWidget(BtnClose);
  auto* form = new QVBoxLayout(this);
  form->addWidget(txtResult, 1);
  form->addLayout(buttons);
  resize(560, 420);

  ChooseFile = [this]() -> std::optional<QString> {
    FileDialogSetup setup;
    setup.objectName = "SaveDialog";
    setup.mode = QFileDialog::AcceptSave;
    setup.filters = {tr("文本文件(*.txt)")};
    setup.defaultSuffix = "txt";
    return fb::ChooseFile(this, setup);
  };
}

void TfrmResult::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmResult::FormShow() {
  txtResult->clear();
  txtResult->setFont(lbl->font());
  QString text = ResultText;
  text.replace("\r\n", "\n");
  txtResult->setPlainText(text);
}

void TfrmResult::BtnSaveClick() {
  // No painting while the save dialog is open; it resumes whatever the outcome.
  setUpdatesEnabled(false);
  const std::optional<QString> file = ChooseFile();
  setUpdatesEnabled(true);
  if (!file) return;
  QString text = txtResult->toPlainText();
  text.replace("\n", "\r\n");
  if (!text.isEmpty()) text += "\r\n";
  const QByteArray bytes = text.toUtf8();
  std::string error;
  if (!WriteFileAtomically(file->toStdString(), reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), &error))
    app_.prompt->Ask("", error, PromptButtons::Ok, PromptIcon::Error);
}

}  // namespace fb

#include "moc_frm_result.cpp"
