// Ravelin's two entry points and the variables that point at the dialog each last made. The
// dialogs are owned by the host's window so that they stay in front of it.

#include <QPointer>
#include <QWidget>

#include "fusebay/common/chip_plugins.h"
#include "plugins/ravelin/frm_ravelin_read.h"
#include "plugins/ravelin/frm_ravelin_verify.h"

#define RAVELIN_EXPORT extern "C" __attribute__((visibility("default")))

// The dialogs of the running calls (cleared when their modal loop ends).
extern "C" {
__attribute__((visibility("default"))) fb::ravelin::TfrmRavelinRead* _frmRavelinRead = nullptr;
__attribute__((visibility("default"))) fb::ravelin::TfrmRavelinVerify* _frmRavelinVerify = nullptr;
}

namespace {

QPointer<QWidget> g_owner;
fb::ChipReadCallback g_readCallback = nullptr;
fb::ChipVerifyCallback g_verifyCallback = nullptr;

// 2 is the result of a dialog closed without a choice, which is how these always end.
constexpr int kModalCancel = 2;

template <typename Dialog, typename Callback>
int ShowModal(Dialog*& exported, Callback callback) {
  Dialog dialog(callback, g_owner.data());
  exported = &dialog;
  const int result = dialog.exec();
  exported = nullptr;
  return result == QDialog::Accepted ? 1 : kModalCancel;
}

}  // namespace

RAVELIN_EXPORT int _RavelinRead(void* owner, fb::ChipReadCallback callback) {
  g_owner = static_cast<QWidget*>(owner);
  g_readCallback = callback;
  return ShowModal(_frmRavelinRead, g_readCallback);
}

RAVELIN_EXPORT int _RavelinVerify(void* owner, fb::ChipVerifyCallback callback) {
  g_owner = static_cast<QWidget*>(owner);
  g_verifyCallback = callback;
  return ShowModal(_frmRavelinVerify, g_verifyCallback);
}

static_assert(std::is_same_v<decltype(&_RavelinRead), fb::RavelinReadFn>);
static_assert(std::is_same_v<decltype(&_RavelinVerify), fb::RavelinVerifyFn>);
