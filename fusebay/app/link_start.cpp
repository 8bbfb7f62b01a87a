#include "fusebay/app/link_start.h"

#include "base/paths.h"
#include "platform/linkvane/linkvane_factory.h"
#include "platform/linkvane/linkvane_settings.h"

namespace fb {

LinkStart StartLinkLayer(const std::vector<std::string>& args, IClock& clock) {
  LinkStart start;
  linkvane::LinkvaneSettings settings =
      linkvane::LoadLinkvaneSettings(ProgramFolder() / linkvane::kSettingsFile, &start.warnings);
  if (!linkvane::ApplyLinkvaneArguments(settings, args, &start.error)) {
    start.badArguments = true;
    return start;
  }
  start.link = linkvane::CreateLinkvane(settings, clock, &start.error);
  return start;
}

}  // namespace fb
