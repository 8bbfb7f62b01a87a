#pragma once
// What the core says to the person and how it shows progress. The program implements it with
// its status bar, message boxes and progress pane; tests record it. Every text comes from the
// language library by its id, in the interface's language.

#include <string>

namespace fb::vault {

class IVaultFeedback {
 public:
  virtual ~IVaultFeedback() = default;
  // The text of an id in the interface's language, for texts put together from several parts.
  virtual std::string Text(int id) = 0;
  // Pane 0 of the status bar.
  virtual void Status(int id) = 0;
  // Pane 0 is emptied if it still shows text id: what it said holds no more.
  virtual void WithdrawStatus(int) {}
  // A message box that stops a command.
  virtual void Message(int id) = 0;
  virtual void MessageText(const std::string& text) = 0;
  // A Yes/No question whose Yes loses projects (format, delete): Enter answers No. True for Yes.
  virtual bool Confirm(const std::string& text) = 0;
  // The progress pane's control: its range and the position shown.
  virtual void ProgressRange(int range) = 0;
  virtual void ProgressShow(int position) = 0;
  // Lets pending paint messages through (and nothing else).
  virtual void PumpPaint() = 0;
  virtual void WaitCursor(bool on) = 0;
};

// Numbered texts.
namespace msg {
inline constexpr int kNoDisk = 61452;
inline constexpr int kFormatFailed = 61453;
inline constexpr int kNoSpace = 61454;
inline constexpr int kLoadLibraryFailed = 61456;
inline constexpr int kWrongCheckCode = 61463;
inline constexpr int kCfLayout = 61474;
inline constexpr int kCfDownload = 61475;
inline constexpr int kDownloadFailed = 61476;
inline constexpr int kFlashLayout = 61477;
inline constexpr int kFlashDownload = 61478;
inline constexpr int kViewFailed = 61480;
inline constexpr int kDownloadDone = 61481;
inline constexpr int kDeleting = 61484;
inline constexpr int kFormattingCf = 61488;
inline constexpr int kFormattingFlash = 61489;
inline constexpr int kFormatDone = 61490;
inline constexpr int kUpdatingCfView = 61492;
inline constexpr int kUpdatingFlashView = 61493;
inline constexpr int kHeadMismatch = 61494;
inline constexpr int kUpdateDone = 61495;
inline constexpr int kCheckingCf = 61496;
inline constexpr int kParsingCf = 61498;
inline constexpr int kCfFound = 61499;
inline constexpr int kCheckingFlash = 61500;
inline constexpr int kParsingFlash = 61502;
inline constexpr int kFlashFound = 61503;
inline constexpr int kTooManyFiles = 61505;
inline constexpr int kDecryptFailed = 61506;
inline constexpr int kPreparing = 61510;
inline constexpr int kProjectFormat = 61511;
inline constexpr int kEepromFailed = 61519;
inline constexpr int kCfReadFailed = 61520;
inline constexpr int kImportDone = 61524;
inline constexpr int kImportFailed = 61525;
inline constexpr int kLookupFailed = 61526;
inline constexpr int kDeleteDone = 61528;
inline constexpr int kDeleteFailed = 61529;
inline constexpr int kDeleteQuestion = 61450;       // then the names, then kDeleteQuestionEnd
inline constexpr int kDeleteQuestionEnd = 61451;
// Texts the numbered table lacked, in both languages like the rest.
inline constexpr int kQuantityDelete = 61560;       // after the project's name and a blank
inline constexpr int kDeleteFileFailed = 61561;
inline constexpr int kCantFindDisk = 61562;
inline constexpr int kCollateFailed = 61563;
inline constexpr int kCollateDone = 61564;
inline constexpr int kOpenFileFailed = 61565;
inline constexpr int kWriteFileFailed = 61566;
inline constexpr int kNoQuantityExport = 61567;
inline constexpr int kExportFailed = 61568;
inline constexpr int kSameName = 61569;
inline constexpr int kFormatCfQuestion = 61570;
inline constexpr int kFormatFlashQuestion = 61571;
inline constexpr int kNoFileSystemCf = 61572;       // questions: format a medium found without one
inline constexpr int kNoFileSystemFlash = 61573;
inline constexpr int kGangFormattedAgain = 61574;
inline constexpr int kPinFileTooLarge = 61575;      // then the file's name
inline constexpr int kUnformattedCf = 61576;        // a medium left without one: format it first
inline constexpr int kUnformattedFlash = 61577;
inline constexpr int kSimFolderRefused = 61578;     // the simulated programmers' state folder refused:
inline constexpr int kSimLockFileRefused = 61579;   // %1 the folder or file,
inline constexpr int kSimUnitFileRefused = 61580;   // %2 the file's name
inline constexpr int kProgrammerGone = 61581;     // a command met the programmer gone
inline constexpr int kSimUnitFileTooLarge = 61582;  // more than there is memory for
inline constexpr int kSimFolderNotMade = 61630;     // the state folder could not be created
inline constexpr int kNotStoredNoFsCf = 61631;      // a hand-over to several programmers: those whose
inline constexpr int kNotStoredNoFsFlash = 61632;   // medium had no file system follow, a line each
inline constexpr int kHandoverNotStored = 61633;    // after why no programmer took a handed-over project
inline constexpr int kProgrammerWentAway = 61590;   // a listed programmer is gone from the list
inline constexpr int kMayBeStored = 61591;          // gone while its medium was committing a store
inline constexpr int kFileDamaged = 61593;          // an imported or handed-over file fails its checks
inline constexpr int kStoredDamaged = 61594;        // a stored project fails its checksum: not read out
inline constexpr int kDamagedMark = 61595;          // the panel's line for such a project
inline constexpr int kDeleteDamaged = 61598;        // a damaged project to delete: no password to check
inline constexpr int kNameNotGbk = 61612;           // a project name the programmer cannot show
inline constexpr int kInUseByFusebay = 61557;
inline constexpr int kInUseByOther = 61558;
// The text that says which program holds the programmer.
inline int InUseBy(const std::string& holder) { return holder == "fusebay" ? kInUseByFusebay : kInUseByOther; }
}  // namespace msg

}  // namespace fb::vault
