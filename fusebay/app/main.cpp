#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

// --screenshot FILE: grab the main window once it is shown, save it as PNG and quit. Used by the
// run script on machines without a display.
void ArmScreenshot(QMainWindow& window, const QString& file) {
  QTimer::singleShot(1500, &window, [&window, file] {
    bool ok = window.grab().save(file, "PNG");
    std::fprintf(ok ? stdout : stderr, ok ? "screenshot: %s\n" : "cannot save screenshot %s\n",
                 qPrintable(file));
    QApplication::exit(ok ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Fusebay");

  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption screenshot("screenshot", "Save a screenshot of the main window and quit.",
                                "file");
  parser.addOption(screenshot);
  parser.process(app);

  QMainWindow window;
  window.setWindowTitle("Fusebay");
  window.resize(1280, 800);
  window.show();
  if (parser.isSet(screenshot)) ArmScreenshot(window, parser.value(screenshot));
  return QApplication::exec();
}
