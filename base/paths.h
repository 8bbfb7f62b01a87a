#pragma once
// The program folder and the folders below it. Folder names in data and settings are written
// Windows-style ("Lib\B3K\index.dvx") and compared without regard to case, so they are resolved
// component by component against what is on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

inline constexpr const char* kProgramFolderEnv = "FUSEBAY_HOME";

// The executable's folder, or $FUSEBAY_HOME when it is set (tests, packaging); always absolute.
// Never the current folder: when neither can be found (no /proc), the process stops with a
// message. Programs call SettleProgramFolder first, so that they stop cleanly there.
std::filesystem::path ProgramFolder();
// First thing in a program: a relative $FUSEBAY_HOME is made absolute against the folder the
// program starts in, so that plug-ins are never looked for against whatever folder is current
// later, whoever reads the variable (a plug-in's own copy of this code, a program started from
// here); without the variable the executable's folder is read now. False, with *error (what to
// tell the user), when there is no program folder: the program cannot go on.
[[nodiscard]] bool SettleProgramFolder(std::string* error);
// For tests: replaces the program folder for the rest of the process ("" restores the default).
void SetProgramFolderForTesting(const std::filesystem::path& folder);

// Resolves a relative Windows-style name below base. Existing components are matched without
// regard to ASCII case; the first missing one and all after it are kept as written. Absolute
// names, ".." components and components holding a NUL are refused (nullopt).
std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& base,
                                                  std::string_view relative);
// ResolveBelow(ProgramFolder(), relative).
std::optional<std::filesystem::path> ProgramPath(std::string_view relative);
// As ProgramPath, but only when the result exists.
std::optional<std::filesystem::path> ExistingProgramPath(std::string_view relative);

// A file name that comes from data (a catalogue record, a project, a command line) must be a bare
// name inside its folder: not empty, no separator, not "." or "..", no drive or NUL.
bool IsBareName(std::string_view name);

}  // namespace fb
