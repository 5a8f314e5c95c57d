// The process-wide output lock, used as a stream manipulator around whole lines:
//   std::cout << OutputLock << "readyok" << std::endl << OutputUnlock;
// and the engine's identification text.
#pragma once

#include <iosfwd>
#include <string>

namespace brinewolf {

enum SyncOutput { OutputLock, OutputUnlock };

std::ostream& applySyncOutput(std::ostream& os, SyncOutput sync);
inline std::ostream& operator<<(std::ostream& os, SyncOutput sync) {
  return applySyncOutput(os, sync);
}

extern const std::string versionString;

// "Brinewolf 8<suffixes> by Brinewolf developers", or with "\nid author " in
// place of " by " for the reply to "uci".
std::string engineIdentity(bool uciForm);

}  // namespace brinewolf
