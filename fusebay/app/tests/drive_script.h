#pragma once
// The main window driven by a file of steps, for tests that start the program itself as a
// process (beside Vaultdesk, on one simulated programmer). Each step goes through the same code
// as the menu item or button a person would use; what it saw goes to standard output, a line a
// step. Questions are printed and answered as in any run without a person (UnattendedPrompt);
// any other window that would wait for the person ("modal: <class>") is printed and closed.
//
// Steps, one a line ("#" starts a comment):
//   select <maker> <chip>        chip selection, as the chip dialog ends
//   pattern                      zone 0 filled with a fixed pattern of bytes
//   handover <name> FLASH|CF [s] "make offline project": the dialog filled in and accepted; with
//                                s, a refused OK is pressed again every half second for s seconds
//   handover-after <file> <name> FLASH|CF
//                                as handover, the dialog kept open ("handover: dialog <name>")
//                                until the file exists (the test lets the person press OK)
//   view                         the offline-project dialog's view button ("View Projects"), then
//                                the dialog closed
//   wait-programmer <seconds>    until the window has the programmer again
//   wait-held <seconds>          until another program (Vaultdesk) has the programmer
//   program                      the Program button, then Program in its dialog
//   counter <start> <length>     what the HCS301 dialog is given when it next shows (hexadecimal
//                                start, step 1); without it the dialog's OK takes what it shows
//   numbers <file> <begin> <end> Serial Numbers: the built-in page, the area (hexadecimal, zone 0,
//                                step 1) and its initial-value file, then OK; a number the file
//                                holds is taken (Yes), as a person going on with a lot does
//   quantity <n>|none            what the next handover's dialog is given as its quantity limit
//   save-as <path>               Save Project As to that path, the project dialog closed
//   save-project                 Save Project
//   open-project <path>          Open Project of that path
//   program-serial               as program, with the serial-number box ticked; says the number
//                                the chip got ("program: ok serial 00001234"); with built-in
//                                numbers, the area's bytes the next chip gets ("next 41000000")
//   box on|off                   the program dialog's serial-number box ticked or unticked (for
//                                HCS301: its counter on or off), then the dialog closed
//   onetouch                     One Touch: Run once, then the dialog closed
//   batch on|off                 the batch wizard with its serial-number box so, one chip, ended
//                                Every run's line also says the numbers the window showed while it
//                                ran, each once and in order ("shown 00001234,00001235"): HCS301's
//                                counter in zone 3, or the built-in area's bytes.
//   touch <path>                 the file made (the test learns where the steps are)
//   wait-file <path> <seconds>   until the file exists (the test lets the program go on)
//   plugin <file>                Chip > Serial Numbers: the plug-in page, that library, OK
//   numbers-test <file> <begin> <end> cancel|escape
//                                Serial Numbers: the built-in page as numbers fills it, Test, then
//                                Cancel or Escape; says whether numbering is on after it
//   pins-check [on|off]          Settings: the pin check set so, then OK; says the pin check
//   save-project-as <path>       File > Save Project As, its file dialog answered with path
//   save-project <path>          File > Save Project: "saved" to the project open, or "asked" where
//                                (the file dialog answered with path)
//   open-project <path>          File > Open Project, its file dialog answered: "opened" or "refused"
//   quit                         File > Exit; the exit code counts the steps that failed

#include <QCheckBox>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/unattended_prompt.h"

namespace fb {

class TfrmMain;

// The bytes "pattern" puts at address i of zone 0.
inline std::uint8_t DrivePatternByte(std::size_t i) { return static_cast<std::uint8_t>(i * 5 + (i >> 9)); }

class DriveScript : public QObject, public UnattendedPrompt {
 public:
  // The window's questions come here from now on.
  DriveScript(TfrmMain& window, std::vector<std::string> steps);
  // Reads a file of steps; false with *error when it cannot be read.
  static bool Load(const std::filesystem::path& file, std::vector<std::string>& steps, std::string* error);
  // Runs the steps once the message loop runs (the window has shown by then).
  void Start();
  // While the plugin step takes its library, its warnings are accepted as the person taking it
  // would; any other question is answered the cautious way.
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons, PromptIcon icon) override;

 private:
  void Next();
  void Run(const std::vector<std::string>& words);
  void Handover(const std::string& name, const std::string& medium, int retrySeconds,
                const std::string& okAfter = {});
  void ViewProjects();
  void WaitForProgrammer(int seconds, bool back);
  void Program(bool serial = false);
  // Opens the window a toolbar button opens; the modal look does the rest.
  void Open(const char* button, const std::string& what);
  // Ticks or unticks a dialog's serial-number box as a person does: the HCS301 dialog a tick opens
  // is answered as it shows; off also stops a counter left on behind an unticked box.
  void SetSerialBox(QCheckBox& box, bool on);
  void RunOneTouch(QDialog& dialog);
  void RunBatch(QDialog& dialog);
  // The number on view: HCS301's counter in zone 3, or the built-in area's bytes.
  std::string OnView() const;
  void StartLooking();
  std::string StopLooking();
  void WaitForFile(const std::string& path, int seconds);
  // The HCS301 dialog the serial-number box opened: filled as the counter step said, then OK.
  void AnswerHcs301(QDialog& dialog);
  // The Serial Numbers dialog the plugin step opened: the plug-in named, then OK.
  void ChoosePlugin(QDialog& dialog);
  // The Serial Numbers dialog the numbers step opened: filled as it said, then OK; the numbers-test
  // step's: Test, then closed as it said.
  void AnswerNumbers(QDialog& dialog);
  // The Settings dialog the pins-check step opened: the box as it said, then OK.
  void AnswerSettings(QDialog& dialog);
  // The project commands, their file dialogs answered with path.
  void SaveProject(const std::string& command, const std::string& path);
  void OpenProject(const std::string& path);
  void WatchModals();
  void Say(const std::string& line);
  void Fail(const std::string& line);

  TfrmMain& window_;
  std::vector<std::string> steps_;
  std::size_t at_ = 0;
  int failures_ = 0;
  bool programming_ = false;  // the Program dialog is expected
  bool serial_ = false;       // with the serial-number box ticked
  std::string counterStart_, counterLength_;
  std::string plugin_;        // the plugin step's library, until its dialog took it
  std::vector<std::string> numbers_;  // file, begin, end of the numbers step under way; and how
                                      // the numbers-test step closes the dialog after Test
  bool numbering_ = false;            // the numbers step's dialog is under way
  std::optional<std::string> quantity_;  // the next handover's quantity field
  int pinsCheck_ = -1;                // the pins-check step's box, until its dialog took it
  bool running_ = false;      // its run is under way
  std::string box_;           // the box step's "on" or "off", until its dialog took it
  std::string opened_;        // the window a onetouch or batch step opened, until it ran
  std::vector<std::string> onView_;  // the numbers shown during the run under way
  QTimer look_;
  QTimer modals_;
};

}  // namespace fb
