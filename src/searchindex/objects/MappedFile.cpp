/*
 * Opens, checks and maps a file, closing the descriptor on every path, since a mapping outlives
 * the descriptor it was made from. The destructor unmaps the bytes.
 */
#include "searchindex/objects/MappedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrix {

namespace {

// An empty file has nothing to map; its readers get a valid, empty range.
const uint8_t kNoBytes[1] = {0};

}  // namespace

std::shared_ptr<const MappedFile> MappedFile::open(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  const int statResult = ::fstat(fd, &st);
  if (statResult != 0 || !S_ISREG(st.st_mode)) {
    // A directory or other non-regular file leaves no errno from fstat, so one is supplied.
    const int e = statResult != 0 ? errno : EISDIR;
    if (error) *error = std::strerror(e);
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    // mmap refuses a length of 0.
    return std::shared_ptr<const MappedFile>(new MappedFile(path, kNoBytes, 0));
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved before close, which may overwrite errno.
  const int mapErrno = errno;
  ::close(fd);
  if (mapped == MAP_FAILED) {
    if (error) *error = std::strerror(mapErrno);
    return nullptr;
  }
  return std::shared_ptr<const MappedFile>(
      new MappedFile(path, static_cast<const uint8_t*>(mapped), size));
}

MappedFile::~MappedFile() {
  // Size 0 means data_ points at kNoBytes, which was never mapped.
  if (size_ != 0) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace quarrix
