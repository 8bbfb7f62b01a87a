#pragma once
// Fusebay's start, its message loop and its end, apart from main() so that a test build of the
// program can add what a person never gets (a driver of the window for two-process tests).

#include <QObject>
#include <memory>
#include <string>

class QCommandLineParser;

namespace fb {

class TfrmMain;

// What a test build adds; the program a user runs has none.
class ProgramExtras {
 public:
  virtual ~ProgramExtras() = default;
  // Options of its own, read with the program's.
  virtual void AddOptions(QCommandLineParser& parser) = 0;
  // The main window is made and not shown yet; *kept lives as long as the window. False, with
  // *error, ends the program (code 2).
  virtual bool Attach(const QCommandLineParser& parser, TfrmMain& window, std::unique_ptr<QObject>* kept,
                      std::string* error) = 0;
};

// The whole program; its exit code.
int RunFusebay(int argc, char** argv, ProgramExtras* extras = nullptr);

}  // namespace fb
