#pragma once
// What the core says to the person and how it shows progress. The program implements it with
// its status bar, message boxes and progress pane; tests record it. Texts with an id come from
// the language library; the few built-in ones carry both languages.

#include <string>

namespace fb::vault {

struct BuiltInText {
  const char* zh;
  const char* en;
};

class IVaultFeedback {
 public:
  virtual ~IVaultFeedback() = default;
  // Pane 0 of the status bar.
  virtual void Status(int id) = 0;
  virtual void StatusText(const BuiltInText& text) = 0;
  // A message box that stops a command.
  virtual void Message(int id) = 0;
  virtual void MessageText(const std::string& text) = 0;
  // A Yes/No question; true for Yes.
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
inline constexpr int kInUseByFusebay = 61557;
inline constexpr int kInUseByOther = 61558;
// The text that says which program holds the programmer.
inline int InUseBy(const std::string& holder) { return holder == "fusebay" ? kInUseByFusebay : kInUseByOther; }
}  // namespace msg

namespace text {
inline constexpr BuiltInText kDeleteFailed{"删除文件失败！", "Delete file failed!"};
inline constexpr BuiltInText kCollateFailed{"整理文件失败！", "Collate file failed!"};
inline constexpr BuiltInText kCollateDone{"整理文件成功。", "Collate file success."};
inline constexpr BuiltInText kCantFindDisk{"找不到磁盘！", "Can't find disk!"};
inline constexpr BuiltInText kSameName{"相同文件名已存在.", "There is a file with the same name."};
inline constexpr BuiltInText kOpenFailed{"打开文件失败!", "Failed to open file!"};
inline constexpr BuiltInText kWriteFailed{"写文件失败!", "Failed to write file!"};
}  // namespace text

}  // namespace fb::vault
