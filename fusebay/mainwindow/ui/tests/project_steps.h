#pragma once
// Projects as a person saves and opens them in the main window: Save Project As with the project
// dialog's password typed twice, Open Project with the password typed or the prompt cancelled.

#include <filesystem>
#include <string>

#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb::testing {

// Save Project As to file, the project dialog given the password (empty: none).
void SaveProjectWithPassword(TfrmMain& w, const std::filesystem::path& file, const std::string& password);
// Open Project of file; a password prompt, when one comes, gets the password or (empty) Cancel.
// Whether a project is open afterwards.
bool OpenProjectByCommand(TfrmMain& w, const std::filesystem::path& file, const std::string& password = {});
inline bool OpenProjectCancellingThePassword(TfrmMain& w, const std::filesystem::path& file) {
  return OpenProjectByCommand(w, file);
}

}  // namespace fb::testing
