#pragma once
// One running Vaultdesk: the main window, the core on the programmer link, the feedback, and the
// start-up: start language, programmer search, then (timer 153) the download of a handed-over
// project. Ends by emptying the program's "temp" folder.

#include <QObject>
#include <QSize>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/user_prompt.h"
#include "libs/handover/vaultdesk_handover.h"
#include "platform/wirebus/wirebus.h"
#include "vaultdesk/ui/vault_core_qt.h"

namespace fb::vault {

class CMainFrame;
class CVaultdeskView;

struct VaultdeskSetup {
  std::string language;                       // the start language
  std::filesystem::path programFolder;
  wirebus::LinkFactory links;
  IClock* clock = nullptr;
  std::optional<handover::Medium> handoverMedium;  // with handoverFile
  std::filesystem::path handoverFile;
  std::filesystem::path privateFolder;        // where hand-over files must live
  IVaultFeedback* feedback = nullptr;         // tests; null: the window's own
  IUserPrompt* unattended = nullptr;          // a run nobody watches: the window's own feedback asks it
  std::filesystem::path windowSizeFile;       // where the window's size is kept; empty: not kept
};

class VaultdeskApp : public QObject {
  Q_OBJECT

 public:
  explicit VaultdeskApp(VaultdeskSetup setup);
  ~VaultdeskApp() override;

  CMainFrame& Frame() { return *frame_; }
  VaultCore& Core() { return *core_; }
  CVaultdeskView& View() { return *view_; }

  // Shows the window, at a size where every pane shows (larger when the last run left it
  // larger), and runs the start-up steps up to arming the download.
  void Start();
  bool DownloadArmed() const { return downloadTimer_.isActive(); }
  // A command runs (it may wait in a question), a handed-over project waits for its download,
  // the start-up has not finished, or a box waits for the person: a close request is answered
  // busy meanwhile, rather than leaving any of them half done or a box with no window behind it.
  bool Busy() const;
  // A close request taken (not Busy): the window closes and the program ends, whatever else is
  // open; nothing stays on without its window.
  void CloseAndEnd();
  // The download itself (timer 153); true when every programmer was served. While a command
  // runs the download waits for the next tick.
  bool RunDownload();
  // Command 57664.
  void OnAppAbout();
  // A second start's arguments: the window comes to the front; a hand-over in them is downloaded
  // as at start (search, then the timer); without one, an empty programmer list is searched
  // again. Malformed arguments are ignored.
  void TakeForwarded(const std::vector<std::string>& args);

 private:
  // No programmer to take a handed-over project: says why, then deletes the file.
  void RefuseHandover(const std::filesystem::path& file);
  QSize StartSize() const;

  VaultdeskSetup setup_;
  bool started_ = false;
  bool starting_ = false;  // in Start
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<IVaultFeedback> ownFeedback_;
  IVaultFeedback* feedback_ = nullptr;
  std::unique_ptr<VaultCore> core_;
  CVaultdeskView* view_ = nullptr;  // owned by the frame
  QTimer downloadTimer_;
  QTimer statusTimer_;
};

}  // namespace fb::vault
