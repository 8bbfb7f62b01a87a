#pragma once
// A program folder of the test's own while the object lives: every entry of the build's program
// folder linked into a fresh folder, the named subfolders made anew with copies of their
// libraries (and nothing a run of the program left there), so that what a library keeps beside
// itself (the sample serial-number plug-in's counter) belongs to this test alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/testing/test_folder.h"

namespace fb::testing {

class OwnProgramFolder {
 public:
  explicit OwnProgramFolder(std::vector<std::string> copied) : root_(FreshTestFolder("program")) {
    namespace fs = std::filesystem;
    const fs::path installed = ProgramFolder();
    for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
      const fs::path name = entry.path().filename();
      if (std::find(copied.begin(), copied.end(), name.string()) == copied.end()) {
        fs::create_symlink(entry.path(), root_ / name);
        continue;
      }
      fs::create_directories(root_ / name);
      for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
        if (file.path().extension() == ".so") fs::copy_file(file.path(), root_ / name / file.path().filename());
    }
    SetProgramFolderForTesting(root_);
  }
  ~OwnProgramFolder() { SetProgramFolderForTesting(""); }
  OwnProgramFolder(const OwnProgramFolder&) = delete;
  OwnProgramFolder& operator=(const OwnProgramFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace fb::testing
