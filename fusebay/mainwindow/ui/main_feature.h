#pragma once
// A feature of the main window: a small class the window owns, with its own controls and state,
// built on the shared workspace. The chip selection tells every feature, in the order they were
// added, when a new chip has become current; the window tells them when the language changed.
// The form builder hands each feature the controls it works with.

class QDockWidget;

namespace fb {

// The two docks of the frame: the project and configuration pane (pnlDrag) and the chip pane
// (pnlDrag2).
struct DockPanes {
  QDockWidget& right;
  QDockWidget& bottom;
};

class MainFeature {
 public:
  virtual ~MainFeature() = default;
  // A new chip record is current: show it and forget what belonged to the previous chip.
  virtual void ChipLoaded() {}
  // The selection has ended: the programmer has the chip's parameters and, where the model
  // takes it at selection, its algorithm.
  virtual void ChipSettled() {}
  // The programmer turned out to be another model than the window was set up for (it was held
  // by another program at the start): show what depends on the model.
  virtual void ModelChanged() {}
  // The forms' language has changed (the window's captions already follow it): texts the feature
  // puts together from captions and data are shown again.
  virtual void LanguageChanged() {}
};

}  // namespace fb
