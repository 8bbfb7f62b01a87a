/*
 * Builds a small notice dialog in code and leaves its content open until it is shown. The
 * constructor lays out the memo, the picture and the OK button once; showEvent then fills in the
 * text and chooses the layout by the kind. SetNoticeKind therefore has to be called before the
 * dialog appears.
 */
#include "fusebay/mainwindow/ui/fm_hispeed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fusebay/common/ui/form_language.h"
#include "fusebay/mainwindow/ui/pictures.h"

namespace fb {

TfmHispeed::TfmHispeed(QWidget* parent) : QDialog(parent) {
  SetupUi();
}

void TfmHispeed::SetupUi() {
  setObjectName("fmHispeed");
  setWindowTitle(QString::fromUtf8("提示"));
  ui_.Memo1 = new QPlainTextEdit(this);
  ui_.Memo1->setObjectName("Memo1");
  ui_.Memo1->setReadOnly(true);
  ui_.Memo1->setFrameShape(QFrame::NoFrame);
  ui_.Memo1->setFixedWidth(240);
  ui_.Memo1->setBackgroundVisible(false);
  ui_.Memo1->viewport()->setAutoFillBackground(false);
  ui_.Image1 = new QLabel(this);
  ui_.Image1->setObjectName("Image1");
  ui_.Image1->setPixmap(DrawAdapter(150, 170));
  ui_.Button1 = new QPushButton(QString::fromUtf8("确定"), this);
  ui_.Button1->setObjectName("Button1");
  ui_.Button1->setDefault(true);
  connect(ui_.Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(ui_.Memo1);
  top->addWidget(ui_.Image1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ui_.Button1, 0, Qt::AlignHCenter);
  resize(440, 240);
}

// Kind 0 fills %1 with the maker and %2 with the product code; the other sentence has %1 alone.
// FormText gets the sentence with its placeholders still in it, and the names go in afterwards.
QString TfmHispeed::NoticeText() const {
  const QString maker = QString::fromUtf8(kAdapterMaker);
  if (kind_ == 0)
    return FormText(QString::fromUtf8("请使用%1专用于SUNPLUS的适配座：%2。\n\n芯片在转换座上的放置方法：芯片的缺口向下，靠底放。"))
        .arg(maker, QString::fromUtf8(kAdapterCode));
  return FormText(QString::fromUtf8("选择“芯片名称@HiSpd”型号，并使用%1专用于SUNPLUS的适配座，可以提高芯片的编程速度。")).arg(maker);
}

void TfmHispeed::showEvent(QShowEvent* event) {
  ui_.Memo1->setPlainText(NoticeText());
  ui_.Image1->setVisible(kind_ == 0);
  // Without the picture the memo grows from 240 to 250 pixels and the window is fixed at 280, in
  // place of the 440 set in SetupUi.
  if (kind_ != 0) {
    ui_.Memo1->setFixedWidth(250);
    setFixedWidth(280);
  }
  QDialog::showEvent(event);
}

}  // namespace fb

#include "moc_fm_hispeed.cpp"
