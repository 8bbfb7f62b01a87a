#pragma once
// A project is several files (the ".opj" and its ".oda" data files) that only make sense
// together: a CRC in the project covers the data files. Each file is first written to a temporary
// file beside it; only when every one is written are they renamed into place, the project file
// last. Until the project file is in place the old set is kept under names of its own beside it
// (".<name>.old-set"), a copy of the old project file first: a save refused halfway puts the old
// files back, and one cut short (the program killed, the power gone) is put back by Recover, which
// opening and saving a project call first. Once the new project file is in place the kept set goes.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fb {

class ProjectSaveSet {
 public:
  // Writes the file's content to the path it is given (a fresh temporary file beside the target);
  // false when it cannot.
  using Writer = std::function<bool(const std::filesystem::path& temp)>;

  // project: the project file, which the set's other files go with.
  explicit ProjectSaveSet(std::filesystem::path project);
  ~ProjectSaveSet();
  ProjectSaveSet(const ProjectSaveSet&) = delete;
  ProjectSaveSet& operator=(const ProjectSaveSet&) = delete;

  // False, with *error naming the file, when the target is read-only or the temporary file cannot
  // be made or written.
  bool Stage(const std::filesystem::path& target, const Writer& write, std::string* error = nullptr);
  // Puts the staged files in place, the project file last (staged last). False, with *error, at the
  // first step that fails: the files are then as they were before the commit.
  bool Commit(std::string* error = nullptr);

  // The files of project's set as a save leaves them after a cut: the old set again when the new
  // project file had not been put in place, else the new one, the kept set removed. False (with
  // *error) when a kept file could not be put back.
  static bool Recover(const std::filesystem::path& project, std::string* error = nullptr);
  // Removes what saves of project's set, killed half-way, left beside its files (temporaries of
  // the files and of their kept names), as SweepStaleTemporaries does.
  static void SweepLeftovers(const std::filesystem::path& project);

 private:
  struct Staged {
    std::filesystem::path target;
    std::filesystem::path temp;
    bool kept = false;    // the old file is kept under its kept name
    bool placed = false;  // the new one is in place
  };
  bool Undo(std::string* error);

  std::filesystem::path project_;
  std::vector<Staged> staged_;
  bool keptProject_ = false;  // the old project file is kept under its kept name
};

// Tests: asked before each step of a commit (keeping an old file, putting a new one in place,
// dropping a kept one), with the file it concerns. Fail makes that step fail; Stop leaves
// everything as it is at that moment, as a program killed there would (the commit returns false
// and nothing more is done or undone).
enum class SaveCut { None, Fail, Stop };
void SetSaveCutForTesting(std::function<SaveCut(const std::filesystem::path& file)> cut);

}  // namespace fb
