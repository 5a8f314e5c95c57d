/*
 * Builds the engine's identification text and guards output with one mutex shared by the whole
 * process.
 */
#include "uci/output.h"

#include <mutex>
#include <ostream>
#include <sstream>

namespace brinewolf {

const std::string versionString = "8";

namespace {
std::mutex& outputMutex() {
  static std::mutex mutex;  // created on first use, thread-safely
  return mutex;
}

constexpr const char* BuildSuffix =
#if defined(BRINEWOLF_MAGIC64) && defined(BRINEWOLF_POPCNT)
    " 64 POPCNT";
#elif defined(BRINEWOLF_MAGIC64)
    " 64";
#else
    "";
#endif
}  // namespace

// The mutex stays held between the two manipulators, so each OutputLock needs an OutputUnlock on
// the same thread before that thread locks again.
std::ostream& applySyncOutput(std::ostream& os, SyncOutput sync) {
  if (sync == OutputLock)
    outputMutex().lock();
  else
    outputMutex().unlock();
  return os;
}

std::string engineIdentity(bool uciForm) {
  std::ostringstream ss;
  ss << "Brinewolf " << versionString << BuildSuffix << (uciForm ? "\nid author " : " by ")
     << "Brinewolf developers";
  return ss.str();
}

}  // namespace brinewolf
