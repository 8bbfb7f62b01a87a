#pragma once
// The chip display: the chip-information pane at the bottom (chip, maker, size, checksum,
// algorithm, adapter and data-file labels, and its page tab), which editor shows the buffer, the
// edit menu that goes with the hex editor, and the connector pin-out of chips programmed through
// the download connector.

#include <QObject>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/mainwindow/ui/main_feature.h"

class QDockWidget;
class QFrame;
class QLabel;
class QTimer;
class QWidget;

namespace fb {

class IUserPrompt;
class TBinEdit;
struct ButtonMetrics;
struct MainWorkspace;

// Gives the fuse-map editor a chip's rows; a layout it refuses is reported, and the old map stays.
bool LayOutFuseMap(TBinEdit& view, std::span<const int> rows, IUserPrompt& prompt);

class ChipPane : public QObject, public MainFeature {
 public:
  // Builds the pane's page into dock.
  ChipPane(MainWorkspace& ws, QDockWidget& dock, const ButtonMetrics& metrics);
  ~ChipPane() override;

  void ChipLoaded() override;
  void ChipSettled() override;
  // The labels join captions of the language to the chip's data; the zone tabs show zone names.
  void LanguageChanged() override;

  // The pin-out window of a connector chip, and the tool button that shows it again.
  void ShowDownloadPins();

  // The checksum label, computed now.
  void UpdateCheckSum();
  // The checksum label's whole text, for the fuse-map editor, which sums its own map.
  void SetCheckSumText(const std::string& text);
  void FlushCheckSum();
  bool CheckSumPending() const { return checkSumPending_; }
  int CheckSumRefreshes() const { return checkSumRefreshes_; }

  // The buffer's data file after a load: only a file that went into the buffer is shown; a failed
  // load that changed the buffer leaves no file shown.
  void ShowDataFile(const std::string& path, bool loaded, bool changed);
  // The file label: the caption (open file, open project) and the path; an empty path shows none.
  void ShowFile(MsgId caption, const std::string& path);

  // The first page of the pane (its tab or caption clicked).
  void lblFirstClick();
  // The chip-information page is the selected one; nothing unselects it.
  bool InfoPageFirst() const { return infoPageFirst_; }
  // The fuse rows the chip's fuse map needs (row length, row count, ..., 0); empty while no PLD
  // chip has been shown.
  const std::vector<int>& PldFuseRows() const { return pldFuseRows_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Buffer changes refresh the label at once when they come alone, and at most every
  // kCheckSumGapMs while they stream in (a chip read writes block after block); a refresh that is
  // waiting runs at the end of the gap, or now by FlushCheckSum.
  static constexpr int kCheckSumGapMs = 250;
  void BuildPage(QDockWidget& dock, const ButtonMetrics& metrics);
  void PaintPageFrame(QWidget& box);
  void ShowChipLabels();
  // The labels' captions alone, before any chip is shown.
  void ShowCaptions();
  void ShowFileLabel();
  void ShowZoneTitles();
  void ShowHexInfo();
  void ShowPldInfo();
  void ShowChipSize();
  void ShowFuseCount();
  void BufferChanged();

  MainWorkspace& ws_;
  QFrame* page_ = nullptr;  // the chip-information page
  QWidget* pageFrame_ = nullptr;
  QLabel *chipLabel_ = nullptr, *makerLabel_ = nullptr, *sizeLabel_ = nullptr, *checkSumLabel_ = nullptr,
         *algorithmLabel_ = nullptr, *adapterLabel_ = nullptr, *fileLabel_ = nullptr;
  QLabel *firstTab_ = nullptr, *secondTab_ = nullptr, *firstTabCaption_ = nullptr;
  QLabel* selectedTabPicture_ = nullptr;  // the picture source of the selected tab
  QTimer* checkSumTimer_ = nullptr;
  bool checkSumPending_ = false;
  int checkSumRefreshes_ = 0;
  int bufferWatch_ = 0;  // the hex view's change observer
  bool infoPageFirst_ = false;
  bool chipShown_ = false;
  MsgId fileCaption_ = S_OpenFile;
  std::string dataFile_;  // the file the buffer holds, shown in the file label
  std::vector<int> pldFuseRows_;
};

}  // namespace fb
