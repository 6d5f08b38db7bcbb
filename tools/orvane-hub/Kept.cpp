/*
 * Prints an entry for each Hub database copy listed for the storage directory, then a closing line
 * with their number and the directory.
 */
#include "orvane-hub/Kept.h"

#include <cstdio>

#include "hub/ORVHubKeptDatabases.h"
#include "shell/ORVDocumentStorage.h"

namespace orvhubtool {

bool isKeptCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && words[0] == "kept";
}

int runKeptCommand() {
  const std::string directory = ORVDocumentStorage::storagePath();
  const auto kept = ORVHubKeptDatabases::list(directory);
  for (const ORVHubKeptDatabase& copy : kept) {
    std::printf("%s: ", copy.fileName.c_str());
    // An unreadable copy gets just this one line, without its user or unsent counts.
    if (!copy.readable) {
      std::printf("unreadable (never removed by the rotation)\n");
      continue;
    }
    if (copy.hubId) {
      std::printf("Hub user %lld", static_cast<long long>(*copy.hubId));
      if (copy.userName && !copy.userName->empty()) std::printf(" (%s)", copy.userName->c_str());
    } else {
      std::printf("no Hub user");
    }
    std::printf("%s\n", copy.merged ? ", merged" : "");
    std::printf("  unsent:");
    // The separator starts as a space and becomes a comma after the first table, giving for
    // example "unsent: lists 2, User 1; total 3". With no tables the line goes straight on to the
    // total.
    const char* separator = " ";
    for (const auto& [table, count] : copy.unsent) {
      std::printf("%s%s %lld", separator, table.c_str(), static_cast<long long>(count));
      separator = ", ";
    }
    std::printf("; total %lld\n", static_cast<long long>(copy.totalUnsent()));
  }
  std::printf("%zu kept %s in %s\n", kept.size(), kept.size() == 1 ? "copy" : "copies",
              directory.c_str());
  return 0;
}

}  // namespace orvhubtool
