#pragma once
// The remembered dialog states of the main window: one record per dialog (FormOptions), the
// dialog-command pattern that restores a dialog from its record and saves it back, and the
// rebuild of every record when a chip is selected.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "fusebay/projects/form_option.h"

namespace fb {

struct MainWorkspace;

class RememberedDialogs {
 public:
  explicit RememberedDialogs(MainWorkspace& ws) : ws_(ws) {}

  FormOptionSet& Records() { return records_; }

  // A dialog command: create the dialog, restore it from its record, show it modally, save it
  // back however it closed (or only after OK), delete it and give the focus back to the buffer.
  // An exception on the way deletes the dialog and is shown.
  struct Command {
    FormOptionIndex record = foProgram;
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> create;
    std::function<void(QDialog&)> prepare;             // after the restore, before showing
    std::function<void(QDialog&, int result)> closed;  // after the save, before the delete
    bool saveOnlyAccepted = false;
    // False: the dialog has no record; its controls are neither restored nor saved.
    bool remembered = true;
    // Where the focus goes back to the buffer: after the delete, before it, or not at all.
    enum class Focus { AfterDelete, BeforeDelete, None } focus = Focus::AfterDelete;
  };
  // The dialog's result (0 after an exception).
  int Run(const Command& command);

  // A dialog whose states are remembered: every chip selection creates it once unseen and
  // records its controls and the chip's defaults into its records (the first names its place in
  // the order). A later registration for the same first record replaces the earlier one.
  struct States {
    std::vector<FormOptionIndex> records;
    std::function<std::unique_ptr<QWidget>(QWidget* parent)> create;
  };
  void Register(States states);

  // Rebuilds every record but the chip-selection copy from empty lists for the current chip.
  void InitFormOptions();

 private:
  MainWorkspace& ws_;
  FormOptionSet records_;
  std::vector<States> states_;
};

}  // namespace fb
