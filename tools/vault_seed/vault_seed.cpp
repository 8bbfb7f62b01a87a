/*
 * Puts sample projects on the media of simulated programmers, working through the same VaultCore
 * that Vaultdesk uses. RunVaultSeed settles the arguments and settings, makes the links, searches
 * for programmers and then visits each medium it can list, adding projects only where the
 * directory is empty. SeedFeedback stands in for the user interface and answers the core's
 * questions. Programmers held by another program are reported but do not stop the others from
 * being seeded, and the exit status reflects them at the end.
 */
#include "tools/vault_seed/vault_seed.h"

#include <set>

#include "base/clock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/password_block.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/app/start.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vaultseed {

namespace {

constexpr const char* kUsage =
    "usage: vaultdesk-seed --sim-state FOLDER\n"
    "Puts demonstration projects on the FLASH and CF card of the simulated programmers\n"
    "in FOLDER (FLASH: \"Motor controller\" and \"Door lock\", password 123456; CF:\n"
    "\"Field update\"), unless a medium already holds projects.\n";

// Says what went wrong on err and formats only what has no file system yet.
class SeedFeedback : public vault::IVaultFeedback {
 public:
  SeedFeedback(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  std::string Text(int id) override { return polyglotte::ResString(0, id); }
  void Status(int) override {}
  void Message(int id) override { err_ << "message " << id << '\n'; }
  void MessageText(const std::string& text) override { err_ << text << '\n'; }
  // Nobody is there to answer, so every question gets yes; the question and the answer are printed
  // to leave a trace of what was agreed to.
  bool Confirm(const std::string& text) override {
    out_ << text << " yes\n";
    return true;
  }
  void ProgressRange(int) override {}
  void ProgressShow(int) override {}
  void PumpPaint() override {}
  void WaitCursor(bool) override {}

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// The password block is set before encoding, so that it is part of the encoded image. The bytes
// are copied into a vector because the buffer ends with this function.
std::vector<std::uint8_t> Protected(const std::string& name, const char* digits) {
  offline::OfflineImage img = vault::testing::SampleProject(name, 2000, 2);
  img.password = offline::MakePasswordBlock(digits);
  offline::ImageBuffer b = offline::EncodeImage(img);
  return {b.data(), b.data() + b.size()};
}

// One line per program that holds one of the programmers, in the words Fusebay uses.
void SayWhoHoldsThem(const std::vector<std::string>& holders, std::ostream& err) {
  // The set drops repeats and sorts the names: two programmers held by "fusebay" give one line.
  for (const std::string& holder : std::set<std::string>(holders.begin(), holders.end()))
    err << "vaultdesk-seed: " << ProgrammerInUseText(holder) << '\n';
}

}  // namespace

void UseStartLanguage() {
  const std::filesystem::path folder = ProgramFolder();
  const bool chinese = vault::IsChineseLanguage(vault::StartLanguage(folder, "", vault::LanguageIdOfLocale(EnvironmentLocale())));
  (void)vault::UseVaultdeskTexts(chinese, folder);
  // For Chinese no file is looked for, so the built-in texts are used; they also serve when
  // ENU.lng is missing or does not load.
  const auto english = chinese ? std::nullopt : ExistingProgramPath("Lang\\ENU.lng");
  if (!english || !LoadLanguageFile(*english)) UseBuiltInLanguage();
}

int RunVaultSeed(const std::vector<std::string>& args, IClock& clock, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    out << kUsage;
    // The usage text appears in both cases, but only an asked-for help counts as success.
    return args.empty() ? kBadArguments : kSeeded;
  }
  auto settings = linkvane::LoadLinkvaneSettings(ProgramFolder() / linkvane::kSettingsFile);
  std::string error;
  if (!linkvane::ApplyLinkvaneArguments(settings, args, &error)) {
    err << "vaultdesk-seed: " << error << '\n';
    return kBadArguments;
  }
  // Keeps the tool away from real hardware: the settings file may name another backend, and a
  // simulator without a state folder is refused too.
  if (settings.backend != linkvane::Backend::Simulator || settings.simState.empty()) {
    err << "vaultdesk-seed: only a simulated programmer's state folder is seeded\n";
    return kBadArguments;
  }
  auto links = wirebus::MakeLinkFactory(settings, clock, &error);
  if (!links) {
    err << "vaultdesk-seed: " << error << '\n';
    return kFailed;
  }
  // Declared before the core that is handed a reference to it, so it is destroyed after the core.
  SeedFeedback feedback(out, err);
  vault::VaultCore core(std::move(links), clock, feedback);
  const bool found = core.SearchProgrammers();
  // Said before the result is looked at, so holders are named both when nothing was free and when
  // some programmers were.
  SayWhoHoldsThem(core.BusyHolders(), err);
  if (!found) {
    if (!core.BusyHolders().empty()) return kProgrammerInUse;
    err << "vaultdesk-seed: no programmer\n";
    return kFailed;
  }
  using vault::Medium;
  namespace t = vault::testing;
  int failures = 0;
  for (int e = 0; e < core.Programmers().Count(); ++e) {
    core.Programmers().SetCurrent(e);
    std::vector<std::string> rows;
    // A programmer whose media cannot be listed is passed over without counting as a failure.
    if (!core.ListMedia(rows)) continue;
    for (const std::string& row : rows) {
      const Medium m = row == "CF" ? Medium::Cf : Medium::Flash;
      std::vector<std::vector<std::uint8_t>> projects;
      if (m == Medium::Flash)
        projects = {t::SampleImage("Motor controller", 6000), Protected("Door lock", "123456")};
      else
        projects = {t::SampleImage("Field update", 30000, 3)};
      // Must come before Files(), which is filled from this read; a medium without a file system
      // is formatted on the way, through Confirm. A failed read costs one failure and the next
      // medium is still tried.
      if (!core.ReadDirectory(m)) {
        ++failures;
        continue;
      }
      // Remembered before anything is added, because the report below needs to know how the medium
      // was found. A medium with even one project gets nothing, so a second run adds no
      // duplicates.
      const bool empty = core.Files().empty();
      if (empty)
        for (const auto& p : projects) failures += core.AddProject(p) ? 0 : 1;
      // Counted again after adding: a fresh FLASH goes from 0 to 2, and a CF card with its single
      // project is reported without the plural "s".
      const std::size_t n = core.Files().size();
      out << "programmer " << e << ' ' << row << ": " << n << " project" << (n == 1 ? "" : "s") << ' '
          << (empty ? "added" : "kept") << '\n';
    }
  }
  // A failure outranks a held programmer: with both, the status is kFailed, though the holder has
  // already been named on err.
  if (failures > 0) return kFailed;
  return core.BusyHolders().empty() ? kSeeded : kProgrammerInUse;
}

}  // namespace fb::vaultseed
