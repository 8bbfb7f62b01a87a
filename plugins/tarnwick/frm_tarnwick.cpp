// Tarnwick's form: orders an ARM microcontroller's code-read protection by the word 0x87654321 at
// 0x1FC..0x1FF of the code zone. The block is one byte longer than the style says; its fifth byte
// keeps what the host last set.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/bdll/bdll_form.h"

namespace fb::tarnwick {

// The word 0x87654321 lies low byte first: 0x21 goes to 0x1FC and 0x87 to 0x1FF. BtnOKClick copies
// these bytes in this order, so reordering them changes the word the chip sees.
inline constexpr std::uint8_t kProtectWord[4] = {0x21, 0x43, 0x65, 0x87};

class TfrmCorvane : public bdll::TBDllForm {
 public:
  TfrmCorvane() : TBDllForm(5) {
    setObjectName("frmCorvane");
    setWindowTitle(QString::fromUtf8("加密芯片"));
    QFont font("Verdana");
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(449, 119);
    lbl1 = Label("lbl1", "注意:");
    lbl2 = Label("lbl2", "1. 加密时：系统将在0x1FC~0x1FF单元处添充0x21、0x43、0x65、0x87");
    lbl3 = Label("lbl3", "2. 如果您想加密，请确保0x1FC~0x1FF单元处不存在用户代码");
    BtnOK = new QPushButton(QString::fromUtf8("加密芯片"), this);
    BtnOK->setObjectName("BtnOK");
    // Qt makes the push buttons of a dialog auto-default, so Enter could press one. With that off
    // on both buttons, Enter does not order protection by accident.
    BtnOK->setAutoDefault(false);
    BtnClose = new QPushButton(QString::fromUtf8("取 消"), this);
    BtnClose->setObjectName("BtnClose");
    BtnClose->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    auto* column = new QVBoxLayout(this);
    column->addWidget(lbl1);
    column->addWidget(lbl2);
    column->addWidget(lbl3);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnClose);
    column->addLayout(buttons);
  }

  // Null for any other language: there is no text to give, and the loader then reports an empty
  // title.
  const char* Title() const override {
    return Language == bdll::kChinese ? "加密" : Language == bdll::kEnglish ? "Security" : nullptr;
  }
  const char* Description() const override {
    return Language == bdll::kChinese ? "加密芯片" : Language == bdll::kEnglish ? "Encrypt Chip" : nullptr;
  }

  // An unknown language keeps the texts and font the constructor set. setPointSize replaces the
  // constructor's pixel size.
  void FormShow() override {
    if (Language != bdll::kChinese && Language != bdll::kEnglish) return;
    const bool en = Language == bdll::kEnglish;
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setWindowTitle(en ? "Security" : QString::fromUtf8("加密芯片"));
    lbl1->setVisible(!en);
    lbl3->setVisible(!en);
    // Only English needs setting here, since the constructor already put the Chinese text in. The
    // English line stands alone, with lbl1 and lbl3 hidden.
    if (en) lbl2->setText("0x1FC = 0x21;0x1FD = 0x43;0x1FE = 0x65;0x1FF = 0x87;");
    BtnOK->setText(en ? "Security" : QString::fromUtf8("加密芯片"));
    BtnClose->setText(en ? "Cancel" : QString::fromUtf8("取 消"));
  }

  // Overwrites only the first four bytes: a block of 1, 2, 3, 4, 5 becomes 0x21, 0x43, 0x65, 0x87,
  // 5. BtnCloseClick leaves the block as the host set it.
  void BtnOKClick() {
    std::copy(std::begin(kProtectWord), std::end(kProtectWord), Block.begin());
    accept();
  }
  void BtnCloseClick() { close(); }

  QLabel *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr;
  QPushButton *BtnOK = nullptr, *BtnClose = nullptr;

 private:
  // The object name is how the tests find a label, so renaming one breaks them.
  QLabel* Label(const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(name);
    return l;
  }
};

}  // namespace fb::tarnwick

namespace fb::bdll {

TBDllForm* NewPluginForm() { return new tarnwick::TfrmCorvane; }

// Four bytes from 0x1FC end at 0x1FF, so the block's fifth byte lies outside the range given here.
void PluginStyle(std::int32_t style[3]) {
  style[0] = 0;      // zone 0
  style[1] = 0x1FC;  // address
  style[2] = 4;      // the protection word
}

}  // namespace fb::bdll
