#pragma once
// One press of the PLD program dialog: the counter check, the optional ID check, the power frame
// around the engine's run, the closing line with the time and the sounds, and the counter. The
// operation line and the list the dialog's step boxes make.

#include <cstdint>
#include <string>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/operations/parameter_box.h"

namespace fb {

class CBasicComm;
class CProgramPLDModule;

struct PldProgramSteps {
  bool eraseFirst = false;
  bool blankFirst = false;
  bool verifyAfter = false;
};

// The operation category's line "操作|Erase -> Blank -> Program -> Verify" with the steps ticked.
std::string PldOperationLine(const PldProgramSteps& steps);
// 255 everywhere, then Erase, Blank (when ticked), Program, Verify (when ticked). No Read ID: the
// dialog checks the ID itself.
OperationCodes ComposePldOperationList(const PldProgramSteps& steps);

struct PldProgramSettings {
  PldProgramSteps steps;
  TContentBox code, encrypt, sound;
  bool readId = false;
  std::string counterText;  // the chips programmed so far
};

struct PldProgramOutcome {
  bool refused = false;  // a run was under way, or the counter is no number: nothing was sent
  ErrorCode code = ec::Ok;
  bool errorSound = false;     // the dialog gives it a moment later
  std::string counterText;     // the counter after the press
};

class CPldProgramRun {
 public:
  CPldProgramRun(AppContext& app, CBasicComm& comm, CProgramPLDModule& engine, IStatusLine& hintBar,
                 IProgress& progressBar)
      : app_(app), comm_(comm), engine_(engine), hintBar_(hintBar), bar_(progressBar) {}

  // The list the press hands the engine; also what the main window keeps.
  PldProgramOutcome Run(const PldProgramSettings& settings, OperationCodes& operationList);
  bool Running() const { return running_; }

 private:
  AppContext& app_;
  CBasicComm& comm_;
  CProgramPLDModule& engine_;
  IStatusLine& hintBar_;
  IProgress& bar_;
  bool running_ = false;
};

}  // namespace fb
