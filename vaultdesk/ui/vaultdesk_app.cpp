#include "vaultdesk/ui/vaultdesk_app.h"

#include "platform/polyglotte/polyglotte.h"
#pragma push_macro("slots")
#undef slots
#include "vaultdesk/app/handover_download.h"
#pragma pop_macro("slots")
#include "vaultdesk/app/start.h"
#include "vaultdesk/ui/frame_feedback.h"
#include "vaultdesk/ui/dialogs.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/vaultdesk_view.h"

namespace fb::vault {

namespace {
constexpr int kDownloadDelayMs = 100;  // timer 153: after the window is shown and painted
constexpr int kStatusCheckMs = 100;    // timer 687
}  // namespace

VaultdeskApp::VaultdeskApp(VaultdeskSetup setup) : setup_(std::move(setup)) {
  frame_ = std::make_unique<CMainFrame>(setup_.language, setup_.programFolder.string());
  if (setup_.feedback) {
    feedback_ = setup_.feedback;
  } else {
    ownFeedback_ = std::make_unique<FrameFeedback>(*frame_);
    feedback_ = ownFeedback_.get();
  }
  core_ = std::make_unique<VaultCore>(std::move(setup_.links), *setup_.clock, *feedback_);
  view_ = new CVaultdeskView(*frame_, *core_, *feedback_, setup_.programFolder);
  frame_->setCentralWidget(view_);
  connect(frame_.get(), &CMainFrame::CommandTriggered, this, [this](int id) {
    if (id == cmd::kAbout) OnAppAbout();
  });
  downloadTimer_.setSingleShot(true);
  downloadTimer_.setInterval(kDownloadDelayMs);
  connect(&downloadTimer_, &QTimer::timeout, this, [this] { (void)RunDownload(); });
  statusTimer_.setInterval(kStatusCheckMs);
  connect(&statusTimer_, &QTimer::timeout, frame_.get(), &CMainFrame::CheckStatusText);
}

VaultdeskApp::~VaultdeskApp() {
  (void)CleanTempFolder(setup_.programFolder / "temp");
}

void VaultdeskApp::Start() {
  frame_->show();
  frame_->ApplyStartLanguage();
  statusTimer_.start();
  frame_->ShowStatus({});
  const bool found = core_->SearchProgrammers();
  view_->ShowProgrammers();
  if (setup_.handoverFile.empty()) return;
  if (found) {
    downloadTimer_.start();
    return;
  }
  // Nobody to take the project: the image (password block included) does not stay behind.
  (void)DiscardHandoverFile(setup_.handoverFile, setup_.privateFolder);
  feedback_->Message(msg::kNoDisk);
}

void VaultdeskApp::TakeForwarded(const std::vector<std::string>& args) {
  frame_->showNormal();
  frame_->raise();
  frame_->activateWindow();
  if (view_->Busy()) {
    // A command is running: the forwarded start is taken once it is over.
    QTimer::singleShot(kDownloadDelayMs, this, [this, args] { TakeForwarded(args); });
    return;
  }
  auto request = handover::ParseArguments(args);
  if (!request || !request->medium || downloadTimer_.isActive()) return;
  setup_.handoverMedium = request->medium;
  setup_.handoverFile = request->file;
  const bool found = core_->SearchProgrammers();
  view_->ShowProgrammers();
  if (found) {
    downloadTimer_.start();
    return;
  }
  (void)DiscardHandoverFile(setup_.handoverFile, setup_.privateFolder);
  feedback_->Message(msg::kNoDisk);
}

void VaultdeskApp::OnAppAbout() {
  CAboutDlg about(frame_.get());
  about.exec();
}

bool VaultdeskApp::RunDownload() {
  downloadTimer_.stop();
  if (setup_.handoverFile.empty() || !setup_.handoverMedium) return false;
  if (view_->Busy()) {
    downloadTimer_.start();
    return false;
  }
  std::vector<std::uint8_t> image;
  std::string why;
  if (!TakeHandoverFile(setup_.handoverFile, setup_.privateFolder, image, &why)) {
    feedback_->MessageText(feedback_->Text(msg::kOpenFileFailed) + "\n" + why);
    return false;
  }
  const Medium medium = *setup_.handoverMedium == handover::Medium::Card ? Medium::Cf : Medium::Flash;
  setup_.handoverFile.clear();
  bool served = false;
  (void)view_->RunExclusive([&] { served = DownloadCommandLineFile(*core_, *feedback_, medium, image); });
  if (served)
    view_->ShowListedFiles();
  else
    view_->ShowProgrammers();
  return served;
}

}  // namespace fb::vault

#include "moc_vaultdesk_app.cpp"
