#pragma once
// How a project's protection shows on the buffer editor. Protect mode is an edit lock: the data
// can be used but not changed; hidden also freezes the editor's scrolling and refuses saving data
// and projects. One table of transitions, so the open, the properties dialog and its command agree.

namespace fb {

struct ProjectLockState {
  bool protect = false;
  bool hidden = false;
  bool locked = false;
  bool readOnly = false;
  bool scrollFrozen = false;
  bool operator==(const ProjectLockState&) const = default;
};

enum class ProjectLockEvent {
  PasswordNotGiven,    // at open, or the properties dialog's prompt failed or was cancelled
  AcceptedWithPassword,  // properties dialog of a protected project, right password
  AcceptedUnprotected,   // properties dialog of an unprotected project
  OptionsClosed,         // the properties command after its dialog
};

// useExtern: the project takes its data from an external data source; protectTicked: the
// properties dialog's protect box.
ProjectLockState NextLockState(ProjectLockState now, ProjectLockEvent event, bool useExtern,
                               bool protectTicked);

}  // namespace fb
