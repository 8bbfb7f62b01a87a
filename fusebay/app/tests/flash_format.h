#pragma once
// The FLASH of the simulated programmer in a state folder given the project file system, as
// Vaultdesk's first question about it (answered Yes) gives it; the CF card is left without one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linkvane/linkvane_settings.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/ui/vault_core_qt.h"

namespace fb::testing {

inline void FormatFlashIn(const std::filesystem::path& state) {
  VirtualClock clock;
  linkvane::LinkvaneSettings settings;
  settings.simState = state.string();
  std::string error;
  struct FlashOnly : vault::testing::RecordingFeedback {
    bool Confirm(const std::string& text) override { return text == Text(vault::msg::kNoFileSystemFlash); }
  } flashOnly;
  vault::VaultCore core(wirebus::MakeLinkFactory(settings, clock, &error), clock, flashOnly);
  std::vector<std::string> media;
  ASSERT_TRUE(core.SearchProgrammers()) << error;
  ASSERT_TRUE(core.ListMedia(media));
  ASSERT_TRUE(core.ReadDirectory(vault::Medium::Flash));
}

}  // namespace fb::testing
