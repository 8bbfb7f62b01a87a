#pragma once
// The read/blank/verify and erase dialogs on the simulated programmer, opened as the main
// window's commands open them: a chip selected, a chip of its kind in the socket with its pins
// seated, dialog timers manual.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "fusebay/operations/ui/frm_erase.h"
#include "fusebay/operations/ui/frm_read.h"
#include "fusebay/operations/ui/frm_result.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb::testing {

inline constexpr int kLightEnded = 4;
inline constexpr int kLightRunning = 1;
inline constexpr int kLightFailed = 2;

struct ReadDialogRig : ProgramRig {
  using ProgramRig::ProgramRig;
  // The dialog of a command: tag 82 read, 66 blank, 86 verify. act must close the dialog. False
  // when it never showed.
  bool WithReadDialog(int tag, const std::function<void(TfrmRead&)>& act);
  bool WithEraseDialog(const std::function<void(TfrmErase&)>& act);
  // The window's Read command run to its end: the status line of the run.
  std::vector<std::string> ReadThroughTheWindow();
  // Socket bytes written as the chip's content.
  void SocketWrite(int zone, std::uint32_t offset, const Bytes& bytes);
  void SetBuffer(int zone, const Bytes& bytes);
  // Changes the behaviour of the algorithm the programmer holds.
  void Behave(const std::function<void(sim::Descriptor&)>& change);
};

// A run's status line that ends in its time: it succeeded.
bool Succeeded(const std::vector<std::string>& lines);
std::string LastLine(const THintBar& bar);
TColor LastColour(const THintBar& bar);
std::string FirstLine(const THintBar& bar);
std::vector<std::string> Lines(const THintBar& bar);

}  // namespace fb::testing
