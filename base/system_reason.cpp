#include "base/system_reason.h"

#include <atomic>
#include <cstring>

namespace fb {
namespace {
std::atomic<SystemReasonTexts> g_texts{nullptr};
}  // namespace

void SetSystemReasonTexts(SystemReasonTexts texts) { g_texts.store(texts); }

std::string SystemReason(int err) {
  if (const SystemReasonTexts texts = g_texts.load()) {
    if (std::string own = texts(err); !own.empty()) return own;
  }
  char buffer[256];
  return ::strerror_r(err, buffer, sizeof buffer);  // the GNU form: returns the text
}

}  // namespace fb
