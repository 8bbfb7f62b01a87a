#pragma once
// The main-window services that the device link, the chip catalogue and the error reporter call.
// The main window implements it; calls from worker threads are queued to the GUI thread there.

#include <string>

namespace fb {

class ILinkHost {
 public:
  virtual ~ILinkHost() = default;

  // Makes a chip current (maker, chip name); empty names select the catalogue's first chip.
  // Returns 1 when the programmer link is usable afterwards, 0 when it is not, -1 when the
  // catalogue is missing.
  virtual int SelectChip(const std::string& maker, const std::string& chip) = 0;
  // The same for a chip a tool makes current again over the record it borrowed (the EPROM
  // detection's): the programmer in use is kept, and with it gone no other is taken in its place.
  // For the chip that is current, whose record the tool has put back, only the link's chip
  // parameters and the programmer's algorithm are set again: the buffer, the project, the data
  // file and the remembered dialog states stay.
  virtual int ReselectChip(const std::string& maker, const std::string& chip) = 0;
  // The link light and the status-bar link text; nothing happens when the state is unchanged.
  virtual void SetLinkStatus(bool ok) = 0;
  // The programmer's status light: 0 operation ended, 1 running, 2 failed, 3 value 0.
  virtual int SetProgrammerState(int state) = 0;
  // Bit 0: supply 1 tripped, bit 1: supply 2 tripped; 0 when the model has no such query.
  virtual int GetOvercurrentState() = 0;
  // The status-pipe listener that watches bulk transfers.
  virtual void StartUsbListener() = 0;
  virtual void StopUsbListener() = 0;
  // Erases the current chip on the erase worker thread and waits for it, the window painting but
  // taking no input meanwhile. wholeChip matters for LPC900 chips only. True when it succeeded.
  virtual bool EraseOnWorker(bool wholeChip) = 0;
  // The floating wait window shown during firmware writes.
  virtual void ShowWaitWindow() = 0;
  virtual void HideWaitWindow() = 0;
  // The adapter speed notice, modal: mode 0 for a "Hispeed" chip, 1 for "Lowspeed".
  virtual void ShowSpeedNotice(int mode) = 0;
  // The model-choice dialog when no programmer answers: model code 1, 2, 4 or 8, 0 on Cancel.
  virtual int ChooseModel() = 0;
  // The model name labels and window caption after the model is known.
  virtual void ShowModelName(const std::string& name) = 0;
  // The serial number of the programmer in use ("" when it gives none), shown beside its model;
  // changed: it is another programmer than the one in use before (a pull, a chip selection that
  // took the next one), which the user is told.
  virtual void ShowProgrammerSerial(const std::string&, bool) {}
  // The logic-test menu item, offered by some models.
  virtual void ShowLogicTestMenu(bool visible) = 0;
  // The computer's speaker, where the programmer has no buzzer of its own.
  virtual void Beep(int frequencyHz, int durationMs) = 0;
};

}  // namespace fb
