// vaultdesk-seed: gives the simulated programmers of a state folder something to show in
// Vaultdesk. A medium without the file system is formatted; a medium that holds no project gets
// the demonstration projects; a medium with projects is left alone.

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/paths.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/password_block.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/polyglotte/polyglotte.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace {

// Says what went wrong on stderr and formats only what has no file system yet.
class SeedFeedback : public fb::vault::IVaultFeedback {
 public:
  std::string Text(int id) override { return fb::polyglotte::ResString(0, id); }
  void Status(int) override {}
  void Message(int id) override { std::fprintf(stderr, "message %d\n", id); }
  void MessageText(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool Confirm(const std::string& text) override {
    std::printf("%s yes\n", text.c_str());
    return true;
  }
  void ProgressRange(int) override {}
  void ProgressShow(int) override {}
  void PumpPaint() override {}
  void WaitCursor(bool) override {}
};

std::vector<std::uint8_t> Protected(const std::string& name, const char* digits) {
  fb::offline::OfflineImage img = fb::vault::testing::SampleProject(name, 2000, 2);
  img.password = fb::offline::MakePasswordBlock(digits);
  fb::offline::ImageBuffer b = fb::offline::EncodeImage(img);
  return {b.data(), b.data() + b.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (std::string error; !fb::SettleProgramFolder(&error)) {
    std::fprintf(stderr, "vaultdesk-seed: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    std::puts("usage: vaultdesk-seed --sim-state FOLDER\n"
              "Puts demonstration projects on the FLASH and CF card of the simulated programmers\n"
              "in FOLDER (FLASH: \"Motor controller\" and \"Door lock\", password 123456; CF:\n"
              "\"Field update\"), unless a medium already holds projects.");
    return args.empty() ? 2 : 0;
  }
  auto settings = fb::linkvane::LoadLinkvaneSettings(fb::ProgramFolder() / fb::linkvane::kSettingsFile);
  std::string error;
  if (!fb::linkvane::ApplyLinkvaneArguments(settings, args, &error)) {
    std::fprintf(stderr, "vaultdesk-seed: %s\n", error.c_str());
    return 2;
  }
  if (settings.backend != fb::linkvane::Backend::Simulator || settings.simState.empty()) {
    std::fprintf(stderr, "vaultdesk-seed: only a simulated programmer's state folder is seeded\n");
    return 2;
  }
  fb::IClock& clock = fb::SystemClock::Instance();
  auto links = fb::wirebus::MakeLinkFactory(settings, clock, &error);
  if (!links) {
    std::fprintf(stderr, "vaultdesk-seed: %s\n", error.c_str());
    return 1;
  }
  SeedFeedback feedback;
  fb::vault::VaultCore core(std::move(links), clock, feedback);
  if (!core.SearchProgrammers()) {
    std::fprintf(stderr, "vaultdesk-seed: no programmer\n");
    return 1;
  }
  using fb::vault::Medium;
  namespace t = fb::vault::testing;
  int failures = 0;
  for (int e = 0; e < core.Programmers().Count(); ++e) {
    core.Programmers().SetCurrent(e);
    std::vector<std::string> rows;
    if (!core.ListMedia(rows)) continue;
    for (const std::string& row : rows) {
      const Medium m = row == "CF" ? Medium::Cf : Medium::Flash;
      std::vector<std::vector<std::uint8_t>> projects;
      if (m == Medium::Flash)
        projects = {t::SampleImage("Motor controller", 6000), Protected("Door lock", "123456")};
      else
        projects = {t::SampleImage("Field update", 30000, 3)};
      if (!core.ReadDirectory(m)) {
        ++failures;
        continue;
      }
      const bool empty = core.Files().empty();
      if (empty)
        for (const auto& p : projects) failures += core.AddProject(p) ? 0 : 1;
      const std::size_t n = core.Files().size();
      std::printf("programmer %d %s: %zu project%s %s\n", e, row.c_str(), n, n == 1 ? "" : "s",
                  empty ? "added" : "kept");
    }
  }
  return failures == 0 ? 0 : 1;
}
