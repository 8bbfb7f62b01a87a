#pragma once
// The services a core component is built with, instead of reaching for the main window.

#include <functional>

#include "base/clock.h"
#include "fusebay/common/link_host.h"
#include "fusebay/common/link_options.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/common/zone_data.h"

namespace fb {

struct MainState;

struct AppContext {
  MainState* state = nullptr;
  // The part of *state the device link and the catalogue use; set with state.
  LinkOptions* options = nullptr;
  ILinkHost* host = nullptr;
  IUserPrompt* prompt = nullptr;
  IClock* clock = nullptr;
  IZoneData* zones = nullptr;
  // Lets pending window messages run; long loops call it once per block.
  std::function<void()> pump;

  void Pump() const {
    if (pump) pump();
  }
};

}  // namespace fb
