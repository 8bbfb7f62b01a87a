#pragma once
// TfrmAutoInc, the serial-number dialog: a page for the built-in increment (zone, address range,
// step, number style, initial-value file) and a page for choosing a serial-number plug-in. It
// turns what the user typed into the main window's serial-number settings and the hex view's
// serial-number area; the main window keeps the settings and the initial-value file.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/operations/serial_numbers.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace fb {

class CBasicInfo;
class CSnPluginHost;
class IUserPrompt;
class THexEditCtrl;

// What the dialog works on: the main window's services.
class ISnDialogHost {
 public:
  virtual ~ISnDialogHost() = default;
  virtual MainState& State() = 0;
  virtual const CBasicInfo& Chip() = 0;
  virtual THexEditCtrl& HexView() = 0;
  virtual IUserPrompt& Prompt() = 0;
  // Before the built-in page is applied with this area and initial-value file: the file is
  // weighed against the buffer's number there (a question when it holds another number or cannot
  // be used). False: the user goes back to the dialog, nothing applied.
  virtual bool WeighInitFile(const tgINCStruct& inc, const std::string& file) = 0;
  // After it was applied: the number chosen goes into the area and the file, and is kept from now
  // on; false (and the reason in SnInitFileError) when the file could not be written.
  virtual bool StartBuiltInNumbers() = 0;
  virtual std::string SnInitFileError() = 0;
  // Built-in numbering has ended (cleared, or a plug-in numbers now).
  virtual void BuiltInNumbersEnded() = 0;
  virtual void MarkSnRanges() = 0;
  virtual void SetIncOption(bool on) = 0;
  virtual void UpdateCheckSum() = 0;
  // The active plug-in; the dialog makes the chosen library active when its page is applied.
  virtual CSnPluginHost& SnPlugins() = 0;
  // The main window's before- and after-programming steps with the plug-in UserDllName names.
  virtual bool GetSnDataBeforeProgramming(int chipNumber, bool show) = 0;
  virtual bool DoSnAfterProgramming(int chipNumber, std::string& message) = 0;
  // The chip numbers of the two test buttons: each counts its presses from 0 while the program
  // runs.
  virtual int NextTestChipNumber(bool afterProgramming) = 0;
  // Before the built-in page's test changes the window as OK would: how it stands now (the
  // serial-number settings, the area, the remembered serial-number boxes and the buffer's bytes
  // in area). The function returned puts it back.
  virtual std::function<void()> KeepForCancel(const tgINCStruct& area) = 0;
};

class TfrmAutoInc : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAutoInc(ISnDialogHost& host, QWidget* parent = nullptr);
  ~TfrmAutoInc() override;

  // --- operations ----------------------------------------------------------------------------
  // Applies the built-in page (false) or the plug-in page (true) to the main window.
  bool ApplySettings(bool userPage);
  bool ApplyBuiltInSettings();
  bool ApplyPluginSettings();
  // The zone of the current cmbZone entry; nullopt (the user has been told) when there is none.
  struct ZoneItem {
    int zone = 0;
    std::uint32_t begin = 0, end = 0;
    bool wordMode = false;
  };
  std::optional<ZoneItem> ZoneOfItem();
  // Lists the usable plug-in libraries of the program's "SerialNumber" folder. Each is read on a
  // handle of its own: the active plug-in stays as it is.
  void ScanPlugins();
  void AddPluginEntry(const QString& path);
  void ShowPluginInfo(const QString& path);

  // --- handlers ------------------------------------------------------------------------------
  void FormShow();
  void cmbZoneChange();
  void cmbAlgoSelectChange();
  void cmbUserAlgoChange();
  void BtnOpenInitFileClick();
  void BtnOKClick();
  // Applies the built-in page and counts once, as OK and a programmed chip would; closed without
  // OK, the dialog puts the window back as it was before.
  void BtnTestNormalClick();
  void BtnResetClick();
  void BtnBeforeProClick();
  void BtnAfterProClick();

  // Cancel, Escape and the close button: nothing applied, what the tests changed put back.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Widgets {
    QStackedWidget* SNPage = nullptr;
    QWidget *tabNormal = nullptr, *tabUser = nullptr;
    QComboBox* cmbAlgoSelect = nullptr;
    QComboBox* cmbZone = nullptr;
    QLineEdit *edBgn = nullptr, *edEnd = nullptr, *edStep = nullptr, *edInitFile = nullptr;
    QLabel *lblUnit1 = nullptr, *lblUnit2 = nullptr;
    QPushButton* BtnOpenInitFile = nullptr;
    QRadioButton *rdbHex = nullptr, *rdbDec = nullptr;
    QCheckBox *ckbFromHei = nullptr, *ckbHeiByte = nullptr;
    QPushButton *BtnTestNormal = nullptr, *BtnResetNormal = nullptr;
    QComboBox* cmbUserAlgo = nullptr;
    QPlainTextEdit* memAlgo = nullptr;
    QPushButton *BtnBeforePro = nullptr, *BtnAfterPro = nullptr, *BtnResetUser = nullptr;
    QPushButton *BtnOK = nullptr, *BtnClose = nullptr;
  };

  void BuildControls();
  // What the built-in page's fields say; the area they give (nullopt when applying would refuse
  // them), weighed against the initial-value file typed.
  SnDialogValues TypedValues() const;
  std::optional<tgINCStruct> TypedArea() const;
  bool WeighInitFile();
  void Tell(const std::string& text);
  void Fail(const std::string& text);

  ISnDialogHost& host_;
  Widgets ui_;
  // The full paths of the plug-in libraries, one per cmbUserAlgo entry.
  QStringList pluginPaths_;
  // Picks the initial-value file (starting from the current one); nullopt after Cancel.
  std::function<std::optional<QString>(const QString& current)> chooseInitFile_;
  // What each test changed, put back newest first unless OK (or Reset) applies the page.
  std::vector<std::function<void()>> putBack_;
};

}  // namespace fb
