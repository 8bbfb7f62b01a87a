#pragma once
// What the LPC900 dialogs work with; the main window gives it and everything outlives them.

#include <QString>
#include <cstddef>
#include <functional>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"

class QWidget;

namespace fb {

class CBasicComm;
class CBasicInfo;
class CZoneBuffer;
class TAnotherEdit;

// Room for a reply of the unit to an LPC900 read or verify request.
inline constexpr std::size_t kLpc900ReplyRoom = 128;

struct Lpc900DialogHost {
  AppContext* app = nullptr;  // state, host (status light, speaker), prompt, clock, pump
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
  CZoneBuffer* buffer = nullptr;  // the main window's data buffer
  // The side pane's configuration section after a read wrote zone 3; null: nothing to refresh.
  std::function<void()> showConfigInfo;
  // Runs an erase on the erase worker while the window goes on painting; null: at once.
  std::function<ErrorCode(std::function<ErrorCode()>)> runOnWorker;
};

// A read-only value field of these dialogs.
TAnotherEdit* Lpc900ValueField(QWidget* parent, const char* name, int minimumChars = 12);
// "Successful!" in black or "Failed!" in red.
void ShowLpc900Result(TAnotherEdit& field, bool ok);
QString Lpc900ResultText(bool ok);

}  // namespace fb
