/*
 * Starts the upload of the Hub database and runs the main run loop until the callback has
 * delivered a status and an object key, or an hour has passed. An outcome that is still empty then
 * counts as a failure.
 */
#include "orvane-hub/Support.h"

#include <cstdio>
#include <optional>

#include "hub/ORVHubSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"

namespace orvhubtool {

bool isSupportCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && words[0] == "support-upload";
}

int runSupportCommand() {
  std::optional<base::Status> outcome;
  std::string key;
  ORVHubSupport::storeHubDatabaseOnS3([&](const base::Status& status, const std::string& made) {
    outcome = status;
    key = made;
  });
  // The outcome arrives on the main run loop, as it does for the settings screen.
  base::RunLoop::main().runUntil([&] { return outcome.has_value(); }, 3600.0);
  if (!outcome) {
    std::printf("support upload: no outcome within an hour\n");
    return 1;
  }
  // Printed before the status is tested, so a failed upload also shows its key if one was made.
  if (!key.empty()) std::printf("object: %s\n", key.c_str());
  if (!*outcome) {
    std::printf("support upload failed: %s\n", outcome->error().c_str());
    return 1;
  }
  std::printf("support upload: done\n");
  return 0;
}

}  // namespace orvhubtool
