#include "tablebases/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brinewolf {

namespace {

// Opens the path for reading only when it names a regular file. The open does
// not wait: a FIFO without a writer (or a device) named like a table would
// otherwise block it, so the kind of file is checked on the open descriptor,
// which also leaves no gap between the check and the use.
int openRegularFile(const std::string& path, struct stat& info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool canOpenForReading(const std::string& path) {
  struct stat info;
  int fd = openRegularFile(path, info);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

MapResult mapWholeFile(const std::string& path, FileMapping& out) {
  out = FileMapping{};
  struct stat info;
  int fd = openRegularFile(path, info);
  if (fd < 0) return MapResult::NotFound;
  size_t length = static_cast<size_t>(info.st_size);
  if (info.st_size <= 0) {
    ::close(fd);
    return MapResult::Failed;
  }
  void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);  // the mapping keeps the file accessible
  if (address == MAP_FAILED) return MapResult::Failed;
  out.address = static_cast<const uint8_t*>(address);
  out.length = length;
  return MapResult::Mapped;
}

void unmapFile(FileMapping& mapping) {
  if (mapping.address) ::munmap(const_cast<uint8_t*>(mapping.address), mapping.length);
  mapping = FileMapping{};
}

}  // namespace brinewolf
