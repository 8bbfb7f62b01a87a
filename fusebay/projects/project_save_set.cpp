#include "fusebay/projects/project_save_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "fusebay/projects/project_file.h"

namespace fb {
namespace fs = std::filesystem;

namespace {

std::mutex g_cutMutex;
std::function<SaveCut(const fs::path&)> g_cut;

SaveCut CutAt(const fs::path& file) {
  std::lock_guard lock(g_cutMutex);
  return g_cut ? g_cut(file) : SaveCut::None;
}

// Where a file of the old set is kept while a save puts the new one in place (cut to fit beside a
// long name).
fs::path KeptName(const fs::path& file) {
  return file.parent_path() / NameWithin(".", file.filename().string(), ".old-set", NameLimitOf(file.parent_path()));
}

// The data files a project's set may hold besides its project file.
std::vector<fs::path> DataFilesOf(const fs::path& project) {
  std::vector<fs::path> files;
  for (int z = 0; z < 4; ++z) files.push_back(ProjectZoneFile(project, z));
  files.push_back(ProjectSnFile(project));
  return files;
}

// A kept file this user's save left: a regular file of the user's own (a link or another user's
// file of that name is nothing a save of ours made).
bool IsKept(const fs::path& kept) {
  struct stat st {};
  return ::lstat(kept.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool Exists(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0;
}

// The kept file back under its own name (it may be a second link to the file that has the name).
bool PutBack(const fs::path& kept, const fs::path& file) {
  if (::rename(kept.c_str(), file.c_str()) != 0) return false;
  ::unlink(kept.c_str());  // rename does nothing when both names are links to one file
  return true;
}

bool SameContent(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

std::string Why(const fs::path& file, int err) { return file.filename().string() + ": " + SystemReason(err); }

// An empty file of a new, unpredictable name in the target's folder, created exclusively, named
// as every save's temporary is: a save killed half-way leaves what a sweep recognises.
bool MakeTemp(const fs::path& target, fs::path& temp, std::string& why) {
  const int fd = CreateTemporaryFor(target, &temp);
  if (fd < 0) {
    why = SystemReason(errno);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

void ProjectSaveSet::SweepLeftovers(const fs::path& project) {
  std::vector<fs::path> files = DataFilesOf(project);
  files.push_back(project);
  for (const fs::path& file : files) {
    (void)SweepStaleTemporaries(file);
    // A save killed while it kept the old file leaves the kept name's temporary.
    (void)SweepStaleTemporaries(KeptName(file));
  }
}

void SetSaveCutForTesting(std::function<SaveCut(const fs::path&)> cut) {
  std::lock_guard lock(g_cutMutex);
  g_cut = std::move(cut);
}

ProjectSaveSet::ProjectSaveSet(fs::path project) : project_(std::move(project)) {}

ProjectSaveSet::~ProjectSaveSet() {
  for (const Staged& s : staged_) {
    std::error_code ec;
    if (!s.temp.empty()) fs::remove(s.temp, ec);
  }
}

bool ProjectSaveSet::Stage(const fs::path& target, const Writer& write, std::string* error) {
  Staged s{target, {}};
  std::string why;
  if (!NameFits(target)) {
    if (error) *error = target.filename().string() + ": " + SystemReason(ENAMETOOLONG);
    return false;
  }
  // A file made read-only (a released project guarded against a stray save) is left as it is;
  // the rename would replace it all the same.
  if (IsReadOnlyFile(target)) {
    if (error) *error = target.filename().string() + ": " + Txt(T_ReadOnlyLeftAlone);
    return false;
  }
  if (!MakeTemp(target, s.temp, why)) {
    if (error) *error = target.filename().string() + ": " + why;
    return false;
  }
  staged_.push_back(s);  // removed with the set unless committed
  ClearLastWriteFailure();
  if (!write(s.temp)) {
    // The system's reason when the writer met one (a full disk), not only that it failed.
    const int err = LastWriteFailure();
    if (error) *error = target.filename().string() + ": " + (err ? SystemReason(err) : "cannot be written");
    return false;
  }
  return true;
}

bool ProjectSaveSet::Recover(const fs::path& project, std::string* error) {
  const fs::path keptProject = KeptName(project);
  // Kept files without the kept project file are left from a save that had put its new set in
  // place (or had not yet begun to keep the old one): they go.
  const bool putBack = IsKept(keptProject) && (!Exists(project) || SameContent(keptProject, project));
  bool ok = true;
  for (const fs::path& file : DataFilesOf(project)) {
    const fs::path kept = KeptName(file);
    if (!IsKept(kept)) continue;
    if (!putBack) {
      ::unlink(kept.c_str());
    } else if (!PutBack(kept, file)) {
      if (ok && error) *error = Why(file, errno);
      ok = false;
    }
  }
  // The kept project file goes last: while it is there, what is kept beside it is the old set.
  if (ok && IsKept(keptProject) && !(putBack ? PutBack(keptProject, project) : ::unlink(keptProject.c_str()) == 0)) {
    if (error) *error = Why(project, errno);
    ok = false;
  }
  if (putBack) (void)FlushFolderOf(project);
  return ok;
}

bool ProjectSaveSet::Undo(std::string* error) {
  bool ok = true;
  auto note = [&](bool done, const fs::path& file) {
    if (!done && ok && error) *error += "; " + Why(file, errno);
    ok = ok && done;
  };
  for (auto s = staged_.rbegin(); s != staged_.rend(); ++s) {
    if (s->target == project_) continue;
    if (s->kept) note(PutBack(KeptName(s->target), s->target), s->target);
    else if (s->placed) note(::unlink(s->target.c_str()) == 0 || errno == ENOENT, s->target);  // none was there
    s->kept = s->placed = false;
  }
  // The project file last, as Recover does: its copy says the old set is the one until then.
  const fs::path keptProject = KeptName(project_);
  if (keptProject_) note(PutBack(keptProject, project_), project_);
  keptProject_ = false;
  return ok;
}

bool ProjectSaveSet::Commit(std::string* error) {
  if (staged_.empty()) return true;
  auto failed = [&](const fs::path& file, int err) {
    if (error) *error = Why(file, err);
    (void)Undo(error);
    return false;
  };
  // A cut at a step: Stop leaves everything as a killed program would, temporary files included.
  auto cut = [&](const fs::path& file) {
    const SaveCut c = CutAt(file);
    if (c == SaveCut::Stop) {
      if (error) *error = "stopped at " + file.filename().string();
      for (Staged& s : staged_) s.temp.clear();
      staged_.clear();
    }
    if (c == SaveCut::Fail) errno = EIO;
    return c;
  };
  if (!Recover(project_, error)) return false;
  // The old set is kept while the new one is put in place, a copy of its project file first: as
  // long as that copy is there and still the project file's content, the old set is the one.
  if (Exists(project_)) {
    const fs::path keptProject = KeptName(project_);
    if (SaveCut c = cut(keptProject); c == SaveCut::Stop) return false;
    else if (c == SaveCut::Fail || !KeepFileAs(project_, keptProject)) return failed(project_, errno);
    keptProject_ = true;
    for (Staged& s : staged_) {
      if (s.target == project_ || !Exists(s.target)) continue;
      const fs::path kept = KeptName(s.target);
      if (SaveCut c = cut(kept); c == SaveCut::Stop) return false;
      else if (c == SaveCut::Fail) return failed(s.target, errno);
      ::unlink(kept.c_str());
      // A second link keeps the name whole; where none can be made the old file moves aside.
      if (::link(s.target.c_str(), kept.c_str()) != 0 && ::rename(s.target.c_str(), kept.c_str()) != 0)
        return failed(s.target, errno);
      s.kept = true;
    }
    if (!FlushFolderOf(project_)) return failed(project_, errno);
  }
  // The project file was staged last: once it is in place the new set is the one.
  for (Staged& s : staged_) {
    if (SaveCut c = cut(s.target); c == SaveCut::Stop) return false;
    else if (c == SaveCut::Fail) return failed(s.target, errno);
    // The temporary file was made private; the saved file keeps the mode of the one it replaces.
    if (::chmod(s.temp.c_str(), ModeForNewVersion(Exists(s.target) ? s.target : KeptName(s.target))) != 0 ||
        ::rename(s.temp.c_str(), s.target.c_str()) != 0)
      return failed(s.target, errno);
    s.temp.clear();
    s.placed = true;
  }
  if (!FlushFolderOf(project_)) return failed(project_, errno);
  // The kept set goes, the project file's copy first. What a cut leaves here, Recover removes.
  std::vector<fs::path> drop;
  if (keptProject_) drop.push_back(KeptName(project_));
  for (const Staged& s : staged_)
    if (s.kept) drop.push_back(KeptName(s.target));
  staged_.clear();
  keptProject_ = false;
  for (const fs::path& kept : drop) {
    if (cut(kept) == SaveCut::Stop) return true;
    ::unlink(kept.c_str());
  }
  return true;
}

}  // namespace fb
