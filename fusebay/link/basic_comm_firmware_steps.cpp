// The firmware steps model detection runs. The firmware module replaces these: until it does, a
// programmer in boot mode keeps its boot program and the firmware is taken as current.

#include "fusebay/link/basic_comm.h"

namespace fb {

bool CBasicComm::LoadControllerImageXE() {
  return firmwareSteps.loadControllerImageXE ? firmwareSteps.loadControllerImageXE() : true;
}

bool CBasicComm::LoadControllerImageXF() {
  return firmwareSteps.loadControllerImageXF ? firmwareSteps.loadControllerImageXF() : true;
}

bool CBasicComm::CheckFirmwareVersion() {
  return firmwareSteps.checkFirmwareVersion ? firmwareSteps.checkFirmwareVersion() : true;
}

}  // namespace fb
