#pragma once
// vaultdesk-seed: gives the simulated programmers of a state folder something to show in
// Vaultdesk. A medium without the file system is formatted; a medium that holds no project gets
// the demonstration projects; a medium with projects is left alone.

#include <ostream>
#include <string>
#include <vector>

namespace fb {
class IClock;
}

namespace fb::vaultseed {

// What the run ended in, as the exit status.
enum SeedStatus : int {
  kSeeded = 0,
  kFailed = 1,
  kBadArguments = 2,
  // Another program holds a programmer: what it holds was left alone, the rest was seeded.
  kProgrammerInUse = 3,
};

// The tool's texts (Vaultdesk's questions and messages, and the line it shares with Fusebay) in
// the language Vaultdesk starts in for this environment: Config.ini and Language.DLL of the
// program folder, and the environment's locale.
void UseStartLanguage();

// args: without the program name. The programmers wait on clock; reports go to out, problems to err.
int RunVaultSeed(const std::vector<std::string>& args, IClock& clock, std::ostream& out, std::ostream& err);

}  // namespace fb::vaultseed
