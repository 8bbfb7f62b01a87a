#include "fusebay/app/ui/fusebay_main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/app/link_start.h"
#include "fusebay/common/unattended_prompt.h"
#include "fusebay/common/ui/pool_threads_end.h"
#include "fusebay/common/ui/qt_translations.h"
#include "fusebay/common/ui/window_picture.h"
#include "fusebay/mainwindow/ui/features/offline_projects.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/program_forms.h"

namespace fb {
namespace {

// --screenshot FILE: once the main window has started up, save it as PNG and end the program.
// Used by the run script on machines without a display.
void ArmScreenshot(TfrmMain& window, const QString& file) {
  QTimer::singleShot(1500, &window, [&window, file] {
    const bool ok = SaveWindowPicture(window, file);
    window.close();
    QApplication::exit(ok ? 0 : 1);
  });
}

// SIGTERM and SIGHUP (a shutdown, a logout, a closed terminal) close the window as File > Exit
// does, so that what it keeps is saved. The handler only writes a byte to a pipe; the message
// loop reads it and closes the window.
class CloseOnSignals {
 public:
  explicit CloseOnSignals(TfrmMain& window) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("fusebay: no close on SIGTERM");
      return;
    }
    writeEnd_ = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &window] {
      char bytes[16];
      while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
      }
      window.CloseBySignal();
    });
    struct sigaction action {};
    action.sa_handler = &CloseOnSignals::Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP}) ::sigaction(s, &action, &previous_[s == SIGTERM ? 0 : 1]);
  }
  ~CloseOnSignals() {
    if (!notifier_) return;
    ::sigaction(SIGTERM, &previous_[0], nullptr);
    ::sigaction(SIGHUP, &previous_[1], nullptr);
    writeEnd_ = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;

 private:
  static void Handler(int) {
    const int saved = errno;
    if (writeEnd_ >= 0) (void)!::write(writeEnd_, "x", 1);
    errno = saved;
  }

  static inline volatile sig_atomic_t writeEnd_ = -1;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[2] {};
};

int RunApplication(int argc, char** argv, ProgramExtras* extras) {
  if (std::string error; !SettleProgramFolder(&error)) {
    std::fprintf(stderr, "fusebay: %s\n", error.c_str());
    return 1;
  }
  // The command line is read before the application object: --help and wrong options must work
  // where there is no display to open.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription("Fusebay, the device programmer's desktop program.");
  QCommandLineOption help({"h", "help"}, "Show this help and quit.");
  QCommandLineOption screenshot("screenshot", "Save a screenshot of the main window and quit.",
                                "file");
  QCommandLineOption link("link", "The programmer link: sim (the simulated programmer) or usb.",
                          "sim|usb");
  QCommandLineOption simState("sim-state",
                              "Keep the simulated programmers in this folder (default: "
                              "~/.local/state/fusebay/sim-state, where Vaultdesk and fusebay-sim find them).",
                              "folder");
  QCommandLineOption engineering("engineering",
                                 "Let Ctrl+Alt+T reveal the engineering console (raw programmer access).");
  parser.addOptions({help, screenshot, link, simState, engineering});
  if (extras) extras->AddOptions(parser);
  if (!parser.parse(arguments)) {
    std::fprintf(stderr, "fusebay: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    // Without an application object Qt cannot name the program itself.
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "fusebay")), stdout);
    return 0;
  }

  TApplication app(argc, argv);
  // The environment's language; the language menu changes it for this run.
  const bool english = LocaleIsEnglish(EnvironmentLocale());
  if (!UseQtTranslations(!english))
    std::fprintf(stderr, "fusebay: Qt's translations are missing; its dialogs stay English\n");

  std::vector<std::string> args;
  for (const QString& a : QCoreApplication::arguments()) args.push_back(a.toStdString());
  LinkStart start = StartLinkLayer(args, SystemClock::Instance());
  for (const std::string& p : start.warnings) std::fprintf(stderr, "Linkvane.ini: %s\n", p.c_str());
  if (start.badArguments) {
    std::fprintf(stderr, "fusebay: %s\n", start.error.c_str());
    return 2;
  }
  // A screenshot run has nobody to answer a question at start-up (another program holding the
  // programmer, for one): it is printed and answered, and the picture is still taken.
  UnattendedPrompt unattended;
  if (!start.link) {
    std::fprintf(stderr, "fusebay: %s\n", start.error.c_str());
    std::string text = start.error;
    if (start.stateRefused) {
      // Said in the language the window would have shown; the simulator's own words, which name
      // what it found wrong, go with it as the details.
      if (english) (void)UseProgramLanguage(true);
      text = StateRefusalText(*start.stateRefused);
    }
    if (parser.isSet(screenshot))
      (void)unattended.Ask("", text, PromptButtons::Ok, PromptIcon::Error);
    else
      TApplication::ShowException(QString::fromStdString(text),
                                  start.stateRefused ? QString::fromStdString(start.error) : QString());
    return 1;
  }
  auto linkLayer = std::move(start.link);
  try {
    MainWindowSetup setup;
    setup.link = linkLayer.get();
    setup.engineering = parser.isSet(engineering);
    setup.english = english;
    setup.linkSettingsProblems = start.warnings;
    ProgramForms forms(setup);
    std::unique_ptr<QObject> kept;
    if (std::string error; extras && !extras->Attach(parser, *forms.frmMain, &kept, &error)) {
      std::fprintf(stderr, "fusebay: %s\n", error.c_str());
      return 2;
    }
    if (parser.isSet(screenshot)) forms.frmMain->SetPrompt(&unattended);
    const CloseOnSignals closeOnSignals(*forms.frmMain);
    forms.frmMain->show();
    // Once the window is up: projects an earlier run handed over that never reached a programmer.
    QTimer::singleShot(0, forms.frmMain.get(), [&forms] { forms.frmMain->Offline().TellLeftOverHandovers(); });
    if (parser.isSet(screenshot)) ArmScreenshot(*forms.frmMain, parser.value(screenshot));
    return QApplication::exec();
  } catch (const std::exception& e) {
    TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}

}  // namespace

int RunFusebay(int argc, char** argv, ProgramExtras* extras) {
  const int code = RunApplication(argc, argv, extras);
  AwaitPoolThreadsEnd();
  return code;
}

}  // namespace fb
