#pragma once
// Making a chip current: its record, everything the window keeps per chip (each feature hears of
// it), the remembered dialog states and operation lists, the chip's default data file, the
// programmer's algorithm, and the chip-selection command with its browser.

#include <functional>
#include <optional>
#include <string>

#include "base/error_codes.h"
#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class ChipPane;
struct MainWorkspace;

class ChipSelection : public MainFeature {
 public:
  ChipSelection(MainWorkspace& ws, ChipPane& pane);

  // Makes a chip current (maker, chip name; empty names: the catalogue's first chip) and resets
  // everything that belongs to a chip. -1 when the catalogue cannot be read (the user has been
  // told), else 1 when the programmer link is usable afterwards, else 0. The chip made current
  // becomes the chip request.
  // A selection never runs inside another: a call made while one runs (the link's NAND download
  // on the R5 asks for the chip being selected) only downloads that chip's algorithm, and a call
  // for any other chip is refused with 0.
  // chooseProgrammer: the user chose the chip, and with the programmer in use gone another one may
  // be taken; false keeps to the programmer in use (a tool makes its chip current again).
  int SelectChip(const std::string& maker, const std::string& chip, bool chooseProgrammer = true);
  // A tool makes a chip current again over the record it borrowed, keeping to the programmer in
  // use. The current chip (the tool has put its record back) only gets the link's chip parameters
  // and the programmer's algorithm again: what the window holds for it stays. Another chip is
  // selected.
  int ReselectChip(const std::string& maker, const std::string& chip);
  bool Selecting() const { return selecting_; }
  // The last selection could not load the chip asked for and took the catalogue's first instead.
  bool FellBack() const { return fellBack_; }
  // The chip-selection command (BtnSelect, menuSelect, F2).
  void BtnSelectClick();
  // The remembered dialog states and operation lists of a newly selected chip.
  void ResetChipDefaults();
  // Runs last after a chip chosen in the browser has been selected (the chip's notes).
  void SetChosenInBrowser(std::function<void()> hook) { chosenInBrowser_ = std::move(hook); }
  // Rebuilds the device menu; the command runs it before a selection when no programmer is open.
  void SetDeviceMenuRebuild(std::function<void()> hook) { rebuildDeviceMenu_ = std::move(hook); }

 private:
  void LoadDefaultChipFile();
  // The programmer opened again and given the chip's algorithm, where the model takes it at
  // selection, and the link light after it; whether the link is usable (for the other models,
  // whether the chip was loaded).
  bool SetUpProgrammer(bool chooseProgrammer, bool loaded);
  // The algorithm download of a selection: the result, and the nested request's own.
  ErrorCode DownloadChipAlgorithm();
  int NestedSelection(const std::string& maker, const std::string& chip);

  MainWorkspace& ws_;
  ChipPane& pane_;
  bool selecting_ = false;
  bool fellBack_ = false;
  std::optional<ErrorCode> nestedDownload_;
  std::function<void()> chosenInBrowser_;
  std::function<void()> rebuildDeviceMenu_;
};

}  // namespace fb
