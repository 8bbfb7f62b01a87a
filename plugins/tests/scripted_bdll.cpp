// A BDll plug-in for tests, without a form: its style, its answer to the showing and the bytes it
// copies are set through Test_Script, so a host's checks can be tried with plug-ins that misbehave.

#include <cstdint>
#include <cstring>
#include <vector>

#define BDLL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
  int style[3] = {1, 0, 4};
  int styleResult = 0x101;
  bool showResult = true;
  int copyBytes = 4;  // bytes BDll_GetData and BDll_SetData copy, whatever the style says
  std::uint8_t fill = 0xA5;  // what the "user" confirms
};
Script g_script;
std::vector<std::uint8_t> g_block;
std::vector<std::uint8_t> g_received;
bool g_form = false;
int g_shows = 0;

}  // namespace

BDLL_EXPORT void Test_Script(const int* style, int styleResult, bool showResult, int copyBytes, int fill) {
  std::memcpy(g_script.style, style, sizeof g_script.style);
  g_script.styleResult = styleResult;
  g_script.showResult = showResult;
  g_script.copyBytes = copyBytes;
  g_script.fill = static_cast<std::uint8_t>(fill);
}
BDLL_EXPORT int Test_Shows() { return g_shows; }
BDLL_EXPORT const std::uint8_t* Test_Received(int* n) {
  *n = static_cast<int>(g_received.size());
  return g_received.data();
}

BDLL_EXPORT void* BDll_SetMainHwnd(void* hwnd) { return hwnd; }
BDLL_EXPORT void BDll_CreateForm(int) {
  g_form = true;
  g_block.assign(static_cast<std::size_t>(g_script.copyBytes), 0);
}
BDLL_EXPORT bool BDll_ShowForm() {
  if (!g_form) return false;
  ++g_shows;
  std::memset(g_block.data(), g_script.fill, g_block.size());
  return g_script.showResult;
}
BDLL_EXPORT void BDll_GetTitle(char* out) { std::strcpy(out, "Scripted"); }
BDLL_EXPORT void BDll_GetDescription(char* out) { std::strcpy(out, "A plug-in for tests"); }
BDLL_EXPORT int BDll_GetStyle(int* style) {
  std::memcpy(style, g_script.style, sizeof g_script.style);
  return g_script.styleResult;
}
BDLL_EXPORT void BDll_GetData(int index, char* out) {
  if (index == 0 && g_form) std::memcpy(out, g_block.data(), g_block.size());
}
BDLL_EXPORT void BDll_SetData(int index, const char* in) {
  if (index != 0 || !g_form) return;
  g_received.assign(in, in + g_block.size());
}
