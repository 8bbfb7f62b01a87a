// Fusebay: the application, the link to the programmer (the simulated one unless Linkvane.ini or
// the command line chooses the real one), the forms in their order, and the message loop.

#include <QCommandLineParser>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/app/link_start.h"
#include "fusebay/app/unattended_prompt.h"
#include "fusebay/app/ui/drive_script.h"
#include "base/clock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/ui/qt_translations.h"
#include "fusebay/mainwindow/ui/program_forms.h"

namespace {

// --screenshot FILE: once the main window has started up, save it as PNG and end the program.
// Used by the run script on machines without a display.
void ArmScreenshot(fb::TfrmMain& window, const QString& file) {
  QTimer::singleShot(1500, &window, [&window, file] {
    // Without a window manager nothing maximises the window; give it the screen as one would.
    if (QScreen* screen = window.screen(); screen && window.size() != screen->availableSize())
      window.setGeometry(screen->availableGeometry());
    bool ok = window.grab().save(file, "PNG");
    std::fprintf(ok ? stdout : stderr, ok ? "screenshot: %s\n" : "cannot save screenshot %s\n",
                 qPrintable(file));
    window.close();
    QApplication::exit(ok ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  fb::MakeProgramFolderAbsolute();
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
  QCommandLineOption simState("sim-state", "Keep the simulated programmers in this folder.",
                              "folder");
  QCommandLineOption engineering("engineering",
                                 "Let Ctrl+Alt+T reveal the engineering console (raw programmer access).");
  // Tests that start the program itself drive its window from a file of steps.
  QCommandLineOption drive("drive", "Run the steps of a test script.", "file");
  drive.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions({help, screenshot, link, simState, engineering, drive});
  if (!parser.parse(arguments)) {
    std::fprintf(stderr, "fusebay: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    // Without an application object Qt cannot name the program itself.
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "fusebay")), stdout);
    return 0;
  }

  fb::TApplication app(argc, argv);
  if (!fb::UseQtTranslationsFor(fb::LanguageCode()))
    std::fprintf(stderr, "fusebay: Qt's translations are missing; its dialogs stay English\n");

  std::vector<std::string> args;
  for (const QString& a : QCoreApplication::arguments()) args.push_back(a.toStdString());
  fb::LinkStart start = fb::StartLinkLayer(args, fb::SystemClock::Instance());
  for (const std::string& p : start.warnings) std::fprintf(stderr, "Linkvane.ini: %s\n", p.c_str());
  if (start.badArguments) {
    std::fprintf(stderr, "fusebay: %s\n", start.error.c_str());
    return 2;
  }
  if (!start.link) {
    fb::TApplication::ShowException(QString::fromStdString(start.error));
    return 1;
  }
  auto linkLayer = std::move(start.link);

  // A screenshot run has nobody to answer a question at start-up (another program holding the
  // programmer, for one): it is printed and answered, and the picture is still taken.
  fb::UnattendedPrompt unattended;
  try {
    fb::MainWindowSetup setup;
    setup.link = linkLayer.get();
    setup.engineering = parser.isSet(engineering);
    fb::ProgramForms forms(setup);
    std::unique_ptr<fb::DriveScript> script;
    if (parser.isSet(drive)) {
      std::vector<std::string> steps;
      std::string error;
      if (!fb::DriveScript::Load(parser.value(drive).toStdString(), steps, &error)) {
        std::fprintf(stderr, "fusebay: %s\n", error.c_str());
        return 2;
      }
      script = std::make_unique<fb::DriveScript>(*forms.frmMain, std::move(steps));
    }
    if (parser.isSet(screenshot)) forms.frmMain->SetPrompt(&unattended);
    forms.frmMain->show();
    if (parser.isSet(screenshot)) ArmScreenshot(*forms.frmMain, parser.value(screenshot));
    if (script) script->Start();
    return QApplication::exec();
  } catch (const std::exception& e) {
    fb::TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
