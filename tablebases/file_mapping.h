// Read-only mapping of whole files, the one platform service the tablebases
// need beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brinewolf {

struct FileMapping {
  const uint8_t* address = nullptr;
  size_t length = 0;
};

enum class MapResult { Mapped, NotFound, Failed };

// True when the path names a regular file that can be opened for reading.
// Any other kind of file (a FIFO, a device, a directory) counts as absent, and
// none of them is waited on.
bool canOpenForReading(const std::string& path);

// Maps the whole file read-only. NotFound when it cannot be opened or is not a
// regular file; Failed when it opened but could not be mapped (an empty file
// among them).
MapResult mapWholeFile(const std::string& path, FileMapping& out);

// Releases a mapping made by mapWholeFile and empties the record.
void unmapFile(FileMapping& mapping);

}  // namespace brinewolf
