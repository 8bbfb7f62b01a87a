/*
 * Holds one copy of the chip's header from Keep until PutBack, which restores the record before
 * the link reloads from it.
 */
#include "fusebay/chiptools/chip_header_keeper.h"

namespace fb {

void CChipHeaderKeeper::Keep() {
  if (!own_) own_ = OwnHeader{chip_, chip_.SendChipParams};
}

bool CChipHeaderKeeper::PutBack() {
  if (!own_) return false;
  static_cast<tgOvInfor&>(chip_) = own_->header;
  chip_.SendChipParams = own_->sendChipParams;
  own_.reset();
  comm_.LoadChipParameters();
  return true;
}

}  // namespace fb
