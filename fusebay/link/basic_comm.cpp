// The facade's own wiring: its parts, the chip and the protocol choice made for it.

#include "fusebay/link/basic_comm.h"

namespace fb {

CBasicComm::CBasicComm(AppContext& app, linkvane::ILinkvane& link, const CBasicInfo* chip)
    : CLinkState(chip),
      app_(app),
      transport_(app, link, *this),
      rules_(app, *this),
      old_(app, *this, transport_, rules_),
      new_(app, *this, transport_, rules_),
      firmware_(app, *this, transport_),
      choice_(ProtocolChoice::For(Chip())) {
  transport_.Reopen = [this] { return !readingSerial_ && OpenProgrammer(); };
}

void CBasicComm::SetChipInfo(const CBasicInfo* chip) {
  SetChip(chip);
  choice_ = ProtocolChoice::For(Chip());
}

IChipProtocol& CBasicComm::ProtocolFor(WireProtocol protocol) {
  if (protocol == WireProtocol::New) return new_;
  return old_;
}

}  // namespace fb
