#include "vaultdesk/ui/vaultdesk_app.h"

#include <utility>
#include <QApplication>
#include <QScreen>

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
    ownFeedback_ = std::make_unique<FrameFeedback>(*frame_, setup_.unattended);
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
  if (started_ && !setup_.windowSizeFile.empty()) {
    const QSize size = frame_->isMaximized() || frame_->isFullScreen() ? frame_->normalGeometry().size() : frame_->size();
    (void)WriteWindowSize(setup_.windowSizeFile, {size.width(), size.height()});
  }
  (void)CleanTempFolder(setup_.programFolder / "temp");
}

QSize VaultdeskApp::StartSize() const {
  QSize size = frame_->sizeHint();
  if (!setup_.windowSizeFile.empty())
    if (const std::optional<WindowSize> kept = ReadWindowSize(setup_.windowSizeFile))
      size = size.expandedTo(QSize(kept->width, kept->height));
  if (const QScreen* screen = frame_->screen()) size = size.boundedTo(screen->availableSize());
  return size;
}

void VaultdeskApp::Start() {
  starting_ = true;
  struct Started {
    bool& starting;
    ~Started() { starting = false; }
  } started{starting_};
  frame_->resize(StartSize());
  frame_->show();
  started_ = true;
  frame_->ApplyStartLanguage();
  statusTimer_.start();
  frame_->ShowStatus({});
  // A handed-over project goes straight to the medium's projects: no programmer rows meanwhile.
  core_->SetDownloadPending(!setup_.handoverFile.empty());
  const bool found = core_->SearchProgrammers();
  view_->ShowProgrammers();
  if (setup_.handoverFile.empty()) return;
  if (found) {
    downloadTimer_.start();
    return;
  }
  RefuseHandover(std::exchange(setup_.handoverFile, {}));
}

bool VaultdeskApp::Busy() const {
  return view_->Busy() || downloadTimer_.isActive() || starting_ || QApplication::activeModalWidget() != nullptr;
}

void VaultdeskApp::CloseAndEnd() {
  frame_->close();
  // Ends every event loop, a box's among them; the program returns from its main loop.
  if (!frame_->isVisible()) QCoreApplication::exit(0);
}

void VaultdeskApp::RefuseHandover(const std::filesystem::path& file) {
  core_->SetDownloadPending(false);
  // Nobody to take the project: the person hears why, and that the project was not stored, first;
  // then the image (password block included) does not stay behind.
  const auto& busy = core_->BusyHolders();
  feedback_->MessageText(feedback_->Text(busy.empty() ? msg::kNoDisk : msg::InUseBy(busy.front())) + "\n" +
                         feedback_->Text(msg::kHandoverNotStored));
  (void)DiscardHandoverFile(file, setup_.privateFolder);
}

void VaultdeskApp::TakeForwarded(const std::vector<std::string>& args) {
  frame_->showNormal();
  frame_->raise();
  frame_->activateWindow();
  if (Busy()) {
    // A command is running, or a hand-over waits for its download: the forwarded start is taken
    // once that is over, never dropped (Fusebay waits for this copy to take its file).
    QTimer::singleShot(kDownloadDelayMs, this, [this, args] { TakeForwarded(args); });
    return;
  }
  auto request = handover::ParseArguments(args);
  if (request && !request->medium && core_->Programmers().Empty()) {
    // Fusebay's view button: it has let go of the programmer this copy found taken.
    (void)core_->SearchProgrammers();
    view_->ShowProgrammers();
    return;
  }
  if (!request || !request->medium) return;
  setup_.handoverMedium = request->medium;
  setup_.handoverFile = request->file;
  core_->SetDownloadPending(true);
  const bool found = core_->SearchProgrammers();
  view_->ShowProgrammers();
  if (found) {
    downloadTimer_.start();
    return;
  }
  // A forwarded start is taken before the second copy is answered (it waits for the answer): the
  // message box comes after, so that it does not hold the answer back.
  QTimer::singleShot(0, this, [this, file = std::exchange(setup_.handoverFile, {})] { RefuseHandover(file); });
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
  if (!ReadHandoverImage(setup_.handoverFile, setup_.privateFolder, image, &why)) {
    core_->SetDownloadPending(false);
    view_->ShowProgrammers();
    feedback_->MessageText(feedback_->Text(msg::kOpenFileFailed) + "\n" + why);
    return false;
  }
  const Medium medium = *setup_.handoverMedium == handover::Medium::Card ? Medium::Cf : Medium::Flash;
  const std::filesystem::path file = std::exchange(setup_.handoverFile, {});
  bool served = false;
  // A Vaultdesk killed from here on may have stored the project: the file says so to Fusebay.
  (void)view_->RunExclusive([&] {
    served = DownloadCommandLineFile(*core_, *feedback_, medium, image, [&file] { handover::MarkStoreBegun(file); });
  });
  // Gone only now: the project is stored, or the person was told where it was not.
  (void)DiscardHandoverFile(file, setup_.privateFolder);
  if (served)
    view_->ShowListedFiles();
  else
    view_->ShowProgrammers();
  return served;
}

}  // namespace fb::vault

#include "moc_vaultdesk_app.cpp"
