#pragma once

#include <string>
#include <string_view>

// Named steps of the long operations that change stored files (a download
// and its installation, a map registration), where a test stops a program as
// "kill -9" or a power cut would, or makes it meet a full disk. A program
// arms one step from its command line (the launch options --test-kill-at
// STEP and --test-fail-writes-at STEP); nothing is armed otherwise, and
// reaching a step then costs one atomic load.
//
// The steps, in the order a map download meets them: "transfer-received"
// (the first bytes of the file are on disk), "archive-unpacked" (staged,
// nothing moved), "old-files-kept", "files-placed", "map-checked" (the new
// database opened and read), "map-accepted" (the replaced files marked for
// removal), "map-registered" (its row written), "download-finished" (before
// the tool makes it the active map); and of orvane --install:
// "install-checked", "install-registered" (inside the registration's
// transaction), "install-activated"; and of orvane-hub: "hub-command" (the
// store open, before the command changes anything).
//
// Any thread.
namespace base::teststeps {

// The program is at `step`: when that step is armed to kill, the process
// ends at once with SIGKILL; when it is armed to fail writes, every later
// atomic file write and every later database write fails as on a full disk
// (base::files::failNextWritesForTesting).
void reached(std::string_view step);

void killAt(std::string step);
void failWritesFrom(std::string step);
// Disarms both.
void resetForTesting();

}  // namespace base::teststeps
