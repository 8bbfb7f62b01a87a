#pragma once
// A program folder of the test's own: the default catalogue and algorithms compiled from data/,
// plus chips of the families the default catalogue lacks (PLD, connector, MOTOROLA, HOLTEK,
// RENESAS, LPC900, XC8xx, pin offset, default data files). Made the program folder while it
// exists.

#include <filesystem>
#include <string>

namespace fb::testing {

class FamilyCatalog {
 public:
  FamilyCatalog();
  ~FamilyCatalog();
  FamilyCatalog(const FamilyCatalog&) = delete;
  FamilyCatalog& operator=(const FamilyCatalog&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // False (with the reason) when the folder could not be built.
  bool ok = false;
  std::string error;

 private:
  std::filesystem::path root_;
};

}  // namespace fb::testing
