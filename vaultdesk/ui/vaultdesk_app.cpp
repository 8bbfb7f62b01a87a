#include "vaultdesk/ui/vaultdesk_app.h"

#include "platform/polyglotte/polyglotte.h"
#pragma push_macro("slots")
#undef slots
#include "vaultdesk/app/handover_download.h"
#pragma pop_macro("slots")
#include "vaultdesk/app/start.h"
#include "vaultdesk/ui/frame_feedback.h"
#include "vaultdesk/ui/main_frame.h"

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
  auto request = handover::ParseArguments(args);
  if (!request || !request->medium || downloadTimer_.isActive()) return;
  setup_.handoverMedium = request->medium;
  setup_.handoverFile = request->file;
  if (core_->SearchProgrammers()) {
    downloadTimer_.start();
    return;
  }
  (void)DiscardHandoverFile(setup_.handoverFile, setup_.privateFolder);
  feedback_->Message(msg::kNoDisk);
}

bool VaultdeskApp::RunDownload() {
  downloadTimer_.stop();
  if (setup_.handoverFile.empty() || !setup_.handoverMedium) return false;
  std::vector<std::uint8_t> image;
  std::string why;
  if (!TakeHandoverFile(setup_.handoverFile, setup_.privateFolder, image, &why)) {
    feedback_->MessageText(polyglotte::PickText(text::kOpenFailed.zh, text::kOpenFailed.en) + std::string("\n") + why);
    return false;
  }
  const Medium medium = *setup_.handoverMedium == handover::Medium::Card ? Medium::Cf : Medium::Flash;
  return DownloadCommandLineFile(*core_, *feedback_, medium, image);
}

}  // namespace fb::vault
