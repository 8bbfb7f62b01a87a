#pragma once
// TfrmTest: the engineering console. The upper group drives single chip operations through the
// device link; the lower panel talks to device 0 of the USB link layer directly. The actions
// themselves are CEngineeringConsole; this window holds the fields and the log.

#include <functional>
#include <memory>

#include "fusebay/chiptools/engineering_console.h"
#include "fusebay/chiptools/ui/chip_test_host.h"
#include "fusebay/controls/ui/run_guard.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fb {

class TEzRgnBtn;
class TfrmCombine;
class TProBar;

class TfrmTest : public TGuardedDialog {
  Q_OBJECT

 public:
  // combine: the command-sequence window, which outlives the console (may be null).
  TfrmTest(const ChipTestHost& host, TfrmCombine* combine, QWidget* parent = nullptr);
  ~TfrmTest() override;

  // The open console, where the command-sequence window finds it; null when none is open.
  static TfrmTest* Instance();

  void FormShow();
  // The chip actions: false when a field was not a number (nothing was sent).
  bool BtnOnPowerClick();
  bool BtnOffPowerClick();
  bool BtnReadIDClick();
  bool BtnEraseClick();
  bool BtnReadMainClick();
  bool BtnProgramMainClick();
  bool BtnSelfClick();
  bool BtnBeepHClick();
  void BtnCombineClick();
  void BtnClearClick();
  void BtnCloseClick();
  void ckbBuffDataClick();
  void BtnVendorClick();
  void BtnHoldClick();
  void BtnRunClick();
  void BtnReadSmallClick();
  void BtnReadGreatClick();
  void BtnWriteSmallClick();
  void BtnWriteGreatClick();
  void BtnSendFileClick();

  // The command-sequence window runs a step by its code; false ends its run.
  bool RunStep(std::uint32_t code);
  void AddLog(const std::vector<std::string>& lines);
  QStringList LogLines() const;
  CEngineeringConsole& Console() { return *console_; }
  // The file the download sends; the program asks with an open dialog, tests answer here.
  void SetFilePicker(std::function<QString()> pick) { pickFile_ = std::move(pick); }

 protected:
  void showEvent(QShowEvent* event) override;
  // The console's run is the sequence window's: no close while it runs the console's actions.
  bool RunInProgress() const override;
  void FormClose() override;
  // The picture buttons take the width of their captions in the new language.
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Widgets {
    // --- upper group ---
    QGroupBox* GroupBox1 = nullptr;
    QComboBox *cmbRead = nullptr, *cmbProgram = nullptr;
    QLineEdit *edAdr = nullptr, *edLen = nullptr, *edValue = nullptr, *edOrder = nullptr;
    QCheckBox* ckbBuffData = nullptr;
    // The twelve command buttons are picture buttons: their own Enabled flag switches them off.
    TEzRgnBtn *BtnOnPower = nullptr, *BtnOffPower = nullptr, *BtnReadID = nullptr, *BtnErase = nullptr,
              *BtnReadMain = nullptr, *BtnProgramMain = nullptr, *BtnSelf = nullptr, *BtnConfig = nullptr,
              *BtnCombine = nullptr, *BtnClear = nullptr, *BtnClose = nullptr, *BtnBeepH = nullptr;
    QLineEdit *edBeep_D = nullptr, *edBeep_L = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TProBar* ProgressBar = nullptr;
    // --- lower panel ---
    QFrame* PaintBox1 = nullptr;
    QLineEdit *edR = nullptr, *edV = nullptr, *edI = nullptr, *edL = nullptr, *edD = nullptr;
    QCheckBox* ckbOUT = nullptr;
    QPushButton *BtnVendor = nullptr, *BtnHold = nullptr, *BtnRun = nullptr, *BtnReadSmall = nullptr,
                *BtnReadGreat = nullptr, *BtnWriteSmall = nullptr, *BtnWriteGreat = nullptr,
                *BtnSendFile = nullptr;
    QLineEdit *edRSmall = nullptr, *edRGreat = nullptr, *edWSmall = nullptr, *edWGreat = nullptr,
              *edFileLen = nullptr;
  };
  void SetUpWidgets();
  void AddLine(const std::string& line);
  void FillEmptyZoneFields();
  bool Sent(ConsoleOutcome outcome) const { return outcome != ConsoleOutcome::BadNumber; }

  Widgets ui_;
  ChipTestHost host_;
  TfrmCombine* combine_;
  std::function<QString()> pickFile_;
  std::unique_ptr<CEngineeringConsole> console_;
};

}  // namespace fb
