// The eight BDll exports, compiled into each configuration plug-in; NewPluginForm and PluginStyle
// make the difference. Texts cross to the host in its code page (GBK), with their NUL.

#include <QPointer>
#include <QWidget>
#include <cstring>
#include <string>

#include "base/text.h"
#include "plugins/bdll/bdll_form.h"

#define BDLL_EXPORT extern "C" __attribute__((visibility("default")))

// The current form, for hosts that look at it.
extern "C" {
__attribute__((visibility("default"))) fb::bdll::TBDllForm* _frmCorvane = nullptr;
}

namespace {

void* g_parent = nullptr;
QPointer<fb::bdll::TBDllForm> g_form;

fb::bdll::TBDllForm* Form() { return g_form.data(); }

void CopyText(const char* utf8, char* out) {
  std::string gbk;
  if (!utf8 || !out || !fb::Utf8ToGbk(utf8, gbk)) return;
  std::memcpy(out, gbk.c_str(), gbk.size() + 1);
}

}  // namespace

BDLL_EXPORT void* BDll_SetMainHwnd(void* hwnd) {
  g_parent = hwnd;
  return hwnd;
}

BDLL_EXPORT void BDll_CreateForm(int language) {
  delete g_form.data();
  g_form = fb::bdll::NewPluginForm();
  g_form->Language = language;
  _frmCorvane = g_form.data();
}

BDLL_EXPORT bool BDll_ShowForm() {
  fb::bdll::TBDllForm* form = Form();
  return form && form->ShowOver(static_cast<QWidget*>(g_parent));
}

BDLL_EXPORT void BDll_GetTitle(char* out) {
  if (fb::bdll::TBDllForm* form = Form()) CopyText(form->Title(), out);
}

BDLL_EXPORT void BDll_GetDescription(char* out) {
  if (fb::bdll::TBDllForm* form = Form()) CopyText(form->Description(), out);
}

BDLL_EXPORT int BDll_GetStyle(int* style) {
  if (style) fb::bdll::PluginStyle(style);
  return 0x101;
}

BDLL_EXPORT void BDll_GetData(int index, char* out) {
  fb::bdll::TBDllForm* form = Form();
  if (!form || index != 0 || !out) return;
  std::memcpy(out, form->Block.data(), form->Block.size());
}

BDLL_EXPORT void BDll_SetData(int index, const char* in) {
  fb::bdll::TBDllForm* form = Form();
  if (!form || index != 0 || !in) return;
  std::memcpy(form->Block.data(), in, form->Block.size());
}
