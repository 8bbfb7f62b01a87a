#include "fusebay/projects/project_protection.h"

namespace fb {

ProjectLockState NextLockState(ProjectLockState s, ProjectLockEvent event, bool useExtern,
                               bool protectTicked) {
  switch (event) {
    case ProjectLockEvent::PasswordNotGiven:
      if (useExtern) s.hidden = s.scrollFrozen = true;
      s.protect = true;
      s.readOnly = false;
      s.locked = true;
      break;
    case ProjectLockEvent::AcceptedWithPassword:
      // A buffer hidden from the unprotected dialog is shown again by the right password too,
      // else nothing could ever save it again.
      if (useExtern || s.hidden) s.hidden = s.scrollFrozen = s.locked = protectTicked;
      s.protect = protectTicked;
      break;
    case ProjectLockEvent::AcceptedUnprotected:
      s.hidden = s.scrollFrozen = protectTicked;
      s.protect = protectTicked;
      s.readOnly = false;
      s.locked = protectTicked;
      break;
    case ProjectLockEvent::OptionsClosed:
      s.readOnly = false;
      s.locked = s.protect;
      break;
  }
  return s;
}

}  // namespace fb
