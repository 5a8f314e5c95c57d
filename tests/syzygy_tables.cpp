/*
 * Checks the disk for table files, giving tests a skip reason that names the first one absent, or
 * the list of tables to run over.
 */
#include "tests/syzygy_tables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace brinewolf::test {

namespace fs = std::filesystem;

std::string missingTables(std::initializer_list<const char*> names) {
  std::error_code error;
  // With an error_code these checks return false instead of throwing, so an unreadable path also
  // becomes a skip reason.
  if (!fs::is_directory(SyzygyDir, error))
    return "no Syzygy table folder at " + SyzygyDir + " (BRINEWOLF_SYZYGY_DIR)";
  for (const char* name : names)
    for (const char* suffix : {".rtbw", ".rtbz"})
      if (!fs::is_regular_file(fs::path(SyzygyDir) / (std::string(name) + suffix), error))
        return "Syzygy table " + std::string(name) + suffix + " not found in " + SyzygyDir;
  return "";
}

std::vector<std::string> tableNamesInFolder() {
  std::vector<std::string> names;
  std::error_code error;
  // A failed open or step ends the loop, keeping names already found.
  for (fs::directory_iterator it(SyzygyDir, error), end; !error && it != end;
       it.increment(error))
    if (it->path().extension() == ".rtbw") names.push_back(it->path().stem().string());
  // Iteration order is unspecified; sorting lets tests sharing one seeded generator across tables
  // repeat their positions.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brinewolf::test
