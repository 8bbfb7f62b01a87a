// Fusebay with a driver of its window, for tests that start the program as a process: the steps
// of a file (--drive FILE, see drive_script.h) run through the code that a person's clicks run.
// Built beside the test programs and never installed: the program a user runs has no such option.

#include <QCommandLineParser>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fusebay/app/tests/drive_script.h"
#include "fusebay/app/ui/fusebay_main.h"

namespace {

class DriveOption : public fb::ProgramExtras {
 public:
  void AddOptions(QCommandLineParser& parser) override { parser.addOption(drive_); }
  bool Attach(const QCommandLineParser& parser, fb::TfrmMain& window, std::unique_ptr<QObject>* kept,
              std::string* error) override {
    if (!parser.isSet(drive_)) return true;
    std::vector<std::string> steps;
    if (!fb::DriveScript::Load(parser.value(drive_).toStdString(), steps, error)) return false;
    auto script = std::make_unique<fb::DriveScript>(window, std::move(steps));
    script->Start();
    *kept = std::move(script);
    return true;
  }

 private:
  QCommandLineOption drive_{"drive", "Run the steps of a test script.", "file"};
};

}  // namespace

int main(int argc, char** argv) {
  DriveOption drive;
  return fb::RunFusebay(argc, argv, &drive);
}
