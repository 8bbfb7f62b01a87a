/*
 * Runs the form modally for the layer, hands its image back after OK alone, and passes images
 * replaced meanwhile to the form on screen.
 */
#include "platform/setform/ui/setform_view.h"

#include <QWidget>

namespace fb::setform {

bool SetformView::Show(CSetform& setform, std::vector<std::uint8_t>& image, bool editable, bool byFields) {
  auto* parent = static_cast<QWidget*>(setform.MainHwnd());
  // Guarded: the owner window may take the form with it.
  current_ = new TfrmSetform(setform, image, editable, byFields, parent);
  // The pointer turns null if the form was destroyed during exec, and its image must not be read
  // then.
  const bool ok = current_->exec() == QDialog::Accepted && current_;
  if (ok) image = current_->Image();
  delete current_.data();
  current_ = nullptr;
  return ok;
}

void SetformView::ImageReplaced(const std::vector<std::uint8_t>& image) {
  if (current_) current_->ReplaceImage(image);
}

}  // namespace fb::setform
