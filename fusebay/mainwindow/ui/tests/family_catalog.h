#pragma once
// A program folder of the test's own: the default catalogue and algorithms compiled from data/,
// plus chips of the families the default catalogue lacks (PLD, connector, MOTOROLA, HOLTEK,
// RENESAS, LPC900, XC8xx, SUNPLUS with its adapter notice, pin offset, default data files). Made
// the program folder while it exists.

#include <filesystem>
#include <set>
#include <string>
#include <utility>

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

// Every chip (maker, name) the installed program folder's default catalogue lists; empty, with a
// test failure, when its index cannot be read.
std::set<std::pair<std::string, std::string>> DefaultCatalogueChips();

// The chips (maker, name) of a table whose rows carry them in `maker` and `chip`.
template <class Rows>
std::set<std::pair<std::string, std::string>> TabledChips(const Rows& rows) {
  std::set<std::pair<std::string, std::string>> tabled;
  for (const auto& row : rows) tabled.insert({row.maker, row.chip});
  return tabled;
}

// A chip's name as the name of a parameterised test: what a test name cannot hold becomes '_'.
std::string ChipTestName(std::string chip);

// The name generator of a test over a table whose rows carry the chip's name in `chip`.
struct ChipRowName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return ChipTestName(info.param.chip);
  }
};

// The same for rows that carry a variant of the chip's row in `variant` ("" for the chip's own).
struct ChipVariantRowName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return ChipTestName(info.param.chip) + (*info.param.variant ? std::string("_") + info.param.variant : "");
  }
};

}  // namespace fb::testing
