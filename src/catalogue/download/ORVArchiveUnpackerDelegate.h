#pragma once

#include <cstdint>

// Told by ORVArchiveUnpacker after each entry it has written. Called on the
// thread that unpacks.
class ORVArchiveUnpackerDelegate {
 public:
  virtual ~ORVArchiveUnpackerDelegate() = default;
  virtual void unzipProgressWithCompletedIndexTotalFiles(std::uint64_t completed,
                                                         std::uint64_t total) = 0;
};
