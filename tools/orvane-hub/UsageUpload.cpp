/*
 * Loads the waiting usage from the Hub store into a list and hands that list to the usage
 * controller, which builds the document and uploads it; the reply decides the exit code.
 */
#include "orvane-hub/UsageUpload.h"

#include <cstdio>

#include "hub/ORVHubPersistController.h"
#include "platform/base/CommandLine.h"
#include "social/usage/ORVHubUsageUserList.h"
#include "social/usage/ORVHubUserUsageController.h"

namespace orvhubtool {

bool isUsageUploadCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && words[0] == "usage-upload";
}

int runUsageUploadCommand(const base::CommandLine& args) {
  ORVHubUsageUserList list;
  ORVHubPersistController::sharedInstance()->refresh(list);
  const ORVHubUserUsageController usage;
  if (args.has("print")) std::printf("document: %s\n", usage.document(list).c_str());
  // An empty result means nothing was sent, which is reported apart from a reply in which the Hub
  // refused the upload.
  const auto response = usage.appUsage(list);
  if (!response) {
    std::printf("upload: not sent (no pass phrase, or the encryption failed)\n");
    return 1;
  }
  if (response->success()) {
    std::printf("upload: accepted\n");
    return 0;
  }
  std::printf("upload: refused (%s)\n", response->description().c_str());
  return 1;
}

}  // namespace orvhubtool
