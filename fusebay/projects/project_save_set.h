#pragma once
// A project is several files (the ".opj" and its ".oda" data files) that only make sense
// together: a CRC in the project covers the data files. Each file is first written to a temporary
// file beside it; only when every one is written are they renamed into place, the project file
// last, so a failed save leaves the old project whole.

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

  ProjectSaveSet() = default;
  ~ProjectSaveSet();
  ProjectSaveSet(const ProjectSaveSet&) = delete;
  ProjectSaveSet& operator=(const ProjectSaveSet&) = delete;

  // False, with *error naming the file, when the temporary file cannot be made or written.
  bool Stage(const std::filesystem::path& target, const Writer& write, std::string* error = nullptr);
  // Renames the staged files into place in staging order. False, with *error, at the first that
  // fails; the files after it stay as they were.
  bool Commit(std::string* error = nullptr);

 private:
  struct Staged {
    std::filesystem::path target;
    std::filesystem::path temp;
  };
  std::vector<Staged> staged_;
};

}  // namespace fb
