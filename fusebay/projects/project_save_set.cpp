#include "fusebay/projects/project_save_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/atomic_file.h"

namespace fb {
namespace fs = std::filesystem;

namespace {

// An empty file of a new, unpredictable name in the target's folder, created exclusively, named
// as every save's temporary is: a save killed half-way leaves what a sweep recognises.
bool MakeTemp(const fs::path& target, fs::path& temp, std::string& why) {
  const int fd = CreateTemporaryFor(target, &temp);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

ProjectSaveSet::~ProjectSaveSet() {
  for (const Staged& s : staged_) {
    std::error_code ec;
    fs::remove(s.temp, ec);
  }
}

bool ProjectSaveSet::Stage(const fs::path& target, const Writer& write, std::string* error) {
  Staged s{target, {}};
  std::string why;
  if (!MakeTemp(target, s.temp, why)) {
    if (error) *error = target.filename().string() + ": " + why;
    return false;
  }
  staged_.push_back(s);  // removed with the set unless committed
  if (!write(s.temp)) {
    if (error) *error = target.filename().string() + ": cannot be written";
    return false;
  }
  return true;
}

bool ProjectSaveSet::Commit(std::string* error) {
  while (!staged_.empty()) {
    const Staged s = staged_.front();
    std::error_code ec;
    // The temporary file was made private; the saved file keeps the mode of the one it replaces.
    if (::chmod(s.temp.c_str(), ModeForNewVersion(s.target)) != 0) ec.assign(errno, std::generic_category());
    if (!ec) fs::rename(s.temp, s.target, ec);
    if (ec) {
      if (error) *error = s.target.filename().string() + ": " + ec.message();
      return false;
    }
    staged_.erase(staged_.begin());
  }
  return true;
}

}  // namespace fb
