// Corvane's form: sets or clears the 32-byte serial code of the P89LV51RD2. The block is the count
// byte (32 after a confirmed code, 0 after Clear) and the code, for zone 1 at 0x1F00.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fusebay/buffer/ui/single_hex_edit.h"
#include "fusebay/common/colors.h"
#include "plugins/bdll/bdll_form.h"

namespace fb::corvane {

// Sets the block size and the editor's range. PluginStyle writes the sum with the count byte as a
// literal 33, which must change along with it.
inline constexpr int kCodeBytes = 32;

// The editor holds a working copy: FormShow loads it from Block and only BtnOKClick writes it
// back, so Cancel leaves Block as it was. OK and Clear both end in accept(), so ShowOver returns
// true for either, and Block[0] tells them apart.
class TfrmCorvane : public bdll::TBDllForm {
 public:
  // Language is still 0 here, as BDll_CreateForm stores the host's choice only after construction.
  // The texts set here stay if FormShow meets a language it does not know.
  TfrmCorvane() : TBDllForm(1 + kCodeBytes) {
    setObjectName("frmCorvane");
    setWindowTitle("Set/Clr Serial Number");
    QFont font("Verdana");
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(403, 194);

    lblInfor = new QLabel(QString::fromUtf8("请设置P89LV51RD2的序列码，以便能够更好地加密您的芯片."), this);
    lblInfor->setObjectName("lblInfor");
    lblInfor->setWordWrap(true);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HexEdit1 = new THexEdit(Panel1);
    HexEdit1->setObjectName("HexEdit1");
    QFont mono("Courier New");
    mono.setPixelSize(13);
    HexEdit1->setFont(mono);
    HexEdit1->SetModifyFontColor(clRed);
    HexEdit1->ModifyDisplayMainSize(4);
    HexEdit1->SetBytesPerLine(8);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(HexEdit1);

    BtnOK = Button("BtnOK", "确 定");
    BtnCancel = Button("BtnCancel", "取 消");
    BtnClear = Button("BtnClear", "清空序列码");
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });

    auto* column = new QVBoxLayout(this);
    column->addWidget(lblInfor);
    column->addWidget(Panel1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnClear);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    column->addLayout(buttons);
    FormCreate();
  }

  // Null for another language makes BDll_GetTitle leave the host's buffer as it was.
  const char* Title() const override {
    return Language == bdll::kChinese ? "序列码" : Language == bdll::kEnglish ? "Serial Number" : nullptr;
  }
  const char* Description() const override {
    return Language == bdll::kChinese   ? "设置/清除序列码"
           : Language == bdll::kEnglish ? "Set/Clr Serial Number"
                                        : nullptr;
  }

  void FormCreate() { HexEdit1->SetBackGroundColor(clBtnFace); }

  // Runs at each showing, so a changed Language takes effect the next time the form opens.
  void FormShow() override {
    if (Language == bdll::kChinese || Language == bdll::kEnglish) {
      const bool en = Language == bdll::kEnglish;
      QFont f = font();
      // A point size replaces the pixel size set in the constructor.
      f.setPointSize(en ? 8 : 9);
      setFont(f);
      setWindowTitle(en ? "Serial number" : QString::fromUtf8("序列码"));
      lblInfor->setText(en ? "For secrecy,Please set the serial number of chip"
                           : QString::fromUtf8("请设置芯片的序列码，以便能够更好地加密您的芯片."));
      BtnOK->setText(en ? "OK" : QString::fromUtf8("确 定"));
      BtnCancel->setText(en ? "Cancel" : QString::fromUtf8("取 消"));
      BtnClear->setText(en ? "Clear SN." : QString::fromUtf8("清空序列码"));
    }
    // The editor always shows the block's code, whatever the language.
    HexEdit1->SetData(0, kCodeBytes, Block.data() + 1, clBlack);
  }

  void BtnOKClick() {
    // Block[0] is skipped: code byte 0 goes to Block[1] and byte 31 to Block[32].
    HexEdit1->GetData(0, kCodeBytes, Block.data() + 1);
    Block[0] = kCodeBytes;
    accept();
  }
  void BtnClearClick() {
    // Fills all 33 bytes, so the count drops to 0 together with the code.
    std::fill(Block.begin(), Block.end(), 0);
    accept();
  }
  void BtnCancelClick() { reject(); }

  QLabel* lblInfor = nullptr;
  QFrame* Panel1 = nullptr;
  THexEdit* HexEdit1 = nullptr;
  QPushButton *BtnOK = nullptr, *BtnCancel = nullptr, *BtnClear = nullptr;

 private:
  QPushButton* Button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one and close the form.
    b->setAutoDefault(false);
    return b;
  }
};

}  // namespace fb::corvane

namespace fb::bdll {

// The caller owns the form; BDll_CreateForm deletes the old one before it asks for the next.
TBDllForm* NewPluginForm() { return new corvane::TfrmCorvane; }

void PluginStyle(std::int32_t style[3]) {
  style[0] = 1;       // zone 1
  style[1] = 0x1F00;  // address
  // Must equal Block.size(), since BDll_GetData and BDll_SetData copy that many bytes. From 0x1F00
  // the block ends at 0x1F20.
  style[2] = 33;      // count byte and code
}

}  // namespace fb::bdll
