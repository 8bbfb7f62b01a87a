#pragma once
// The status-pipe listener that watches the programmer's bulk transfers. The main window starts
// and stops it on the link's behalf and stops it for good before the link goes away.

namespace fb {

class IUsbListener {
 public:
  virtual ~IUsbListener() = default;
  // Clears the link's finished and aborted flags and starts watching the status pipe.
  virtual void Start() = 0;
  // Returns only when no listener thread runs any more.
  virtual void Stop() = 0;
};

}  // namespace fb
