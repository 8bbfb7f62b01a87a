#pragma once
// The layer's view on Qt: shows TfrmSetform modally, owned by the window the host gave
// (Cfg_SetMainHwnd takes a QWidget*).

#include <QPointer>

#include "platform/setform/setform.h"
#include "platform/setform/ui/frm_setform.h"

namespace fb::setform {

class SetformView : public ISetformView {
 public:
  bool Show(CSetform& setform, std::vector<std::uint8_t>& image, bool editable, bool byFields) override;
  void ImageReplaced(const std::vector<std::uint8_t>& image) override;
  // The form while it is shown (tests).
  TfrmSetform* Current() const { return current_; }

 private:
  QPointer<TfrmSetform> current_;
};

}  // namespace fb::setform
