#pragma once

#include <cstdint>

// Writes the storage refused (a full disk, an I/O error, read-only storage),
// atomic file writes and database writes alike, counted for the whole
// process: a program compares the count before and after a change to tell
// whether all of it was stored. Any thread.
namespace base::files {

void noteRefusedWrite();
std::uint64_t refusedWrites();

}  // namespace base::files
