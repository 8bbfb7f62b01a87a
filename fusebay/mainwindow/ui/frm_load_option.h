#pragma once
// TfrmLoadOption, the load dialog: the user picks the file format, which bytes of the file are
// taken, where file and buffer start and whether the buffer is cleared first; the dialog then
// loads the file into the chip's zones itself, shows the progress and reports the result. The
// reload command runs it without showing it.

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/common/main_state.h"
#include "fusebay/mainwindow/load_plan.h"

class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fb {

class CBasicInfo;
class CZoneBuffer;
class IUserPrompt;
class TProBar;

// What a load ran with: the format button (its place in the dialog, 6 the POF one), the load style,
// the clear mode, the report box, and the start fields as typed (a word zone's fields show them
// doubled once loaded), so that the load can be made again as it was.
struct LoadChoices {
  int format = 0;
  int style = 0;
  int clear = 1;
  bool report = true;
  QString buffer, file;
};

// What the dialog loads into and reads from.
struct LoadOptionHost {
  CBasicInfo* chip = nullptr;
  MainState* state = nullptr;
  CZoneBuffer* buffer = nullptr;
  IUserPrompt* prompt = nullptr;
  ILoadRules* rules = nullptr;  // null: no chip rules
};

class TfrmLoadOption : public QDialog {
  Q_OBJECT

 public:
  TfrmLoadOption(const LoadOptionHost& host, QWidget* parent = nullptr);
  ~TfrmLoadOption() override;

  // What a command loads: the zones (a mask, with the zone it was given) and the file.
  void SetLoadTarget(std::uint32_t zoneMask, int zone, bool allZones, const std::string& file);

  // --- handlers ------------------------------------------------------------------------------
  void FormShow();
  void BtnLoadClick();
  void BtnCancelClick() { reject(); }
  // Selects the format button of a Tag (0..5); the POF button with pof.
  void SelectFormat(int tag, bool pof = false);
  void DetectFormat(const std::string& file);
  // False (the user has been told) when a start field does not read as a hexadecimal number.
  bool ReadControls();
  // The zone loop; the outcome of the last zone load.
  LoadOutcome RunLoad(const std::string& file);

  // What the last BtnLoadClick did: the file was loaded; the buffer was changed at all.
  bool Loaded() const { return loaded_; }
  bool BufferChanged() const { return changed_; }
  // The last report shown after a successful load ("" when none).
  const std::string& LastReport() const { return lastReport_; }
  // What the last load that read its fields ran with; unset while none has.
  const std::optional<LoadChoices>& MadeWith() const { return madeWith_; }
  // Sets the controls to a load's choices, to make it again.
  void Choose(const LoadChoices& choices);
  // The start fields as the dialog shows them once a load ran, a word zone's typed starts doubled
  // (what the remembered states hold), made the typed starts again. False, the fields left as
  // they are, when one is no doubled start (odd, or not a number).
  bool TypedFromShownStarts();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    TProBar* ProgressBar = nullptr;
    QGroupBox* gbFormat = nullptr;
    QRadioButton *rdbBin = nullptr, *rdbHex = nullptr, *rdbOTP = nullptr, *rdbS19 = nullptr,
                 *rdbTEK = nullptr, *rdbETEK = nullptr, *rdbPof = nullptr;
    QCheckBox* ckbMore = nullptr;
    QPushButton *BtnLoad = nullptr, *BtnCancel = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QComboBox* cmbLoadStyle = nullptr;
    QLineEdit *edBuffBgn = nullptr, *edFileBgn = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* cmbClearBuff = nullptr;
  };
  Widgets ui_;
  void BuildControls();
  void FormatChosen(QRadioButton* button);
  QRadioButton* SelectedFormat() const;
  // The format buttons in their places (LoadChoices::format).
  std::array<QRadioButton*, 7> FormatButtons() const;
  // The report texts; each also becomes LastReport(). fileStart: where the load read the file from.
  std::string HexReport(const LoadRequest& request);
  // The load the controls ask for, as the load and its report both see it.
  LoadRequest Request(const std::filesystem::path& file) const;
  std::string BinaryReport(std::uint32_t fileStart);
  void Tell(const std::string& text);

  LoadOptionHost host_;
  std::uint8_t FileFormat = lffBinary;
  std::uint8_t LoadStyle = LOAD_ALL_Style;
  std::uint32_t FileStart = 0;
  std::uint32_t BufferStart = 0;
  bool ShowReport = false;
  bool IsBinary = false;
  std::string FileName;
  std::uint32_t ZoneMask = 1;
  int Zone = 0;
  bool AllZones = true;
  bool Lpc900Mode = false;
  std::uint64_t FileSize = 0;
  // What FormShow put in the file start field for a text format (empty: the remembered start
  // itself) and the start the user typed last, remembered instead while the field still shows
  // the former. Unset: the dialog was not shown.
  struct ShownFileStart {
    QString filled;
    std::uint32_t typed = 0;
  };
  std::optional<ShownFileStart> shownFileStart_;
  std::unique_ptr<CDataFiles> files_;
  bool loaded_ = false;
  bool changed_ = false;
  std::string lastReport_;
  std::optional<LoadChoices> madeWith_;
};

}  // namespace fb
