// vaultdesk-seed: puts demonstration projects on the simulated programmers (vault_seed.h).

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/paths.h"
#include "tools/vault_seed/vault_seed.h"

int main(int argc, char** argv) {
  // Has to succeed before the next steps, since both the language and the link settings are looked
  // up in the program folder.
  if (std::string error; !fb::SettleProgramFolder(&error)) {
    std::fprintf(stderr, "vaultdesk-seed: %s\n", error.c_str());
    return 1;
  }
  fb::vaultseed::UseStartLanguage();
  // With argc 0 the range is empty instead of starting past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return fb::vaultseed::RunVaultSeed(args, fb::SystemClock::Instance(), std::cout, std::cerr);
}
