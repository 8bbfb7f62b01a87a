// The engine's set-up and sequencer.

#include "fusebay/operations/program_module.h"

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/link/basic_comm.h"

namespace fb {

CProgramModule::CProgramModule(const ProgramModuleLinks& links) : links_(links) {
  links_.comm.SilentMode = links_.mode == 1;
}

CProgramModule::~CProgramModule() { links_.comm.SilentMode = false; }

}  // namespace fb
