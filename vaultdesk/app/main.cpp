// Vaultdesk: the offline-project manager. Reads its command line one argument at a time, starts
// the programmer link (the simulated programmer unless Linkvane.ini or --link says otherwise),
// takes the socket of the running copy, and shows the explorer window.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/unattended_prompt.h"
#include "fusebay/common/ui/button_keys.h"
#include "fusebay/common/ui/pool_threads_end.h"
#include "fusebay/common/ui/window_picture.h"
#include "fusebay/projects/settings_files.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/app/start.h"
#include "vaultdesk/ui/instance_socket.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/plain_message_box.h"
#include "vaultdesk/ui/vaultdesk_app.h"
#include "vaultdesk/ui/vaultdesk_view.h"

namespace {

constexpr int kAnotherCopyRuns = 61449;
constexpr int kForwardWaitMs = 5000;

const char kUsage[] =
    "Usage: vaultdesk [options]\n"
    "Vaultdesk, the manager of the offline projects on the programmers' FLASH and CF cards.\n\n"
    "  --medium FLASH|CF --file <path>  store the project Fusebay handed over (a file in the\n"
    "                                   user's private hand-over folder) on every programmer\n"
    "  --lang <language>                start language: chinese or english\n"
    "  --link sim|usb                   the programmer link (default: Linkvane.ini, else sim)\n"
    "  --sim-state <folder>             keep the simulated programmers in this folder (default:\n"
    "                                   ~/.local/state/fusebay/sim-state, Fusebay's too)\n"
    "  --screenshot <file>              open the first programmer's first medium, save a picture\n"
    "                                   of the window, then quit\n"
    "  -h, --help                       show this help and quit\n";

// The picture shows what a first look finds: the first programmer's first medium with its first
// project selected (the programmer list when there is none).
void ArmScreenshot(fb::vault::VaultdeskApp& vaultdesk, const QString& file) {
  QWidget& window = vaultdesk.Frame();
  QTimer::singleShot(1500, &window, [&vaultdesk, &window, file] {
    fb::vault::CVaultdeskView& view = vaultdesk.View();
    for (int step = 0; step < 2 && view.CurrentLevel() != fb::vault::FileLevel && !view.Rows().isEmpty(); ++step) {
      view.SelectRows({0});
      view.OnOpen();
    }
    if (view.CurrentLevel() == fb::vault::FileLevel && !view.Rows().isEmpty()) view.SelectRows({0});
    QApplication::processEvents();
    const bool ok = fb::SaveWindowPicture(window, file);
    QApplication::exit(ok ? 0 : 1);
  });
}

int RunVaultdesk(int argc, char** argv) {
  if (std::string error; !fb::SettleProgramFolder(&error)) {
    std::fprintf(stderr, "vaultdesk: %s\n", error.c_str());
    return 1;
  }
  // Before the application object: help and wrong arguments work without a display.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  fb::vault::StartArguments start = fb::vault::ParseStartArguments(args);
  if (!start.ok) {
    std::fprintf(stderr, "vaultdesk: %s\n", start.error.c_str());
    return 2;
  }
  if (start.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  QApplication app(argc, argv);
  fb::PressFocusedButtonOnEnter(app);
  const std::filesystem::path folder = fb::ProgramFolder();
  // The start language from the first box on: its title, its text and Qt's buttons.
  const std::string language =
      fb::vault::StartLanguage(folder, start.request.language, fb::vault::LanguageIdOfLocale(fb::EnvironmentLocale()));
  // Without the English file the texts stay Chinese, as they do in the window.
  (void)fb::vault::UseVaultdeskLanguage(fb::vault::IsChineseLanguage(language), folder.string());
  const QString title = fb::vault::BoxTitle();
  // A screenshot run has nobody to answer (a medium without a file system asks whether to format
  // it): its questions are printed and answered the cautious way, and the picture is still taken.
  fb::UnattendedPrompt unattended;
  const bool attended = start.screenshot.empty();
  auto tell = [&](QMessageBox::Icon icon, const std::string& text, const std::string& details = {}) {
    if (attended)
      fb::vault::ShowPlainMessage(nullptr, icon, title, QString::fromStdString(text), QMessageBox::Ok,
                                  QString::fromStdString(details));
    else
      unattended.Inform(title.toStdString(), text);
  };

  std::vector<std::string> problems;
  fb::linkvane::LinkvaneSettings settings;
  std::string error;
  const bool linkArgsRead = fb::linkvane::StartupLinkvaneSettings(folder, start.linkArgs, settings, &problems, &error);
  for (const std::string& p : problems) std::fprintf(stderr, "Linkvane.ini: %s\n", p.c_str());
  if (!linkArgsRead) {
    std::fprintf(stderr, "vaultdesk: %s\n", error.c_str());
    return 2;
  }
  fb::IClock& clock = fb::SystemClock::Instance();
  std::optional<fb::sim::StateRefusal> refused;
  fb::wirebus::LinkFactory links = fb::wirebus::MakeLinkFactory(settings, clock, &error, &refused);
  if (!links) {
    std::fprintf(stderr, "vaultdesk: %s\n", error.c_str());
    // A refused state folder is said in the start language; the simulator's own words, which name
    // what it found wrong, go with it as the details.
    if (refused)
      tell(QMessageBox::Critical, fb::vault::StateRefusalText(*refused), error);
    else
      tell(QMessageBox::Critical, error);
    return 1;
  }

  std::string why;
  auto privateFolder = fb::handover::PrivateFolder(&why);
  if (!privateFolder) std::fprintf(stderr, "vaultdesk: no hand-over folder: %s\n", why.c_str());
  fb::vault::InstanceSocket instance;
  // Declared before the application below, so that the socket goes only after the programmer does.
  fb::vault::VaultdeskApp* running = nullptr;
  auto busy = [&running] { return running && running->Busy(); };
  if (privateFolder && !instance.Listen(fb::handover::SocketPath(*privateFolder), busy, &why)) {
    // A copy runs: it comes to the front and takes this start's hand-over.
    const auto& r = start.request;
    const std::vector<std::string> forward =
        r.medium ? fb::handover::HandoverArguments(*r.medium, r.file, r.language)
                 : fb::handover::ViewArguments(r.language);
    if (fb::handover::ForwardToRunningVaultdesk(fb::handover::SocketPath(*privateFolder), forward,
                                                kForwardWaitMs) == fb::handover::ForwardResult::Forwarded)
      return 0;
    std::fprintf(stderr, "vaultdesk: %s\n", why.c_str());
    tell(QMessageBox::Information, fb::polyglotte::ResString(0, kAnotherCopyRuns));
  }

  fb::vault::VaultdeskSetup setup;
  setup.programFolder = folder;
  setup.language = language;
  setup.links = std::move(links);
  setup.clock = &clock;
  setup.handoverMedium = start.request.medium;
  setup.handoverFile = start.request.file;
  if (privateFolder) setup.privateFolder = *privateFolder;
  if (!attended) setup.unattended = &unattended;
  // Beside Fusebay's settings; a screenshot run stretches the window and leaves nothing behind.
  if (const std::filesystem::path settings = fb::SettingsFolder(); !settings.empty() && start.screenshot.empty())
    setup.windowSizeFile = settings / "Vaultdesk.ini";
  fb::vault::VaultdeskApp vaultdesk(std::move(setup));
  running = &vaultdesk;
  QObject::connect(&instance, &fb::vault::InstanceSocket::CloseRequested, &vaultdesk,
                   &fb::vault::VaultdeskApp::CloseAndEnd);
  QObject::connect(&instance, &fb::vault::InstanceSocket::ShowRequested, &vaultdesk,
                   &fb::vault::VaultdeskApp::TakeForwarded);
  vaultdesk.Start();
  if (!start.screenshot.empty()) ArmScreenshot(vaultdesk, QString::fromStdString(start.screenshot));
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  const int code = RunVaultdesk(argc, argv);
  fb::AwaitPoolThreadsEnd();
  return code;
}
