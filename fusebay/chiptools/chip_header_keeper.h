#pragma once
// A tool that reads other algorithm headers into the current chip record (the EPROM probes, the
// logic-test program) keeps the chip's own header and puts it back when it is done. The record is
// then the selected chip's again without a new selection, which would also start the buffer, the
// project and everything else the window keeps for the chip afresh.

#include <optional>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"

namespace fb {

class CChipHeaderKeeper {
 public:
  CChipHeaderKeeper(CBasicInfo& chip, CBasicComm& comm) : chip_(chip), comm_(comm) {}

  // Keeps the record's header, unless one is kept already: called before every read over it.
  void Keep();
  // The kept header back into the record and the link's chip parameters taken from it again;
  // nothing is kept afterwards. False when nothing was kept (the record is the chip's own).
  bool PutBack();

 private:
  struct OwnHeader {
    tgOvInfor header;
    bool sendChipParams = false;  // follows the header's power-on opcode
  };
  CBasicInfo& chip_;
  CBasicComm& comm_;
  std::optional<OwnHeader> own_;
};

}  // namespace fb
