#pragma once
// The system's reason for a failure (an errno value) as the user reads it: in the program's
// language where the program has its own text for it (the common ones), else the system's.

#include <string>

namespace fb {

std::string SystemReason(int err);

// Where the program's own texts come from (the message catalogue sets it): "" for a reason it has
// no text for.
using SystemReasonTexts = std::string (*)(int err);
void SetSystemReasonTexts(SystemReasonTexts texts);

}  // namespace fb
