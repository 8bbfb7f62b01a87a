#pragma once
// The program dialog on the simulated programmer: a main window with a chip selected, a chip of
// that kind in the socket and its pins seated, and the dialog opened through the main window's
// program command. Dialog timers are manual: tests fire them on virtual time.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/frm_program.h"
#include "platform/linkvane/linkvane.h"
#include "sim/descriptor/descriptor.h"

namespace fb::testing {

using Bytes = std::vector<std::uint8_t>;

// How the programmer in use is out of reach: unplugged, held by another program, or gone while
// another one stays attached (a rig of two programmers).
enum class Away { Unplugged, Held, Gone };

struct ProgramRig {
  MainWindowRig rig;

  // units: the programmers attached (one default unit when none is given).
  explicit ProgramRig(std::vector<sim::UnitConfig> units = {});
  ~ProgramRig();

  // Starts the window and selects the chip; a blank chip of its kind goes into the socket with
  // its pins seated.
  TfrmMain& Start(const std::string& maker, const std::string& chip, int pins);
  TfrmMain& main() { return rig.main(); }
  sim::Unit& unit(int i = 0) { return rig.unit(i); }
  // The behaviour of the algorithm the chip record names.
  sim::Descriptor Descriptor();

  // The programmers a rig needs to take its programmer away so; then the programmer in use taken
  // out of reach (a held one by Vaultdesk).
  static std::vector<sim::UnitConfig> UnitsFor(Away away);
  void GoAway(Away away);
  std::unique_ptr<linkvane::ILinkvane> holder;

  void InsertBlankChip();
  // A fresh blank chip of the selected kind with its pins seated, as a person puts in the next one;
  // an LPC900 chip's geometry comes with the chip parameters the programmer holds.
  void SeatFreshChip();
  void RemoveChip();
  void Seat(int pins);
  int pins = 0;
  // Random bytes in zone 0 of the buffer (the whole zone); returns them.
  Bytes FillBuffer(unsigned seed);
  Bytes BufferZone(int zone);
  Bytes SocketZone(int zone, std::size_t size);
  // The programmer's status light: 4 ended, 1 running, 2 failed.
  int Light() { return unit().State().led; }
  int Buzzes() { return unit().State().buzzCount; }

  // Opens the dialog through the main window's program command (the automatic one with
  // automatic) and runs act while it is shown; act must close it. False when it never showed.
  bool WithProgramDialog(const std::function<void(TfrmProgram&)>& act, bool automatic = false);
};

// The program dialog's controls, by their form names.
struct ProgramControls {
  explicit ProgramControls(const TfrmProgram& d)
      : pnlProgram(Named<QFrame>(d, "pnlProgram")),
        ckbCode(Named<QCheckBox>(d, "ckbCode")),
        ckbParameter1(Named<QCheckBox>(d, "ckbParameter1")),
        ckbParameter2(Named<QCheckBox>(d, "ckbParameter2")),
        ckbParameter3(Named<QCheckBox>(d, "ckbParameter3")),
        ckbParameter4(Named<QCheckBox>(d, "ckbParameter4")),
        edBgnAdr(Named<QLineEdit>(d, "edBgnAdr")),
        edEndAdr(Named<QLineEdit>(d, "edEndAdr")),
        ckbINC(Named<QCheckBox>(d, "ckbINC")),
        ckbSound(Named<QCheckBox>(d, "ckbSound")),
        ImageBeep(Named<QLabel>(d, "ImageBeep")),
        ProgressBar(Named<TProBar>(d, "ProgressBar")),
        pnlCNT(Named<QFrame>(d, "pnlCNT")),
        edCNT(Named<QLineEdit>(d, "edCNT")),
        BtnProgram(Named<QPushButton>(d, "BtnProgram")),
        BtnAutoRun(Named<QPushButton>(d, "BtnAutoRun")),
        BtnCancel(Named<QPushButton>(d, "BtnCancel")),
        HintBar1(Named<THintBar>(d, "HintBar1")) {}
  QFrame* pnlProgram;
  QCheckBox* ckbCode;
  QCheckBox* ckbParameter1;
  QCheckBox* ckbParameter2;
  QCheckBox* ckbParameter3;
  QCheckBox* ckbParameter4;
  QLineEdit* edBgnAdr;
  QLineEdit* edEndAdr;
  QCheckBox* ckbINC;
  QCheckBox* ckbSound;
  QLabel* ImageBeep;
  TProBar* ProgressBar;
  QFrame* pnlCNT;
  QLineEdit* edCNT;
  QPushButton* BtnProgram;
  QPushButton* BtnAutoRun;
  QPushButton* BtnCancel;
  THintBar* HintBar1;
};

// The status line's last line and its colour.
std::string LastLine(const TfrmProgram& d);
TColor LastColour(const TfrmProgram& d);
std::string FirstLine(const TfrmProgram& d);
// The error line a code gives (without a detail), as the start of the status line's text.
std::string ErrorLineStart(ErrorCode code);

// Lets posted work (a batch worker's turns) run until done holds; false when it did not within
// 180 s of real time, which only bounds a hang (a sanitizer build on a loaded machine takes
// long over a large chip): the loops themselves wait on virtual time.
bool RunUntil(const std::function<bool()>& done);

// A click as the window system queues it: the window takes it when it next takes input.
void QueueClick(QWidget& button);
// The same click made ready on the GUI thread; the call returned queues it from any thread.
std::function<void()> ClickPoster(QWidget& button);
// Keys as the window system queues them: each goes to the control that has the focus when the
// window takes it.
void QueueKeys(QWidget& window, const std::vector<Qt::Key>& keys);

// While it lives, each transfer of the link that the GUI thread makes (an erase worker's and the
// status listener's are not counted) is numbered from 1 and handed to each, before it is made.
class GuiTransfers {
 public:
  GuiTransfers(ProgramRig& r, std::function<void(int)> each);
  ~GuiTransfers();
  GuiTransfers(const GuiTransfers&) = delete;
  GuiTransfers& operator=(const GuiTransfers&) = delete;
  int Count() const { return count_; }

 private:
  ProgramRig& rig_;
  std::function<void(int)> each_;
  int count_ = 0;
};

// Saves a picture of the widget as <name>.png in the test output folder; the path.
std::string SaveShot(QWidget& widget, const std::string& name);

// A small Intel HEX file of data from address 0, 16 bytes a record.
std::string IntelHex(const Bytes& data);

}  // namespace fb::testing
